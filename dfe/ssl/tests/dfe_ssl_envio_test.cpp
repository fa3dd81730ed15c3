// The facade's transport against real TLS servers on 127.0.0.1 with the
// ICP-Brasil-style certificates of the test fixture.
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "dfe/base/zava_dfe_exception.h"
#include "dfe/ssl/dfe_send_thread.h"
#include "dfe/ssl/dfe_ssl.h"
#include "platform/http/http_requisicao.h"
#include "testing/certs/certificados_teste.h"
#include "testing/https/https_teste.h"

using namespace tv::testing;
namespace fs = std::filesystem;

namespace {

const TCertificadosIcp& Icp() { return TCertificadosIcp::Obter(); }

// The servers' CA is trusted through POMERIX_CA_FILE, as installations do.
struct TConfiancaTeste {
  // Sets the variable before any facade exists, since a facade reads its trust anchors when it is
  // made. Declared first in each test, the guard is also destroyed last, after the servers and
  // facades declared below it.
  TConfiancaTeste() { setenv("POMERIX_CA_FILE", Icp().Ca.c_str(), 1); }
  // Unsetting a name that is already gone succeeds, so a test may remove the variable midway and
  // still leave through here.
  ~TConfiancaTeste() { unsetenv("POMERIX_CA_FILE"); }
};

std::unique_ptr<TDFeSSL> Facade(TSSLHttpLib lib = TSSLHttpLib::httpWinHttp) {
  auto ssl = std::make_unique<TDFeSSL>();
  ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  ssl->SetSSLHttpLib(lib);
  ssl->SetArquivoPFX(Icp().Empresa.Pfx.string());
  ssl->SetSenha(Icp().Empresa.Senha);
  return ssl;
}

// Options are given by designated initialisers at the call. An empty handler is passed where the
// exchange is expected to end before any answer is produced.
std::unique_ptr<TServidorHttpsTeste> Servidor(TServidorHttpsTeste::TTratador t,
                                              TOpcoesServidorTeste o = {}) {
  return std::make_unique<TServidorHttpsTeste>(Icp().Servidor.Crt, Icp().Servidor.Key, std::move(t),
                                               std::move(o));
}

// Turns a failure into a comparable string. Only EZAVaDFeException is caught, so another exception
// type escapes and fails the test. The fixed text for a call that did not throw matches none of
// the expected messages, prefixes or fragments, so a missing failure is noticed too.
std::string Falha(const std::function<void()>& f) {
  try {
    f();
  } catch (const EZAVaDFeException& e) {
    return e.Message();
  }
  return "(sem erro)";
}

// Wrapping the body shows that it travelled both ways: "<a/>" must come back as "<ok><a/></ok>".
TRespostaTeste Eco(const TRequisicaoTeste& r) { return {200, "<ok>" + r.Corpo + "</ok>", "text/xml"}; }

}  // namespace

TEST(DFeSSLEnvio, PostPresentsTheCertificate) {
  TConfiancaTeste confianca;
  auto srv = Servidor(Eco, {.CaClientes = Icp().Ca});
  const std::string url = srv->Base("127.0.0.1") + "/ws/nfse";
  const struct {
    TSSLHttpLib lib;
    const char* agente;
  } libs[] = {{TSSLHttpLib::httpWinHttp, "WinHTTP ZAVa/1.0"},
              {TSSLHttpLib::httpWinINet, "WinINet ZAVa/1.0"},
              {TSSLHttpLib::httpOpenSSL, "Synapse OpenSSL ZAVa/1.0"},
              {TSSLHttpLib::httpIndy, ""}};
  // One request per entry, in array order, because the checks below pair req[i] with libs[i].
  for (const auto& c : libs) {
    auto ssl = Facade(c.lib);
    std::string xml = "<Lote>ç</Lote>";
    EXPECT_EQ(ssl->Enviar(xml, url, "urn:Enviar", {}, "Basic dTpw"), "<ok><Lote>ç</Lote></ok>");
    EXPECT_EQ(ssl->HTTPResultCode(), 200);
  }
  const auto req = srv->Requisicoes();
  // Must be an ASSERT: with more requests than entries, the loop would index past the end of libs.
  ASSERT_EQ(req.size(), 4u);
  for (size_t i = 0; i < req.size(); ++i) {
    EXPECT_EQ(req[i].SujeitoCliente, "/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE:11222333000181");
    EXPECT_EQ(req[i].Metodo, "POST");
    EXPECT_EQ(req[i].Cabecalho("User-Agent"), libs[i].agente);
    EXPECT_EQ(req[i].Cabecalho("SOAPAction"), "\"urn:Enviar\"");
    EXPECT_EQ(req[i].Cabecalho("Authorization"), "Basic dTpw");
    EXPECT_EQ(req[i].Cabecalho("Content-Type"), "application/soap+xml; charset=utf-8; charset=utf-8");
    EXPECT_EQ(req[i].Cabecalho("Host"), "127.0.0.1:" + std::to_string(srv->Porta()));
  }

  // Without UseCertificateHTTP nothing is presented, and the server refuses.
  auto ssl = Facade();
  ssl->UseCertificateHTTP = false;
  std::string xml = "<Lote/>";
  // rfind with position 0 can only match at the start, so this is a prefix test. It pins the 12xxx
  // family of codes and leaves the exact one open.
  EXPECT_EQ(Falha([&] { ssl->Enviar(xml, url, "urn:Enviar"); }).rfind("Erro Interno: 12", 0), 0u);
  // The count stays at the four earlier requests, so the refused call never arrived as a request.
  EXPECT_EQ(srv->Requisicoes().size(), 4u);
}

TEST(DFeSSLEnvio, StatusRulesAndFailureTexts) {
  TConfiancaTeste confianca;
  // The path chooses the status: "/203" loses its slash, becomes 203 and is answered with the body
  // "corpo /203".
  auto srv = Servidor([](const TRequisicaoTeste& r) {
    return TRespostaTeste{std::stoi(r.Caminho.substr(1)), "corpo " + r.Caminho};
  });
  auto mudo = Servidor({}, {.NuncaResponde = true});
  auto tls12 = Servidor({}, {.VersaoMaxima = TLS1_2_VERSION});
  auto ssl = Facade();
  // Bounds the wait on the server that never answers.
  ssl->TimeOut = 1500;
  std::string xml = "<x/>";
  for (int status : {200, 201, 202})
    EXPECT_EQ(ssl->Enviar(xml, srv->Base() + "/" + std::to_string(status), ""),
              "corpo /" + std::to_string(status));
  const std::string u203 = srv->Base() + "/203";
  // The exchange itself succeeded, hence internal code 0, yet 203 is outside the accepted 200, 201
  // and 202 and raises an error carrying the HTTP status.
  EXPECT_EQ(Falha([&] { ssl->Enviar(xml, u203, ""); }),
            "Erro Interno: 0\r\nErro HTTP: 203\r\nURL: " + u203);
  // The body stays readable after the exception, so a caller can still inspect what the server
  // said.
  EXPECT_EQ(ssl->SSLHttpClass().DataResp, "corpo /203");

  const std::string uMudo = mudo->Base() + "/", uTls = tls12->Base() + "/";
  EXPECT_EQ(Falha([&] { ssl->Enviar(xml, uMudo, ""); }),
            "Erro Interno: 12002\r\nErro HTTP: 0\r\nURL: " + uMudo + "\r\nErro: 12002 - TimeOut de Requisição");
  // The client asks for TLS 1.3 while this server stops at 1.2, so the handshake finds no common
  // version and no HTTP status exists.
  ssl->SSLType = TSSLType::LT_TLSv1_3;
  EXPECT_EQ(Falha([&] { ssl->Enviar(xml, uTls, ""); }),
            "Erro Interno: 12157\r\nErro HTTP: 0\r\nURL: " + uTls + "\r\nErro: 12157 - Erro relacionado ao Canal Seguro");
  // Both codes are 0 here because the protocol choice itself is refused. The library version is
  // taken at run time, so the expected text follows the OpenSSL in use.
  ssl->SSLType = TSSLType::LT_SSLv3;
  EXPECT_EQ(Falha([&] { ssl->Enviar(xml, u203, ""); }),
            "Erro Interno: 0\r\nErro HTTP: 0\r\nURL: " + u203 + "\r\n" + tv::http::VersaoOpenSsl() +
                ", não suporta LT_SSLv3");
  // The same facade serves the remaining checks, which need a protocol the server accepts.
  ssl->SSLType = TSSLType::LT_all;
  // A header line that would smuggle another one is refused, with its reason.
  EXPECT_NE(Falha([&] { ssl->Enviar(xml, u203, "a\r\nX-Outro: 1"); }).find("quebra de linha"),
            std::string::npos);

  // The trust anchors were read when the facade was made: a later change of
  // the environment does not reach it, its setting does.
  unsetenv("POMERIX_CA_FILE");
  const std::string u200 = srv->Base() + "/200";
  EXPECT_EQ(ssl->Enviar(xml, u200, ""), "corpo /200");
  ssl->CaFile.clear();
  EXPECT_EQ(Falha([&] { ssl->Enviar(xml, u200, ""); }),
            "Erro Interno: 12045\r\nErro HTTP: 0\r\nURL: " + u200 +
                "\r\nErro: 12045 - Certificado raiz não é confiável pelo provedor de confiança");
}

TEST(DFeSSLEnvio, GetAndPostReturnTheBodyWhateverTheStatus) {
  TConfiancaTeste confianca;
  // Echoes method, body and Content-Type, so "GET[]" also proves that a GET carries neither a body
  // nor that header.
  auto srv = Servidor([](const TRequisicaoTeste& r) {
    return TRespostaTeste{404, r.Metodo + "[" + r.Corpo + "]" + r.Cabecalho("Content-Type")};
  });
  auto ssl = Facade();
  EXPECT_EQ(ssl->HTTPGet(srv->Base() + "/a"), "GET[]");
  EXPECT_EQ(ssl->HTTPResultCode(), 404);
  // The explicit lengths keep the embedded null byte, which a plain literal would end at: 3 bytes
  // are sent and 4 + 1 + 3 + 1 = 9 return.
  EXPECT_EQ(ssl->HTTPPost(std::string("a\0b", 3), srv->Base() + "/a"), std::string("POST[a\0b]", 9));
  EXPECT_EQ(srv->Requisicoes().back().Cabecalho("SOAPAction"), "");
}

TEST(DFeSSLEnvio, SendThreadReturnsFastAnswersAndTimesOutSlowOnes) {
  TConfiancaTeste confianca;
  // The delays sit on both sides of the 2000 ms limit: 300 ms must succeed and 3500 ms must time
  // out.
  auto rapido = Servidor(Eco, {.AtrasoMs = 300});
  auto vazio = Servidor([](const TRequisicaoTeste&) { return TRespostaTeste{200, ""}; });
  auto lento = Servidor(Eco, {.AtrasoMs = 3500});
  auto ssl = Facade();
  ssl->TimeOutPorThread = true;
  ssl->TimeOut = 2000;
  std::string xml = "<a/>";
  EXPECT_EQ(ssl->Enviar(xml, rapido->Base() + "/", "x"), "<ok><a/></ok>");
  // In thread mode a 200 with no content counts as a failure.
  EXPECT_EQ(Falha([&] { ssl->Enviar(xml, vazio->Base() + "/", "x"); }),
            "Resposta vazia - O servidor não retornou conteúdo");
  auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(Falha([&] { ssl->Enviar(xml, lento->Base() + "/", "x"); }),
            "Timeout - Não foi possível obter a resposta do servidor");
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - inicio).count();
  // The lower bound shows the limit was really waited for, with 100 ms of tolerance; the upper
  // one, below the server's 3500 ms, shows the caller did not wait for the answer.
  EXPECT_GE(ms, 1900);
  EXPECT_LT(ms, 3000);
  // A failure inside the thread arrives with its own text.
  const std::string u = "https://127.0.0.1:1/";
  EXPECT_EQ(Falha([&] { ssl->Enviar(xml, u, "x"); }).rfind("Erro na thread de envio: Erro Interno: 12029", 0), 0u);

  // The facade goes while a thread is still abandoned on the slow server.
  inicio = std::chrono::steady_clock::now();
  ssl->TimeOut = 300;
  EXPECT_EQ(Falha([&] { ssl->Enviar(xml, lento->Base() + "/", "x"); }),
            "Timeout - Não foi possível obter a resposta do servidor");
  ssl.reset();
  // Polls for at most 200 × 50 ms = 10 s, so a stuck thread fails the test instead of hanging it.
  // The servers are still alive meanwhile.
  for (int i = 0; i < 200 && TDFeSendThread::Ativas() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(TDFeSendThread::Ativas(), 0);
  // Leaves about half a second beyond the slow server's 3.5 s delay for the abandoned threads to
  // finish.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(4));
}

TEST(DFeSSLEnvio, CertificateDownloadedByUrl) {
  TConfiancaTeste confianca;
  const std::string pfx = LerArquivo(Icp().Empresa.Pfx);
  auto srv = Servidor([&](const TRequisicaoTeste& r) {
    if (r.Caminho == "/cert.pfx") return TRespostaTeste{200, pfx, "application/x-pkcs12"};
    if (r.Caminho == "/lixo.pfx") return TRespostaTeste{200, "lixo"};
    return TRespostaTeste{404, "nada"};
  });
  TPastaTeste d;
  const fs::path cache = d.p / "certs" / "empresa.pfx";
  // Builds a facade whose PFX path doubles as the cache for the download. Nothing is loaded yet;
  // the caller triggers that with CarregarCertificado or CertCNPJ.
  auto baixar = [&](const std::string& url, const std::string& cnpj = {}) {
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl->SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    ssl->SetURLPFX(url);
    ssl->SetArquivoPFX(cache.string());
    ssl->SetSenha(Icp().Empresa.Senha);
    ssl->CNPJEsperado = cnpj;
    return ssl;
  };

  const struct {
    const char* caso;
    std::string url, cnpj, esperado;
  } recusas[] = {
      {"http", "http://127.0.0.1:" + std::to_string(srv->Porta()) + "/cert.pfx", "",
       "Certificado de http://127.0.0.1:" + std::to_string(srv->Porta()) +
           "/cert.pfx recusado: o endereço deve usar https"},
      {"outra empresa", srv->Base() + "/cert.pfx", "11444777000161",
       "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
      {"status", srv->Base() + "/falta.pfx", "", "Http erro 404, baixando Certificado de " + srv->Base() + "/falta.pfx"},
      {"corpo inválido", srv->Base() + "/lixo.pfx", "", "Certificado obtido de " + srv->Base() + "/lixo.pfx é inválido"},
  };
  for (const auto& c : recusas) {
    auto ssl = baixar(c.url, c.cnpj);
    EXPECT_EQ(Falha([&] { ssl->CarregarCertificado(); }), c.esperado) << c.caso;
    // All cases share this path, so a file left by one refusal could also feed the next case.
    EXPECT_FALSE(fs::exists(cache)) << c.caso;
    // The refused certificate is not left behind to be loaded later.
    EXPECT_EQ(ssl->URLPFX(), c.url) << c.caso;
    EXPECT_TRUE(ssl->DadosPFX().empty()) << c.caso;
  }
  // Baseline taken after the refusals, so the checks below count only new downloads.
  const size_t antes = srv->Requisicoes().size();

  // The expected CNPJ differs from the certificate's only after the first eight digits, 11222333,
  // which identify the company; another branch is therefore accepted, while 11444777 was refused
  // above.
  auto ssl = baixar(srv->Base() + "/cert.pfx", "11222333000262");
  EXPECT_EQ(ssl->CertCNPJ(), "11222333000181");
  ASSERT_TRUE(fs::exists(cache));
  struct stat st {};
  ASSERT_EQ(stat(cache.c_str(), &st), 0);
  // The mask drops the file type bits; the rest must be read and write for the owner alone, as the
  // file holds a private key.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(LerArquivo(cache), pfx);
  ASSERT_EQ(srv->Requisicoes().size(), antes + 1);
  EXPECT_EQ(srv->Requisicoes().back().SujeitoCliente, "");  // no client certificate on the download

  // A cached copy valid for months is used without asking the server again.
  auto outra = baixar(srv->Base() + "/cert.pfx");
  EXPECT_EQ(outra->CertCNPJ(), "11222333000181");
  EXPECT_EQ(srv->Requisicoes().size(), antes + 1);
}
