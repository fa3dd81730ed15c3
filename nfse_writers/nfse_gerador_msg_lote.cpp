// Batch send, synchronous send and generate: the messages that carry RPS.
// The RPS texts of Notas are the system's own (possibly signed) XML and go in
// byte for byte.
#include "helpers/date_time.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg_base.h"
#include "nfse_writers/nfse_gerador_msg_comum.h"

using namespace NFSeMensagem;

namespace {

// YYYY-MM-DD HH:NN:SS whatever the format settings.
std::string DataHoraIso(TDateTime valor) {
  // Date and time are formatted apart and joined by one space. The colons are quoted in the
  // pattern, so a locale's own time separator cannot replace them. 5 March 2024 at 14:07:09 gives
  // "2024-03-05 14:07:09", 19 characters, exactly the maximum that EnviarLoteInfisc allows for
  // dhTrans.
  return ZAVaUtil::FormatarData(valor, "YYYY-MM-DD") + " " +
         tv::FormatDateTime("hh\":\"nn\":\"ss", valor);
}

// The CONAM TipoTrib code; 0 writes no element.
int TipoTributacaoCONAM(TnfseSimNao optante, TnfseExigibilidadeISS exigibilidade) {
  using E = TnfseExigibilidadeISS;
  // The Simples Nacional option is tested first and wins over the exigibility: an issuer that
  // opted in and exports gets 4, not 5.
  if (optante == TnfseSimNao::snSim) return 4;
  switch (exigibilidade) {
    case E::exiExigivel: return 1;
    case E::exiNaoIncidencia:
    case E::exiIsencao:
    case E::exiImunidade: return 2;
    case E::exiSuspensaDecisaoJudicial:
    case E::exiSuspensaProcessoAdministrativo: return 3;
    case E::exiExportacao: return 5;
    default: return 0;
  }
}

// The batch forms of GerarEnviarLote, one per form of the provider catalogue.

// The DSF header and Lote.
void EnviarLoteDSF(TNFSeGBase& m) {
  TGerador& g = m.FGerador;
  // This call leaves Cabecalho open. The fields below still belong to the header, and the
  // "/Cabecalho" further down closes it before the Lote is written.
  m.GerarCabecalhoDSFInicio();
  g.wCampo(K::tcStr, "#1", "RazaoSocialRemetente", 1, 14, 1, m.RazaoSocial);
  g.wCampo(K::tcStr, "#1", "transacao", 1, 14, 1, TextoBooleano(m.Transacao));
  g.wCampo(K::tcDat, "#1", "dtInicio", 1, 10, 1, m.DataInicial);
  g.wCampo(K::tcDat, "#1", "dtFim", 1, 10, 1, m.DataFinal);
  g.wCampo(K::tcInt, "#1", "QtdRPS", 1, 14, 1, m.QtdeNotas);
  g.wCampo(K::tcDe2, "#1", "ValorTotalServicos", 1, 14, 1, m.ValorTotalServicos);
  g.wCampo(K::tcDe2, "#1", "ValorTotalDeducoes", 1, 14, 1, m.ValorTotalDeducoes);
  g.wCampo(K::tcStr, "#1", "Versao", 1, 5, 1, m.VersaoXML);
  g.wCampo(K::tcStr, "#1", "MetodoEnvio", 1, 2, 1, "WS");
  g.wGrupo("/Cabecalho");
  m.GerarLoteDSF();
}

// The lote group.
void EnviarLoteEquiplano(TNFSeGBase& m) {
  TGerador& g = m.FGerador;
  // Prefixo is state of the shared generator and goes in front of the tag names written after it,
  // so it is cleared before the first group to leave this whole form unprefixed.
  g.Prefixo.clear();
  g.wGrupo("lote");
  g.wCampo(K::tcStr, "#1", "nrLote", 1, 15, 1, m.NumeroLote);
  g.wCampo(K::tcInt, "#1", "qtRps", 1, 14, 1, m.QtdeNotas);
  g.wCampo(K::tcStr, "#1", "nrVersaoXml", 1, 5, 1, m.VersaoXML);
  g.wGrupo("prestador");
  g.wCampo(K::tcStr, "#1", "nrCnpj", 14, 14, 1, m.FCNPJ);
  g.wCampo(K::tcStr, "#1", "nrInscricaoMunicipal", 1, 15, 1, m.IM);
  g.wCampo(K::tcStr, "#1", "isOptanteSimplesNacional", 1, 14, 1,
           NFSeConversao::SimNaoParaCodigo(m.OptanteSimples));
  g.wCampo(K::tcStr, "#1", "idEntidade", 1, 3, 1, m.ObterIdEntidade(m.CodMunicipio));
  g.wGrupo("/prestador");
  // The list tags are typed by hand around Notas, so the generator adds no prefix to them. That
  // matches the rest of this form only because Prefixo is empty here.
  g.wTexto("<listaRps>" + m.Notas + "</listaRps>");
  g.wGrupo("/lote");
}

// The LoteRps with the managing unit and the digital key.
void EnviarLoteAgili(TNFSeGBase& m) {
  TGerador& g = m.FGerador;
  // Version 1.00 differs in three places: UnidadeGestora before the batch, an
  // IdentificacaoPrestador group with the key, and Versao after the batch. In other versions the
  // document and InscricaoMunicipal sit directly under LoteRps.
  const bool v1 = m.VersaoNFSe == TVersaoNFSe::ve100;
  if (v1) g.wCampo(K::tcStr, "#1", "UnidadeGestora", 14, 14, 1, m.FCNPJPrefeitura);
  // LoteRps carries Prefixo3 and its children Prefixo4. Prefixo3 has to be set again before
  // "/LoteRps", or the closing tag would not match the opening one when the two prefixes differ.
  g.Prefixo = m.Prefixo3;
  g.wGrupo("LoteRps");
  g.Prefixo = m.Prefixo4;
  g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 15, 1, m.NumeroLote);
  if (v1) {
    g.wGrupo("IdentificacaoPrestador");
    // The key goes through wCampoCredencial and not g.wCampo like its neighbours, because an alert
    // about a field can quote its value in brackets. Keep any new secret field on this path.
    m.wCampoCredencial(K::tcStr, "#2", "ChaveDigital", 1, 32, 1, m.ChaveAcessoPrefeitura);
  }
  m.GerarCPFCNPJ(m.FCNPJ, true);
  g.wCampo(K::tcStr, "#3", "InscricaoMunicipal", 1, 15, 1, m.IM);
  if (v1) g.wGrupo("/IdentificacaoPrestador");
  g.wCampo(K::tcInt, "#4", "QuantidadeRps", 1, 2, 1, m.QtdeNotas);
  m.GerarListaRps();
  g.Prefixo = m.Prefixo3;
  g.wGrupo("/LoteRps");
  if (v1) g.wCampo(K::tcStr, "#5", "Versao", 4, 4, 1, "1.00");
}

// LoteRps with the Id and the issuer's identification.
void EnviarLoteEL(TNFSeGBase& m) {
  TGerador& g = m.FGerador;
  g.Prefixo.clear();
  // The namespace declaration is simply appended to the tag name, so FaNameSpace must bring its
  // own leading space. The closing call takes the bare name.
  g.wGrupo("LoteRps" + m.FaNameSpace);
  g.wCampo(K::tcStr, "#1", "Id", 13, 32, 1, m.IdLote);
  g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 14, 1, m.NumeroLote);
  g.wCampo(K::tcInt, "#1", "QuantidadeRps", 1, 2, 1, m.QtdeNotas);
  g.wGrupo("IdentificacaoPrestador");
  g.wCampo(K::tcStr, "#1", "CpfCnpj", 11, 14, 1, m.FCNPJ);
  // The indicator is chosen by length alone: 14 digits give "2", and anything else gives "1", so
  // an 11-digit CPF and an empty document both end up as "1".
  g.wCampo(K::tcStr, "#1", "IndicacaoCpfCnpj", 1, 1, 1, m.FCNPJ.size() == 14 ? "2" : "1");
  g.wCampo(K::tcStr, "#1", "InscricaoMunicipal", 1, 15, 1, m.IM);
  g.wGrupo("/IdentificacaoPrestador");
  g.wTexto("<ListaRps>" + m.Notas + "</ListaRps>");
  g.wGrupo("/LoteRps");
}

// envioLote with the CNPJ and the time.
void EnviarLoteInfisc(TNFSeGBase& m) {
  TGerador& g = m.FGerador;
  g.Prefixo = m.Prefixo3;
  // An empty prefix binding is not allowed in XML, so no declaration
  // without the provider's namespace.
  g.wGrupo("envioLote versao=\"1.0\"" +
           (m.NameSpaceWs.empty() ? std::string()
                                  : " xmlns:ws=\"" + Escapar(m.NameSpaceWs) + "\""));
  g.wCampo(K::tcStr, "", "CNPJ", 1, 14, 1, m.FCNPJ);
  g.wCampo(K::tcStr, "", "dhTrans", 1, 19, 1, DataHoraIso(m.Hoje()));
  // Notas goes straight under envioLote, with no list element around it and no count of the RPS.
  g.wTexto(m.Notas);
  g.wGrupo("/envioLote");
}

// LoteRps with the municipality code.
void EnviarLoteNFSeBrasil(TNFSeGBase& m) {
  TGerador& g = m.FGerador;
  g.Prefixo = m.Prefixo3;
  g.wGrupo("LoteRps codMunicipio=\"" + std::to_string(m.CodMunicipio) + "\"" + m.FaVersao +
           m.FaIdentificador);
  // LoteRps is opened above but not closed in this function, so GerarCorpoLoteCnpj has to write
  // both the body and the closing tag. The LoteCnpj form of Gera_DadosMsgGerarNFSe depends on the
  // same arrangement.
  m.GerarCorpoLoteCnpj();
}

// Sdt_processarpsin with the login and the totals.
void EnviarLoteCONAM(TNFSeGBase& m) {
  TGerador& g = m.FGerador;
  g.Prefixo.clear();
  // Set before the first amount so that the decimal fields below use a comma, as in 1234,50. Notas
  // is finished text and is not reformatted by it.
  g.Opcoes.DecimalChar = ',';
  g.wGrupo("Sdt_processarpsin xmlns=\"NFe\"");
  m.GerarLoginCONAM();
  g.wGrupo("SDTRPS");
  // The period comes from the first date of the batch alone: a DataInicial of 15 March 2024 gives
  // Ano 2024 and Mes 03, whatever month DataFinal falls in.
  g.wCampo(K::tcStr, "", "Ano", 1, 4, 0, ZAVaUtil::FormatarData(m.DataInicial, "YYYY"));
  g.wCampo(K::tcStr, "", "Mes", 1, 2, 0, ZAVaUtil::FormatarData(m.DataInicial, "MM"));
  g.wCampo(K::tcStr, "", "CPFCNPJ", 1, 14, 0, m.FCNPJ);
  g.wCampo(K::tcStr, "", "DTIni", 1, 10, 0, DataBarras(m.DataInicial));
  g.wCampo(K::tcStr, "", "DTFin", 1, 10, 0, DataBarras(m.DataFinal));
  if (const int tipo = TipoTributacaoCONAM(m.OptanteSimples, m.ExigibilidadeISS); tipo != 0)
    g.wCampo(K::tcInt, "", "TipoTrib", 1, 1, 0, tipo);
  // This is the same condition that makes TipoTributacaoCONAM return 4, so the adhesion date and
  // the Simples rate go out only together with TipoTrib 4.
  if (m.OptanteSimples == TnfseSimNao::snSim) {
    // No adhesion date is an empty required element with its alert, never
    // the calendar's day zero.
    if (m.DataOptanteSimples == 0)
      g.wCampo(K::tcStr, "", "DtAdeSN", 1, 10, 1, std::string());
    else
      g.wCampo(K::tcStr, "", "DtAdeSN", 1, 10, 0, DataBarras(m.DataOptanteSimples));
    g.wCampo(K::tcDe2, "", "AlqIssSN_IP", 1, 6, 0, m.AliquotaSN);
  }
  g.wCampo(K::tcStr, "", "Versao", 1, 4, 0, "2.00");
  g.wGrupo("Reg20");
  g.wTexto(m.Notas);
  g.wGrupo("/Reg20");
  // The totals are taken from the fields of m and are not computed from the RPS text, so whoever
  // fills Notas must fill these fields from the same set of RPS.
  g.wGrupo("Reg90");
  g.wCampo(K::tcStr, "", "QtdRegNormal", 1, 5, 1, std::to_string(m.QtdeNotas));
  g.wCampo(K::tcDe2, "", "ValorNFS", 1, 16, 2, m.ValorTotalServicos);
  g.wCampo(K::tcDe2, "", "ValorISS", 1, 16, 2, m.ValorIss);
  g.wCampo(K::tcDe2, "", "ValorDed", 1, 16, 2, m.ValorTotalDeducoes);
  g.wCampo(K::tcDe2, "", "ValorIssRetTom", 1, 16, 2, m.ValorIssRetido);
  g.wCampo(K::tcDe2, "", "ValorTributos", 1, 16, 2, m.ValorTotalTributos);
  g.wCampo(K::tcStr, "", "QtdReg30", 1, 5, 1, std::to_string(m.QtdTributos));
  g.wGrupo("/Reg90");
  g.wGrupo("/SDTRPS");
  g.wGrupo("/Sdt_processarpsin");
}

// The Governa batch.
void EnviarLoteGoverna(TNFSeGBase& m) {
  m.GerarLoteGoverna("LoteRps");
}

// The header and the RPS without decimals.
void EnviarLoteSP(TNFSeGBase& m) {
  TGerador& g = m.FGerador;
  // This pairs with the reset on the last line. The option lives in the generator and outlasts
  // this function, so an early return added in between would carry it into whatever is written
  // next.
  g.Opcoes.SuprimirDecimais = true;
  m.GerarCabecalhoSP();
  g.wCampo(K::tcStr, "#1", "transacao", 1, 5, 0, TextoBooleano(m.Transacao));
  g.wCampo(K::tcDat, "#1", "dtInicio", 1, 10, 1, m.DataInicial);
  g.wCampo(K::tcDat, "#1", "dtFim", 1, 10, 1, m.DataFinal);
  g.wCampo(K::tcInt, "#1", "QtdRPS", 1, 14, 1, m.QtdeNotas);
  g.wCampo(K::tcDe2, "#1", "ValorTotalServicos", 1, 15, 1, m.ValorTotalServicos);
  g.wCampo(K::tcDe2, "#1", "ValorTotalDeducoes", 1, 15, 1, m.ValorTotalDeducoes);
  // Closes the group that GerarCabecalhoSP left open. The fields from transacao to
  // ValorTotalDeducoes must therefore stay between that call and this line.
  g.wGrupo("/Cabecalho");
  g.wTexto(m.Notas);
  g.Opcoes.SuprimirDecimais = false;
}

// The RPS alone.
void EnviarLoteSoNotas(TNFSeGBase& m) {
  TGerador& g = m.FGerador;
  g.wTexto(m.Notas);
}

// LoteRps with the Prestador group.
void EnviarLoteLoteRpsPrestador(TNFSeGBase& m) {
  TGerador& g = m.FGerador;
  // Despite its name, the flag comes from a provider trait and holds for whichever providers are
  // listed there. It puts the version before the identifier, drops the namespace declaration and
  // leaves out InscricaoMunicipal.
  const bool joinville = Traco::LoteVersaoSemInscricao.Contem(m.Provedor);
  g.Prefixo = m.Prefixo3;
  g.wGrupo("LoteRps" + (joinville ? m.FaVersao + m.FaIdentificador
                                  : m.FaIdentificador + m.FaVersao + m.FaNameSpace));
  g.Prefixo = m.Prefixo4;
  g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 15, 1, m.NumeroLote);
  g.wGrupo("Prestador");
  m.GerarCPFCNPJ(m.FCNPJ, true);
  if (!joinville) g.wCampo(K::tcStr, "#3", "InscricaoMunicipal", 1, 15, 1, m.IM);
  g.wGrupo("/Prestador");
  g.wCampo(K::tcInt, "#4", "QuantidadeRps", 1, 2, 1, m.QtdeNotas);
  m.GerarListaRps();
  // Back to the prefix that opened LoteRps, so that the closing tag matches it.
  g.Prefixo = m.Prefixo3;
  g.wGrupo("/LoteRps");
}

// The Execucao request.
void EnviarLoteAssessorPublico(TNFSeGBase& m) {
  // The clock is read once so that month and year belong to the same instant. Two readings around
  // midnight on 31 December could pair month 12 with the new year.
  const TDateTime agora = m.Hoje();
  // The inner XML is built by hand here, without wCampo, so IM and VersaoXML are escaped
  // explicitly. Notas must not be escaped, since it is already markup.
  m.GerarExecucaoAssessorPublico(
      "1", "<NFSE><IDENTIFICACAO><MESCOMP>" + ZAVaUtil::FormatarData(agora, "MM") +
               "</MESCOMP><ANOCOMP>" + ZAVaUtil::FormatarData(agora, "YYYY") +
               "</ANOCOMP><INSCRICAO>" + Escapar(m.IM) + "</INSCRICAO><VERSAO>" +
               Escapar(m.VersaoXML) + "</VERSAO></IDENTIFICACAO><NOTAS>" + m.Notas +
               "</NOTAS></NFSE>");
}

// CnpjCpf, NumeroLote and the RPS.
void EnviarLoteGeisWeb(TNFSeGBase& m) {
  TGerador& g = m.FGerador;
  // No batch group is opened and Prefixo is not set, so the fields stand at the top level with the
  // prefix left in force by Iniciar.
  g.wCampo(K::tcStr, "#1", "CnpjCpf", 1, 15, 1, m.FCNPJ);
  g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 15, 1, m.NumeroLote);
  g.wTexto(m.Notas);
}

// The default form: LoteRps with the version, the identifier and the RPS list.
void EnviarLotePadrao(TNFSeGBase& m) {
  TGerador& g = m.FGerador;
  // Both optional blocks are written before LoteRps opens, so they become its siblings and not its
  // children. A provider with both traits gets the credentials first.
  if (Traco::MsgCredenciaisSigep.Contem(m.Provedor)) m.GerarCredenciaisSigep();
  if (Traco::LoteIdentificacaoRequerente.Contem(m.Provedor)) m.GerarIdentificacaoRequerente();
  g.Prefixo = m.Prefixo3;
  // The two branches differ in the order of the attributes and also in FaNameSpace, which only the
  // second one appends.
  if (Traco::LoteVersaoAntesDoIdentificador.Contem(m.Provedor))
    g.wGrupo("LoteRps" + m.FaVersao + m.FaIdentificador);
  else
    g.wGrupo("LoteRps" + m.FaIdentificador + m.FaVersao + m.FaNameSpace);
  g.Prefixo = m.Prefixo4;
  g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 15, 1, m.NumeroLote);
  // The document is grouped in every version but 1.00. In 1.00 it is grouped only for the
  // providers listed in LoteCpfCnpjAgrupado. The last argument depends on the provider alone.
  m.GerarCPFCNPJ(m.FCNPJ,
               m.VersaoNFSe != TVersaoNFSe::ve100 || Traco::LoteCpfCnpjAgrupado.Contem(m.Provedor),
               Traco::LoteCpfCnpjGrupoCnpj.Contem(m.Provedor));
  // The element is skipped only when both conditions hold: a listed provider and an empty IM. For
  // other providers an empty IM still reaches wCampo as a required field, so it can raise its
  // alert.
  if (!(Traco::MsgSemInscricaoVazia.Contem(m.Provedor) && m.IM.empty()))
    g.wCampo(K::tcStr, "#3", "InscricaoMunicipal", 1, 15, 1, m.IM);
  g.wCampo(K::tcInt, "#4", "QuantidadeRps", 1, 2, 1, m.QtdeNotas);
  m.GerarListaRps();
  g.Prefixo = m.Prefixo3;
  g.wGrupo("/LoteRps");
}

// The batch text of Gera_DadosMsgEnviarLote without the frame.
void GerarEnviarLote(TNFSeGBase& m) {
  using F = Forma::TEnviarLote;
  // There is no default case: a form added to the catalogue needs its own case here, otherwise the
  // function falls through and the message has no body.
  switch (Forma::EnviarLoteDe(m.Provedor)) {
    case F::Padrao: return EnviarLotePadrao(m);
    case F::DSF: return EnviarLoteDSF(m);
    case F::Equiplano: return EnviarLoteEquiplano(m);
    case F::Agili: return EnviarLoteAgili(m);
    case F::EL: return EnviarLoteEL(m);
    case F::Infisc: return EnviarLoteInfisc(m);
    case F::NFSeBrasil: return EnviarLoteNFSeBrasil(m);
    case F::CONAM: return EnviarLoteCONAM(m);
    case F::Governa: return EnviarLoteGoverna(m);
    case F::SP: return EnviarLoteSP(m);
    case F::SoNotas: return EnviarLoteSoNotas(m);
    case F::LoteRpsPrestador: return EnviarLoteLoteRpsPrestador(m);
    case F::AssessorPublico: return EnviarLoteAssessorPublico(m);
    case F::GeisWeb: return EnviarLoteGeisWeb(m);
  }
}

}  // namespace

namespace NFSeGLote {

// Iniciar must come before the body and Concluir after it, as they frame the text. For a provider
// without batch sending the message is still built and concluded, and only then replaced by an
// empty string.
std::string Gera_DadosMsgEnviarLote(TNFSeGBase& m) {
  m.Iniciar();
  GerarEnviarLote(m);
  const std::string texto = m.Concluir();
  return Traco::MsgSemEnvioLote.Contem(m.Provedor) ? std::string() : texto;
}

std::string Gera_DadosMsgEnviarSincrono(TNFSeGBase& m) {
  // The synchronous message is the batch message unchanged. Both provider filters apply, so the
  // result is empty if the provider is listed in either MsgSemEnvioLote or MsgSemEnvioSincrono.
  const std::string texto = Gera_DadosMsgEnviarLote(m);
  return Traco::MsgSemEnvioSincrono.Contem(m.Provedor) ? std::string() : texto;
}

std::string Gera_DadosMsgGerarNFSe(TNFSeGBase& m) {
  m.Iniciar();
  TGerador& g = m.FGerador;
  using F = Forma::TGerarNFSe;
  switch (Forma::GerarNFSeDe(m.Provedor)) {
    case F::LoteCnpj:
      g.Prefixo = m.Prefixo3;
      g.wGrupo("LoteRps" + m.FaIdentificador + m.FaVersao);
      m.GerarCorpoLoteCnpj();
      break;
    // No body is written, but the flow still reaches Concluir, so the generator is finished as in
    // the other forms.
    case F::Vazio:
      break;
    case F::Agili:
      g.wCampo(K::tcStr, "", "UnidadeGestora", 14, 14, 1, m.FCNPJPrefeitura);
      g.wTexto(m.Notas);
      break;
    case F::SP:
      m.GerarCabecalhoSP();
      g.wGrupo("/Cabecalho");
      g.wTexto(m.Notas);
      break;
    case F::Sigep:
      m.GerarCredenciaisSigep();
      g.wTexto(m.Notas);
      break;
    case F::LoteRpsNasNotas:
      // Only the first opening and the first closing tag are renamed, so with several RPS in Notas
      // just the first becomes LoteRps. The patterns include the neighbouring tag, which leaves an
      // inner Rps followed by something else untouched. Notas itself is changed, so later readers
      // see the renamed text.
      m.Notas = ZAVaUtil::SubstituirOcorrencias(m.Notas, "<Rps><InfDeclaracao",
                                                "<LoteRps><InfDeclaracao", ZAVaUtil::soPrimeira);
      m.Notas = ZAVaUtil::SubstituirOcorrencias(m.Notas, "Servico></Rps>", "Servico></LoteRps>",
                                                ZAVaUtil::soPrimeira);
      // Assigned and not written through wTexto, so it replaces whatever the generator has
      // collected since Iniciar.
      g.ArquivoFormatoXML = m.Notas;
      break;
    case F::Padrao:
      g.wTexto(m.Notas);
      break;
  }
  // Concluir runs for every form before the provider filter decides whether the text or an empty
  // string is returned.
  const std::string texto = m.Concluir();
  return Traco::MsgSemGerarNFSe.Contem(m.Provedor) ? std::string() : texto;
}

}  // namespace NFSeGLote
