#include "platform/http/http_client.h"

#include <gtest/gtest.h>

#include "helpers/core_types.h"
#include "platform/http/assinatura.h"
#include "testing/https/https_teste.h"

namespace fs = std::filesystem;
using namespace tv::testing;

namespace {

using Pasta = TPastaTeste;

std::string Conteudo(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char((i * 131 + 7) % 251);
  return s;
}

const std::string kArquivo = Conteudo(300000);
// Large enough to arrive in several reads (a cancellation lands mid-way).
const std::string kGrande = Conteudo(4 << 20);

TRespostaTeste Servir(const TRequisicaoTeste& r) {
  if (r.Metodo == "POST" && r.Caminho == "/eco") return {200, r.Corpo, "application/json"};
  if (r.Caminho == "/arquivo.zip") return {200, kArquivo};
  if (r.Caminho == "/sem-tamanho.zip") return {200, kArquivo, "application/zip", true};
  if (r.Caminho == "/grande.zip") return {200, kGrande, "application/zip", true};
  return {404, "nada"};
}

tv::http::TOpcoes Opcoes() { return {.CertificadoCA = TPkiTeste::Obter().Ca}; }

}  // namespace

TEST(Http, DownloadWithAnnouncedSize) {
  const auto& pki = TPkiTeste::Obter();
  TServidorHttpsTeste srv(pki.ServidorCrt, pki.ServidorKey, Servir);
  Pasta d;
  std::vector<std::pair<int64_t, int64_t>> prog;
  tv::http::Baixar(srv.Base() + "/arquivo.zip", d.p / "a.zip", Opcoes(), [&](int64_t r, int64_t t) {
    prog.emplace_back(r, t);
    return true;
  });
  EXPECT_EQ(LerArquivo(d.p / "a.zip"), kArquivo);
  EXPECT_EQ((fs::status(d.p / "a.zip").permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_GE(prog.size(), 2u);
  EXPECT_EQ(prog.front(), (std::pair<int64_t, int64_t>{0, -1}));
  EXPECT_EQ(prog.back(), (std::pair<int64_t, int64_t>{int64_t(kArquivo.size()), int64_t(kArquivo.size())}));
}

TEST(Http, DownloadWithoutSizeReportsOnlyBytes) {
  const auto& pki = TPkiTeste::Obter();
  TServidorHttpsTeste srv(pki.ServidorCrt, pki.ServidorKey, Servir);
  Pasta d;
  int64_t ultimo = 0;
  tv::http::Baixar(srv.Base() + "/sem-tamanho.zip", d.p / "a.zip", Opcoes(), [&](int64_t r, int64_t t) {
    EXPECT_EQ(t, -1);
    ultimo = r;
    return true;
  });
  EXPECT_EQ(LerArquivo(d.p / "a.zip"), kArquivo);
  EXPECT_EQ(ultimo, int64_t(kArquivo.size()));
}

TEST(Http, FailedDownloadsLeaveNoFile) {
  const auto& pki = TPkiTeste::Obter();
  TServidorHttpsTeste srv(pki.ServidorCrt, pki.ServidorKey, Servir);
  TServidorHttpsTeste outroHost(pki.OutroHostCrt, pki.OutroHostKey, Servir);
  struct {
    const char* caso;
    std::string url;
    tv::http::TOpcoes opcoes;
    int cancelarApos;
  } casos[] = {
      {"status 404", srv.Base() + "/falta.zip", Opcoes(), 0},
      {"certificado de outro host", outroHost.Base() + "/arquivo.zip", Opcoes(), 0},
      {"CA desconhecida", srv.Base() + "/arquivo.zip", {}, 0},
      {"http simples", "http://localhost:" + std::to_string(srv.Porta()) + "/arquivo.zip", Opcoes(), 0},
      {"cancelado", srv.Base() + "/grande.zip", Opcoes(), 2},
  };
  for (const auto& c : casos) {
    Pasta d;
    int chamadas = 0;
    try {
      tv::http::Baixar(c.url, d.p / "a.zip", c.opcoes, [&](int64_t, int64_t) {
        return !(c.cancelarApos && ++chamadas >= c.cancelarApos);
      });
      ADD_FAILURE() << c.caso;
    } catch (const Exception& e) {
      if (c.cancelarApos) {
        EXPECT_EQ(e.Message(), tv::http::kMsgCancelado);
      }
    }
    EXPECT_FALSE(fs::exists(d.p / "a.zip")) << c.caso;
  }
  // An existing file is never written through.
  Pasta d;
  EscreverArquivo(d.p / "a.zip", "meu");
  EXPECT_THROW(tv::http::Baixar(srv.Base() + "/arquivo.zip", d.p / "a.zip", Opcoes()), Exception);
  EXPECT_EQ(LerArquivo(d.p / "a.zip"), "meu");
}

TEST(Http, PostJson) {
  const auto& pki = TPkiTeste::Obter();
  TServidorHttpsTeste srv(pki.ServidorCrt, pki.ServidorKey, Servir);
  const std::string corpo = R"({"Projeto":"TulvoSped13","Revisao":"3.0.0.2","data":""})";
  EXPECT_EQ(tv::http::PostJson(srv.Base() + "/eco", corpo, Opcoes()), corpo);
  const auto req = srv.Requisicoes();
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(req[0].Metodo, "POST");
  EXPECT_NE(req[0].Cabecalhos.find("Content-Type: application/json"), std::string::npos);
  EXPECT_THROW(tv::http::PostJson(srv.Base() + "/falta", corpo, Opcoes()), Exception);
  EXPECT_THROW(tv::http::PostJson(srv.Base() + "/eco", corpo, Opcoes(), 10), Exception);
}

TEST(Http, Addresses) {
  struct {
    const char* url;
    bool valido;
    const char *esquema, *host, *porta, *caminho;
  } casos[] = {
      {"https://Download.Example.com/ftp/a.zip", true, "https", "download.example.com", "443", "/ftp/a.zip"},
      {"https://localhost:8443", true, "https", "localhost", "8443", "/"},
      {"http://h/x", true, "http", "h", "80", "/x"},
      {"ftp/Tulvo/", false, "", "", "", ""},
  };
  for (const auto& c : casos) {
    const auto e = tv::http::AnalisarEndereco(c.url);
    EXPECT_EQ(e.Valido, c.valido) << c.url;
    if (!c.valido) continue;
    EXPECT_EQ(e.Esquema, c.esquema);
    EXPECT_EQ(e.Host, c.host);
    EXPECT_EQ(e.Porta, c.porta);
    EXPECT_EQ(e.Caminho, c.caminho);
  }
}

TEST(Signature, DetachedSignatures) {
  const auto& pki = TPkiTeste::Obter();
  Pasta d;
  const fs::path arq = d.p / "a.zip", mudado = d.p / "b.zip", lixo = d.p / "lixo.pem";
  EscreverArquivo(arq, kArquivo);
  std::string m = kArquivo;
  m[1000] ^= 1;
  EscreverArquivo(mudado, m);
  EscreverArquivo(lixo, "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
  const std::string rsa = pki.AssinarRsa(arq), ed = pki.AssinarEd(arq);
  struct {
    const char* caso;
    fs::path arquivo;
    std::string assinatura;
    fs::path chave;
    bool ok;
  } casos[] = {
      {"RSA", arq, rsa, pki.RsaPub, true},
      {"Ed25519", arq, ed, pki.EdPub, true},
      {"arquivo mudado RSA", mudado, rsa, pki.RsaPub, false},
      {"arquivo mudado Ed25519", mudado, ed, pki.EdPub, false},
      {"outra chave", arq, ed, pki.OutraPub, false},
      {"chave de outro tipo", arq, rsa, pki.EdPub, false},
      {"sem assinatura", arq, "", pki.EdPub, false},
      {"sem chave", arq, ed, "", false},
      {"chave ausente", arq, ed, d.p / "falta.pem", false},
      {"chave inválida", arq, ed, lixo, false},
      {"arquivo ausente", d.p / "falta.zip", ed, pki.EdPub, false},
  };
  for (const auto& c : casos) {
    std::string motivo;
    EXPECT_EQ(tv::http::VerificarAssinatura(c.arquivo, c.assinatura, c.chave, motivo), c.ok) << c.caso;
    EXPECT_EQ(motivo.empty(), c.ok) << c.caso << ": " << motivo;
  }
}
