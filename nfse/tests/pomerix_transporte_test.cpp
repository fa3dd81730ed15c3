// The exchange with the provider as a host meets it, through the C host
// with AddressSanitizer preloaded: one deadline bounds an exchange and its
// redirects, a credential the provider echoes never leaves the library in
// any form, and the password travels as XML text in the SOAP header.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/base64.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse/tests/pomerix_provedor_teste.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using NFSeTeste::RespostaSoap;
using NFSeTeste::TProvedorAbrasf2;
using NFSeTeste::TProvedorLoopback;
using PomerixTeste::THostComProvedor;
using tv::testing::ReadFile;
using tv::testing::TRespostaTeste;
using tv::testing::WriteFile;

namespace {

const fs::path kRpsExemplo = fs::path(POMERIX_EXEMPLOS) / "rps.ini";
const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";

bool Contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

std::string Juntar(const std::vector<std::string>& r, size_t desde = 0) {
  std::string t;
  for (size_t j = desde; j < r.size(); ++j) t += (j > desde ? "\n" : "") + r[j];
  return t;
}

fs::path RpsDoHost(const THostComProvedor& host) {
  const fs::path rps = host.pasta / "rps.ini";
  WriteFile(rps, ReadFile(kRpsExemplo));
  return rps;
}

// The host's settings with another [WebService] password and [Geral] GerarLog.
void Configurar(THostComProvedor& host, const std::string& senha, const std::string& extra = "") {
  std::string ini = ReadFile(host.pasta / "Pomerix.ini");
  ini = ZAVaUtil::SubstituirTodas(ini, "WebSenha=segredo", "WebSenha=" + tv::Utf8ToWin1252(senha));
  ini = ZAVaUtil::SubstituirTodas(ini, "[Geral]\r\n", "[Geral]\r\n" + extra);
  WriteFile(host.pasta / "Pomerix.ini", ini);
}

std::string Erros(const std::vector<std::string>& mensagens) {
  std::string l = "<ListaMensagemRetorno>";
  for (const std::string& m : mensagens)
    l += "<MensagemRetorno><Codigo>E1</Codigo><Mensagem>" + ZAVaUtil::ConverterEntidadesXml(std::string_view(m), false) +
         "</Mensagem></MensagemRetorno>";
  return l + "</ListaMensagemRetorno>";
}

}  // namespace

// A provider that redirects every request back to itself and trickles each
// answer, never pausing long enough for a stage's own bound: the call ends
// within twice the time-out, not after every redirect's own bound.
TEST(PomerixTransporte, UmPrazoParaATrocaESeusRedirecionamentos) {
  const std::string caminho = TProvedorAbrasf2::Caminho("RecepcaoSincrono");
  TRespostaTeste volta{307, "", "text/xml", false, "Location: " + caminho + "\r\n"};
  // About 100 header bytes 15 ms apart: each answer takes some 1.5 s.
  TProvedorLoopback provedor({{caminho, volta}}, {.GotejarMs = 15});
  THostComProvedor host(provedor.Provedor().Texto());
  WriteFile(host.pasta / "Pomerix.ini",
            ZAVaUtil::SubstituirTodas(ReadFile(host.pasta / "Pomerix.ini"), "TimeOut=10000", "TimeOut=1500"));
  const auto inicio = std::chrono::steady_clock::now();
  const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
  const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  ASSERT_GE(r.size(), 6u);
  EXPECT_EQ(r[0], "0");
  EXPECT_TRUE(Contem(Juntar(r, 5), "TimeOut de Requisição")) << Juntar(r, 5);
  // Twice the time-out, and the host's own start; every redirect followed
  // with a bound of its own would take over 15 s.
  EXPECT_LT(segundos, 3.0 + 5.0);
  EXPECT_LE(provedor.servidor.Requisicoes().size(), 3u);
}

// What the transport says reaches the host as one clean text: no empty
// first or last line, and a SOAP fault's text once, though its detail
// repeats it as a message list.
TEST(PomerixTransporte, MensagemDoTransporteEhUmTextoLimpo) {
  const std::string caminho = TProvedorAbrasf2::Caminho("RecepcaoSincrono");
  const std::string lista = "<EnviarLoteRpsSincronoResposta xmlns=\"" + kAbrasf + "\">" + Erros({"Lote fora do leiaute"}) +
                            "</EnviarLoteRpsSincronoResposta>";
  const std::string falha =
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
      "<faultcode>soap:Server</faultcode><faultstring>Lote fora do leiaute</faultstring><detail>" + lista +
      "</detail></soap:Fault></soap:Body></soap:Envelope>";
  struct TCaso {
    const char* nome;
    std::optional<TRespostaTeste> resposta;  // none: nobody listens
    std::string inicio, fim;
  };
  const TCaso casos[] = {
      {"sem servidor", std::nullopt, "Erro Interno: 12029\r\nErro HTTP: 0\r\nURL: https://127.0.0.1:",
       "\r\nErro: 12029 - Conexão com o Servidor falhou"},
      {"HTTP 500", TRespostaTeste{500, "<html>erro</html>", "text/html"}, "Erro Interno: 0\r\nErro HTTP: 500\r\nURL: ",
       "/RecepcaoSincrono"},
      {"falha SOAP com a lista", TRespostaTeste{500, falha, "text/xml"}, "Falha SOAP: soap:Server - Lote fora do leiaute",
       "Falha SOAP: soap:Server - Lote fora do leiaute"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    TProvedorLoopback provedor({{caminho, c.resposta.value_or(TRespostaTeste{})}});
    THostComProvedor host(c.resposta ? provedor.Provedor().Texto() : TProvedorAbrasf2("https://127.0.0.1:1").Texto());
    const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[0], "0");
    // The host prints the buffer and a line end: the lines joined again are the message.
    const std::string m = Juntar(r, 5);
    EXPECT_TRUE(m.starts_with(c.inicio)) << m;
    EXPECT_TRUE(m.ends_with(c.fim)) << m;
  }
}

// The provider echoes the configured password in every form it might: as
// it is, XML-escaped (also with &apos;), JSON-escaped, percent-encoded and
// in Base64 (alone and in a Basic credential), in its messages and in a SOAP
// fault, to each of the three calls. No output, no log line and nothing on
// standard error holds any of them.
TEST(PomerixTransporte, SenhaEcoadaNaoSaiEmNenhumaForma) {
  const std::string senha = "Pw<&\"'/\xC3\xA7 7x";  // Pw<&"'/ç 7x
  const std::vector<std::string> formas = {
      senha,
      "Pw&lt;&amp;&quot;&apos;/\xC3\xA7 7x",
      "Pw&lt;&amp;&quot;&#39;/\xC3\xA7 7x",
      "Pw<&\\\"'/\xC3\xA7 7x",
      "Pw<&\\\"'\\/\\u00e7 7x",
      "Pw%3C%26%22%27%2F%C3%A7%207x",
      "Pw%3C%26%22%27%2F%C3%A7+7x",
      ZAVaUtil::CodificarBase64(senha),
      ZAVaUtil::CodificarBase64("usuario:" + senha),
  };
  std::vector<std::string> eco;
  for (const std::string& f : formas) eco.push_back("senha recusada: " + f);
  std::string falha = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
                      "<faultcode>soap:Client</faultcode><faultstring>";
  for (const std::string& e : eco) falha += ZAVaUtil::ConverterEntidadesXml(std::string_view(e), false) + "; ";
  falha += "</faultstring></soap:Fault></soap:Body></soap:Envelope>";

  struct TCaso {
    const char* chamada;
    const char* caminho;
    std::string grupo;  // the answer's group around the messages
  };
  const TCaso casos[] = {{"EnviarSincrono", "RecepcaoSincrono", "EnviarLoteRpsSincronoResposta"},
                         {"CancelarNFSe", "CancelaNFSe", "CancelarNfseResposta"},
                         {"ConsultarNFSePorRPS", "ConsultaNFSeRPS", "ConsultarNfseRpsResposta"}};
  for (const TCaso& c : casos) {
    for (const bool comFalhaSoap : {false, true}) {
      SCOPED_TRACE(std::string(c.chamada) + (comFalhaSoap ? " falha SOAP" : " mensagens"));
      const TRespostaTeste resposta =
          comFalhaSoap ? TRespostaTeste{500, falha, "text/xml"}
                       : RespostaSoap("<" + c.grupo + " xmlns=\"" + kAbrasf + "\">" + Erros(eco) + "</" + c.grupo + ">");
      TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho(c.caminho), resposta}});
      THostComProvedor host(std::string(c.chamada) == "CancelarNFSe" ? PomerixTeste::ProvedorCancelamento(provedor.Url())
                                                                      : provedor.Provedor().Texto());
      Configurar(host, senha, "GerarLog=1\r\n");
      fs::path entrada = RpsDoHost(host);
      if (std::string(c.chamada) != "EnviarSincrono") {
        entrada = host.pasta / "45-nfse.xml";
        WriteFile(entrada, PomerixTeste::CompNfse());
      }
      const auto r = host.Chamar(c.chamada, entrada.string());
      ASSERT_GE(r.size(), 5u);
      EXPECT_EQ(r[0], "0");
      EXPECT_EQ(provedor.servidor.Requisicoes().size(), 1u);
      const std::string saidas = Juntar(r, 1);
      EXPECT_TRUE(Contem(saidas, "senha recusada: ***")) << saidas;
      const std::string log = tv::Win1252ToUtf8(host.Log());
      const std::string erro = ReadFile(host.erros / "host.err");
      if (comFalhaSoap && std::string(c.chamada) == "EnviarSincrono") {
        // The failed issue's line in the log.
        EXPECT_TRUE(Contem(log, "senha recusada: ***")) << log;
      } else if (!comFalhaSoap) {
        // The call's notice went to standard error.
        EXPECT_TRUE(Contem(erro, "senha recusada: ***")) << erro;
      }
      for (const std::string& f : formas) {
        SCOPED_TRACE(f);
        EXPECT_FALSE(Contem(saidas, f)) << saidas;
        EXPECT_FALSE(Contem(log, f)) << log;
        EXPECT_FALSE(Contem(erro, f) || Contem(tv::Win1252ToUtf8(erro), f)) << erro;
      }
    }
  }
}

// A password holding markup goes into the SOAP header as XML text: the
// request parses, its header holds one credential element, and that
// element's text is the password.
TEST(PomerixTransporte, SenhaComMarcacaoVaiEscapadaNoCabecalhoSoap) {
  const std::string senha = "a<b&c\"d</Senha><Extra>1</Extra>";
  TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("RecepcaoSincrono"),
                               RespostaSoap("<EnviarLoteRpsSincronoResposta xmlns=\"" + kAbrasf + "\">" +
                                            Erros({"recusado"}) + "</EnviarLoteRpsSincronoResposta>")}});
  TProvedorAbrasf2 arquivo = provedor.Provedor();
  arquivo.Extra = "[DadosSenha]\nTexto1=<Credencial><Senha>%Senha%</Senha></Credencial>\n";
  THostComProvedor host(arquivo.Texto());
  Configurar(host, senha);
  host.Chamar("EnviarSincrono", RpsDoHost(host).string());
  const auto req = provedor.servidor.Requisicoes();
  ASSERT_EQ(req.size(), 1u);
  const fs::path corpo = host.erros / "pedido.xml";
  WriteFile(corpo, req[0].Corpo);
  auto xpath = [&](const std::string& expressao) {
    std::string r = PomerixTeste::Rodar("xmllint --xpath '" + expressao + "' '" + corpo.string() + "' 2>&1");
    if (!r.empty() && r.back() == '\n') r.pop_back();
    return r;
  };
  EXPECT_EQ(xpath("string(//*[local-name()=\"Header\"]/Credencial/Senha)"), senha);
  EXPECT_EQ(xpath("count(//*[local-name()=\"Header\"]//*)"), "2");
}
