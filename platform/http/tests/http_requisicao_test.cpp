#include "platform/http/http_requisicao.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "testing/certs/certificados_teste.h"
#include "testing/https/https_teste.h"

using namespace tv::testing;
using tv::http::EFalhaHttp;
using tv::http::TFalha;

namespace {

TRespostaTeste Eco(const TRequisicaoTeste& r) {
  return {200, r.Metodo + " " + r.Caminho + " " + r.Corpo, "text/plain", false, "X-Eco: sim\r\n"};
}

tv::http::TRequisicao Requisicao(const std::string& url) {
  tv::http::TRequisicao r;
  r.Url = url;
  r.CaExtra = TPkiTeste::Obter().Ca;
  r.MsConexao = 5000;
  r.MsParado = 5000;
  return r;
}

tv::http::TCertificadoCliente Cliente() {
  const auto& pki = TPkiTeste::Obter();
  tv::http::TCertificadoCliente c;
  FILE* f = std::fopen(pki.ClienteCrt.c_str(), "r");
  c.Certificado.reset(PEM_read_X509(f, nullptr, nullptr, nullptr), X509_free);
  std::fclose(f);
  f = std::fopen(pki.ClienteKey.c_str(), "r");
  c.Chave.reset(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr), EVP_PKEY_free);
  std::fclose(f);
  return c;
}

TFalha Falha(const tv::http::TRequisicao& r) {
  try {
    tv::http::Executar(r);
  } catch (const EFalhaHttp& e) {
    return e.Tipo;
  }
  ADD_FAILURE() << r.Url << " did not fail";
  return TFalha::Outra;
}

}  // namespace

TEST(HttpRequisicao, MethodsHeadersAndBody) {
  const auto& pki = TPkiTeste::Obter();
  TServidorHttpsTeste srv(pki.ServidorCrt, pki.ServidorKey, Eco);
  auto r = Requisicao(srv.Base() + "/a?b=1");
  r.Metodo = "PUT";
  r.Corpo = std::string("x\0y", 3);
  r.Cabecalhos = {"SOAPAction: \"urn:x\""};
  const auto resp = tv::http::Executar(r);
  EXPECT_EQ(resp.Status, 200);
  EXPECT_EQ(resp.Corpo, "PUT /a?b=1 " + r.Corpo);
  ASSERT_FALSE(resp.Cabecalhos.empty());
  EXPECT_EQ(resp.Cabecalhos[0], "HTTP/1.1 200 X");
  EXPECT_NE(std::find(resp.Cabecalhos.begin(), resp.Cabecalhos.end(), "X-Eco: sim"), resp.Cabecalhos.end());
  const auto recebidas = srv.Requisicoes();
  ASSERT_EQ(recebidas.size(), 1u);
  EXPECT_EQ(recebidas[0].Cabecalho("SOAPAction"), "\"urn:x\"");
  // No header the caller did not ask for that would change the meaning.
  EXPECT_EQ(recebidas[0].Cabecalho("Content-Type"), "");
  EXPECT_EQ(recebidas[0].Cabecalho("Expect"), "");
  EXPECT_EQ(recebidas[0].SujeitoCliente, "");

  // An error status is an answer.
  TServidorHttpsTeste erro(pki.ServidorCrt, pki.ServidorKey,
                           [](const TRequisicaoTeste&) { return TRespostaTeste{500, "erro"}; });
  const auto e = tv::http::Executar(Requisicao(erro.Base() + "/x"));
  EXPECT_EQ(e.Status, 500);
  EXPECT_EQ(e.Corpo, "erro");
}

TEST(HttpRequisicao, ClientCertificateFromMemory) {
  const auto& pki = TPkiTeste::Obter();
  TServidorHttpsTeste srv(pki.ServidorCrt, pki.ServidorKey, Eco, {.CaClientes = pki.Ca});
  auto r = Requisicao(srv.Base() + "/");
  r.Cliente = Cliente();
  EXPECT_EQ(tv::http::Executar(r).Status, 200);
  auto sem = Requisicao(srv.Base() + "/");
  const TFalha f = Falha(sem);
  EXPECT_TRUE(f == TFalha::CanalSeguro || f == TFalha::ConexaoInterrompida) << int(f);
  const auto recebidas = srv.Requisicoes();
  ASSERT_EQ(recebidas.size(), 1u);
  EXPECT_EQ(recebidas[0].SujeitoCliente, "/CN=cliente de teste");

  // The same credential read from PKCS#12 bytes.
  TPastaTeste d;
  const auto pfx = d.p / "c.pfx";
  ExecutarOpenSsl({"pkcs12", "-export", "-in", pki.ClienteCrt.string(), "-inkey", pki.ClienteKey.string(),
           "-certfile", pki.Ca.string(), "-out", pfx.string(), "-passout", "pass:segredo"});
  auto p = Requisicao(srv.Base() + "/");
  p.Cliente = tv::http::LerPkcs12(LerArquivo(pfx), "segredo");
  EXPECT_EQ(p.Cliente.Cadeia.size(), 1u);
  EXPECT_EQ(tv::http::Executar(p).Status, 200);
  try {
    tv::http::LerPkcs12(LerArquivo(pfx), "errada");
    ADD_FAILURE();
  } catch (const EFalhaHttp& e) {
    EXPECT_EQ(e.Tipo, TFalha::CertificadoCliente);
    EXPECT_EQ(e.Message().find("errada"), std::string::npos);
  }
}

TEST(HttpRequisicao, RefusedPeersAndProtocols) {
  const auto& pki = TPkiTeste::Obter();
  TServidorHttpsTeste srv(pki.ServidorCrt, pki.ServidorKey, Eco);
  TServidorHttpsTeste outro(pki.OutroHostCrt, pki.OutroHostKey, Eco);
  TServidorHttpsTeste tls12(pki.ServidorCrt, pki.ServidorKey, Eco, {.VersaoMaxima = TLS1_2_VERSION});
  auto semCa = Requisicao(srv.Base() + "/");
  semCa.CaExtra.clear();
  auto tls13 = Requisicao(tls12.Base() + "/");
  tls13.VersaoMinima = tv::http::TVersaoTls::Tls1_3;
  auto http = Requisicao("http://localhost:" + std::to_string(srv.Porta()) + "/");
  auto caRuim = Requisicao(srv.Base() + "/");
  caRuim.CaExtra = pki.Pasta / "nao-existe.pem";
  struct {
    const char* caso;
    tv::http::TRequisicao r;
    TFalha esperada;
  } casos[] = {
      {"CA desconhecida", semCa, TFalha::ServidorNaoConfiavel},
      {"outro host", Requisicao(outro.Base() + "/"), TFalha::CertificadoServidor},
      {"TLS 1.3 contra 1.2", tls13, TFalha::CanalSeguro},
      {"http simples", http, TFalha::Endereco},
      {"nome desconhecido", Requisicao("https://nao-existe.invalid/"), TFalha::NomeNaoResolvido},
      {"arquivo de CA ilegível", caRuim, TFalha::Outra},
  };
  for (const auto& c : casos) EXPECT_EQ(Falha(c.r), c.esperada) << c.caso;
  // TLS 1.2 is still spoken when asked for.
  auto ok12 = Requisicao(tls12.Base() + "/");
  ok12.VersaoMaxima = tv::http::TVersaoTls::Tls1_2;
  EXPECT_EQ(tv::http::Executar(ok12).Status, 200);
}

TEST(HttpRequisicao, SilentServerAndAbort) {
  const auto& pki = TPkiTeste::Obter();
  TServidorHttpsTeste mudo(pki.ServidorCrt, pki.ServidorKey, Eco, {.NuncaResponde = true});
  auto r = Requisicao(mudo.Base() + "/");
  r.MsParado = 1000;
  const auto inicio = std::chrono::steady_clock::now();
  try {
    tv::http::Executar(r);
    ADD_FAILURE();
  } catch (const EFalhaHttp& e) {
    EXPECT_EQ(e.Tipo, TFalha::TempoEsgotado);
    EXPECT_EQ(e.Fase, tv::http::TFase::Recepcao);
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - inicio).count();
  EXPECT_GE(ms, 900);
  EXPECT_LT(ms, 4000);

  std::atomic<bool> abortar{false};
  auto a = Requisicao(mudo.Base() + "/");
  a.Abortar = &abortar;
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    abortar = true;
  });
  EXPECT_EQ(Falha(a), TFalha::Abortada);
  t.join();
}

TEST(HttpRequisicao, ConnectProxyWithCredentials) {
  const auto& pki = TPkiTeste::Obter();
  TServidorHttpsTeste srv(pki.ServidorCrt, pki.ServidorKey, Eco);
  TProxyConnectTeste proxy("Basic dXN1YXJpbzpzM25oYQ==");  // usuario:s3nha
  auto r = Requisicao(srv.Base("127.0.0.1") + "/p");
  r.Proxy = "127.0.0.1:" + std::to_string(proxy.Porta());
  r.ProxyUsuario = "usuario";
  r.ProxySenha = "s3nha";
  EXPECT_EQ(tv::http::Executar(r).Corpo, "GET /p ");
  auto pedidos = proxy.Pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].rfind("CONNECT 127.0.0.1:" + std::to_string(srv.Porta()), 0), 0u);
  EXPECT_NE(pedidos[0].find("Proxy-Authorization: Basic dXN1YXJpbzpzM25oYQ=="), std::string::npos);
  // The tunnel's own answer does not show among the server's header lines.
  r.ProxySenha = "errada";
  EXPECT_NE(Falha(r), TFalha::Outra);
}

TEST(HttpRequisicao, ReferencesResolvedAsRfc3986) {
  const std::string base = "http://a/b/c/d;p?q";
  const struct {
    const char *ref, *esperado;
  } casos[] = {
      {"g", "http://a/b/c/g"},           {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},         {"/g", "http://a/g"},
      {"//g", "http://g/"},              {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},       {"../g", "http://a/b/g"},
      {"../../g", "http://a/g"},         {"../../../g", "http://a/g"},
      {"https://x:8443/y", "https://x:8443/y"},
  };
  for (const auto& c : casos) EXPECT_EQ(tv::http::ResolverEndereco(base, c.ref), c.esperado) << c.ref;
  // A base without a path.
  EXPECT_EQ(tv::http::ResolverEndereco("https://h", "x"), "https://h/x");
  EXPECT_EQ(tv::http::ResolverEndereco("nada", "x"), "");
}
