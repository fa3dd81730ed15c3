// The cancellation answer reader: one fixture per branch and per provider
// layout with what it must give, and whether the cancellation service would
// count it as done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "nfse_readers/nfse_ret_canc.h"
#include "nfse_readers/tests/suporte/nfse_ret_resumo.h"

namespace {

using P = TnfseProvedor;
using NFSeRetornoTeste::Mensagens;
using V = std::vector<std::string>;

// How the cancellation service judges the answer.
bool Cancelada(const TInfCanc& i) {
  // One sign is enough. A date alone passes, which is how answers whose Sucesso is "100", "C" or
  // "F" count as done in the table below. The "S" must be a capital, while "true", "True" and
  // "TRUE" are alike. A code echoed into Sucesso, such as "2", proves nothing by itself.
  return i.DataHora > 0 || i.Sucesso == "S" || tv::UpperLatin(i.Sucesso) == "TRUE";
}

// One row of the table: the provider that selects the layout, the answer's text, and the four
// things the reader must leave behind.
struct TCasoCanc {
  const char* nome;
  P provedor;
  const char* xml;
  // What LerXml returns, which is separate from whether the note was cancelled: a refusal that was
  // read properly is true here and false in cancelada, and the Giap row has them the other way
  // round.
  bool resultado;
  bool cancelada;
  // The raw text expected in InfCanc.Sucesso. Its form depends on the layout ("S", "true", "True",
  // "100"), and it is empty where the layout leaves it unset.
  const char* sucesso;
  // Each message is one text with its parts split by bars, the code first and the message second:
  // "E1|m1|" has an empty third part, and "1||" has a code only. The order is that of the reading.
  V mensagens;
};

// Rows of one layout usually come in pairs, one that is done and one that only looks so, to hold
// the border between them. For Centi, Status 3 is done and 2 is not. For SMARAPD the phrase must
// match in case, so "Nota cancelada com sucesso" passes and "Nota Cancelada com Sucesso" does not.
// When a reader's branch changes, its pair should change with it.
TEST(TretCancNFSe, LayoutsDaoSeuResultado) {
  // Some answers mean something other than their flag. EGoverneISS reports an error, so Erro
  // "false" gives Sucesso "true", and "FALSE" in capitals is taken as an error. CONAM with Retorno
  // "true" and a message gives "false". Governa with flag F still counts as cancelled when the
  // text says that the note already was, and its "OK!" and "Nota cancelada" texts are dropped from
  // the messages. IPM splits "2 - Negada" into the code 2 and the message Negada.
  const TCasoCanc casos[] = {
      {"ABRASF: DataHora", P::proNenhum,
       "<CancelarNfseResposta><Confirmacao Id=\"C1\"><DataHora>2020-01-02T03:04:05</DataHora></Confirmacao></CancelarNfseResposta>",
       true, true, "", {}},
      {"ABRASF: list messages, the first not repeated", P::proNenhum,
       "<CancelarNfseResposta><ListaMensagemRetorno><MensagemRetorno><Codigo>E1</Codigo><Mensagem>m1</Mensagem></MensagemRetorno><MensagemRetorno><Codigo>E2</Codigo><Mensagem>m2</Mensagem></MensagemRetorno></ListaMensagemRetorno></CancelarNfseResposta>",
       true, false, "", {"E1|m1|", "E2|m2|"}},
      {"ABRASF: a list outside the root gives its first message", P::proNenhum,
       "<r><CancelarNfseResposta></CancelarNfseResposta><ListaMensagemRetorno><Codigo>E9</Codigo><Mensagem>fora</Mensagem></ListaMensagemRetorno></r>",
       true, false, "", {"E9|fora|"}},
      {"ABRASF: a root with a lower-case first letter is not found", P::proNenhum,
       "<cancelarNfseResposta><DataHora>2020-01-02T03:04:05</DataHora></cancelarNfseResposta>", true, false,
       "", {}},
      {"ABRASF: a fault alone", P::proNenhum,
       "<soapenv:Envelope><soapenv:Body><soapenv:Fault><faultcode>c</faultcode><faultstring>s</faultstring></soapenv:Fault></soapenv:Body></soapenv:Envelope>",
       true, false, "", {"c|s|"}},
      {"Centi: Status 3", P::proCenti, "<CancelarNfseResposta><Status>3</Status></CancelarNfseResposta>", true,
       true, "S", {}},
      {"Centi: Status 2", P::proCenti, "<CancelarNfseResposta><Status>2</Status></CancelarNfseResposta>", true,
       false, "", {}},
      {"SimplISS: the echoed code", P::proSimplISS,
       "<CancelarNfseResposta><CodigoCancelamento>2</CodigoCancelamento></CancelarNfseResposta>", true, false, "2",
       {}},
      {"ISSNet: confirmation and two messages", P::proISSNet,
       "<CancelarNfseResposta><Confirmacao><InfConfirmacaoCancelamento><Sucesso>true</Sucesso><DataHora>2020-02-03T04:05:06</DataHora></InfConfirmacaoCancelamento></Confirmacao><ListaMensagemRetorno><MensagemRetorno><Codigo>1</Codigo></MensagemRetorno><MensagemRetorno><Codigo>2</Codigo></MensagemRetorno></ListaMensagemRetorno></CancelarNfseResposta>",
       true, true, "true", {"1||", "2||"}},
      {"GINFES: TRUE in capitals, success message filtered", P::proGINFES,
       "<CancelarNfseResposta><Sucesso>TRUE</Sucesso><DataHora>2020-02-03T04:05:06</DataHora><MensagemRetorno><Codigo>L1</Codigo><Mensagem>NFS-e Cancelada com Sucesso</Mensagem></MensagemRetorno></CancelarNfseResposta>",
       true, true, "TRUE", {}},
      {"GINFES: false", P::proSpeedGov,
       "<CancelarNfseResposta><Sucesso>false</Sucesso><DataHora>2020-02-03T04:05:06</DataHora><MensagemRetorno><Codigo>E</Codigo><Mensagem>Nota inexistente</Mensagem></MensagemRetorno></CancelarNfseResposta>",
       true, false, "", {"E|Nota inexistente|"}},
      {"Elotech: compact date inside the confirmation", P::proElotech,
       "<CancelarNfseResposta><tcRetCancelamento><NfseCancelamento><ConfirmacaoCancelamento><DataHora>20200115103000</DataHora></ConfirmacaoCancelamento></NfseCancelamento></tcRetCancelamento></CancelarNfseResposta>",
       true, true, "S", {}},
      {"Elotech: a DataHora outside the confirmation is not read", P::proElotech,
       "<CancelarNfseResposta><DataHora>20200115103000</DataHora></CancelarNfseResposta>", true, false, "", {}},
      {"DSFSJC: confirmation date", P::proDSFSJC,
       "<CancelarNfseResposta><RetCancelamento><NfseCancelamento><Confirmacao><DataHoraCancelamento>2020-02-03T04:05:06</DataHoraCancelamento></Confirmacao></NfseCancelamento></RetCancelamento></CancelarNfseResposta>",
       true, true, "S", {}},
      {"ISSDSF: two alerts then an error", P::proIssDSF,
       "<RetornoCancelamentoNFSe><Cabecalho><Sucesso>N</Sucesso></Cabecalho><Alertas><Alerta><Codigo>1</Codigo><Descricao>a</Descricao></Alerta><Alerta><Codigo>2</Codigo><Descricao>b</Descricao></Alerta></Alertas><Erros><Erro><Codigo>3</Codigo><Descricao>c</Descricao></Erro></Erros></RetornoCancelamentoNFSe>",
       true, false, "N", {"1|a|", "2|b|", "3|c|"}},
      {"ISSDSF: without its root", P::proCTA, "<outro/>", false, false, "", {}},
      {"Equiplano: errors then the alert", P::proEquiplano,
       "<r><Sucesso>false</Sucesso><mensagemRetorno><listaErros><erro><cdMensagem>1</cdMensagem></erro><erro><cdMensagem>2</cdMensagem></erro></listaErros><listaAlertas><alerta><cdMensagem>3</cdMensagem></alerta></listaAlertas></mensagemRetorno></r>",
       true, false, "false", {"1||", "2||", "3||"}},
      {"Infisc: 200 with the code before Error", P::proInfisc,
       "<resCancelaNFSe><sit>200</sit><nProt>9</nProt><mot>217 nota - Error</mot><CNPJ>1</CNPJ><dhRecbto>d</dhRecbto></resCancelaNFSe>",
       true, false, "200", {"217|217 nota - Error CNPJ 1 DATA d|"}},
      {"Infisc: 100", P::proInfisc,
       "<resCancelaNFSe><sit>100</sit><dhRecbto>2020-01-02 03:04:05</dhRecbto></resCancelaNFSe>", true, true, "100",
       {}},
      {"EL: situation C", P::proEL, "<r><situacao>C</situacao><mensagens>Cancelada</mensagens></r>", true, true, "C",
       {"|Cancelada|"}},
      {"NFSeBrasil reads nothing", P::proNFSeBrasil, "<Sucesso>true</Sucesso>", false, false, "", {}},
      {"SMARAPD: the provider's phrase", P::proSMARAPD, "<r>Nota cancelada com sucesso</r>", true, true, "S",
       {"|<r>Nota cancelada com sucesso</r>|"}},
      {"SMARAPD: the key word alone is no success", P::proSMARAPD, "<r>Cancelamento sem sucesso</r>", true, false,
       "", {"|<r>Cancelamento sem sucesso</r>|"}},
      {"SMARAPD: a capital S is no success", P::proSMARAPD, "<r>Nota Cancelada com Sucesso</r>", true, false, "",
       {"|<r>Nota Cancelada com Sucesso</r>|"}},
      {"AssessorPublico: the provider's phrase", P::proAssessorPublico, "<r>NFS-e Cancelada com Sucesso</r>", true,
       true, "S", {"|<r>NFS-e Cancelada com Sucesso</r>|"}},
      {"AssessorPublico: insucesso is no success", P::proAssessorPublico, "<r>Insucesso no cancelamento</r>", true,
       false, "", {"|<r>Insucesso no cancelamento</r>|"}},
      {"GeisWeb: messages only", P::proGeisWeb,
       "<CancelaNfseResposta><Msg><Erro>1</Erro><Status>Cancelada</Status></Msg></CancelaNfseResposta>", true, false,
       "", {"1|Cancelada|"}},
      {"SP: true", P::proSP,
       "<RetornoCancelamentoNFe><Cabecalho><Sucesso>true</Sucesso></Cabecalho><Alerta><Codigo>A</Codigo><Descricao>d</Descricao></Alerta></RetornoCancelamentoNFe>",
       true, true, "true", {"A|d|"}},
      {"CONAM: done", P::proCONAM, "<Sdt_retornocancelanfe><Retorno>true</Retorno></Sdt_retornocancelanfe>", true,
       true, "true", {}},
      {"CONAM: an empty Retorno is not done", P::proCONAM,
       "<Sdt_retornocancelanfe><Retorno></Retorno></Sdt_retornocancelanfe>", true, false, "", {}},
      {"CONAM: messages against it are not done", P::proCONAM,
       "<Sdt_retornocancelanfe><Retorno>true</Retorno><Messages><Message><Id>E1</Id><Description>Nota já cancelada anteriormente</Description></Message></Messages></Sdt_retornocancelanfe>",
       true, false, "false", {"E1|Nota já cancelada anteriormente|"}},
      {"EGoverneISS: FALSE in capitals is an error", P::proEgoverneISS,
       "<CancelarResponse><Erro>FALSE</Erro><MensagemErro>Senha</MensagemErro></CancelarResponse>", true, false, "",
       {"Erro|Senha|"}},
      {"EGoverneISS: false", P::proEgoverneISS, "<CancelarResponse><Erro>false</Erro></CancelarResponse>", true,
       true, "true", {}},
      {"Governa: two InfRetNotCan, ja cancelada", P::proGoverna,
       "<tcRetornoLoteCancelamento><tcInfRetNotCan><tsFlgRet>F</tsFlgRet><tsDesOco>Nota ja cancelada</tsDesOco></tcInfRetNotCan><tcInfRetNotCan><tsFlgRet>F</tsFlgRet><tsDesOco>OK!</tsDesOco><tsDesOco>Nota cancelada</tsDesOco><tsDesOco>Falta chave</tsDesOco></tcInfRetNotCan></tcRetornoLoteCancelamento>",
       true, true, "F", {"|Nota ja cancelada|", "|Falta chave|"}},
      {"IPM: code 1", P::proIPM, "<retorno><mensagem><codigo>1 - Cancelada </codigo></mensagem></retorno>", true,
       true, "True", {}},
      {"IPM: code 2", P::proIPM, "<retorno><mensagem><codigo>2 - Negada</codigo></mensagem></retorno>", false,
       false, "False", {"2|Negada|"}},
      {"SigISS: no DescricaoErros", P::proSigIss, "<RetornoNota><Resultado>2</Resultado></RetornoNota>", false, false,
       "", {"0|Nota Não Existe|"}},
      {"SigISS: done", P::proSigIss,
       "<RetornoNota><Resultado>1</Resultado><DescricaoProcesso>P</DescricaoProcesso><DescricaoErro>ok</DescricaoErro></RetornoNota>",
       true, true, "True", {}},
      {"Giap: first cancelled, second refused", P::proGiap,
       "<nfeResposta><notaFiscal><statusEmissao>200</statusEmissao><numeroNota>10</numeroNota></notaFiscal><notaFiscal><statusEmissao>400</statusEmissao><messages code=\"E2\" message=\"sem dois pontos\"/></notaFiscal></nfeResposta>",
       false, true, "True", {"E2 ||sem dois pontos"}},
  };
  for (const auto& c : casos) {
    // Names the row in a failure's output, as the checks below are shared by the whole table.
    SCOPED_TRACE(c.nome);
    // A new reader for each row, so that no date, flag or message of one answer can reach the
    // next.
    TretCancNFSe r;
    r.Provedor = c.provedor;
    r.Leitor.Arquivo = c.xml;
    // A missing root is not judged alike everywhere: the ABRASF row gives true with nothing read,
    // the ISSDSF row gives false.
    EXPECT_EQ(r.LerXml(), c.resultado);
    // Judged from the date and Sucesso together. In the GINFES row with "false" the answer carries
    // a DataHora, and the row holds only if the reader does not keep that date.
    EXPECT_EQ(Cancelada(r.InfCanc), c.cancelada);
    EXPECT_EQ(r.InfCanc.Sucesso, c.sucesso);
    // Compares the whole list, so a repeated, missing or reordered message fails, as does a
    // success text that should have been filtered out.
    EXPECT_EQ(Mensagens(r.InfCanc.MsgRetorno), c.mensagens);
  }
}

// The table checks only the outcome; this test checks the data that comes with it: the echoed
// request, the cancelled notes, and the date in each form that a provider writes.
TEST(TretCancNFSe, DadosDoPedidoEDatas) {
  TretCancNFSe r;
  // The provider is left at its default, and the ABRASF form is read. The attribute is Id on
  // Confirmacao and id on InfPedidoCancelamento, and both have to be found. The date stands in
  // DataHoraCancelamento here, where the table's ABRASF rows use DataHora.
  r.Leitor.Arquivo =
      "<CancelarNfseResposta><Confirmacao Id=\"CF9\"><Pedido><InfPedidoCancelamento id=\"P7\">"
      "<IdentificacaoNfse><Numero>55</Numero><Cnpj>111</Cnpj><InscricaoMunicipal>22</InscricaoMunicipal>"
      "<CodigoMunicipio>3550308</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
      "</InfPedidoCancelamento></Pedido><DataHoraCancelamento>2019-12-31T10:20:30</DataHoraCancelamento>"
      "</Confirmacao></CancelarNfseResposta>";
  EXPECT_TRUE(r.LerXml());
  EXPECT_EQ(r.InfCanc.Confirmacao, "CF9");
  EXPECT_EQ(r.InfCanc.Pedido.InfID.ID, "P7");
  EXPECT_EQ(r.InfCanc.Pedido.CodigoCancelamento, "1");
  EXPECT_EQ(r.InfCanc.Pedido.IdentificacaoNfse.Numero, "55");
  EXPECT_EQ(r.InfCanc.Pedido.IdentificacaoNfse.CodigoMunicipio, "3550308");
  // Dates are counted in days, so 1e-6 is under a tenth of a second: it absorbs floating-point
  // error, yet a time wrong by one second (about 1.2e-5) still fails.
  EXPECT_NEAR(r.InfCanc.DataHora, tv::EncodeDate(2019, 12, 31) + tv::EncodeTime(10, 20, 30, 0), 1e-6);

  TretCancNFSe s;
  s.Provedor = P::proSigCorp;
  // SigCorp writes the month first: 12/31/2019 is the last day of December, the same moment as in
  // the ISO text above.
  s.Leitor.Arquivo =
      "<CancelarNfseResposta><DataHoraCancelamento>12/31/2019 10:20:30</DataHoraCancelamento></CancelarNfseResposta>";
  EXPECT_TRUE(s.LerXml());
  EXPECT_NEAR(s.InfCanc.DataHora, tv::EncodeDate(2019, 12, 31) + tv::EncodeTime(10, 20, 30, 0), 1e-6);

  TretCancNFSe d;
  d.Provedor = P::proIssDSF;
  d.Leitor.Arquivo =
      "<RetornoCancelamentoNFSe><Cabecalho><Sucesso>S</Sucesso></Cabecalho><NotasCanceladas><Nota>"
      "<InscricaoMunicipalPrestador>9</InscricaoMunicipalPrestador><NumeroNota>77</NumeroNota>"
      "<CodigoVerificacao>V</CodigoVerificacao></Nota></NotasCanceladas></RetornoCancelamentoNFSe>";
  EXPECT_TRUE(d.LerXml());
  // This answer has no date at all, so a success is dated with the current day. Both sides are
  // whole days, which allows an exact comparison.
  EXPECT_EQ(d.InfCanc.DataHora, tv::Date());
  // Stops the test when the count is wrong, because the next lines index the first note.
  ASSERT_EQ(d.InfCanc.NotasCanceladas.Count(), 1);
  EXPECT_EQ(d.InfCanc.NotasCanceladas[0]->NumeroNota, "77");
  EXPECT_EQ(d.InfCanc.NotasCanceladas[0]->CodigoVerficacao, "V");
}

// A date that cannot be converted must end in false from LerXml; an exception that got out of it
// would fail the test as well.
TEST(TretCancNFSe, DataMalformadaDaFalso) {
  TretCancNFSe r;
  // Month 13, day 45 and hour 99 are all out of range, though the text has the shape of an ISO
  // date.
  r.Leitor.Arquivo = "<CancelarNfseResposta><DataHora>2020-13-45T99:00:00</DataHora></CancelarNfseResposta>";
  EXPECT_FALSE(r.LerXml());
  TretCancNFSe s;
  s.Provedor = P::proSigCorp;
  // Day first, which this provider does not use: 31 falls where the month belongs.
  s.Leitor.Arquivo = "<CancelarNfseResposta><DataHoraCancelamento>31/12/2019</DataHoraCancelamento></CancelarNfseResposta>";
  EXPECT_FALSE(s.LerXml());
}

// For a cancelled note MsgCanc is the message attribute as it stands, and a fixed phrase takes its
// place when the answer has no messages element.
TEST(TretCancNFSe, GiapMensagemComoTextoDoAtributo) {
  TretCancNFSe r;
  r.Provedor = P::proGiap;
  r.Leitor.Arquivo =
      "<nfeResposta><notaFiscal><statusEmissao>200</statusEmissao><numeroNota>10</numeroNota>"
      "<messages code=\"0\" message=\"Cancelada pelo contribuinte\"/></notaFiscal></nfeResposta>";
  EXPECT_TRUE(r.LerXml());
  EXPECT_EQ(r.InfCanc.MsgCanc, "Cancelada pelo contribuinte");
  TretCancNFSe s;
  s.Provedor = P::proGiap;
  // No messages element and no number: the status alone makes the note cancelled and brings the
  // fixed phrase.
  s.Leitor.Arquivo = "<nfeResposta><notaFiscal><statusEmissao>200</statusEmissao></notaFiscal></nfeResposta>";
  EXPECT_TRUE(s.LerXml());
  EXPECT_EQ(s.InfCanc.MsgCanc, "Nota Fiscal Cancelada com Sucesso!");
}

}  // namespace
