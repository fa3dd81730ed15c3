// Batch send, synchronous send and generate: the messages that carry RPS.
// The RPS texts of Notas are the system's own (possibly signed) XML and go in
// byte for byte.
#include "helpers/date_time.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg.h"
#include "nfse_writers/nfse_gerador_msg_comum.h"

using namespace NFSeMensagem;

namespace {

// YYYY-MM-DD HH:NN:SS whatever the format settings.
std::string DataHoraIso(TDateTime valor) {
  return ZAVaUtil::FormatarData(valor, "YYYY-MM-DD") + " " +
         tv::FormatDateTime("hh\":\"nn\":\"ss", valor);
}

// The CONAM TipoTrib code; 0 writes no element.
int TipoTributacaoCONAM(TnfseSimNao optante, TnfseExigibilidadeISS exigibilidade) {
  using E = TnfseExigibilidadeISS;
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

}  // namespace

// The DSF header and Lote.
void TNFSeG::EnviarLoteDSF() {
  TGerador& g = FGerador;
  GerarCabecalhoDSFInicio();
  g.wCampo(K::tcStr, "#1", "RazaoSocialRemetente", 1, 14, 1, RazaoSocial);
  g.wCampo(K::tcStr, "#1", "transacao", 1, 14, 1, TextoBooleano(Transacao));
  g.wCampo(K::tcDat, "#1", "dtInicio", 1, 10, 1, DataInicial);
  g.wCampo(K::tcDat, "#1", "dtFim", 1, 10, 1, DataFinal);
  g.wCampo(K::tcInt, "#1", "QtdRPS", 1, 14, 1, QtdeNotas);
  g.wCampo(K::tcDe2, "#1", "ValorTotalServicos", 1, 14, 1, ValorTotalServicos);
  g.wCampo(K::tcDe2, "#1", "ValorTotalDeducoes", 1, 14, 1, ValorTotalDeducoes);
  g.wCampo(K::tcStr, "#1", "Versao", 1, 5, 1, VersaoXML);
  g.wCampo(K::tcStr, "#1", "MetodoEnvio", 1, 2, 1, "WS");
  g.wGrupo("/Cabecalho");
  GerarLoteDSF();
}

// The lote group.
void TNFSeG::EnviarLoteEquiplano() {
  TGerador& g = FGerador;
  g.Prefixo.clear();
  g.wGrupo("lote");
  g.wCampo(K::tcStr, "#1", "nrLote", 1, 15, 1, NumeroLote);
  g.wCampo(K::tcInt, "#1", "qtRps", 1, 14, 1, QtdeNotas);
  g.wCampo(K::tcStr, "#1", "nrVersaoXml", 1, 5, 1, VersaoXML);
  g.wGrupo("prestador");
  g.wCampo(K::tcStr, "#1", "nrCnpj", 14, 14, 1, FCNPJ);
  g.wCampo(K::tcStr, "#1", "nrInscricaoMunicipal", 1, 15, 1, IM);
  g.wCampo(K::tcStr, "#1", "isOptanteSimplesNacional", 1, 14, 1,
           NFSeConversao::SimNaoParaCodigo(OptanteSimples));
  g.wCampo(K::tcStr, "#1", "idEntidade", 1, 3, 1, ObterIdEntidade(CodMunicipio));
  g.wGrupo("/prestador");
  g.wTexto("<listaRps>" + Notas + "</listaRps>");
  g.wGrupo("/lote");
}

// The LoteRps with the managing unit and the digital key.
void TNFSeG::EnviarLoteAgili() {
  TGerador& g = FGerador;
  const bool v1 = VersaoNFSe == TVersaoNFSe::ve100;
  if (v1) g.wCampo(K::tcStr, "#1", "UnidadeGestora", 14, 14, 1, FCNPJPrefeitura);
  g.Prefixo = Prefixo3;
  g.wGrupo("LoteRps");
  g.Prefixo = Prefixo4;
  g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 15, 1, NumeroLote);
  if (v1) {
    g.wGrupo("IdentificacaoPrestador");
    wCampoCredencial(K::tcStr, "#2", "ChaveDigital", 1, 32, 1, ChaveAcessoPrefeitura);
  }
  GerarCPFCNPJ(FCNPJ, true);
  g.wCampo(K::tcStr, "#3", "InscricaoMunicipal", 1, 15, 1, IM);
  if (v1) g.wGrupo("/IdentificacaoPrestador");
  g.wCampo(K::tcInt, "#4", "QuantidadeRps", 1, 2, 1, QtdeNotas);
  GerarListaRps();
  g.Prefixo = Prefixo3;
  g.wGrupo("/LoteRps");
  if (v1) g.wCampo(K::tcStr, "#5", "Versao", 4, 4, 1, "1.00");
}

// LoteRps with the Id and the issuer's identification.
void TNFSeG::EnviarLoteEL() {
  TGerador& g = FGerador;
  g.Prefixo.clear();
  g.wGrupo("LoteRps" + FaNameSpace);
  g.wCampo(K::tcStr, "#1", "Id", 13, 32, 1, IdLote);
  g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 14, 1, NumeroLote);
  g.wCampo(K::tcInt, "#1", "QuantidadeRps", 1, 2, 1, QtdeNotas);
  g.wGrupo("IdentificacaoPrestador");
  g.wCampo(K::tcStr, "#1", "CpfCnpj", 11, 14, 1, FCNPJ);
  g.wCampo(K::tcStr, "#1", "IndicacaoCpfCnpj", 1, 1, 1, FCNPJ.size() == 14 ? "2" : "1");
  g.wCampo(K::tcStr, "#1", "InscricaoMunicipal", 1, 15, 1, IM);
  g.wGrupo("/IdentificacaoPrestador");
  g.wTexto("<ListaRps>" + Notas + "</ListaRps>");
  g.wGrupo("/LoteRps");
}

// envioLote with the CNPJ and the time.
void TNFSeG::EnviarLoteInfisc() {
  TGerador& g = FGerador;
  g.Prefixo = Prefixo3;
  // An empty prefix binding is not allowed in XML, so no declaration
  // without the provider's namespace.
  g.wGrupo("envioLote versao=\"1.0\"" +
           (NameSpaceWs.empty() ? std::string() : " xmlns:ws=\"" + Escapar(NameSpaceWs) + "\""));
  g.wCampo(K::tcStr, "", "CNPJ", 1, 14, 1, FCNPJ);
  g.wCampo(K::tcStr, "", "dhTrans", 1, 19, 1, DataHoraIso(Hoje()));
  g.wTexto(Notas);
  g.wGrupo("/envioLote");
}

// LoteRps with the municipality code.
void TNFSeG::EnviarLoteNFSeBrasil() {
  TGerador& g = FGerador;
  g.Prefixo = Prefixo3;
  g.wGrupo("LoteRps codMunicipio=\"" + std::to_string(CodMunicipio) + "\"" + FaVersao +
           FaIdentificador);
  GerarCorpoLoteCnpj();
}

// Sdt_processarpsin with the login and the totals.
void TNFSeG::EnviarLoteCONAM() {
  TGerador& g = FGerador;
  g.Prefixo.clear();
  g.Opcoes.DecimalChar = ',';
  g.wGrupo("Sdt_processarpsin xmlns=\"NFe\"");
  GerarLoginCONAM();
  g.wGrupo("SDTRPS");
  g.wCampo(K::tcStr, "", "Ano", 1, 4, 0, ZAVaUtil::FormatarData(DataInicial, "YYYY"));
  g.wCampo(K::tcStr, "", "Mes", 1, 2, 0, ZAVaUtil::FormatarData(DataInicial, "MM"));
  g.wCampo(K::tcStr, "", "CPFCNPJ", 1, 14, 0, FCNPJ);
  g.wCampo(K::tcStr, "", "DTIni", 1, 10, 0, DataBarras(DataInicial));
  g.wCampo(K::tcStr, "", "DTFin", 1, 10, 0, DataBarras(DataFinal));
  if (const int tipo = TipoTributacaoCONAM(OptanteSimples, ExigibilidadeISS); tipo != 0)
    g.wCampo(K::tcInt, "", "TipoTrib", 1, 1, 0, tipo);
  if (OptanteSimples == TnfseSimNao::snSim) {
    // No adhesion date is an empty required element with its alert, never
    // the calendar's day zero.
    if (DataOptanteSimples == 0)
      g.wCampo(K::tcStr, "", "DtAdeSN", 1, 10, 1, std::string());
    else
      g.wCampo(K::tcStr, "", "DtAdeSN", 1, 10, 0, DataBarras(DataOptanteSimples));
    g.wCampo(K::tcDe2, "", "AlqIssSN_IP", 1, 6, 0, AliquotaSN);
  }
  g.wCampo(K::tcStr, "", "Versao", 1, 4, 0, "2.00");
  g.wGrupo("Reg20");
  g.wTexto(Notas);
  g.wGrupo("/Reg20");
  g.wGrupo("Reg90");
  g.wCampo(K::tcStr, "", "QtdRegNormal", 1, 5, 1, std::to_string(QtdeNotas));
  g.wCampo(K::tcDe2, "", "ValorNFS", 1, 16, 2, ValorTotalServicos);
  g.wCampo(K::tcDe2, "", "ValorISS", 1, 16, 2, ValorIss);
  g.wCampo(K::tcDe2, "", "ValorDed", 1, 16, 2, ValorTotalDeducoes);
  g.wCampo(K::tcDe2, "", "ValorIssRetTom", 1, 16, 2, ValorIssRetido);
  g.wCampo(K::tcDe2, "", "ValorTributos", 1, 16, 2, ValorTotalTributos);
  g.wCampo(K::tcStr, "", "QtdReg30", 1, 5, 1, std::to_string(QtdTributos));
  g.wGrupo("/Reg90");
  g.wGrupo("/SDTRPS");
  g.wGrupo("/Sdt_processarpsin");
}

// The Governa batch.
void TNFSeG::EnviarLoteGoverna() {
  GerarLoteGoverna("LoteRps");
}

// The header and the RPS without decimals.
void TNFSeG::EnviarLoteSP() {
  TGerador& g = FGerador;
  g.Opcoes.SuprimirDecimais = true;
  GerarCabecalhoSP();
  g.wCampo(K::tcStr, "#1", "transacao", 1, 5, 0, TextoBooleano(Transacao));
  g.wCampo(K::tcDat, "#1", "dtInicio", 1, 10, 1, DataInicial);
  g.wCampo(K::tcDat, "#1", "dtFim", 1, 10, 1, DataFinal);
  g.wCampo(K::tcInt, "#1", "QtdRPS", 1, 14, 1, QtdeNotas);
  g.wCampo(K::tcDe2, "#1", "ValorTotalServicos", 1, 15, 1, ValorTotalServicos);
  g.wCampo(K::tcDe2, "#1", "ValorTotalDeducoes", 1, 15, 1, ValorTotalDeducoes);
  g.wGrupo("/Cabecalho");
  g.wTexto(Notas);
  g.Opcoes.SuprimirDecimais = false;
}

// The RPS alone.
void TNFSeG::EnviarLoteSoNotas() {
  TGerador& g = FGerador;
  g.wTexto(Notas);
}

// LoteRps with the Prestador group.
void TNFSeG::EnviarLoteLoteRpsPrestador() {
  TGerador& g = FGerador;
  const bool joinville = Traco::LoteVersaoSemInscricao.Contem(Provedor);
  g.Prefixo = Prefixo3;
  g.wGrupo("LoteRps" + (joinville ? FaVersao + FaIdentificador
                                  : FaIdentificador + FaVersao + FaNameSpace));
  g.Prefixo = Prefixo4;
  g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 15, 1, NumeroLote);
  g.wGrupo("Prestador");
  GerarCPFCNPJ(FCNPJ, true);
  if (!joinville) g.wCampo(K::tcStr, "#3", "InscricaoMunicipal", 1, 15, 1, IM);
  g.wGrupo("/Prestador");
  g.wCampo(K::tcInt, "#4", "QuantidadeRps", 1, 2, 1, QtdeNotas);
  GerarListaRps();
  g.Prefixo = Prefixo3;
  g.wGrupo("/LoteRps");
}

// The Execucao request.
void TNFSeG::EnviarLoteAssessorPublico() {
  const TDateTime agora = Hoje();
  GerarExecucaoAssessorPublico(
      "1", "<NFSE><IDENTIFICACAO><MESCOMP>" + ZAVaUtil::FormatarData(agora, "MM") +
               "</MESCOMP><ANOCOMP>" + ZAVaUtil::FormatarData(agora, "YYYY") +
               "</ANOCOMP><INSCRICAO>" + Escapar(IM) + "</INSCRICAO><VERSAO>" +
               Escapar(VersaoXML) + "</VERSAO></IDENTIFICACAO><NOTAS>" + Notas +
               "</NOTAS></NFSE>");
}

// CnpjCpf, NumeroLote and the RPS.
void TNFSeG::EnviarLoteGeisWeb() {
  TGerador& g = FGerador;
  g.wCampo(K::tcStr, "#1", "CnpjCpf", 1, 15, 1, FCNPJ);
  g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 15, 1, NumeroLote);
  g.wTexto(Notas);
}

// The default form: LoteRps with the version, the identifier and the RPS list.
void TNFSeG::EnviarLotePadrao() {
  TGerador& g = FGerador;
  if (Traco::MsgCredenciaisSigep.Contem(Provedor)) GerarCredenciaisSigep();
  if (Traco::LoteIdentificacaoRequerente.Contem(Provedor)) GerarIdentificacaoRequerente();
  g.Prefixo = Prefixo3;
  if (Traco::LoteVersaoAntesDoIdentificador.Contem(Provedor))
    g.wGrupo("LoteRps" + FaVersao + FaIdentificador);
  else
    g.wGrupo("LoteRps" + FaIdentificador + FaVersao + FaNameSpace);
  g.Prefixo = Prefixo4;
  g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 15, 1, NumeroLote);
  GerarCPFCNPJ(FCNPJ,
               VersaoNFSe != TVersaoNFSe::ve100 || Traco::LoteCpfCnpjAgrupado.Contem(Provedor),
               Traco::LoteCpfCnpjGrupoCnpj.Contem(Provedor));
  if (!(Traco::MsgSemInscricaoVazia.Contem(Provedor) && IM.empty()))
    g.wCampo(K::tcStr, "#3", "InscricaoMunicipal", 1, 15, 1, IM);
  g.wCampo(K::tcInt, "#4", "QuantidadeRps", 1, 2, 1, QtdeNotas);
  GerarListaRps();
  g.Prefixo = Prefixo3;
  g.wGrupo("/LoteRps");
}

void TNFSeG::GerarEnviarLote() {
  using F = Forma::TEnviarLote;
  switch (Forma::EnviarLoteDe(Provedor)) {
    case F::Padrao: return EnviarLotePadrao();
    case F::DSF: return EnviarLoteDSF();
    case F::Equiplano: return EnviarLoteEquiplano();
    case F::Agili: return EnviarLoteAgili();
    case F::EL: return EnviarLoteEL();
    case F::Infisc: return EnviarLoteInfisc();
    case F::NFSeBrasil: return EnviarLoteNFSeBrasil();
    case F::CONAM: return EnviarLoteCONAM();
    case F::Governa: return EnviarLoteGoverna();
    case F::SP: return EnviarLoteSP();
    case F::SoNotas: return EnviarLoteSoNotas();
    case F::LoteRpsPrestador: return EnviarLoteLoteRpsPrestador();
    case F::AssessorPublico: return EnviarLoteAssessorPublico();
    case F::GeisWeb: return EnviarLoteGeisWeb();
  }
}

std::string TNFSeG::Gera_DadosMsgEnviarLote() {
  Iniciar();
  GerarEnviarLote();
  const std::string texto = Concluir();
  return Traco::MsgSemEnvioLote.Contem(Provedor) ? std::string() : texto;
}

std::string TNFSeG::Gera_DadosMsgEnviarSincrono() {
  const std::string texto = Gera_DadosMsgEnviarLote();
  return Traco::MsgSemEnvioSincrono.Contem(Provedor) ? std::string() : texto;
}

std::string TNFSeG::Gera_DadosMsgGerarNFSe() {
  Iniciar();
  TGerador& g = FGerador;
  using F = Forma::TGerarNFSe;
  switch (Forma::GerarNFSeDe(Provedor)) {
    case F::LoteCnpj:
      g.Prefixo = Prefixo3;
      g.wGrupo("LoteRps" + FaIdentificador + FaVersao);
      GerarCorpoLoteCnpj();
      break;
    case F::Vazio:
      break;
    case F::Agili:
      g.wCampo(K::tcStr, "", "UnidadeGestora", 14, 14, 1, FCNPJPrefeitura);
      g.wTexto(Notas);
      break;
    case F::SP:
      GerarCabecalhoSP();
      g.wGrupo("/Cabecalho");
      g.wTexto(Notas);
      break;
    case F::Sigep:
      GerarCredenciaisSigep();
      g.wTexto(Notas);
      break;
    case F::LoteRpsNasNotas:
      Notas = ZAVaUtil::SubstituirOcorrencias(Notas, "<Rps><InfDeclaracao",
                                              "<LoteRps><InfDeclaracao", ZAVaUtil::soPrimeira);
      Notas = ZAVaUtil::SubstituirOcorrencias(Notas, "Servico></Rps>", "Servico></LoteRps>",
                                              ZAVaUtil::soPrimeira);
      g.ArquivoFormatoXML = Notas;
      break;
    case F::Padrao:
      g.wTexto(Notas);
      break;
  }
  const std::string texto = Concluir();
  return Traco::MsgSemGerarNFSe.Contem(Provedor) ? std::string() : texto;
}
