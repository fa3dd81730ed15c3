// Batch send, synchronous send and generate: the messages that carry RPS.
// The RPS texts of Notas are the system's own (possibly signed) XML and go in
// byte for byte.
#include "helpers/date_time.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_writers/nfse_gerador_msg.h"
#include "nfse_writers/nfse_gerador_msg_comum.h"
#include "nfse_writers/nfseg_tabelas.h"

using namespace nfseMensagem;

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

void TNFSeG::GerarEnviarLote() {
  TGerador& g = FGerador;
  switch (Provedor) {
    case P::proIssDSF:
    case P::proCTA:
    case P::proSiat:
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
      return;

    case P::proEquiplano:
      g.Prefixo.clear();
      g.wGrupo("lote");
      g.wCampo(K::tcStr, "#1", "nrLote", 1, 15, 1, NumeroLote);
      g.wCampo(K::tcInt, "#1", "qtRps", 1, 14, 1, QtdeNotas);
      g.wCampo(K::tcStr, "#1", "nrVersaoXml", 1, 5, 1, VersaoXML);
      g.wGrupo("prestador");
      g.wCampo(K::tcStr, "#1", "nrCnpj", 14, 14, 1, FCNPJ);
      g.wCampo(K::tcStr, "#1", "nrInscricaoMunicipal", 1, 15, 1, IM);
      g.wCampo(K::tcStr, "#1", "isOptanteSimplesNacional", 1, 14, 1,
               nfseConversao::SimNaoParaCodigo(OptanteSimples));
      g.wCampo(K::tcStr, "#1", "idEntidade", 1, 3, 1, ObterIdEntidade(CodMunicipio));
      g.wGrupo("/prestador");
      g.wTexto("<listaRps>" + Notas + "</listaRps>");
      g.wGrupo("/lote");
      return;

    case P::proAgili:
    case P::proAgiliv2: {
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
      return;
    }

    case P::proEL:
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
      return;

    case P::proInfisc:
    case P::proInfiscv11:
      g.Prefixo = Prefixo3;
      // An empty prefix binding is not allowed in XML, so no declaration
      // without the provider's namespace.
      g.wGrupo("envioLote versao=\"1.0\"" +
               (NameSpaceWs.empty() ? std::string() : " xmlns:ws=\"" + Escapar(NameSpaceWs) + "\""));
      g.wCampo(K::tcStr, "", "CNPJ", 1, 14, 1, FCNPJ);
      g.wCampo(K::tcStr, "", "dhTrans", 1, 19, 1, DataHoraIso(Hoje()));
      g.wTexto(Notas);
      g.wGrupo("/envioLote");
      return;

    case P::proNFSeBrasil:
      g.Prefixo = Prefixo3;
      g.wGrupo("LoteRps codMunicipio=\"" + std::to_string(CodMunicipio) + "\"" + FaVersao +
               FaIdentificador);
      GerarCorpoLoteCnpj();
      return;

    case P::proCONAM: {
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
      return;
    }

    case P::proGoverna:
      GerarLoteGoverna("LoteRps");
      return;

    case P::proSP:
    case P::proNotaBlu:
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
      return;

    case P::proSMARAPD:
    case P::proIPM:
    case P::proGiap:
      g.wTexto(Notas);
      return;

    case P::proSmarAPDABRASF:
    case P::proActconv204:
    case P::proELv2:
    case P::proGiss:
    case P::proTcheInfov2:
    case P::proISSJoinville: {
      const bool joinville = Provedor == P::proISSJoinville;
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
      return;
    }

    case P::proAssessorPublico: {
      const TDateTime agora = Hoje();
      GerarExecucaoAssessorPublico(
          "1", "<NFSE><IDENTIFICACAO><MESCOMP>" + ZAVaUtil::FormatarData(agora, "MM") +
                   "</MESCOMP><ANOCOMP>" + ZAVaUtil::FormatarData(agora, "YYYY") +
                   "</ANOCOMP><INSCRICAO>" + Escapar(IM) + "</INSCRICAO><VERSAO>" +
                   Escapar(VersaoXML) + "</VERSAO></IDENTIFICACAO><NOTAS>" + Notas +
                   "</NOTAS></NFSE>");
      return;
    }

    case P::proGeisWeb:
      g.wCampo(K::tcStr, "#1", "CnpjCpf", 1, 15, 1, FCNPJ);
      g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 15, 1, NumeroLote);
      g.wTexto(Notas);
      return;

    default:
      break;
  }

  // The default form.
  if (Provedor == P::proSigep) GerarCredenciaisSigep();
  if (Provedor == P::proElotech) {
    g.Prefixo = Prefixo4;
    g.wGrupo("IdentificacaoRequerente");
    GerarCPFCNPJ(FCNPJ, true);
    g.wCampo(K::tcStr, "#01", "InscricaoMunicipal", 1, 15, 1, IM);
    wCampoCredencial(K::tcStr, "#02", "Senha", 1, 5, 1, SenhaWeb);
    g.wCampo(K::tcStr, "#03", "Homologa", 1, 5, 1, TextoBooleano(Transacao));
    g.wGrupo("/IdentificacaoRequerente");
  }
  g.Prefixo = Prefixo3;
  if (Em(Provedor, {P::proCoplan, P::proSIAPNet}))
    g.wGrupo("LoteRps" + FaVersao + FaIdentificador);
  else
    g.wGrupo("LoteRps" + FaIdentificador + FaVersao + FaNameSpace);
  g.Prefixo = Prefixo4;
  g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 15, 1, NumeroLote);
  GerarCPFCNPJ(FCNPJ, VersaoNFSe != TVersaoNFSe::ve100 || Provedor == P::proISSNet,
               Provedor == P::proSiapSistemas);
  if (!(Provedor == P::proBetha && IM.empty()))
    g.wCampo(K::tcStr, "#3", "InscricaoMunicipal", 1, 15, 1, IM);
  g.wCampo(K::tcInt, "#4", "QuantidadeRps", 1, 2, 1, QtdeNotas);
  GerarListaRps();
  g.Prefixo = Prefixo3;
  g.wGrupo("/LoteRps");
}

std::string TNFSeG::Gera_DadosMsgEnviarLote() {
  Iniciar();
  GerarEnviarLote();
  const std::string texto = Concluir();
  return Provedor == P::proNenhum ? std::string() : texto;
}

std::string TNFSeG::Gera_DadosMsgEnviarSincrono() {
  const std::string texto = Gera_DadosMsgEnviarLote();
  return nfseConjuntosMsg::SemEnvioSincrono.Contem(Provedor) ? std::string() : texto;
}

std::string TNFSeG::Gera_DadosMsgGerarNFSe() {
  Iniciar();
  TGerador& g = FGerador;
  switch (Provedor) {
    case P::proWebISS:
    case P::proBHISS:
      g.Prefixo = Prefixo3;
      g.wGrupo("LoteRps" + FaIdentificador + FaVersao);
      GerarCorpoLoteCnpj();
      break;
    case P::proIssDSF:
    case P::proEquiplano:
    case P::proEL:
    case P::proInfisc:
    case P::proInfiscv11:
    case P::proSiat:
      break;
    case P::proAgili:
      g.wCampo(K::tcStr, "", "UnidadeGestora", 14, 14, 1, FCNPJPrefeitura);
      g.wTexto(Notas);
      break;
    case P::proSP:
    case P::proNotaBlu:
      GerarCabecalhoSP();
      g.wGrupo("/Cabecalho");
      g.wTexto(Notas);
      break;
    case P::proSigep:
      GerarCredenciaisSigep();
      g.wTexto(Notas);
      break;
    case P::proSiapSistemas:
      Notas = ZAVaUtil::SubstituirOcorrencias(Notas, "<Rps><InfDeclaracao",
                                              "<LoteRps><InfDeclaracao", ZAVaUtil::soPrimeira);
      Notas = ZAVaUtil::SubstituirOcorrencias(Notas, "Servico></Rps>", "Servico></LoteRps>",
                                              ZAVaUtil::soPrimeira);
      g.ArquivoFormatoXML = Notas;
      break;
    default:
      g.wTexto(Notas);
      break;
  }
  const std::string texto = Concluir();
  return nfseConjuntosMsg::SemGerarNFSe.Contem(Provedor) ? std::string() : texto;
}
