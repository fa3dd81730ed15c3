// The queries: batch situation, batch, NFS-e by RPS and NFS-e.
#include "nfse_writers/nfse_gerador_msg_consultas.h"

#include "helpers/zava_util.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg_comum.h"

using namespace NFSeMensagem;

namespace {

// The Agili RPS type code of a type code text.
std::string TipoRpsAgili(std::string_view codigo) {
  bool ok = false;
  switch (NFSeConversao::CodigoParaTipoRPS(ok, codigo)) {
    case TnfseTipoRPS::trNFConjugada: return "-4";
    case TnfseTipoRPS::trCupom: return "-5";
    case TnfseTipoRPS::trNone: return ok ? "" : "-2";
    default: return "-2";
  }
}

}  // namespace

void TNFSeGConsultas::GerarPrestadorConsulta(bool agrupado, bool razaoSocial, std::string_view idIM,
                                    bool senhas) {
  TGerador& g = FGerador;
  g.Prefixo = Prefixo3;
  g.wGrupo("Prestador" + FaNameSpace);
  g.Prefixo = Prefixo4;
  GerarCPFCNPJ(FCNPJ, agrupado);
  if (razaoSocial && Traco::ConsultaRazaoSocial.Contem(Provedor))
    g.wCampo(K::tcStr, "#3", "RazaoSocial", 1, 115, 1, RazaoSocial);
  if (!(Traco::MsgSemInscricaoVazia.Contem(Provedor) && IM.empty()))
    g.wCampo(K::tcStr, idIM, "InscricaoMunicipal", 1, 15, 1, IM);
  if (senhas && Traco::ConsultaSenhas.Contem(Provedor)) {
    wCampoCredencial(K::tcStr, "#5", "Senha", 6, 10, 1, SenhaWeb);
    wCampoCredencial(K::tcStr, "#6", "FraseSecreta", 6, 20, 1, FraseSecreta);
  }
  g.Prefixo = Prefixo3;
  g.wGrupo("/Prestador");
}

std::string TNFSeGConsultas::Gera_DadosMsgConsSitLote() {
  Iniciar();
  TGerador& g = FGerador;
  const bool v1 = VersaoNFSe == TVersaoNFSe::ve100;
  using F = Forma::TConsSitLote;
  switch (Forma::ConsSitLoteDe(Provedor)) {
    case F::Vazio:
      break;
    case F::Equiplano:
      GerarIdentificacaoEquiplano();
      g.wCampo(K::tcStr, "#1", "nrLoteRps", 1, 14, 1, NumeroLote);
      break;
    case F::Publica:
      g.Prefixo = Prefixo3;
      // Without an identifier name the attribute would not be well-formed.
      g.wGrupo(Identificador.empty()
                   ? std::string("Prestador")
                   : "Prestador " + Identificador + "=\"Ass_" + Escapar(FCNPJ + IM) + "\"");
      g.Prefixo = Prefixo4;
      GerarCPFCNPJ(FCNPJ, !v1);
      g.wCampo(K::tcStr, "#3", "InscricaoMunicipal", 1, 15, 1, IM);
      g.Prefixo = Prefixo3;
      g.wGrupo("/Prestador");
      g.wCampo(K::tcStr, "#4", "Protocolo", 1, 50, 1, Protocolo, {}, true, FaNameSpace);
      break;
    case F::EL:
      GerarIdentificacaoEL("numeroProtocolo", 50, Protocolo);
      break;
    case F::Infisc:
      g.Prefixo.clear();
      g.wCampo(K::tcStr, "#1", "CNPJ", 14, 14, 1, FCNPJ);
      g.wCampo(K::tcStr, "#1", "cLote", 1, 15, 1, Protocolo);
      break;
    case F::NFSeBrasil:
      g.ArquivoFormatoXML = Escapar(Protocolo);
      break;
    case F::CONAM:
      GerarConsultaProtocoloCONAM("Sdt_consultaprotocoloin");
      break;
    case F::SP:
      GerarCabecalhoSP();
      g.wCampo(K::tcStr, "#3", "NumeroLote", 1, 14, 1, NumeroLote);
      g.wCampo(K::tcStr, "#4", "InscricaoPrestador", 1, 15, 1, IM);
      g.wGrupo("/Cabecalho");
      break;
    case F::AssessorPublico:
      GerarExecucaoAssessorPublico("3", "<NFSE><IDENTIFICACAO><INSCRICAO>" + Escapar(IM) +
                                            "</INSCRICAO><LOTE>" + Escapar(NumeroLote) +
                                            "</LOTE></IDENTIFICACAO></NFSE>");
      break;
    case F::Padrao:
      GerarPrestadorConsulta(!v1 || Traco::ConsultaCpfCnpjAgrupado.Contem(Provedor), false, "#3",
                             false);
      g.wCampo(K::tcStr, "#4", "Protocolo", 1, 50, 1, Protocolo, {}, true, FaNameSpace);
      break;
  }
  const std::string texto = Concluir();
  return Traco::MsgSemConsSitLote.Contem(Provedor) ? std::string() : texto;
}

std::string TNFSeGConsultas::Gera_DadosMsgConsLote() {
  Iniciar();
  TGerador& g = FGerador;
  const bool v1 = VersaoNFSe == TVersaoNFSe::ve100;
  using F = Forma::TConsLote;
  switch (Forma::ConsLoteDe(Provedor)) {
    case F::DSF:
      GerarCabecalhoDSFInicio();
      g.wCampo(K::tcStr, "#1", "Versao", 1, 5, 1, VersaoXML);
      g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 14, 1,
               Traco::DSFLoteDoProtocolo.Contem(Provedor) ? Protocolo : NumeroLote);
      g.wGrupo("/Cabecalho");
      break;
    case F::Equiplano:
      GerarIdentificacaoEquiplano();
      g.wCampo(K::tcStr, "#1", "nrLoteRps", 1, 14, 1, NumeroLote);
      break;
    case F::Agili:
      g.wGrupo("IdentificacaoPrestador");
      wCampoCredencial(K::tcStr, "", "ChaveDigital", 1, 32, 1, ChaveAcessoPrefeitura);
      GerarCPFCNPJ(FCNPJ, true);
      g.wCampo(K::tcStr, "#4", "InscricaoMunicipal", 1, 15, 1, IM);
      g.wGrupo("/IdentificacaoPrestador");
      g.wCampo(K::tcStr, "#4", "Protocolo", 1, 50, 1, Protocolo, {}, true, FaNameSpace);
      if (v1) g.wCampo(K::tcStr, "", "Versao", 4, 4, 1, "1.00");
      break;
    case F::EL:
      GerarIdentificacaoEL("numeroProtocolo", 50, Protocolo);
      break;
    case F::Vazio:
      break;
    case F::NFSeBrasil:
      g.ArquivoFormatoXML = Escapar(Protocolo);
      break;
    case F::CONAM:
      GerarConsultaProtocoloCONAM("Sdt_consultanotasprotocoloin");
      break;
    case F::SP:
      GerarCabecalhoSP();
      g.wCampo(K::tcStr, "#3", "NumeroLote", 1, 14, 1, NumeroLote);
      g.wGrupo("/Cabecalho");
      break;
    case F::SMARAPD:
      g.wTexto("<recibo><codrecibo>" + Escapar(Protocolo) + "</codrecibo></recibo>");
      break;
    case F::IPM:
      g.wGrupo("nfse");
      g.wGrupo("pesquisa");
      g.wCampo(K::tcStr, "", "codigo_autenticidade", 1, 16, 0, Protocolo);
      g.wCampo(K::tcStr, "", "numero", 0, 9, 1, "");
      g.wCampo(K::tcStr, "", "serie", 0, 1, 1, "");
      g.wCampo(K::tcStr, "", "cadastro", 0, 9, 1, "");
      g.wGrupo("/pesquisa");
      g.wGrupo("/nfse");
      break;
    case F::AssessorPublico:
      GerarExecucaoAssessorPublico("3", "<NFSE><IDENTIFICACAO><INSCRICAO>" + Escapar(IM) +
                                            "</INSCRICAO><LOTE>" + Escapar(NumeroLote) +
                                            "</LOTE></IDENTIFICACAO></NFSE>");
      break;
    case F::GeisWeb:
      g.wCampo(K::tcStr, "#1", "CnpjCpf", 1, 15, 1, FCNPJ);
      g.wGrupo("Consulta");
      g.wCampo(K::tcStr, "#1", "CnpjCpfPrestador", 1, 15, 1, FCNPJ);
      g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 15, 1, NumeroLote);
      g.wGrupo("/Consulta");
      break;
    case F::Padrao:
      if (Traco::ConsultaLoteIdentificacaoRequerente.Contem(Provedor)) {
        GerarIdentificacaoRequerente();
        g.Prefixo = Prefixo3;
        g.wCampo(K::tcStr, "#4", "NumeroLote", 1, 15, 1, NumeroLote);
        break;
      }
      if (Traco::MsgCredenciaisSigep.Contem(Provedor)) GerarCredenciaisSigep();
      GerarPrestadorConsulta(!v1 || Traco::ConsultaCpfCnpjAgrupado.Contem(Provedor), true, "#4",
                             true);
      g.wCampo(K::tcStr, "#4", "Protocolo", 1, 50, 1, Protocolo, {}, true, FaNameSpace);
      break;
  }
  const std::string texto = Concluir();
  return Traco::MsgSemConsLote.Contem(Provedor) ? std::string() : texto;
}

std::string TNFSeGConsultas::Gera_DadosMsgConsNFSeRPS() {
  Iniciar();
  TGerador& g = FGerador;
  const bool v1 = VersaoNFSe == TVersaoNFSe::ve100;
  using F = Forma::TConsNFSeRPS;
  switch (Forma::ConsNFSeRPSDe(Provedor)) {
    case F::DSF:
      GerarCabecalhoDSFInicio();
      g.wCampo(K::tcStr, "#1", "transacao", 1, 14, 1, TextoBooleano(Transacao));
      g.wCampo(K::tcStr, "#1", "Versao", 1, 5, 1, VersaoXML);
      g.wGrupo("/Cabecalho");
      GerarLoteDSF();
      break;
    case F::Equiplano:
      g.Prefixo.clear();
      g.wGrupo("rps");
      g.wCampo(K::tcStr, "#1", "nrRps", 1, 15, 1, NumeroRps);
      g.wCampo(K::tcStr, "#1", "nrEmissorRps", 1, 1, 1, "1");
      g.wGrupo("/rps");
      GerarIdentificacaoEquiplano();
      break;
    case F::Agili:
      if (v1) g.wCampo(K::tcStr, "#1", "UnidadeGestora", 14, 14, 1, FCNPJPrefeitura);
      g.Prefixo = Prefixo3;
      g.wGrupo("IdentificacaoRps" + FaNameSpace);
      g.Prefixo = Prefixo4;
      g.wCampo(K::tcStr, "#1", "Numero", 1, 15, 1, NumeroRps);
      g.wCampo(K::tcStr, "#2", "Serie", 1, 5, 1, SerieRps);
      g.wCampo(K::tcStr, "#3", "Tipo", 1, 1, 1, TipoRpsAgili(TipoRps));
      g.Prefixo = Prefixo3;
      g.wGrupo("/IdentificacaoRps");
      g.wGrupo("IdentificacaoPrestador");
      wCampoCredencial(K::tcStr, "", "ChaveDigital", 1, 32, 1, ChaveAcessoPrefeitura);
      g.Prefixo = Prefixo4;
      GerarCPFCNPJ(FCNPJ, true);
      g.wCampo(K::tcStr, "#4", "InscricaoMunicipal", 1, 15, 1, IM);
      g.Prefixo = Prefixo3;
      g.wGrupo("/IdentificacaoPrestador");
      if (v1) g.wCampo(K::tcStr, "#5", "Versao", 4, 4, 1, "1.00");
      break;
    case F::EL:
      GerarIdentificacaoEL("identificacaoRps", 15, NumeroRps);
      break;
    case F::Vazio:
      break;
    case F::Governa: {
      const bool araxa = Municipios::GovernaVersao4.Contem(CodMunicipio);
      g.Prefixo = Prefixo4;
      g.wGrupo("ConsultaRps");
      g.Prefixo = Prefixo3;
      g.wCampo(K::tcStr, "", "CodCadBic", 1, 10, 1, IM);
      g.wCampo(K::tcStr, "", "VrsArq", 1, araxa ? 1 : 10, 1, araxa ? "4" : "1");
      wCampoCredencial(K::tcStr, "", "ChvAcs", 1, 30, 1, ChaveAcessoPrefeitura);
      g.Prefixo = Prefixo4;
      g.wGrupo("InfConsultaRPS");
      g.Prefixo = Prefixo3;
      g.wCampo(K::tcStr, "", "NumRPS", 1, 10, 1, NumeroRps);
      g.wCampo(K::tcStr, "", "CodVer", 1, 10, 1, CodVerificacaoRPS);
      g.Prefixo = Prefixo4;
      g.wGrupo("/InfConsultaRPS");
      g.wGrupo("/ConsultaRps");
      break;
    }
    case F::SP:
      GerarCabecalhoSP();
      g.wGrupo("/Cabecalho");
      g.wGrupo("Detalhe xmlns=\"\"");
      g.wGrupo("ChaveRPS");
      g.wCampo(K::tcStr, "", "InscricaoPrestador", 1, 11, 1, IM);
      g.wCampo(K::tcStr, "", "SerieRPS", 1, 2, 1, SerieRps);
      g.wCampo(K::tcStr, "", "NumeroRPS", 1, 12, 1, NumeroRps);
      g.wGrupo("/ChaveRPS");
      g.wGrupo("/Detalhe");
      break;
    case F::IPM:
      g.wGrupo("consulta_rps");
      g.wCampo(K::tcStr, "", "cidade", 1, 4, 1, std::to_string(CodMunicipioTOM));
      g.wCampo(K::tcStr, "", "serie_rps", 1, 2, 1, SerieRps);
      g.wCampo(K::tcStr, "", "numero_rps", 1, 9, 1, NumeroRps);
      g.wGrupo("/consulta_rps");
      break;
    case F::Giap:
      g.wGrupo("consulta");
      g.wCampo(K::tcStr, "", "inscricaoMunicipal", 1, 11, 1, IM);
      g.wCampo(K::tcStr, "", "codigoVerificacao", 1, 2, 1, CodVerificacaoRPS);
      g.wGrupo("/consulta");
      break;
    case F::SigIss:
      g.ArquivoFormatoXML = Notas;
      break;
    case F::Padrao:
      if (Traco::MsgCredenciaisSigep.Contem(Provedor)) GerarCredenciaisSigep();
      g.Prefixo = Prefixo3;
      g.wGrupo("IdentificacaoRps" + FaNameSpace);
      g.Prefixo = Prefixo4;
      g.wCampo(K::tcStr, "#1", "Numero", 1, 15, 1, NumeroRps);
      if (!Traco::ConsultaRpsSemSerieTipo.Contem(Provedor)) {
        g.wCampo(K::tcStr, "#2", "Serie", 1, 5, 1, SerieRps);
        g.wCampo(K::tcStr, "#3", "Tipo", 1, 1, 1, TipoRps);
      }
      g.Prefixo = Prefixo3;
      g.wGrupo("/IdentificacaoRps");
      if (Traco::ConsultaRpsIdentificacaoRequerente.Contem(Provedor))
        GerarIdentificacaoRequerente();
      else
        GerarPrestadorConsulta(!v1 || Traco::ConsultaRpsCpfCnpjAgrupado.Contem(Provedor), true,
                               "#4", true);
      break;
    case F::GeisWeb:
      // Its schema's query: the RPS number, the other filters empty, the first page.
      g.Prefixo.clear();
      g.wCampo(K::tcStr, "#1", "CnpjCpf", 1, 15, 1, FCNPJ);
      g.wGrupo("Consulta");
      g.wCampo(K::tcStr, "", "CnpjCpfPrestador", 1, 15, 1, FCNPJ);
      g.wCampo(K::tcStr, "#1", "NumeroRps", 1, 15, 1, NumeroRps);
      for (const char* filtro : {"DtInicial", "DtFinal", "NumeroInicial", "NumeroFinal"})
        g.wCampo(K::tcStr, "", filtro, 0, 15, 1, "");
      g.wCampo(K::tcInt, "", "Pagina", 1, 6, 1, 1);
      g.wGrupo("/Consulta");
      break;
  }
  const std::string texto = Concluir();
  return Traco::MsgSemConsultaNFSe.Contem(Provedor) ? std::string() : texto;
}

std::string TNFSeGConsultas::Gera_DadosMsgConsNFSe() {
  Iniciar();
  TGerador& g = FGerador;
  const bool v1 = VersaoNFSe == TVersaoNFSe::ve100;
  using F = Forma::TConsNFSe;
  switch (Forma::ConsNFSeDe(Provedor)) {
    case F::DSF:
      GerarCabecalhoDSFInicio();
      g.wCampo(K::tcStr, "#1", "InscricaoMunicipalPrestador", 1, 15, 1, IM);
      g.wCampo(K::tcDat, "#1", "dtInicio", 10, 10, 1, DataInicial);
      g.wCampo(K::tcDat, "#1", "dtFim", 10, 10, 1, DataFinal);
      if (!Traco::DSFSemNotaInicial.Contem(Provedor))
        g.wCampo(K::tcStr, "#1", "NotaInicial", 1, 15, 0, NumeroNFSe);
      if (Traco::DSFConsultaComLote.Contem(Provedor))
        g.wCampo(K::tcStr, "#1", "NumeroLote", 1, 12, 1, NumeroLote);
      g.wCampo(K::tcStr, "#1", "Versao", 1, 5, 1, VersaoXML);
      g.wGrupo("/Cabecalho");
      break;
    case F::Equiplano:
      GerarIdentificacaoEquiplano();
      if (!NumeroNFSe.empty()) {
        g.wCampo(K::tcStr, "#1", "nrNfse", 1, 14, 1, NumeroNFSe);
      } else {
        g.wGrupo("periodoEmissao");
        g.wCampo(K::tcDat, "#3", "dtInicial", 10, 10, 1, DataInicial);
        g.wCampo(K::tcDat, "#4", "dtFinal", 10, 10, 1, DataFinal);
        g.wGrupo("/periodoEmissao");
      }
      break;
    case F::Agili:
      g.Prefixo.clear();
      if (v1) g.wCampo(K::tcStr, "", "UnidadeGestora", 14, 14, 1, FCNPJPrefeitura);
      g.wGrupo("IdentificacaoPrestador");
      wCampoCredencial(K::tcStr, "", "ChaveDigital", 1, 32, 1, ChaveAcessoPrefeitura);
      GerarCPFCNPJ(FCNPJ, true);
      g.wCampo(K::tcStr, "#1", "InscricaoMunicipal", 1, 15, 1, IM);
      g.wGrupo("/IdentificacaoPrestador");
      g.wCampo(K::tcStr, "#1", "NumeroNfseInicial", 1, 15, 1, NumeroNFSe);
      g.wCampo(K::tcStr, "#1", "NumeroNfseFinal", 1, 15, 1, NumeroNFSe);
      if (v1) g.wCampo(K::tcStr, "#1", "Versao", 4, 4, 1, "1.00");
      break;
    case F::EL:
      GerarIdentificacaoEL("numeroNfse", 15, NumeroNFSe);
      g.wCampo(K::tcDat, "#3", "dataInicial", 10, 10, 1, DataInicial);
      g.wCampo(K::tcDat, "#4", "dataFinal", 10, 10, 1, DataFinal);
      g.wCampo(K::tcStr, "#5", "identificacaoTomador", 11, 14, 1, FCNPJTomador);
      g.wCampo(K::tcStr, "#6", "identificacaoItermediarioServico", 11, 14, 1, FCNPJInter);
      break;
    case F::Infisc:
      g.Prefixo.clear();
      g.wCampo(K::tcStr, "#1", "CNPJ", 14, 14, 1, FCNPJ);
      g.wCampo(K::tcStr, "#1", "notaInicial", 1, 15, 1, NumeroNFSe);
      g.wCampo(K::tcStr, "#1", "notaFinal", 1, 15, 1, NumeroNFSe);
      g.wCampo(K::tcDat, "#1", "emissaoInicial", 1, 15, 0, DataInicial);
      g.wCampo(K::tcDat, "#1", "emissaoFinal", 1, 15, 0, DataFinal);
      g.wCampo(K::tcStr, "#1", "serieNotaFiscal", 1, 15, 0, SerieNFSe);
      break;
    case F::Governa:
      // The caller carries registration, access key and verification code in
      // IMTomador, SerieNFSe and NomeInter.
      g.Prefixo = Prefixo3;
      g.wCampo(K::tcStr, "#1", "CodCadBic", 1, 15, 1, IMTomador);
      wCampoCredencial(K::tcStr, "#1", "ChvAcs", 1, 15, 1, SerieNFSe);
      g.wCampo(K::tcStr, "#1", "NumNot", 1, 15, 1, NumeroNFSe);
      g.wCampo(K::tcStr, "#1", "CodVer", 1, 15, 1, NomeInter);
      break;
    case F::SP:
      GerarCabecalhoSP();
      g.wGrupo("/Cabecalho");
      g.wGrupo("Detalhe xmlns=\"\"");
      g.wGrupo("ChaveNFe");
      g.wCampo(K::tcStr, "", "InscricaoPrestador", 1, 11, 1, IM);
      g.wCampo(K::tcStr, "", "Numero", 1, 12, 1, NumeroNFSe);
      g.wGrupo("/ChaveNFe");
      g.wGrupo("/Detalhe");
      break;
    case F::SigIss:
      g.Prefixo = Prefixo4;
      g.wGrupo("ConsultarNotaPrestador");
      g.wGrupo("DadosPrestador");
      wCampoCredencial(K::tcStr, "#01", "ccm", 1, 15, 0, UserWeb);
      g.wCampo(K::tcStr, "#02", "cnpj", 11, 14, 1, FCNPJ);
      wCampoCredencial(K::tcStr, "#03", "senha", 1, 10, 1, SenhaWeb);
      g.wGrupo("/DadosPrestador");
      g.wCampo(K::tcStr, "", "nota", 1, 10, 1, ZAVaUtil::SomenteDigitos(NumeroNFSe));
      g.wGrupo("/ConsultarNotaPrestador");
      break;
    case F::WebFisco:
      GerarIdentificacaoWebFisco();
      break;
    case F::GeisWeb:
      g.wCampo(K::tcStr, "#1", "CnpjCpf", 1, 15, 1, FCNPJ);
      g.wGrupo("Consulta");
      g.wCampo(K::tcStr, "", "CnpjCpfPrestador", 1, 15, 1, FCNPJ);
      g.wCampo(K::tcStr, "", "NumeroNfse", 1, 15, 1, NumeroNFSe);
      g.wCampo(K::tcDat, "#5", "DtInicial", 1, 10, 1, DataInicial);
      g.wCampo(K::tcDat, "#6", "DtFinal", 1, 10, 1, DataFinal);
      g.wCampo(K::tcStr, "", "NumeroInicial", 1, 15, 1, NumeroNFSe);
      g.wCampo(K::tcStr, "", "NumeroFinal", 1, 15, 1, NumeroNFSe);
      g.wCampo(K::tcInt, "#4", "Pagina", 1, 6, 1, Pagina);
      g.wGrupo("/Consulta");
      break;
    case F::Padrao: {
      if (Traco::MsgCredenciaisSigep.Contem(Provedor)) GerarCredenciaisSigep();
      const bool agrupado = !v1 || Traco::ConsultaCpfCnpjAgrupado.Contem(Provedor);
      if (Traco::ConsultaNFSeIdentificacaoRequerente.Contem(Provedor))
        GerarIdentificacaoRequerente();
      else
        GerarPrestadorConsulta(agrupado, false, "#4", true);
      if (!NumeroNFSe.empty()) {
        if (Traco::MsgConsultaPorFaixa.Contem(Provedor)) {
          g.wGrupo("Faixa");
          g.wCampo(K::tcStr, "#5", "NumeroNfseInicial", 1, 15, 1, NumeroNFSe);
          g.wCampo(K::tcStr, "#6", "NumeroNfseFinal", 1, 15, 1, NumeroNFSe);
          g.wGrupo("/Faixa");
        } else {
          g.wCampo(K::tcStr, "#5", "NumeroNfse", 1, 15, 1, NumeroNFSe, {}, true, FaNameSpace);
        }
      }
      if (DataInicial > 0 && DataFinal > 0 && !Traco::ConsultaSemPeriodo.Contem(Provedor) &&
          !(Traco::ConsultaNumeroSemPeriodo.Contem(Provedor) && !NumeroNFSe.empty())) {
        g.wGrupo("PeriodoEmissao" + FaNameSpace);
        g.wCampo(K::tcDat, "#5", "DataInicial", 10, 10, 1, DataInicial);
        g.wCampo(K::tcDat, "#6", "DataFinal", 10, 10, 1, DataFinal);
        g.wGrupo("/PeriodoEmissao");
      }
      if (!FCNPJTomador.empty() || !IMTomador.empty()) {
        g.Prefixo = Prefixo3;
        g.wGrupo("Tomador" + FaNameSpace);
        g.Prefixo = Prefixo4;
        GerarCPFCNPJ(FCNPJTomador, true);
        g.wCampo(K::tcStr, "#4", "InscricaoMunicipal", 1, 15, 1, IMTomador);
        g.Prefixo = Prefixo3;
        g.wGrupo("/Tomador");
      }
      if (!NomeInter.empty() && !FCNPJInter.empty()) {
        g.Prefixo = Prefixo3;
        g.wGrupo("IntermediarioServico" + FaNameSpace);
        g.Prefixo = Prefixo4;
        g.wCampo(K::tcStr, "#4", "RazaoSocial", 1, 115, 1, NomeInter);
        GerarCPFCNPJ(FCNPJInter, agrupado);
        g.wCampo(K::tcStr, "#4", "InscricaoMunicipal", 1, 15, 1, IMInter);
        g.Prefixo = Prefixo3;
        g.wGrupo("/IntermediarioServico");
      }
      if (Traco::MsgConsultaComPagina.Contem(Provedor))
        g.wCampo(K::tcInt, "#4", "Pagina", 1, 6, 1, Pagina);
      break;
    }
  }
  const std::string texto = Concluir();
  return Traco::MsgSemConsultaNFSe.Contem(Provedor) ? std::string() : texto;
}
