// EL's sessions around a batch send and the generic send, against a
// loopback HTTPS provider.
#include "nfse/servicos/nfse_servico_abrir_sessao.h"
#include "nfse/servicos/nfse_servico_fechar_sessao.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>


#include "nfse/base/nfse_servicos_comum.h"
#include "nfse/servicos/nfse_servico_envio_ws.h"
#include "nfse/tests/nfse_servicos_teste.h"

namespace fs = std::filesystem;
using NFSeTeste::RespostaSoap;
using NFSeTeste::TCenario;
using NFSeTeste::TProvedorAbrasf2;
using NFSeTeste::TProvedorLoopback;
using tv::testing::ReadFile;

namespace {

// The answers are keyed by request path. The opening's and the closing's inner XML go in as given,
// so a test can script a return element or a mensagens element. The batch answer is fixed at batch
// 7, protocol P1, whatever number the test sends.
std::map<std::string, tv::testing::TRespostaTeste> Respostas(const std::string& abertura, const std::string& fecho) {
  return {{TProvedorAbrasf2::Caminho("AbrirSessao"), RespostaSoap("<AbrirSessaoResposta>" + abertura + "</AbrirSessaoResposta>")},
          {TProvedorAbrasf2::Caminho("RecepcaoLoteRPS"),
           RespostaSoap("<EnviarLoteRpsResposta><numeroLote>7</numeroLote><numeroProtocolo>P1</numeroProtocolo>"
                        "</EnviarLoteRpsResposta>")},
          {TProvedorAbrasf2::Caminho("FecharSessao"), RespostaSoap("<FecharSessaoResposta>" + fecho + "</FecharSessaoResposta>")}};
}

// EL's provider with one RPS to send in a batch.
struct TSessaoEL {
  // Declared before the scenario because members are built in declaration order and k's provider
  // text is asked of this server.
  TProvedorLoopback provedor;
  TCenario k;

  TSessaoEL(const std::string& abertura, const std::string& fecho)
      : provedor(Respostas(abertura, fecho)), k("EL", provedor.Provedor().Texto()) {
    // With the query after the send off, the recorded paths are those of the session and the batch
    // alone.
    k.c->Configuracoes().Geral().ConsultaLoteAposEnvio = false;
    NFSeTeste::PreencherRps(k.c->NotasFiscais().Items(0).NFSe());
  }
  // Paths in the order the server recorded them, so a comparison checks the sequence as well as
  // the presence of a request.
  std::vector<std::string> Caminhos() const {
    std::vector<std::string> c;
    for (const auto& r : provedor.servidor.Requisicoes()) c.push_back(r.Caminho);
    return c;
  }
  // at() throws when fewer requests arrived, so a missing one fails the test rather than reading
  // past the end.
  std::string Corpo(size_t i) const { return provedor.servidor.Requisicoes().at(i).Corpo; }
};

}  // namespace

TEST(NFSeSessoes, EnvioDoELAbreEnviaEFechaComOMesmoIdentificador) {
  TSessaoEL s("<return>abc123</return>", "<return>ok</return>");
  ASSERT_TRUE(s.k.c->Enviar("7"));
  // The exact list also rules out extra requests. It is an ASSERT because the body checks below
  // index the same three entries.
  ASSERT_EQ(s.Caminhos(), (std::vector<std::string>{"/AbrirSessao", "/RecepcaoLoteRPS", "/FecharSessao"}));
  EXPECT_NE(s.Corpo(0).find("<autenticarContribuinte><identificacaoPrestador>11222333000181</identificacaoPrestador>"),
            std::string::npos)
      << s.Corpo(0);
  // abc123 comes from the opening's return element. It must reach both the batch and the closing,
  // which is what ties the three requests together.
  EXPECT_NE(s.Corpo(1).find("<hashIdentificador>abc123</hashIdentificador>"), std::string::npos) << s.Corpo(1);
  EXPECT_NE(s.Corpo(2).find("<finalizarSessao><hashIdentificador>abc123</hashIdentificador></finalizarSessao>"),
            std::string::npos)
      << s.Corpo(2);
  // The quotes belong to the header value, as SOAP 1.1 writes the action.
  EXPECT_EQ(s.provedor.servidor.Requisicoes()[0].Cabecalho("SOAPAction"), "\"http://nfse.abrasf.org.br/AbrirSessao\"");

  // Saved under the batch number; the opening's password is not.
  for (const char* nome : {"7-abr-ses.xml", "7-sesA.xml", "7-fec-ses.xml", "7-sesF.xml"})
    EXPECT_TRUE(fs::exists(s.k.Salvo(nome))) << nome;
  // The password goes out in the opening request, so the copy kept on disk must be saved without
  // it.
  EXPECT_EQ(ReadFile(s.k.Salvo("7-abr-ses.xml")).find(NFSeTeste::kSenha), std::string::npos);
  EXPECT_EQ(s.k.c->Status(), TStatusZAVaNFSe::stNFSeIdle);
}

TEST(NFSeSessoes, AberturaSemIdentificadorPassaEFechoComErroTambem) {
  // No identifier and no message: the session goes on with an empty one; the
  // closing's error does not undo the batch.
  TSessaoEL s("<return></return>", "<mensagens>E999 - Sessao inexistente</mensagens>");
  // The result follows the batch's answer: E999 arrives after the batch was accepted and leaves
  // the return value true.
  EXPECT_TRUE(s.k.c->Enviar("8"));
  ASSERT_EQ(s.Caminhos().size(), 3u);
  // The empty identifier takes two forms: an open and close pair in the batch, a self-closed
  // element in the closing.
  EXPECT_NE(s.Corpo(1).find("<hashIdentificador></hashIdentificador>"), std::string::npos) << s.Corpo(1);
  EXPECT_NE(s.Corpo(2).find("<finalizarSessao><hashIdentificador/></finalizarSessao>"), std::string::npos)
      << s.Corpo(2);
}

TEST(NFSeSessoes, AberturaRecusadaLevantaComAMensagemEFechaNada) {
  TSessaoEL s("<mensagens>E001 - Senha invalida</mensagens>", "");
  // E001 is split off as the code. The text holds the message line and then the correction line,
  // which is empty here, hence the second line break.
  EXPECT_EQ(NFSeTeste::Erro([&] { s.k.c->Enviar("9"); }), "Senha invalida\r\n\r\n");
  // The facade hands the service out by its base type. The reference cast throws if the object is
  // of another type.
  auto& abertura = dynamic_cast<TNFSeAbrirSessao&>(s.k.c->WebServices().AbrirSessao());
  EXPECT_NE(abertura.aMsg.find("Método..... : Abrir Sessão\r\nCódigo Erro : E001\r\n"), std::string::npos)
      << abertura.aMsg;
  // A refused opening leaves no answer object behind, so a caller must test the pointer before
  // reading an identifier from it.
  EXPECT_EQ(abertura.RetAbrirSessao(), nullptr);
  EXPECT_EQ(s.Caminhos(), (std::vector<std::string>{"/AbrirSessao"}));
}

namespace {

// Makes the version text callable from a test; construction is inherited unchanged.
class TEnvioTeste : public TNFSeEnvioWebService {
 public:
  using TNFSeEnvioWebService::TNFSeEnvioWebService;
  std::string Versao() { return GerarVersaoDadosSoap(); }
};

}  // namespace

TEST(NFSeEnvioWebService, PostaOXmlNumEnvelopeSoapEDevolveOCorpo) {
  TProvedorLoopback provedor(
      {{"/ws", {200,
                "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                "<resposta versao=\"1\">ok</resposta></soap:Body></soap:Envelope>",
                "text/xml"}}});
  TCenario k("WebISSv2", provedor.Provedor().Texto());
  TEnvioTeste e(*k.c);
  e.XMLEnvio = "<pedido><item versao=\"3.01\">x</item></pedido>";
  // The address and the action are set on the object itself, so this send does not depend on an
  // operation listed in the provider's file.
  e.URLEnvio = provedor.Url() + "/ws";
  e.SoapActionEnvio = "urn:acao";
  ASSERT_TRUE(e.Executar());
  EXPECT_EQ(e.RetWS, "<resposta versao=\"1\">ok</resposta>");
  // The version is read from the versao attribute inside XMLEnvio. Here it sits on an inner
  // element, not on the root, and is still found.
  EXPECT_EQ(e.Versao(), "<versaoDados>3.01</versaoDados>");

  const auto req = provedor.servidor.Requisicoes().back();
  EXPECT_EQ(req.Corpo, NFSeServicos::EnvelopeSoap11(e.XMLEnvio));
  EXPECT_EQ(req.Cabecalho("SOAPAction"), "\"urn:acao\"");
  // rfind at position 0 is a starts-with test, so a charset after the media type is accepted.
  EXPECT_EQ(req.Cabecalho("Content-Type").rfind("text/xml", 0), 0u);
  // Unlike the operations, the generic send leaves no saved files.
  EXPECT_FALSE(fs::exists(k.pasta / "salvar"));

  // A provider that does not answer.
  e.URLEnvio = provedor.Url() + "/outro";
  // The server has an answer for /ws alone. Just the start of the message is compared, since what
  // follows depends on how the call failed.
  EXPECT_EQ(NFSeTeste::Erro([&] { e.Executar(); }).rfind("WebService: urn:acao\r\n- Inativo ou Inoperante tente novamente.", 0),
            0u);
}
