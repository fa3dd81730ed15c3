#include "dfe/ssl/zava_win_req_resp.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <chrono>
#include <thread>

#include "testing/certs/certificados_teste.h"
#include "testing/https/https_teste.h"

using namespace tv::testing;

namespace {

std::string Mensagem(TZAVaWinReqResp& e, std::string& resp) {
  try {
    e.Execute(resp);
  } catch (const EZAVaWinReqResp& x) {
    return x.Message();
  }
  return "(sem erro)";
}

tv::http::TRequisicao Pedido(std::string metodo, std::string url, std::string corpo) {
  tv::http::TRequisicao r;
  r.Metodo = std::move(metodo);
  r.Url = std::move(url);
  r.Corpo = std::move(corpo);
  return r;
}

}  // namespace

TEST(ReqResp, AddressParts) {
  const struct {
    const char *url, *prot, *host, *port, *uri;
    uint16_t numero;
    const char* hostLine;
  } casos[] = {
      {"https://h.gov.br/ws/nfse.asmx?wsdl", "https", "h.gov.br", "443", "/ws/nfse.asmx?wsdl", 443,
       "Host: h.gov.br"},
      {"http://h:8080/a", "http", "h", "8080", "/a", 8080, "Host: h:8080"},
      {"https://h", "https", "h", "443", "/", 443, "Host: h"},
      {"h.gov.br/x", "http", "h.gov.br", "80", "/x", 80, "Host: h.gov.br"},
      {"https://[::1]:8443/p", "https", "::1", "8443", "/p", 8443, "Host: [::1]:8443"},
      {"https://usuario:senha@h/p", "https", "h", "443", "/p", 443, "Host: h"},
      {"https://h:0/p", "https", "h", "0", "/p", 443, "Host: h:0"},
      {"http:///p", "http", "localhost", "80", "/p", 80, "Host: localhost"},
  };
  for (const auto& c : casos) {
    TZAVaWinReqResp e;
    e.SetURL(c.url);
    EXPECT_EQ(e.Prot(), c.prot) << c.url;
    EXPECT_EQ(e.Host(), c.host) << c.url;
    EXPECT_EQ(e.Port(), c.port) << c.url;
    EXPECT_EQ(e.URI(), c.uri) << c.url;
    EXPECT_EQ(e.PortNumber(), c.numero) << c.url;
    e.MimeType.clear();
    e.Charsets.clear();
    EXPECT_EQ(e.BuildHeaders(), std::string(c.hostLine) + "\r\n") << c.url;
  }
  TZAVaWinReqResp e;
  e.SetMethod("post");
  EXPECT_EQ(e.Method(), "POST");
  e.ProxyHost = "proxy";
  for (const char* porta : {"", "0", "x"}) {
    e.ProxyPort = porta;
    EXPECT_EQ(e.ProxyHostAndPort(), "proxy") << porta;
  }
  e.ProxyPort = "3128";
  EXPECT_EQ(e.ProxyHostAndPort(), "proxy:3128");
}

TEST(ReqResp, HeaderBlock) {
  TZAVaWinReqResp e;
  e.SetURL("https://h/ws");
  e.HeaderReq().Add("Authorization: Basic eA==");
  e.HeaderReq().Add("content-type: text/plain");
  e.MimeType = "application/soap+xml";
  e.SOAPAction = "urn:a\"b";
  const std::string esperado =
      "Host: h\r\nAuthorization: Basic eA==\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
      "Accept-Charset: utf-8\r\nSOAPAction: \"urn:a\"\"b\"\r\n";
  EXPECT_EQ(e.BuildHeaders(), esperado);
  // Built again before the send (the log and the send both build it).
  EXPECT_EQ(e.BuildHeaders(), esperado);
}

TEST(ReqResp, ErrorTexts) {
  TZAVaWinReqResp e;
  EXPECT_EQ(e.GetWinInetError(12002), "Erro: 12002 - TimeOut de Requisição");
  EXPECT_EQ(e.GetWinInetError(12007), "Erro: 12007 - O nome do servidor não pode ser resolvido");
  EXPECT_EQ(e.GetWinInetError(99), "Erro: 99 - ");
  EXPECT_EQ(e.GetWinInetError(0), "");
}

// The redirect rules against a stand-in transport that records each hop.
TEST(ReqResp, RedirectMatrix) {
  struct THop {
    std::string metodo, url, corpo, tipo;
  };
  const struct {
    int status;
    const char* metodo;
    bool segue;
    const char* metodoDepois;
    bool corpoDepois;
  } casos[] = {
      {301, "POST", true, "GET", false}, {302, "POST", true, "GET", false},
      {302, "PUT", true, "PUT", false},  {303, "PUT", true, "GET", false},
      {303, "GET", true, "GET", false},  {307, "POST", true, "POST", true},
      {308, "POST", true, "POST", true}, {300, "POST", false, "", false},
      {304, "GET", false, "", false},    {200, "POST", false, "", false},
  };
  for (const auto& c : casos) {
    std::vector<THop> hops;
    TZAVaWinReqResp e;
    e.SetTransporte([&](const tv::http::TRequisicao& r) {
      std::string tipo;
      for (const auto& l : r.Cabecalhos)
        if (l.rfind("Content-Type:", 0) == 0) tipo = l;
      hops.push_back({r.Metodo, r.Url, r.Corpo, tipo});
      tv::http::TResposta resp;
      resp.Status = hops.size() == 1 ? c.status : 200;
      resp.Cabecalhos = {"HTTP/1.1 " + std::to_string(resp.Status) + " X",
                         "location: ../novo;jsessionid=1"};
      resp.Corpo = "fim";
      return resp;
    });
    e.SetURL("https://h/a/b/c");
    e.SetMethod(c.metodo);
    e.Requisicao().Corpo = "<corpo/>";
    e.MimeType = "text/xml";
    std::string resp;
    e.Execute(resp);
    ASSERT_EQ(hops.size(), c.segue ? 2u : 1u) << c.status << c.metodo;
    if (!c.segue) {
      EXPECT_EQ(e.HttpResultCode(), c.status);
      continue;
    }
    EXPECT_EQ(hops[1].url, "https://h/a/novo");
    EXPECT_EQ(hops[1].metodo, c.metodoDepois) << c.status << c.metodo;
    EXPECT_EQ(hops[1].corpo, c.corpoDepois ? "<corpo/>" : "") << c.status << c.metodo;
    EXPECT_EQ(hops[1].tipo, c.corpoDepois ? "Content-Type: text/xml; charset=utf-8"
                                          : "Content-Type: text/html; charset=utf-8");
    EXPECT_EQ(e.HttpResultCode(), 200);
    EXPECT_EQ(resp, "fim");
  }
}

TEST(ReqResp, RedirectLimitsAndRefusals) {
  int hops = 0;
  std::string local = "/x";
  TZAVaWinReqResp e;
  e.SetTransporte([&](const tv::http::TRequisicao&) {
    ++hops;
    tv::http::TResposta r;
    r.Status = 302;
    r.Cabecalhos = {"HTTP/1.1 302 X", "Location: " + local};
    return r;
  });
  e.SetURL("https://h/a");
  std::string resp;
  e.Execute(resp);
  EXPECT_EQ(hops, 11);  // the eleventh redirect is the result
  EXPECT_EQ(e.HttpResultCode(), 302);

  local = "http://h/claro";
  hops = 0;
  e.SetURL("https://h/a");
  EXPECT_NE(Mensagem(e, resp).find("https para http"), std::string::npos);
  EXPECT_EQ(hops, 1);
}

// One deadline for the whole exchange: every redirect gets what is left of
// twice the longer bound, and none is followed once it is spent; 0 stands
// for the documented bounds.
TEST(ReqResp, OneDeadlineForTheExchangeAndItsRedirects) {
  std::vector<tv::http::TRequisicao> hops;
  TZAVaWinReqResp e;
  e.SetTransporte([&](const tv::http::TRequisicao& r) {
    hops.push_back(r);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tv::http::TResposta resp;
    resp.Status = 302;
    resp.Cabecalhos = {"HTTP/1.1 302 X", "Location: /de-novo"};
    return resp;
  });
  e.TimeOut = 250;
  e.SetURL("https://h/a");
  std::string resp;
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(Mensagem(e, resp), "Falha ao Receber Resposta. Erro: 12002 - TimeOut de Requisição");
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(900));
  ASSERT_EQ(hops.size(), 2u);
  EXPECT_LE(hops[0].MsTotal, 500);
  EXPECT_GT(hops[0].MsTotal, 400);
  EXPECT_LE(hops[1].MsTotal, 200);
  EXPECT_LE(hops[1].MsConexao, hops[1].MsTotal);
  EXPECT_EQ(hops[0].MsParado, 250);

  hops.clear();
  e.SetTransporte([&](const tv::http::TRequisicao& r) {
    hops.push_back(r);
    tv::http::TResposta ok;
    ok.Status = 200;
    return ok;
  });
  e.TimeOut = 0;
  e.Execute(resp);
  ASSERT_EQ(hops.size(), 1u);
  EXPECT_EQ(hops[0].MsConexao, 60000);
  EXPECT_EQ(hops[0].MsParado, 30000);
  EXPECT_GT(hops[0].MsTotal, 119000);
  EXPECT_LE(hops[0].MsTotal, 120000);
}

// The engine keeps its settings from one request to the next: Clear and
// Preparar start a new request, and only a proxy found in the environment
// is looked up again.
TEST(ReqResp, SettingsOutliveTheRequest) {
  struct TVisto {
    std::string metodo, url, corpo, proxy;
    std::filesystem::path ca;
    long msConexao;
  };
  std::vector<TVisto> vistos;
  TZAVaWinReqResp e;
  e.SetTransporte([&](const tv::http::TRequisicao& r) {
    vistos.push_back({r.Metodo, r.Url, r.Corpo, r.Proxy, r.CaExtra, r.MsConexao});
    tv::http::TResposta resp;
    resp.Status = 200;
    return resp;
  });
  e.CaFile = "/etc/ca-extra.pem";
  e.TimeOut = 1234;
  unsetenv("HTTPS_PROXY");
  setenv("https_proxy", "http://proxy.test:3128", 1);
  std::string resp;
  e.Preparar(Pedido("post", "https://h/ws", "<a/>"));
  e.Execute(resp);
  unsetenv("https_proxy");
  e.Clear();
  e.Preparar(Pedido("GET", "https://h/ws2", ""));
  e.Execute(resp);
  ASSERT_EQ(vistos.size(), 2u);
  EXPECT_EQ(vistos[0].metodo, "POST");
  EXPECT_EQ(vistos[0].corpo, "<a/>");
  EXPECT_EQ(vistos[0].proxy, "proxy.test:3128");
  EXPECT_EQ(vistos[1].metodo, "GET");
  EXPECT_EQ(vistos[1].url, "https://h/ws2");
  EXPECT_EQ(vistos[1].corpo, "");
  EXPECT_EQ(vistos[1].proxy, "");
  for (const auto& v : vistos) {
    EXPECT_EQ(v.ca, "/etc/ca-extra.pem");
    EXPECT_EQ(v.msConexao, 1234);
  }
}

TEST(ReqResp, LogHoldsNoSecrets) {
  TPastaTeste d;
  TZAVaWinReqResp e;
  e.LogFile = (d.p / "req.log").string();
  e.SetTransporte([](const tv::http::TRequisicao&) {
    tv::http::TResposta r;
    r.Status = 200;
    r.Cabecalhos = {"HTTP/1.1 200 OK", "Set-Cookie: sessao=abc123"};
    r.Corpo = "<resposta>segredo-da-resposta</resposta>";
    return r;
  });
  e.SetURL("https://h/ws");
  e.HeaderReq().AddHeader("Authorization", "Basic c2VncmVkbw==");
  e.ProxyHost = "proxy";
  e.ProxyPass = "senha-do-proxy";
  std::string resp;
  e.Execute("<usuario>u</usuario><senha>segredo-do-corpo</senha>", resp);
  const std::string log = LerArquivo(d.p / "req.log");
  for (const char* segredo : {"c2VncmVkbw==", "senha-do-proxy", "segredo-do-corpo", "abc123",
                              "segredo-da-resposta"})
    EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
  EXPECT_NE(log.find("Authorization:"), std::string::npos);
  EXPECT_NE(log.find("  SendData: "), std::string::npos);
  EXPECT_NE(log.find("OpenRequest, Method: POST, URI: /ws, UseSSL: True"), std::string::npos);
}

// Real exchanges with the loopback server.
TEST(ReqResp, LoopbackRedirectsKeepOrDropTheBody) {
  const auto& pki = TPkiTeste::Obter();
  TServidorHttpsTeste srv(pki.ServidorCrt, pki.ServidorKey, [](const TRequisicaoTeste& r) {
    if (r.Caminho == "/302") return TRespostaTeste{302, "", "text/plain", false, "Location: /destino\r\n"};
    if (r.Caminho == "/307") return TRespostaTeste{307, "", "text/plain", false, "Location: destino\r\n"};
    return TRespostaTeste{200, r.Metodo + ":" + r.Corpo};
  });
  for (const auto& [caminho, esperado] :
       {std::pair{"/302", "GET:"}, std::pair{"/307", "POST:<lote/>"}}) {
    TZAVaWinReqResp e;
    e.CaFile = pki.Ca;
    e.SetURL(srv.Base() + caminho);
    std::string resp;
    e.Execute("<lote/>", resp);
    EXPECT_EQ(resp, esperado) << caminho;
    EXPECT_EQ(e.HttpResultCode(), 200);
  }
  const auto req = srv.Requisicoes();
  ASSERT_EQ(req.size(), 4u);
  EXPECT_EQ(req[1].Cabecalho("Content-Type"), "text/html; charset=utf-8");
}

TEST(ReqResp, LoopbackFailureTexts) {
  const auto& pki = TPkiTeste::Obter();
  TServidorHttpsTeste srv(pki.ServidorCrt, pki.ServidorKey, [](const TRequisicaoTeste&) {
    return TRespostaTeste{200, "ok"};
  });
  TServidorHttpsTeste mudo(pki.ServidorCrt, pki.ServidorKey, {}, {.NuncaResponde = true});
  TServidorHttpsTeste tls12(pki.ServidorCrt, pki.ServidorKey, {}, {.VersaoMaxima = TLS1_2_VERSION});
  const struct {
    const char* caso;
    std::string url;
    bool confiar;
    TSSLType tipo;
    std::string esperado;
  } casos[] = {
      {"sem confiança", srv.Base() + "/", false, TSSLType::LT_all,
       "Falha Enviando a Requisição. Erro: 12045 - Certificado raiz não é confiável pelo provedor de confiança"},
      {"nome", "https://nao-existe.invalid/", true, TSSLType::LT_all,
       "Falha abrindo Conexão HTTP. Erro: 12007 - O nome do servidor não pode ser resolvido"},
      {"mudo", mudo.Base() + "/", true, TSSLType::LT_all,
       "Falha ao Receber Resposta. Erro: 12002 - TimeOut de Requisição"},
      {"TLS 1.3", tls12.Base() + "/", true, TSSLType::LT_TLSv1_3,
       "Falha Enviando a Requisição. Erro: 12157 - Erro relacionado ao Canal Seguro"},
      {"SSL 3.0", srv.Base() + "/", true, TSSLType::LT_SSLv3,
       "Falha ajustando SSL. " + tv::http::VersaoOpenSsl() + ", não suporta LT_SSLv3"},
  };
  for (const auto& c : casos) {
    TZAVaWinReqResp e;
    if (c.confiar) e.CaFile = pki.Ca;
    e.TimeOut = 1500;
    e.SSLType = c.tipo;
    e.SetURL(c.url);
    std::string resp;
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(Mensagem(e, resp), c.esperado) << c.caso;
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5)) << c.caso;
  }

  // An abort from another thread.
  TZAVaWinReqResp e;
  e.CaFile = pki.Ca;
  e.TimeOut = 20000;
  e.SetURL(mudo.Base() + "/");
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    e.Abortar();
  });
  std::string resp;
  EXPECT_EQ(Mensagem(e, resp), "Conexão foi abortada");
  t.join();
}

TEST(ReqResp, LoopbackProxyAndClientCertificate) {
  const auto& pki = TPkiTeste::Obter();
  TServidorHttpsTeste srv(pki.ServidorCrt, pki.ServidorKey,
                          [](const TRequisicaoTeste& r) { return TRespostaTeste{200, r.SujeitoCliente}; },
                          {.CaClientes = pki.Ca});
  TProxyConnectTeste proxy;
  TPastaTeste d;
  const auto pfx = d.p / "c.pfx";
  ExecutarOpenSsl({"pkcs12", "-export", "-in", pki.ClienteCrt.string(), "-inkey", pki.ClienteKey.string(),
           "-out", pfx.string(), "-passout", "pass:x"});
  TZAVaWinReqResp e;
  e.CaFile = pki.Ca;
  e.CertContext = tv::http::LerPkcs12(LerArquivo(pfx), "x");
  e.ProxyHost = "127.0.0.1";
  e.ProxyPort = std::to_string(proxy.Porta());
  e.ProxyUser = "usuario";
  e.ProxyPass = "s3nha";
  e.SetURL(srv.Base("127.0.0.1") + "/ws");
  std::string resp;
  e.Execute("<x/>", resp);
  EXPECT_EQ(resp, "/CN=cliente de teste");
  const auto pedidos = proxy.Pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_NE(pedidos[0].find("Proxy-Authorization: Basic dXN1YXJpbzpzM25oYQ=="), std::string::npos);
}
