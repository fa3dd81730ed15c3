// The cancellation against a loopback HTTPS provider: the request signed at
// its element and checked by xmlsec1, the answer saved in both folders, the
// success rule, the identifiers and note lists by provider, the SP/NotaBlu
// cancellation signature checked by openssl.
#include "nfse/servicos/nfse_servico_cancelar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "helpers/base64.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse_readers/nfse_ret_canc.h"

namespace fs = std::filesystem;
using tv::testing::ReadFile;
using tv::testing::WriteFile;

namespace {

using NFSeTeste::Icp;
using NFSeTeste::TCenario;
using NFSeTeste::TProvedorLoopback;

// The ABRASF version 2 provider, its cancellation signed at the request
// element (or not).
std::string ProvedorCancelamento(const std::string& url, bool assinar, bool comEnvelope = true) {
  // With comEnvelope false an empty Texto1 goes into the Cancelar section, and the service then
  // refuses the operation as not offered by the provider.
  NFSeTeste::TProvedorAbrasf2 p(url);
  p.Linhas["Assinar"] = std::string("Cancelar=") + (assinar ? "1" : "0") + "\n";
  p.Linhas["Cancelar"] = std::string("InfElemento=InfPedidoCancelamento\n") + (comEnvelope ? "" : "Texto1=\n");
  return p.Texto();
}

// Only the content of the answer element varies between tests; the element and the SOAP wrapping
// are the same for each.
tv::testing::TRespostaTeste Resposta(const std::string& conteudo) {
  return NFSeTeste::RespostaSoap("<CancelarNfseResposta>" + conteudo + "</CancelarNfseResposta>");
}

// This confirmation has a date and no Sucesso element, so a success read from it rests on the date
// alone.
const std::string kConfirmado =
    "<RetCancelamento><NfseCancelamento><Confirmacao><DataHora>2026-12-26T10:30:00</DataHora>"
    "</Confirmacao></NfseCancelamento></RetCancelamento>";

// Only the cancellation path has an answer here, so a request sent to another operation's path
// would not get this one.
std::map<std::string, tv::testing::TRespostaTeste> Respostas(const std::string& conteudo) {
  return {{NFSeTeste::TProvedorAbrasf2::Caminho("CancelaNFSe"), Resposta(conteudo)}};
}

// This is the component's own service object, so a test can set fields before a call and read the
// results after it. The cast to a reference throws if the object is of another type.
TNFSeCancelarNFSe& Cancelamento(TCenario& k) {
  return dynamic_cast<TNFSeCancelarNFSe&>(k.c->WebServices().CancNFSe());
}

using TCancelamentoTeste = NFSeTeste::TAteOsDados<TNFSeCancelarNFSe>;

}  // namespace

TEST(NFSeCancelarNFSe, PedidoAssinadoPassaNoXmlsecERespostaGravadaNasDuasPastas) {
  TProvedorLoopback provedor(Respostas(kConfirmado));
  TCenario k("WebISSv2", ProvedorCancelamento(provedor.Url(), true));
  // A second folder besides "salvar"; the loop at the end expects the same answer in both.
  k.c->Configuracoes().Arquivos().PathNFSe = (k.pasta / "nfse").string();
  // The call below gives no number, so 45 has to come from this loaded invoice.
  k.c->NotasFiscais().Items(0).NFSe().Numero = "45";

  // The library's call: a reason code and no number.
  ASSERT_TRUE(k.c->CancelarNFSe("2"));
  TNFSeCancelarNFSe& s = Cancelamento(k);
  EXPECT_EQ(s.NumeroNFSe, "45");
  EXPECT_GT(s.DataHora, 0);
  EXPECT_NE(s.aMsg.find("Numero da NFSe : 45\r\nData Hora..... : 26/12/2026 10:30:00\r\n"), std::string::npos)
      << s.aMsg;
  EXPECT_EQ(k.c->Status(), TStatusZAVaNFSe::stNFSeIdle);

  const auto req = provedor.servidor.Requisicoes().back();
  EXPECT_NE(req.Cabecalho("SOAPAction").find("CancelarNfse"), std::string::npos);
  // The identifier joins the CNPJ 11222333000181, the municipal registration 123 and the note
  // number 45.
  EXPECT_NE(req.Corpo.find("Id=\"pedidoCancelamento_1122233300018112345\""), std::string::npos) << req.Corpo;

  const fs::path pedido = k.pasta / "salvar" / "45-ped-can.xml";
  ASSERT_TRUE(fs::exists(pedido));
  std::string saida;
  // xmlsec1 must be told which element's Id attribute is an identifier, since no DTD declares it;
  // otherwise the signature's reference to the element cannot be resolved. An exit code of 0 means
  // that the signature verified.
  EXPECT_EQ(tv::testing::ExecutarPrograma({"xmlsec1", "--verify", "--trusted-pem", Icp().Ca.string(), "--id-attr:Id",
                                           "http://www.abrasf.org.br/nfse.xsd:InfPedidoCancelamento",
                                           pedido.string()},
                                          saida),
            0)
      << ReadFile(pedido);
  for (const fs::path& p : {k.pasta / "salvar" / "45-can.xml", k.pasta / "nfse" / "45-can.xml"}) {
    ASSERT_TRUE(fs::exists(p)) << p;
    EXPECT_NE(ReadFile(p).find("<DataHora>2026-12-26T10:30:00</DataHora>"), std::string::npos);
  }
}

TEST(NFSeCancelarNFSe, ODataOuOSucessoDecidemAsMensagensNao) {
  const std::string erro =
      "<ListaMensagemRetorno><MensagemRetorno><Codigo>E79</Codigo><Mensagem>Nota ja cancelada</Mensagem>"
      "<Correcao>Nada</Correcao></MensagemRetorno></ListaMensagemRetorno>";
  struct TCaso {
    std::string conteudo;
    bool sucesso;
  };
  // "true" is accepted in the three casings listed, but "S" only as a capital. A confirmation with
  // a date succeeds even with an error message beside it, and an empty answer fails.
  const TCaso casos[] = {
      {"<Sucesso>true</Sucesso>", true},   {"<Sucesso>True</Sucesso>", true},
      {"<Sucesso>TRUE</Sucesso>", true},   {"<Sucesso>S</Sucesso>", true},
      {"<Sucesso>s</Sucesso>", false},     {"", false},
      {kConfirmado + erro, true},          {erro, false},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.conteudo);
    // Each case gets its own provider and component, so no result of one can reach the next.
    TProvedorLoopback provedor(Respostas(caso.conteudo));
    TCenario k("WebISSv2", ProvedorCancelamento(provedor.Url(), false));
    TNFSeCancelarNFSe& s = Cancelamento(k);
    s.NumeroNFSe = "7";
    // Executar reports the failure as false; the exception comes from the facade call tested at
    // the end.
    EXPECT_EQ(s.Executar(), caso.sucesso);
    ASSERT_NE(s.RetCancNFSe(), nullptr);
    if (caso.conteudo.find("E79") != std::string::npos) {
      // Msg holds text and correction, each ended by \r\n; the error code is looked for in the
      // longer aMsg.
      EXPECT_EQ(s.Msg, "Nota ja cancelada\r\nNada\r\n");
      EXPECT_NE(s.aMsg.find("Código Erro : E79\r\n"), std::string::npos) << s.aMsg;
    } else if (caso.conteudo.empty()) {
      // Without a confirmation the date label stays, with nothing after it.
      EXPECT_EQ(s.aMsg, "Método........ : Cancelar NFS-e\r\nNumero da NFSe : 7\r\nData Hora..... : \r\n");
    }
  }
  // A refused cancellation reaches the caller as the component's exception.
  TProvedorLoopback provedor(Respostas(erro));
  TCenario k("WebISSv2", ProvedorCancelamento(provedor.Url(), false));
  EXPECT_EQ(NFSeTeste::Erro([&] { k.c->CancelarNFSe("2", "7"); }), "Nota ja cancelada\r\nNada\r\n");
}

TEST(NFSeCancelarNFSe, IdentificadorENotasPorProvedor) {
  const std::string cnpj = "11222333000181";
  struct TCaso {
    std::string provedor, esperado;
  };
  // What enters the identifier differs: Saatri uses the CNPJ alone, Recife, Publica and GovDigital
  // the note number, and ABase pads that number to 16 digits, so 45 becomes 0000000000000045.
  const TCaso casos[] = {
      {"WebISSv2", "Id=\"pedidoCancelamento_" + cnpj + "12345\""},
      {"Recife", "Id=\"Cancelamento_NF45\""},
      {"Publica", "Id=\"CANC45\""},
      {"Saatri", "Id=\"Cancelamento_" + cnpj + "\""},
      {"GovDigital", "Id=\"45\""},
      {"ABase", "Id=\"2" + cnpj + "0000000000000045\""},
      {"ISSNet", "<p1:CancelarNfseEnvio xmlns:p1="},
      // The list is empty: the one note is the service's own.
      {"IssDSF", "<Nota Id=\"nota:45\"><InscricaoMunicipalPrestador>123</InscricaoMunicipalPrestador>"
                 "<NumeroNota>45</NumeroNota><CodigoVerificacao>ABC</CodigoVerificacao>"
                 "<MotivoCancelamento>Erro</MotivoCancelamento></Nota>"},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.provedor);
    // No server is started for this address: Dados() returns the request data, which is all these
    // cases look at.
    TCenario k(caso.provedor, ProvedorCancelamento("https://127.0.0.1:1", false));
    // With no invoice loaded, the number, code and reason can come only from the service's own
    // fields.
    k.c->NotasFiscais().Clear();
    TCancelamentoTeste s(*k.c, k.c->NotasFiscais());
    s.NumeroNFSe = "45";
    s.CodigoVerificacao = "ABC";
    s.MotivoCancelamento = "Erro";
    s.CodigoCancelamento = "2";
    const std::string dados = s.Dados();
    EXPECT_NE(dados.find(caso.esperado), std::string::npos) << dados;
  }
  // The providers that read the first invoice refuse an empty list.
  for (const char* provedor : {"Infisc", "Governa", "SigIss", "Betha", "Fiorilli", "Centi"}) {
    SCOPED_TRACE(provedor);
    TCenario k(provedor, ProvedorCancelamento("https://127.0.0.1:1", false));
    k.c->NotasFiscais().Clear();
    TCancelamentoTeste s(*k.c, k.c->NotasFiscais());
    s.NumeroNFSe = "45";
    // The number set on the service does not stand in for the missing invoice.
    EXPECT_EQ(NFSeTeste::Erro([&] { s.Dados(); }), "ERRO: Nenhuma NFS-e carregada ao componente");
  }
  // The last argument leaves out the envelope, and the refusal comes while the data is being
  // built.
  TCenario k("WebISSv2", ProvedorCancelamento("https://127.0.0.1:1", false, false));
  TCancelamentoTeste s(*k.c, k.c->NotasFiscais());
  s.NumeroNFSe = "45";
  EXPECT_EQ(NFSeTeste::Erro([&] { s.Dados(); }),
            "A funcionalidade [Cancelar NFSe] não foi disponibilizada pelo provedor: WebISSv2");
}

TEST(NFSeCancelarNFSe, AssinaturaDoCancelamentoDoSPConfereNoOpenssl) {
  TCenario k("SP", ProvedorCancelamento("https://127.0.0.1:1", false));
  TCancelamentoTeste s(*k.c, k.c->NotasFiscais());
  s.NumeroNFSe = "45";
  const std::string dados = s.Dados();
  const std::string marca = "<AssinaturaCancelamento>";
  const size_t i = dados.find(marca);
  ASSERT_NE(i, std::string::npos) << dados;
  const size_t f = dados.find("</AssinaturaCancelamento>", i);
  const std::string assinatura = dados.substr(i + marca.size(), f - i - marca.size());

  // The signed text is the registration 123 padded to 8 digits followed by the note number 45
  // padded to 12, 20 characters in all. The file must hold exactly these bytes: a line end added
  // here would make the verification fail.
  WriteFile(k.pasta / "texto", "00000123000000000045");
  std::string bytes;
  // openssl expects the raw signature bytes, while the request carries them in Base64.
  ASSERT_TRUE(ZAVaUtil::DecodificarBase64(assinatura, bytes));
  WriteFile(k.pasta / "assinatura", bytes);
  // The verification takes a public key and not a certificate, so the key is first drawn out of
  // the company's certificate.
  const std::string chave = tv::testing::SaidaOpenSsl({"x509", "-in", Icp().Empresa.Crt.string(), "-pubkey", "-noout"});
  WriteFile(k.pasta / "chave.pem", chave);
  EXPECT_NE(tv::testing::SaidaOpenSsl({"dgst", "-sha1", "-verify", (k.pasta / "chave.pem").string(), "-signature",
                                       (k.pasta / "assinatura").string(), (k.pasta / "texto").string()})
                .find("Verified OK"),
            std::string::npos);
}
