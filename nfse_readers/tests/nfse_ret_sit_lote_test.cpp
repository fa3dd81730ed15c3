// The batch-situation answer reader: one fixture per layout with the
// situation and the messages it must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfse_readers/nfse_ret_sit_lote.h"
#include "nfse_readers/tests/suporte/nfse_ret_resumo.h"

namespace {

using P = TnfseProvedor;
using NFSeRetornoTeste::Mensagens;
using V = std::vector<std::string>;

// Runs each answer text through a TretSitLote and checks the four things a caller sees: the return
// value of LerXml, the batch number, the situation and the flattened messages. Every case takes a
// new reader, so no state passes between rows, and Provedor and Leitor.Arquivo are both set before
// LerXml because the same tags are read differently from one provider to another. The table test
// compares whole message lists, while the last test looks at message fields that the flattened
// form does not show. The situation is often derived rather than copied, so its expected text can
// differ from the one in the XML.
struct TCasoSit {
  const char* nome;
  P provedor;
  const char* xml;
  // What LerXml must return. It tells whether the layout was read, not whether the batch was
  // accepted: a refused SP batch and a lone SOAP fault both give true, while a provider that reads
  // nothing, or an SP answer without its group, gives false.
  bool resultado;
  const char* lote;
  // Compared as text. An empty string means that no situation was read, as in the AssessorPublico
  // row, which still gives its batch number and messages.
  const char* situacao;
  // One string per message, with code, text and correction joined by bars, so "E92||" is a code
  // with nothing else. AssessorPublico shows its inner status in the third place.
  V mensagens;
};

// The ABRASF rows fix how messages override the situation sent. With Situacao 3, E92 alone gives
// "2", even beside a message that has no code, but E92 followed by E4 gives "Erro". Infisc
// translates its own numbers: 217 becomes "1", 100 becomes "2" and 200 becomes "3", and a second
// NFS-e at 217 leaves the 100 of the answer as "2". SP has no number to translate: Sucesso true
// gives "4" and false gives "3".
TEST(TretSitLote, LayoutsDaoSuaSituacao) {
  const TCasoSit casos[] = {
      {"ABRASF: as sent", P::proNenhum,
       "<ConsultarSituacaoLoteRpsResposta><NumeroLote>8</NumeroLote><Situacao>4</Situacao></ConsultarSituacaoLoteRpsResposta>",
       true, "8", "4", {}},
      {"ABRASF: E92 with blanks waits, a later E4 is an error", P::proNenhum,
       R"(<ns3:ConsultarSituacaoLoteRpsResposta><ns3:Situacao>3</ns3:Situacao><ns3:ListaMensagemRetorno>
<ns3:MensagemRetorno><ns3:Codigo> E92 </ns3:Codigo><ns3:Mensagem>Aguarde</ns3:Mensagem></ns3:MensagemRetorno>
<ns3:MensagemRetorno><ns3:Codigo>E4</ns3:Codigo><ns3:Mensagem>Lote inexistente</ns3:Mensagem></ns3:MensagemRetorno>
</ns3:ListaMensagemRetorno></ns3:ConsultarSituacaoLoteRpsResposta>)",
       true, "", "Erro", {"E92|Aguarde|", "E4|Lote inexistente|"}},
      {"ABRASF: only E92", P::proNenhum,
       "<ConsultarSituacaoLoteRpsResposta><Situacao>3</Situacao><ListaMensagemRetorno><MensagemRetorno><Codigo>E92</Codigo></MensagemRetorno><MensagemRetorno><Mensagem>sem codigo</Mensagem></MensagemRetorno></ListaMensagemRetorno></ConsultarSituacaoLoteRpsResposta>",
       true, "", "2", {"E92||", "|sem codigo|"}},
      {"ABRASF: the lower-case variant of the group", P::proNenhum,
       "<Consultarsituacaoloterpsresposta><Situacao>1</Situacao></Consultarsituacaoloterpsresposta>", true, "",
       "1", {}},
      {"ABRASF: another letter case is not recognised", P::proNenhum,
       "<consultarSituacaoLoteRpsResposta><Situacao>1</Situacao></consultarSituacaoLoteRpsResposta>", true, "",
       "", {}},
      {"ABRASF: a SOAP fault alone", P::proNenhum,
       "<soap:Envelope><soap:Body><soap:Fault><faultcode>soap:Client</faultcode><faultstring>Negado</faultstring></soap:Fault></soap:Body></soap:Envelope>",
       true, "", "Erro", {"soap:Client|Negado|"}},
      {"ISSDSF reads nothing", P::proIssDSF, "<Situacao>4</Situacao>", false, "", "", {}},
      {"NFSeBrasil reads nothing", P::proNFSeBrasil, "<Situacao>4</Situacao>", false, "", "", {}},
      {"Siat reads nothing", P::proSiat, "<Situacao>4</Situacao>", false, "", "", {}},
      {"AssessorPublico: k-th key and error, status inside the error", P::proAssessorPublico,
       R"(<r><LOTE>15</LOTE><NFSE><INCONSISTENCIA><STATUS>x</STATUS><CHAVE>K1</CHAVE><ERRO>Falta campo<STATUS>S1</STATUS></ERRO><CHAVE>K2</CHAVE><ERRO>Outro</ERRO></INCONSISTENCIA></NFSE></r>)",
       true, "15", "", {"K1|Falta campo<STATUS>S1</STATUS>|S1", "K2|Outro|"}},
      {"CONAM: situation 5 reads no messages", P::proCONAM,
       "<Sdt_consultaprotocoloout><PrtXSts>5</PrtXSts><Id>Arquivo Aceito</Id><Protocolo>99</Protocolo><Messages><Message><Id>1</Id><Description>d</Description></Message></Messages></Sdt_consultaprotocoloout>",
       true, "99", "5", {}},
      {"CONAM: other situation reads them", P::proCONAM,
       "<Sdt_consultanotasprotocoloout><PrtXSts>3</PrtXSts><Messages><Message><Id>1</Id><Description>d</Description></Message></Messages></Sdt_consultanotasprotocoloout>",
       true, "", "3", {"1|d|"}},
      {"Equiplano: errors then alerts", P::proEquiplano,
       "<r><nrLoteRps>6</nrLoteRps><stLote>2</stLote><mensagemRetorno><listaErros><erro><cdMensagem>1</cdMensagem><dsMensagem>e</dsMensagem></erro></listaErros><listaAlertas><alerta><cdMensagem>2</cdMensagem><dsMensagem>a</dsMensagem></alerta></listaAlertas></mensagemRetorno></r>",
       true, "6", "2", {"1|e|", "2|a|"}},
      {"EL: situation as sent and its messages", P::proEL,
       "<r><numeroLote>4</numeroLote><situacaoLoteRps>3</situacaoLoteRps><mensagens>0101 - Aviso</mensagens><mensagens>0102 -    </mensagens></r>",
       true, "4", "3", {"0101|Aviso|"}},
      {"Infisc: 217 is not received", P::proInfisc, "<r><cLote>1</cLote><sit>217</sit></r>", true, "1", "1", {}},
      {"Infisc: 100 with a second NFS-e at 217", P::proInfisc,
       R"(<r><cLote>2</cLote><sit>100</sit><NFSe><chvAcessoNFSe>C1</chvAcessoNFSe><sit>100</sit></NFSe><NFSe><chvAcessoNFSe>C2</chvAcessoNFSe><sit>217</sit></NFSe></r>)",
       true, "2", "2", {}},
      {"Infisc: 200 with its reason", P::proInfisc, "<r><sit>200</sit><mot>34 Error campo</mot></r>", true, "", "3",
       {"34|34 Error campo|"}},
      {"SP: success", P::proSP,
       "<RetornoInformacoesLote><Cabecalho><Sucesso>true</Sucesso></Cabecalho></RetornoInformacoesLote>", true, "",
       "4", {}},
      {"SP: a refused batch is processed with errors", P::proSP,
       "<RetornoInformacoesLote><Cabecalho><Sucesso>false</Sucesso></Cabecalho><Erro><Codigo>1</Codigo><Descricao>d</Descricao></Erro></RetornoInformacoesLote>",
       true, "", "3", {"1|d|"}},
      {"SP: without its group", P::proNotaBlu, "<outra/>", false, "", "", {}},
  };
  for (const auto& c : casos) {
    // Names the row in any failure below, since all rows share the same four checks.
    SCOPED_TRACE(c.nome);
    TretSitLote r;
    r.Provedor = c.provedor;
    r.Leitor.Arquivo = c.xml;
    EXPECT_EQ(r.LerXml(), c.resultado);
    EXPECT_EQ(r.InfSit.NumeroLote, c.lote);
    EXPECT_EQ(r.InfSit.Situacao, c.situacao);
    // Comparing the whole list also catches an extra message, a missing one or a changed order,
    // such as Equiplano's alert coming before its error.
    EXPECT_EQ(Mensagens(r.InfSit.MsgRetorno), c.mensagens);
  }
}

// Each Infisc message also carries the access key and a situation. The number becomes the code
// when it stands before the word Error, as "34 Error campo" gives 34 in the table; in "Error 12
// um" it stands after, and the code stays empty.
TEST(TretSitLote, InfiscDaChaveESituacaoAsMensagens) {
  TretSitLote r;
  r.Provedor = P::proInfiscv11;
  r.Leitor.Arquivo =
      "<r><sit>100</sit><NFSe><chvAcessoNFSe>CH1</chvAcessoNFSe><sit>200</sit></NFSe>"
      "<motivos><mot>Error 12 um</mot><mot>sem codigo</mot></motivos></r>";
  EXPECT_TRUE(r.LerXml());
  EXPECT_EQ(r.InfSit.Situacao, "3");
  // Stops the test here if the count is wrong, because the lines below index both messages.
  ASSERT_EQ(r.InfSit.MsgRetorno.Count(), 2);
  EXPECT_EQ(r.InfSit.MsgRetorno[0]->Codigo, "");
  EXPECT_EQ(r.InfSit.MsgRetorno[0]->chvAcessoNFSe, "CH1");
  // The message keeps the answer's own 100, not the 200 of the NFS-e, although the batch situation
  // above comes out as "3".
  EXPECT_EQ(r.InfSit.MsgRetorno[0]->sit, "100");
  EXPECT_EQ(r.InfSit.MsgRetorno[1]->Mensagem, "sem codigo");
}

}  // namespace
