// The NFS-e list answer reader: the hand-off of each listed NFS-e, the list
// header and levels, and a table of message and provider-answer fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/date_time.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_readers/nfse_ret_nfse.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/tests/suporte/nfse_despejo.h"
#include "nfse_readers/tests/suporte/nfse_ret_resumo.h"
#include "testing/temp_folder.h"

namespace {

using P = TnfseProvedor;
using NFSeRetornoTeste::Mensagens;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

// The macro has to come from the build as a string naming the folder that holds
// abrasf_v2_nfse.xml; without it this does not compile.
const fs::path kDados = NFSE_READERS_TESTDATA_DIR;

// The schema-valid ABRASF version 2 NFS-e of the reader's fixtures, without
// its declaration and namespace, as one CompNfse group of a list.
std::string CompNfse(std::string_view de = {}, std::string_view para = {}) {
  // The file is read again on each call, so a replacement made for one note cannot show up in the
  // next.
  std::string t = tv::testing::ReadFile(kDados / "abrasf_v2_nfse.xml");
  // The search text has no closing bracket, so it also matches a tag with attributes. If the
  // fixture had no such tag, find would return npos and substr would throw.
  t = t.substr(t.find("<CompNfse"));
  // Replaces the first occurrence only. The text must be present, since replace throws on npos, so
  // a changed fixture shows up as an exception and not as an unmodified note.
  if (!de.empty()) t.replace(t.find(de), de.size(), para);
  return t;
}

// Does the whole reading in its constructor, which lets a test use it as a temporary in a single
// expression. References into the lists stay usable only while this object lives.
struct TLeitura {
  // Holds the list, the messages and the header values that the tests look at after the reading.
  TRetornoNFSe r;
  // Keeps what LerXml returned, as a constructor has no return value of its own.
  bool resultado;
  TLeitura(P provedor, const std::string& xml) {
    // Provider and text go in before LerXml, which takes its input from these two members.
    r.Provedor = provedor;
    r.Leitor.Arquivo = xml;
    resultado = r.LerXml();
  }
};

// Three notes go in and the middle one cannot be read. The list must still give the first and the
// third, in order, followed by the message that comes after the notes. The second half compares
// the first item with a direct reading of the same note.
TEST(TRetornoNFSe, NFSeRejeitadaNoMeioEMensagensSempreLidas) {
  // The middle NFS-e carries a malformed date, which makes its reading raise.
  const std::string xml = "<ConsultarLoteRpsResposta><ListaNfse>" + CompNfse() +
                          CompNfse("2024-05-17T10:30:15", "2024-99-17T10:30:15") +
                          CompNfse("<Numero>45</Numero>", "<Numero>46</Numero>") +
                          "</ListaNfse><ListaMensagemRetorno><MensagemRetorno><Codigo>A1</Codigo>"
                          "<Mensagem>Aviso</Mensagem></MensagemRetorno></ListaMensagemRetorno>"
                          "</ConsultarLoteRpsResposta>";
  {
    // A control for the count further down: it shows that the altered date really makes the
    // single-note reader throw. If that reader accepted the date, a list of two would have some
    // other cause. The braces keep these names apart from the second leitor below.
    TNFSe nfse;
    TNFSeR leitor(&nfse);
    leitor.Provedor = P::proWebISSv2;
    leitor.Leitor.Arquivo = CompNfse("2024-05-17T10:30:15", "2024-99-17T10:30:15");
    EXPECT_ANY_THROW(leitor.LerXml());
  }
  // The same exception must not leave the list reader, or it would escape this constructor and
  // fail the test.
  TLeitura l(P::proWebISSv2, xml);
  EXPECT_TRUE(l.resultado);
  // The wrapper built above writes no Protocolo or Situacao around the notes, and the values come
  // out as "0" and "4". An answer whose root is not recognised leaves Protocolo empty instead, as
  // CabecalhoENivelDaLista checks.
  EXPECT_EQ(l.r.Protocolo, "0");
  EXPECT_EQ(l.r.Situacao, "4");
  // ASSERT, because the lines below index both items.
  ASSERT_EQ(l.r.ListaNFSe.CompNFSe.Count(), 2);
  EXPECT_EQ(l.r.ListaNFSe.CompNFSe[0]->NFSe.Numero, "45");
  // The third note of the answer lands at index 1: a rejected note leaves no empty item behind.
  EXPECT_EQ(l.r.ListaNFSe.CompNFSe[1]->NFSe.Numero, "46");
  EXPECT_EQ(Mensagens(l.r.ListaNFSe.MsgRetorno), V{"A1|Aviso|"});

  // What the item holds is what the NFS-e reader read, apart from the list's
  // protocol and situation and the NFS-e's XML.
  TNFSe direto;
  // The reader fills the TNFSe it is given by pointer, so direto has to outlive it.
  TNFSeR leitor(&direto);
  leitor.Provedor = P::proWebISSv2;
  // Set by hand for the direct reading. TLeitura passes no version, so the item matches only if
  // the list reader gets the same result without being told.
  leitor.VersaoXML = "2";
  leitor.Leitor.Arquivo = CompNfse();
  // This reading is the yardstick for everything below; if it failed, the comparisons would mean
  // nothing.
  ASSERT_TRUE(leitor.LerXml());
  // One "field=value" line for each changed field, which lets two notes be compared without naming
  // their fields one by one.
  const auto lidas = NFSeDespejo::DespejarAlteracoes(direto);
  const TNFSe& item = l.r.ListaNFSe.CompNFSe[0]->NFSe;
  // Guards the loop below, which would pass without checking anything if the dump came back empty.
  size_t copiadas = 0;
  for (const std::string& linha : NFSeDespejo::DespejarAlteracoes(item)) {
    // These three are put on the item by the list reader, so the direct reading cannot be expected
    // to have them. XML is matched by its start because its value is the note's whole text.
    if (linha == "Protocolo=0" || linha == "Situacao=4" || linha.starts_with("XML=")) continue;
    EXPECT_TRUE(std::find(lidas.begin(), lidas.end(), linha) != lidas.end()) << linha;
    ++copiadas;
  }
  // A floor and not an exact count, so a few added or removed fixture fields do not break the
  // test, while a dump that has lost most of its content does.
  EXPECT_GT(copiadas, 50u);
  // And the item holds every field the NFS-e reader read (the service's
  // incidence municipality and country included).
  const auto doItem = NFSeDespejo::DespejarAlteracoes(item);
  // The opposite direction: the loop above finds values that are wrong or extra in the item, and
  // this one finds values that were lost on the way.
  for (const std::string& linha : lidas)
    EXPECT_TRUE(std::find(doItem.begin(), doItem.end(), linha) != doItem.end()) << linha;
  // The content of the CompNfse group.
  EXPECT_NE(item.XML.bytes.find("<Nfse versao=\"2.02\">"), std::string::npos);
  // Neither the opening nor the closing tag of the group may be stored, only what lies between
  // them.
  EXPECT_EQ(item.XML.bytes.find("CompNfse"), std::string::npos);
  // These compare the fields themselves, so they hold even if the dump helper were to leave one of
  // them out.
  EXPECT_EQ(item.Tomador.IdentificacaoTomador.CpfCnpj, direto.Tomador.IdentificacaoTomador.CpfCnpj);
  EXPECT_EQ(item.Servico.Valores.ValorServicos, direto.Servico.Valores.ValorServicos);
  // The wrapper gives no NumeroLote, so the note must keep what its own reading gave. When the
  // header has one, CabecalhoENivelDaLista expects the header's value in the note.
  EXPECT_EQ(item.NumeroLote, direto.NumeroLote);
}

// A query answer whose "NotasConsultadas" holds the notes of two batches:
// each note is one item, of its own batch, with its own values and XML.
TEST(TRetornoNFSe, IssDSFNotasConsultadasUmaAUma) {
  // Builds one note; resto is inserted unchanged for the tags that differ. NumeroNota must stay
  // the first tag, because the XML check at the end looks for it right after the opening tag.
  auto nota = [](const std::string& numero, const std::string& lote, const std::string& resto) {
    return "<Nota><NumeroNota>" + numero + "</NumeroNota><NumeroLote>" + lote + "</NumeroLote>"
           "<CodigoVerificacao>CV" + numero + "</CodigoVerificacao>"
           "<InscricaoMunicipalPrestador>317</InscricaoMunicipalPrestador>"
           "<RazaoSocialPrestador>Prestadora DSF</RazaoSocialPrestador>" + resto + "</Nota>";
  };
  // The header names batch 11 while two of the notes belong to batch 12, so a header value copied
  // over the notes would be noticed. The three notes carry different sets of tags, which exposes
  // values left over from the note before.
  const std::string xml =
      "<RetornoConsultaLote><Cabecalho><Sucesso>true</Sucesso><NumeroLote>11</NumeroLote></Cabecalho>"
      "<NotasConsultadas>" +
      nota("501", "11", "<ValorTotal>1000.00</ValorTotal><Aliquota>2.0000</Aliquota>"
                        "<DocTomadorEstrangeiro>P123</DocTomadorEstrangeiro>") +
      nota("502", "12", "<Aliquota>5</Aliquota><SituacaoRPS>C</SituacaoRPS><MotCancelamento>Erro de valor"
                        "</MotCancelamento><Itens><Item><DiscriminacaoServico>Consultoria</DiscriminacaoServico>"
                        "<ValorTotal>300.00</ValorTotal></Item><Item><DiscriminacaoServico>Suporte"
                        "</DiscriminacaoServico><ValorTotal>100.45</ValorTotal></Item></Itens>") +
      nota("503", "12", "<ValorTotal>250.00</ValorTotal>") + "</NotasConsultadas></RetornoConsultaLote>";
  TLeitura l(P::proIssDSF, xml);
  // ASSERT, because the three references below index the list. They point into l, which lives to
  // the end of the test.
  ASSERT_EQ(l.r.ListaNFSe.CompNFSe.Count(), 3);
  const TNFSe& a = l.r.ListaNFSe.CompNFSe[0]->NFSe;
  const TNFSe& b = l.r.ListaNFSe.CompNFSe[1]->NFSe;
  const TNFSe& c = l.r.ListaNFSe.CompNFSe[2]->NFSe;
  EXPECT_EQ(V({a.Numero, b.Numero, c.Numero}), V({"501", "502", "503"}));
  // Notes 502 and 503 keep their own batch 12, although the header says 11.
  EXPECT_EQ(V({a.NumeroLote, b.NumeroLote, c.NumeroLote}), V({"11", "12", "12"}));
  EXPECT_EQ(a.Servico.Valores.ValorServicos, Currency::FromDouble(1000));
  EXPECT_EQ(a.Servico.Valores.Aliquota, 2);
  // The XML has no ISS amount: it is worked out from the note's value and rate, 1000.00 at 2
  // percent giving 20.00.
  EXPECT_EQ(a.Servico.Valores.ValorIss, Currency::FromDouble(20));
  EXPECT_EQ(a.Tomador.IdentificacaoTomador.DocTomadorEstrangeiro, "P123");
  EXPECT_EQ(a.PrestadorServico.IdentificacaoPrestador.InscricaoMunicipal, "317");
  EXPECT_EQ(a.PrestadorServico.RazaoSocial, "Prestadora DSF");
  // This note has no ValorTotal of its own, so its value is the sum of its items: 300.00 + 100.45
  // = 400.45.
  EXPECT_EQ(b.Servico.Valores.ValorServicos, Currency::FromDouble(400.45));
  ASSERT_EQ(b.Servico.ItemServico.Count(), 2);
  EXPECT_EQ(b.Servico.ItemServico[0]->Descricao, "Consultoria");
  EXPECT_EQ(b.MotivoCancelamento, "Erro de valor");
  // Comes from the letter C in SituacaoRPS.
  EXPECT_EQ(b.Status, TnfseStatusRPS::srCancelado);
  // Here the note's own ValorTotal is used, and the 400.45 of the note before must not linger.
  EXPECT_EQ(c.Servico.Valores.ValorServicos, Currency::FromDouble(250));
  // The previous note had two items; none of them may carry over into this one.
  EXPECT_EQ(c.Servico.ItemServico.Count(), 0);
  for (const TNFSe* n : {&a, &b, &c}) {
    // With a start position of 0, rfind can match only at the very beginning, so this is a
    // starts-with test. The final "<" keeps a longer number from matching.
    EXPECT_EQ(n->XML.bytes.rfind("<Nota><NumeroNota>" + n->Numero + "<", 0), 0u) << n->XML.bytes;
    // The closing tag is 7 characters long, and its first occurrence must be the very end of the
    // text. Had the XML run on into the next note, an earlier closing tag would be found.
    EXPECT_EQ(n->XML.bytes.find("</Nota>"), n->XML.bytes.size() - 7) << n->XML.bytes;
  }
}

// Checks where the list reader looks for notes, and how the values of the answer's header reach
// each item.
TEST(TRetornoNFSe, CabecalhoENivelDaLista) {
  // The notes stand directly under the root, with no ListaNfse around them, and must be found all
  // the same.
  const std::string semLista = "<EnviarLoteRpsSincronoResposta><NumeroLote>10</NumeroLote><Protocolo>P1</Protocolo>"
                               "<Situacao>3</Situacao>" + CompNfse() + CompNfse() + "</EnviarLoteRpsSincronoResposta>";
  TLeitura a(P::proWebISSv2, semLista);
  EXPECT_EQ(a.r.Protocolo, "P1");
  EXPECT_EQ(a.r.Situacao, "3");
  ASSERT_EQ(a.r.ListaNFSe.CompNFSe.Count(), 2);
  // Looks at the second item because the header's values belong to each note, not just to the
  // first.
  EXPECT_EQ(a.r.ListaNFSe.CompNFSe[1]->NFSe.NumeroLote, "10");
  EXPECT_EQ(a.r.ListaNFSe.CompNFSe[1]->NFSe.Protocolo, "P1");

  // Group tags keep their letter case.
  TLeitura b(P::proWebISSv2, "<consultarLoteRpsResposta>" + CompNfse() + "</consultarLoteRpsResposta>");
  // The root begins with a small "c" and so is no list group, even though the note inside it is
  // the usual one.
  EXPECT_EQ(b.r.ListaNFSe.CompNFSe.Count(), 0);
  // Empty and not "0": with no list group found, the header is not read and no default is filled
  // in.
  EXPECT_EQ(b.r.Protocolo, "");

  // IssCuritiba keeps its prefixes, so a prefixed list is not found.
  const std::string prefixada = "<ns2:ConsultarLoteRpsResposta>" + CompNfse() + "</ns2:ConsultarLoteRpsResposta>";
  // The same text is read under two providers, so the difference between 0 here and 1 below comes
  // from the provider's treatment of prefixes alone.
  EXPECT_EQ(TLeitura(P::proIssCuritiba, prefixada).r.ListaNFSe.CompNFSe.Count(), 0);
  EXPECT_EQ(TLeitura(P::proWebISSv2, prefixada).r.ListaNFSe.CompNFSe.Count(), 1);

  // ProTecnos: an empty list still gives one item with the list's data.
  TLeitura t(P::ProTecnos,
             "<ConsultarLoteRpsResposta><Protocolo>77</Protocolo><DataRecebimento>2020-01-02T03:04:05"
             "</DataRecebimento></ConsultarLoteRpsResposta>");
  // An item exists and yet the result is false, so a caller cannot take the item count as a sign
  // of success for this provider.
  EXPECT_FALSE(t.resultado);
  ASSERT_EQ(t.r.ListaNFSe.CompNFSe.Count(), 1);
  // The answer has no NumeroLote, and the item gets "0" for it.
  EXPECT_EQ(t.r.ListaNFSe.CompNFSe[0]->NFSe.NumeroLote, "0");
  EXPECT_EQ(t.r.ListaNFSe.CompNFSe[0]->NFSe.Protocolo, "77");
  EXPECT_NEAR(t.r.ListaNFSe.CompNFSe[0]->NFSe.dhRecebimento,
              tv::EncodeDate(2020, 1, 2) + tv::EncodeTime(3, 4, 5, 0), 1e-6);

  // NFSeBrasil: the provider's no-protocol text counts as none.
  TLeitura n(P::proNFSeBrasil,
             "<RespostaLoteRps><Protocolo>NAO FOI GERADO NUMERO DE PROTOCOLO PARA ESSA TRANSACAO.</Protocolo>"
             "</RespostaLoteRps>");
  // The same "0" as for an answer without any protocol. The batch-send reader differs here: its
  // NFSeBrasil row expects an empty string.
  EXPECT_EQ(n.r.Protocolo, "0");
}

// One row of the list reader's table. Only totals and messages are compared; the content of a
// listed note is left to the tests around it.
struct TCasoLista {
  const char* nome;
  P provedor;
  // May be less than a document: the Coplan row is two groups with no root, and one IPM row is an
  // HTML page that must come back whole as the text of message 00002.
  const char* xml;
  // Not a measure of success: the EL and CONAM rows hold nothing but messages and still expect
  // true. False is expected for a missing note in Giap, for SigIss result 2 and for the CTA row.
  bool resultado;
  // The number of items the reader adds, which can be 0 for a note that exists: the Giap row with
  // note 8 expects true and no item.
  int itens;
  // The provider's text with its case kept. The CTA row expects "True" here together with a false
  // result, since only the lower-case word counts as success there.
  const char* sucesso;
  // Entries are code|text|correction, in the order in which the reader adds them.
  V mensagens;
};

TEST(TRetornoNFSe, MensagensEBlocosDosProvedores) {
  // The expected order can differ from the document's. The first row has L1, M1, L2, M2 and must
  // give both M entries first; the second lists its alerts first and must give its errors first. A
  // provider may also build the text: SigIss joins "P" and "E" into "P: E", Governa turns each
  // group into a status message and a date message, and WebFisco skips the item whose type is
  // tns:Outro.
  const TCasoLista casos[] = {
      {"MensagemRetorno then MensagemRetornoLote of one list", P::proNenhum,
       "<r><ListaMensagemRetorno><MensagemRetornoLote><Codigo>L1</Codigo></MensagemRetornoLote><MensagemRetorno><Codigo>M1</Codigo></MensagemRetorno>"
       "<MensagemRetornoLote><Codigo>L2</Codigo></MensagemRetornoLote><MensagemRetorno><Codigo>M2</Codigo></MensagemRetorno></ListaMensagemRetorno></r>",
       true, 0, "", {"M1||", "M2||", "L1||", "L2||"}},
      {"two errors and three alerts, errors first", P::proNenhum,
       "<r><mensagemRetorno><listaAlertas><alerta><cdMensagem>a1</cdMensagem></alerta><alerta><cdMensagem>a2</cdMensagem></alerta><alerta><cdMensagem>a3</cdMensagem></alerta></listaAlertas>"
       "<listaErros><erro><cdMensagem>e1</cdMensagem><dsMensagem>x</dsMensagem><dsCorrecao>y</dsCorrecao></erro><erro><cdMensagem>e2</cdMensagem></erro></listaErros></mensagemRetorno></r>",
       true, 0, "", {"e1|x|y", "e2||", "a1||", "a2||", "a3||"}},
      {"a SOAP fault", P::proNenhum,
       "<soap:Envelope><soap:Body><soap:Fault><faultcode>c</faultcode><faultstring>s</faultstring></soap:Fault></soap:Body></soap:Envelope>",
       true, 0, "", {"c|s|"}},
      // The provider's block reads its errors, each once, with the
      // technical advice as the correction.
      {"DSF errors with the RPS key", P::proIssDSF,
       "<RetornoConsultaLote><Cabecalho><Sucesso>false</Sucesso></Cabecalho><Erros><Erro><Codigo>1</Codigo><Descricao>d</Descricao><AvisoTecnico>t</AvisoTecnico><ChaveRPS><InscricaoPrestador>9</InscricaoPrestador><SerieRPS>A</SerieRPS><NumeroRPS>3</NumeroRPS></ChaveRPS></Erro></Erros></RetornoConsultaLote>",
       true, 0, "false", {"1|d|t"}},
      {"Governa: statuses and dates in order after the DesOco texts", P::proGoverna,
       "<tcRetornoConsultaNotCan><tsDesOco>Falha tcx</tsDesOco><tcInfRetConsultaNotCan><tsSitCan>N</tsSitCan><tsDatCan>01/02/2020</tsDatCan></tcInfRetConsultaNotCan>"
       "<tcInfRetConsultaNotCan><tsSitCan>S</tsSitCan><tsDatCan>03/04/2020</tsDatCan></tcInfRetConsultaNotCan></tcRetornoConsultaNotCan>",
       true, 1, "",
       {"|Nota não cancelada!|", "|Data de Cancelamento: 01/02/2020|", "|Nota cancelada!|",
        "|Data de Cancelamento: 03/04/2020|"}},
      {"EgoverneISS: error", P::proEgoverneISS,
       "<EmitirResponse><Erro>true</Erro><MensagemErro>Senha</MensagemErro></EmitirResponse>", true, 0, "",
       {"Erro|Senha|"}},
      {"EgoverneISS: issued", P::proEgoverneISS,
       "<EmitirResponse><Erro>false</Erro><Numero>5</Numero><Link>http//x</Link></EmitirResponse>", true, 1, "", {}},
      {"CONAM messages", P::proCONAM,
       "<Sdt_consultanotasprotocoloout><Messages><Message><Id>1</Id><Description>d</Description></Message></Messages></Sdt_consultanotasprotocoloout>",
       true, 0, "", {"1|d|"}},
      {"EL messages", P::proEL, "<r><mensagens>texto um</mensagens><mensagens>dois</mensagens></r>", true, 0, "",
       {"|texto um|", "|dois|"}},
      {"IPM: without retorno nor messages", P::proIPM, "<html>erro</html>", true, 0, "",
       {"00002|<html>erro</html>|"}},
      {"IPM: an error message gives no NFS-e data", P::proIPM,
       "<retorno><mensagem><codigo>00123 - Falha</codigo></mensagem><numero_nfse>5</numero_nfse></retorno>", true, 0,
       "", {"00123|00123 - Falha|"}},
      {"IPM: issued note", P::proIPM,
       "<retorno><mensagem><codigo>00001 - Sucesso</codigo></mensagem><numero_nfse>5</numero_nfse><cod_verificador_autenticidade>K</cod_verificador_autenticidade>"
       "<situacao_descricao_nfse>Cancelada</situacao_descricao_nfse><rps><nro_recibo_provisorio>9</nro_recibo_provisorio></rps></retorno>",
       true, 1, "", {}},
      {"Giap: no note", P::proGiap, "<consultaResposta><notaExiste>Nao</notaExiste></consultaResposta>", false, 0, "",
       {"0|Nota Não Existe|"}},
      {"Giap: note", P::proGiap,
       "<consultaResposta><notaExiste>Sim</notaExiste><numeroNota>8</numeroNota></consultaResposta>", true, 0,
       "True", {}},
      {"SigIss: result 2 without DescricaoErros", P::proSigIss, "<RetornoNota><Resultado>2</Resultado></RetornoNota>",
       false, 0, "", {"0|Nota Não Existe|"}},
      {"SigIss: an error description", P::proSigIss,
       "<RetornoNota><Resultado>2</Resultado></RetornoNota><DescricaoErros><id>4</id><DescricaoProcesso>P</DescricaoProcesso><DescricaoErro>E</DescricaoErro></DescricaoErros>",
       false, 0, "", {"4|P: E|"}},
      {"WebFisco: OK and an error", P::proWebFisco,
       "<r><item xsi:type=\"tns:EnvNfe\"><okk xsi:type=\"xsd:string\">OK</okk></item><item xsi:type=\"tns:Outro\"><okk xsi:type=\"xsd:string\">X</okk></item>"
       "<item xsi:type=\"tns:EnvNfe\"><okk xsi:type=\"xsd:string\">Falhou</okk></item></r>",
       true, 0, "", {"A0000|OK|", "Erro|Falhou|"}},
      {"GeisWeb", P::proGeisWeb,
       "<ConsultaNfseResposta><Msg><Erro>1</Erro><Status>Sem notas</Status></Msg></ConsultaNfseResposta>", true, 0, "",
       {"1|Sem notas|"}},
      {"NotaBlu: success of the RPS answer", P::proNotaBlu,
       "<RetornoEnvioRPS><Sucesso>true</Sucesso></RetornoEnvioRPS>", true, 0, "true", {}},
      {"SpeedGov messages inside the list group", P::proSpeedGov,
       "<ConsultarNfseResposta><MensagemRetorno><Codigo>S1</Codigo><Mensagem>m</Mensagem><Correcao>c</Correcao></MensagemRetorno></ConsultarNfseResposta>",
       true, 0,
       "", {"S1|m|c"}},
      {"Coplan messages at level 1", P::proCoplan,
       "<MensagemRetorno><Codigo>C1</Codigo></MensagemRetorno><MensagemRetorno><Codigo>C2</Codigo></MensagemRetorno>", true,
       0, "", {"C1||", "C2||"}},
      {"iiBrasilv2: one item", P::proiiBrasilv2,
       "<InformacoesNfse><NumeroNfse>3</NumeroNfse><LinkNfse>L</LinkNfse></InformacoesNfse>", true, 1, "", {}},
      {"CTA: True is not true", P::proCTA,
       "<RetornoConsultaLote><Sucesso>True</Sucesso><NumeroLote>4</NumeroLote></RetornoConsultaLote>", false, 0, "True",
       {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new reading for each row, so items and messages cannot add up across rows.
    TLeitura l(c.provedor, c.xml);
    EXPECT_EQ(l.resultado, c.resultado);
    // EXPECT is enough here, because no item is indexed afterwards.
    EXPECT_EQ(l.r.ListaNFSe.CompNFSe.Count(), c.itens);
    EXPECT_EQ(l.r.ListaNFSe.Sucesso, c.sucesso);
    EXPECT_EQ(Mensagens(l.r.ListaNFSe.MsgRetorno), c.mensagens);
  }
}

// The table only counts the item of an issued IPM note; this test checks where each tag of that
// answer ends up.
TEST(TRetornoNFSe, IPMPreencheAPrimeiraNota) {
  TLeitura l(P::proIPM,
             "<retorno><mensagem><codigo>00001 - Sucesso</codigo></mensagem><numero_nfse>5</numero_nfse>"
             "<cod_verificador_autenticidade>K</cod_verificador_autenticidade><link_nfse>L</link_nfse>"
             "<data_nfse>04/03/2020</data_nfse><hora_nfse>10:20:30</hora_nfse>"
             "<situacao_descricao_nfse>Cancelada</situacao_descricao_nfse>"
             "<rps><nro_recibo_provisorio>9</nro_recibo_provisorio><serie_recibo_provisorio>B</serie_recibo_provisorio></rps></retorno>");
  // Guards the index on the next line, which would otherwise reach into an empty list.
  ASSERT_EQ(l.r.ListaNFSe.CompNFSe.Count(), 1);
  const TNFSe& n = l.r.ListaNFSe.CompNFSe[0]->NFSe;
  EXPECT_EQ(n.Numero, "5");
  // This answer has no protocol tag: the verification code takes its place, as in the IPM row of
  // the batch-send table.
  EXPECT_EQ(n.Protocolo, "K");
  EXPECT_EQ(n.Link, "L");
  // Keeps the date text as it was sent, day first.
  EXPECT_EQ(n.Competencia, "04/03/2020");
  // Joins two tags, the date (4 March, not 3 April) and the time of day.
  EXPECT_NEAR(n.DataEmissao, tv::EncodeDate(2020, 3, 4) + tv::EncodeTime(10, 20, 30, 0), 1e-6);
  // The single text "Cancelada" must set both this flag and the status below.
  EXPECT_EQ(n.Cancelada, TnfseSimNao::snSim);
  EXPECT_EQ(n.Status, TnfseStatusRPS::srCancelado);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "9");
  // The RPS number is found on the note, but the series is found on the key held by the list.
  EXPECT_EQ(l.r.ListaNFSe.ChaveNFeRPS.SerieRPS, "B");
}

}  // namespace
