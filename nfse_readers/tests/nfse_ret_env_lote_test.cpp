// The batch-send answer reader: one fixture per layout (and per ABRASF case)
// with the receipt it must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/date_time.h"
#include "nfse_readers/nfse_ret_env_lote.h"
#include "nfse_readers/tests/suporte/nfse_ret_resumo.h"

namespace {

using P = TnfseProvedor;
using NFSeRetornoTeste::Chave;
using NFSeRetornoTeste::Mensagens;
using V = std::vector<std::string>;

// One row of the batch-send table: a provider and its raw answer go in, and the receipt the reader
// must leave in InfRec comes out. Rows are filled by position, so a field added or moved here must
// be added or moved in each row too.
struct TCasoEnv {
  // Shown through SCOPED_TRACE. All rows fail at the same source lines, so this text is what tells
  // them apart.
  const char* nome;
  // Selects the layout LerXml looks for. The ABRASF rows run under both proNenhum and proGINFES.
  P provedor;
  // Handed over unchanged, and it need not be one well-formed document: the NFSeBrasil row has a
  // second group after its root, and one IPM row is plain text with no tags.
  const char* xml;
  // What LerXml returns, which is not whether the batch was accepted. The refused ISSDSF batch
  // expects true here with sucesso "false", while the IPM rows with error codes expect false.
  bool resultado;
  // Empty means that no number may be reported. That differs from "0", which the SP row expects
  // because the answer really carries a zero.
  const char* lote;
  // The source depends on the layout. ISSDSF repeats the batch number (44 gives "44" in both
  // fields), IPM uses the verification code "AUT", and Giap gives the status "200".
  const char* protocolo;
  // Kept as text because each provider has its own vocabulary: "true", "100", "V", "Arquivo
  // Aceito", "True" and "Sim" all occur in the table.
  const char* sucesso;
  // Each entry is code|text|correction. The bars stay when a part is missing, so an error with
  // only a text reads "|texto solto|".
  V mensagens;
  // Each entry has six parts, in the order shown by the SP row "39|70|K||A|7": provider
  // registration, note number, verification code, link, RPS series, RPS number. The ISSDSF row
  // expects the first and fifth parts empty although its XML carries 317 and NF.
  V chaves;
};

// Runs each row through a reader of its own and compares the whole receipt, including the fields
// that must stay empty. A new layout needs only a new row, as long as its result fits the six
// expected fields.
TEST(TretEnvLote, LayoutsDaoSeusRecibos) {
  // Message order is part of what is expected, and it follows the order in which the reader visits
  // the groups, not the document. The SP answer has its Erro before its Alerta yet must give
  // "A1|alerta|" first, ISSDSF also puts alerts before errors, and Equiplano puts errors before
  // alerts. Rows with several messages of one kind also show an entry that is lost or overwritten.
  const TCasoEnv casos[] = {
      {"ABRASF: two MensagemRetorno, then an Erro of the same list, prefixes removed", P::proNenhum,
       R"(<ns2:EnviarLoteRpsResposta xmlns="http://www.abrasf.org.br/nfse.xsd"><ns2:NumeroLote>12</ns2:NumeroLote>
<ns2:ListaMensagemRetorno><ns2:MensagemRetorno><ns2:IdentificacaoRps><ns2:Numero>5</ns2:Numero><ns2:Serie>A</ns2:Serie><ns2:Tipo>9</ns2:Tipo></ns2:IdentificacaoRps>
<ns2:Codigo>E10</ns2:Codigo><ns2:Mensagem>RPS j&amp;a informado</ns2:Mensagem><ns2:Correcao>Troque</ns2:Correcao></ns2:MensagemRetorno>
<ns2:MensagemRetorno><ns2:Codigo>E11</ns2:Codigo><ns2:Mensagem>Outro</ns2:Mensagem></ns2:MensagemRetorno>
<ns2:Erro><ErroID>X1</ErroID><ErroMensagem>Falhou</ErroMensagem><ErroSolucao>Refaça</ErroSolucao></ns2:Erro>
</ns2:ListaMensagemRetorno></ns2:EnviarLoteRpsResposta>)",
       true, "12", "", "", {"E10|RPS j&a informado|Troque", "E11|Outro|", "X1|Falhou|Refaça"}, {}},
      {"ABRASF: protocol accepted", P::proGINFES,
       R"(<EnviarLoteRpsResposta><NumeroLote>7</NumeroLote><DataRecebimento>2020-03-04T10:20:30</DataRecebimento><Protocolo>ABC123</Protocolo></EnviarLoteRpsResposta>)",
       true, "7", "ABC123", "", {}, {}},
      {"SOAP 1.1 fault", P::proNenhum,
       R"(<soap:Envelope><soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>Erro interno</faultstring><detail>pilha</detail></soap:Fault></soap:Body></soap:Envelope>)",
       true, "", "", "", {"soap:Server|Erro interno|pilha"}, {}},
      {"SOAP 1.2 fault: Code and Reason taken whole", P::proNenhum,
       R"(<env:Envelope><env:Body><env:Fault><env:Code><env:Value>env:Sender</env:Value></env:Code><env:Reason><env:Text xml:lang="pt-BR">Falha no envio</env:Text></env:Reason></env:Fault></env:Body></env:Envelope>)",
       true, "", "", "", {"<Value>env:Sender</Value>|<Text>Falha no envio</Text>|"}, {}},
      {"a fault whose prefix is not in the list is not found", P::proNenhum,
       R"(<S:Envelope><S:Body><S:Fault><faultcode>S:Server</faultcode><faultstring>x</faultstring></S:Fault></S:Body></S:Envelope>)",
       true, "", "", "", {}, {}},
      {"ISSDSF: accepted, three alerts then two errors", P::proIssDSF,
       R"(<RetornoEnvioLoteRPS><Cabecalho><Sucesso>true</Sucesso><NumeroLote>44</NumeroLote><DataEnvioLote>2021-01-02T03:04:05</DataEnvioLote></Cabecalho>
<Alertas><Alerta><Codigo>201</Codigo><Descricao>A1</Descricao></Alerta><Alerta><Codigo>202</Codigo><Descricao>A2</Descricao></Alerta><Alerta><Codigo>203</Codigo><Descricao>A3</Descricao></Alerta></Alertas>
<Erros><Erro><Codigo>301</Codigo><Descricao>E1</Descricao></Erro><Erro><Codigo>302</Codigo><Descricao>E2</Descricao></Erro></Erros></RetornoEnvioLoteRPS>)",
       true, "44", "44", "true", {"201|A1|", "202|A2|", "203|A3|", "301|E1|", "302|E2|"}, {}},
      {"ISSDSF: refused batch reads no number", P::proIssDSF,
       R"(<RetornoEnvioLoteRPS><Cabecalho><Sucesso>false</Sucesso><NumeroLote>44</NumeroLote></Cabecalho></RetornoEnvioLoteRPS>)",
       true, "", "", "false", {}, {}},
      {"ISSDSF: a synchronous send gives the issued notes' keys", P::proIssDSF,
       R"(<RetornoEnvioLoteRPS><Cabecalho><Sucesso>true</Sucesso><NumeroLote>45</NumeroLote></Cabecalho>
<ChaveNFSeRPS><ChaveNFe><InscricaoPrestador>317</InscricaoPrestador><NumeroNFe>700</NumeroNFe><CodigoVerificacao>AB12</CodigoVerificacao></ChaveNFe>
<ChaveRPS><InscricaoPrestador>317</InscricaoPrestador><SerieRPS>NF</SerieRPS><NumeroRPS>10</NumeroRPS></ChaveRPS></ChaveNFSeRPS>
<ChaveNFSeRPS><ChaveNFe><NumeroNFe>701</NumeroNFe><CodigoVerificacao>CD34</CodigoVerificacao></ChaveNFe><ChaveRPS><NumeroRPS>11</NumeroRPS></ChaveRPS></ChaveNFSeRPS>
</RetornoEnvioLoteRPS>)",
       true, "45", "45", "true", {}, {"|700|AB12|||10", "|701|CD34|||11"}},
      {"Siat: no receipt gives no message that says nothing", P::proSiat, "<outro/>", true, "", "", "", {}, {}},
      {"CTA: neither receipt group", P::proCTA, "<nada></nada>", true, "", "", "", {}, {}},
      {"CTA: keys and an error without Descricao", P::proCTA,
       R"(<ns1:RetornoEnvioLoteRPS><Cabecalho><Sucesso>true</Sucesso><NumeroLote>9</NumeroLote></Cabecalho>
<ChaveNFSeRPS><NumeroNFe>100</NumeroNFe><CodigoVerificacao>CV1</CodigoVerificacao><NumeroRPS>1</NumeroRPS></ChaveNFSeRPS>
<Erros><Erro>texto solto</Erro></Erros></ns1:RetornoEnvioLoteRPS>)",
       true, "9", "9", "true", {"|texto solto|"}, {"|100|CV1|||1"}},
      {"Equiplano: two errors then two alerts", P::proEquiplano,
       R"(<es><nrLote>3</nrLote><nrProtocolo>P3</nrProtocolo><mensagemRetorno><listaErros><erro><cdMensagem>1</cdMensagem><dsMensagem>e1</dsMensagem><dsCorrecao>c1</dsCorrecao></erro><erro><cdMensagem>2</cdMensagem><dsMensagem>e2</dsMensagem></erro></listaErros>
<listaAlertas><alerta><cdMensagem>3</cdMensagem><dsMensagem>a1</dsMensagem></alerta><alerta><cdMensagem>4</cdMensagem><dsMensagem>a2</dsMensagem></alerta></listaAlertas></mensagemRetorno></es>)",
       true, "3", "P3", "", {"1|e1|c1", "2|e2|", "3|a1|", "4|a2|"}, {}},
      {"Friburgo: a protocol with an error is dropped", P::proFriburgo,
       R"(<r><Protocolo>55</Protocolo><NumeroLote>5</NumeroLote><Erro><ErroID>1</ErroID><ErroMensagem>m</ErroMensagem></Erro></r>)",
       true, "5", "", "", {"1|m|"}, {}},
      {"Infisc: sit 100", P::proInfisc,
       R"(<confirmaLote><sit>100</sit><cLote>81</cLote><dhRecbto>2020-05-06 07:08:09</dhRecbto></confirmaLote>)",
       true, "81", "81", "100", {}, {}},
      {"Infisc: sit 200 with Error", P::proInfisc,
       R"(<confirmaLote><sit>200</sit><mot>217 Error na nota</mot><CNPJ>123</CNPJ><dhRecbto>hoje</dhRecbto></confirmaLote>)",
       true, "", "", "200", {"217|217 Error na nota CNPJ 123 DATA hoje|"}, {}},
      {"EL: a message shorter than eight characters ends the list", P::proEL,
       R"(<r><numeroLote>2</numeroLote><numeroProtocolo>PR</numeroProtocolo><mensagens>0001 - Lote recebido</mensagens><mensagens>0002 -</mensagens><mensagens>0003 - nunca</mensagens></r>)",
       true, "2", "PR", "", {"0001|Lote recebido|"}, {}},
      {"NFSeBrasil: no protocol text, two errors each ending in CR", P::proNFSeBrasil,
       R"(<RespostaLoteRps><Sucesso>false</Sucesso><NumeroLote>4</NumeroLote><Protocolo>Nao foi gerado numero de protocolo para essa transacao.</Protocolo></RespostaLoteRps><erros><erro><![CDATA[Campo inválido]]></erro><erro>Outro</erro></erros>)",
       true, "4", "", "false", {"|Campo inválido\r|", "|Outro\r|"}, {}},
      {"Governa: F then V gives the second key; letters tc in content kept", P::proGoverna,
       R"(<tcRetornoLoteRps><tsDesOco>Importado com sucesso</tsDesOco><tsDesOco>Falta o campo tcx</tsDesOco>
<tcInfRetRps><tsFlgRet>F</tsFlgRet><tsNumNot>1</tsNumNot></tcInfRetRps><tcInfRetRps><tsFlgRet>V</tsFlgRet><tsNumNot>2</tsNumNot><tsCodVer>tcts9</tsCodVer><tsNumRPS>20</tsNumRPS></tcInfRetRps></tcRetornoLoteRps>)",
       true, "", "0", "V", {"|Falta o campo tcx|"}, {"|2|tcts9|||20"}},
      {"CONAM: accepted file", P::proCONAM,
       R"(<Sdt_processarpsout><Id>Arquivo Aceito</Id><Protocolo>777</Protocolo><Messages><Message><Id>00</Id><Description>ok</Description></Message></Messages></Sdt_processarpsout>)",
       true, "777", "777", "Arquivo Aceito", {"00|ok|"}, {}},
      {"SP: batch number 0, an alert before an error, a key", P::proSP,
       R"(<RetornoEnvioLoteRPS><Cabecalho><Sucesso>true</Sucesso><InformacoesLote><NumeroLote>0</NumeroLote><InscricaoPrestador>39</InscricaoPrestador><CPFCNPJRemetente><CNPJ>111</CNPJ></CPFCNPJRemetente><DataEnvioLote>2020-01-02T03:04:05</DataEnvioLote><QtdNotasProcessadas>2</QtdNotasProcessadas><TempoProcessamento>1</TempoProcessamento><ValorTotalServicos>150.5</ValorTotalServicos></InformacoesLote></Cabecalho>
<Erro><Codigo>E2</Codigo><Descricao>erro</Descricao><ChaveRPS><InscricaoPrestador>39</InscricaoPrestador><SerieRPS>A</SerieRPS><NumeroRPS>8</NumeroRPS></ChaveRPS></Erro>
<Alerta><Codigo>A1</Codigo><Descricao>alerta</Descricao><ChaveNFe><InscricaoPrestador>39</InscricaoPrestador><Numero>70</Numero><CodigoVerificacao>K</CodigoVerificacao></ChaveNFe></Alerta>
<ChaveNFeRPS><ChaveNFe><InscricaoPrestador>39</InscricaoPrestador><NumeroNFe>70</NumeroNFe><CodigoVerificacao>K</CodigoVerificacao></ChaveNFe><ChaveRPS><InscricaoPrestador>39</InscricaoPrestador><SerieRPS>A</SerieRPS><NumeroRPS>7</NumeroRPS></ChaveRPS></ChaveNFeRPS></RetornoEnvioLoteRPS>)",
       true, "0", "", "true", {"A1|alerta|", "E2|erro|"}, {"39|70|K||A|7"}},
      {"SMARAPD: receipt with Erro false gives the protocol only", P::proSMARAPD,
       R"(<recibo><codrecibo>R9</codrecibo><datahora>05/06/2020 10:00</datahora><Erro>false</Erro></recibo>)",
       true, "", "R9", "", {}, {}},
      {"SMARAPD: a receipt without Erro gives its codrecibo", P::proSMARAPD,
       R"(<recibo><codrecibo>R7</codrecibo><datahora>05/06/2020</datahora></recibo>)", true, "", "R7", "", {}, {}},
      {"SMARAPD: a receipt with neither Erro nor codrecibo is refused", P::proSMARAPD,
       R"(<recibo><datahora>05/06/2020</datahora></recibo>)", true, "", "", "",
       {"|<recibo><datahora>05/06/2020</datahora></recibo>|"}, {}},
      {"SMARAPD: a refused receipt gives no protocol and the whole answer", P::proSMARAPD,
       R"(<recibo><codrecibo>R9</codrecibo><Erro>true</Erro></recibo>)", true, "", "", "",
       {"|<recibo><codrecibo>R9</codrecibo><Erro>true</Erro></recibo>|"}, {}},
      {"IPM: municipality lookup failure", P::proIPM,
       "Nao foi encontrado na tb.dcarq.unico a cidade(codmun) do Usuario: 12", false, "", "", "",
       {"00002|Usuário e/ou senha informados são inválidos|"}, {}},
      {"IPM: error codes", P::proIPM,
       R"(<retorno><mensagem><codigo>00077 - Campo X</codigo><codigo>00078 - Campo Y</codigo></mensagem></retorno>)",
       false, "", "", "", {"00077|00077 - Campo X|", "00078|00078 - Campo Y|"}, {}},
      {"IPM: issued note", P::proIPM,
       R"(<retorno><mensagem><codigo>00001 - Sucesso</codigo></mensagem><numero_nfse>321</numero_nfse><serie_nfse>1</serie_nfse><cod_verificador_autenticidade>AUT</cod_verificador_autenticidade><link_nfse>http://x/y</link_nfse><data_nfse>04/03/2020</data_nfse><hora_nfse>10:20:30</hora_nfse></retorno>)",
       true, "321", "AUT", "", {}, {"|321|AUT|http://x/y|1|321"}},
      {"GeisWeb: messages of the answer inside itself", P::proGeisWeb,
       R"(<EnviaLoteRpsResposta><Msg><Erro>1</Erro><Status>Falha</Status></Msg></EnviaLoteRpsResposta>)", true,
       "", "", "", {"1|Falha|"}, {}},
      {"Giap: first note refused, second accepted", P::proGiap,
       R"(<nfeResposta><notaFiscal><statusEmissao>400</statusEmissao><messages code="E1" message="Valor inválido: informe o valor"/></notaFiscal><notaFiscal><statusEmissao>200</statusEmissao><numeroNota>55</numeroNota><codigoVerificacao>CV</codigoVerificacao><numeroRps>5</numeroRps><link>L</link></notaFiscal></nfeResposta>)",
       true, "", "200", "True", {"E1 |Valor inválido| informe o valor"}, {"|55|CV|L||5"}},
      {"AssessorPublico: ERRO element", P::proAssessorPublico, "<r><ERRO> Lote inválido </ERRO></r>", false,
       "", "", "", {"|Lote inválido|"}, {}},
      {"AssessorPublico: numeric message is the protocol", P::proAssessorPublico,
       "<r><Mensagem> 1234 </Mensagem></r>", true, "", "1234", "Sim", {}, {}},
      {"SigIss: two DescricaoErros, typed attributes removed", P::proSigIss,
       R"(<GerarNotaResponse><Resultado xsi:type="xsd:int">2</Resultado><DescricaoErros><id xsi:type="xsd:int">1</id><DescricaoErro xsi:type="xsd:string">Um</DescricaoErro></DescricaoErros><DescricaoErros><id>2</id><DescricaoErro>Dois</DescricaoErro></DescricaoErros></GerarNotaResponse>)",
       true, "", "", "2", {"1|Um|", "2|Dois|"}, {}},
  };
  // The checks are EXPECT, so a failing row does not keep the later ones from running.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Declared inside the loop so that no message or key from one row can reach the next.
    TretEnvLote r;
    // LerXml takes no arguments: the provider and the answer text must both be in place before it
    // is called.
    r.Provedor = c.provedor;
    r.Leitor.Arquivo = c.xml;
    // This call does the reading, so the checks below depend on it coming first. It is not an
    // ASSERT because a false result can still come with content, as in the IPM rows that expect
    // false and a message.
    EXPECT_EQ(r.LerXml(), c.resultado);
    EXPECT_EQ(r.InfRec.NumeroLote, c.lote);
    EXPECT_EQ(r.InfRec.Protocolo, c.protocolo);
    EXPECT_EQ(r.InfRec.Sucesso, c.sucesso);
    // Comparing whole vectors checks number, order and text at once: a repeated message fails just
    // as a missing one does.
    EXPECT_EQ(Mensagens(r.InfRec.MsgRetorno), c.mensagens);
    // Flattens the key list into strings so that it can be compared like the messages. Rows with
    // an empty expected list thereby check that no key was made up.
    V chaves;
    for (const auto* k : r.InfRec.ListaChaveNFeRPS) chaves.push_back(Chave(k->ChaveNFeRPS));
    EXPECT_EQ(chaves, c.chaves);
  }
}

// Checks the receipt date on its own, because the table above has no column for it. The rows cover
// an ISO date with and without a time, a day/month/year date (05/06/2020 is 5 June), and a date
// and a time that arrive in two separate tags.
TEST(TretEnvLote, DatasDeRecebimento) {
  struct {
    P provedor;
    const char* xml;
    // Whole days plus a fraction of a day, which is why date and time are simply added: 10:20:30
    // is 37230 of 86400 seconds, about 0.4309.
    TDateTime esperado;
  } casos[] = {
      {P::proNenhum, "<r><DataRecebimento>2020-03-04</DataRecebimento></r>", tv::EncodeDate(2020, 3, 4)},
      {P::proNenhum, "<r><DataRecebimento>2020-03-04T10:20:30</DataRecebimento></r>",
       tv::EncodeDate(2020, 3, 4) + tv::EncodeTime(10, 20, 30, 0)},
      {P::proSMARAPD, "<recibo><datahora>05/06/2020</datahora><Erro>false</Erro></recibo>",
       tv::EncodeDate(2020, 6, 5)},
      {P::proIPM,
       "<retorno><mensagem><codigo>00001</codigo></mensagem><data_nfse>04/03/2020</data_nfse><hora_nfse>10:20:30</hora_nfse></retorno>",
       tv::EncodeDate(2020, 3, 4) + tv::EncodeTime(10, 20, 30, 0)},
      {P::proSP,
       "<RetornoEnvioLoteRPS><Cabecalho><InformacoesLote><NumeroLote>3</NumeroLote><DataEnvioLote>2020-01-02T03:04:05</DataEnvioLote></InformacoesLote></Cabecalho></RetornoEnvioLoteRPS>",
       tv::EncodeDate(2020, 1, 2) + tv::EncodeTime(3, 4, 5, 0)},
  };
  for (const auto& c : casos) {
    TretEnvLote r;
    r.Provedor = c.provedor;
    r.Leitor.Arquivo = c.xml;
    // The return value is left unchecked here, since only the date matters to this test.
    r.LerXml();
    // The tolerance of 1e-6 day is about 0.09 seconds: it absorbs rounding in the fraction but
    // still fails on a date that is one second off. The XML is printed because these rows have no
    // name.
    EXPECT_NEAR(r.InfRec.DataRecebimento, c.esperado, 1e-6) << c.xml;
  }
}

// Looks at the InformacoesLote group, whose tags also appear in the SP row of the table but whose
// fields are not compared there.
TEST(TretEnvLote, EstatisticasDoLoteSP) {
  TretEnvLote r;
  // Uses proNotaBlu with the same RetornoEnvioLoteRPS layout as the SP row, so both providers must
  // keep reading it.
  r.Provedor = P::proNotaBlu;
  r.Leitor.Arquivo =
      "<RetornoEnvioLoteRPS><Cabecalho><Sucesso>true</Sucesso><InformacoesLote><NumeroLote>12</NumeroLote>"
      "<InscricaoPrestador>39</InscricaoPrestador><CPFCNPJRemetente><CPF>222</CPF></CPFCNPJRemetente>"
      "<QtdNotasProcessadas>2</QtdNotasProcessadas><TempoProcessamento>7</TempoProcessamento>"
      "<ValorTotalServicos>150.50</ValorTotalServicos></InformacoesLote></Cabecalho></RetornoEnvioLoteRPS>";
  EXPECT_TRUE(r.LerXml());
  const TInformacoesLote& i = r.InfRec.InformacoesLote;
  // The answer has no Protocolo tag: the value comes from NumeroLote. With batch number 0, the SP
  // row of the table expects an empty protocol instead.
  EXPECT_EQ(r.InfRec.Protocolo, "12");
  EXPECT_EQ(i.NumeroLote, "12");
  EXPECT_EQ(i.InscricaoPrestador, "39");
  // The value sits one level down, in a CPF tag here and in a CNPJ tag in the table's SP row.
  EXPECT_EQ(i.CPFCNPJRemetente, "222");
  EXPECT_EQ(i.QtdNotasProcessadas, 2);
  EXPECT_EQ(i.TempoProcessamento, 7);
  // The raw value counts ten-thousandths, so 150.50 is 1505000. Comparing it this way is exact and
  // involves no floating point.
  EXPECT_EQ(i.ValorTotalServico, Currency::FromRaw(1505000));
}

// A month of "xx" cannot be converted. The reader must report that by returning false, while
// keeping what it has already read and still going on to the faults.
TEST(TretEnvLote, DataMalformadaDaFalsoEFaultsAindaLidos) {
  TretEnvLote r;
  // The fault stands after the bad date and has no prefix, unlike the soap: and env: faults of the
  // table. Provedor is not set, so the reader runs with its initial provider.
  r.Leitor.Arquivo =
      "<r><NumeroLote>1</NumeroLote><DataRecebimento>2020-xx-04T10:20:30</DataRecebimento>"
      "<Fault><faultcode>c</faultcode><faultstring>s</faultstring></Fault></r>";
  // An exception leaving LerXml would also fail the test: the conversion error has to stay inside
  // the reader.
  EXPECT_FALSE(r.LerXml());
  // The batch number comes before the bad date and must survive the failure.
  EXPECT_EQ(r.InfRec.NumeroLote, "1");
  // The fault has no detail tag, so the correction part after the last bar is empty.
  EXPECT_EQ(Mensagens(r.InfRec.MsgRetorno), V{"c|s|"});
}

// An answer with no notaFiscal gives false for Giap. This is a rule of that layout: the Siat and
// CTA rows of the table return true although no receipt is found.
TEST(TretEnvLote, GiapSemRespostaDaFalso) {
  TretEnvLote r;
  r.Provedor = P::proGiap;
  r.Leitor.Arquivo = "<nfeResposta></nfeResposta>";
  EXPECT_FALSE(r.LerXml());
}

}  // namespace
