// The ABRASF version 2 RPS: the document, the identification, the parties and
// the service groups. Provider lists of more than a few names are data
// (data/conjuntos_provedores.tsv); short ones stand here.
#include "nfse_writers/nfsew_abrasf_v2.h"

#include "helpers/number_parse.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_writers/nfsew_comum.h"
#include "nfse_writers/nfsew_conjuntos.h"

using namespace nfseEscrita;
namespace C = nfseConjuntos;

namespace {

constexpr std::string_view kNameSpaceAbrasf = "http://www.abrasf.org.br/nfse.xsd";
constexpr std::string_view kMunicipioFintel = "3136702";

std::string Digitos(std::string_view s) { return ZAVaUtil::SomenteDigitos(s); }

}  // namespace

bool TNFSeW_ABRASFv2::ServicoEmLista() const {
  return Provedor == P::profintelISS && NFSe->Servico.CodigoMunicipio != kMunicipioFintel;
}

bool TNFSeW_ABRASFv2::GerarXml() {
  TGerador& g = Gerador;
  const TIdentificacaoRps& rps = NFSe->IdentificacaoRps;
  IniciarDocumento();
  g.Opcoes.DecimalChar = '.';

  if (C::v2_DefTiposServicoEnviar.Contem(Provedor)) DefTipos = ServicoEnviar;
  MontarAtributo();
  if (Em(Provedor, {P::proISSDigital, P::proNotaInteligente}) && !NFSe->NumeroLote.empty())
    Atributo = AtributoXml("Id", rps.Numero);

  g.Prefixo.clear();
  g.wGrupo(C::v2_RaizSemAtributo.Contem(Provedor) ? std::string("Rps") : "Rps" + Atributo);

  const std::string numero = Digitos(rps.Numero);
  std::string id;
  if (C::v2_InfIDRpsNumeroSerie.Contem(Provedor)) {
    id = "rps" + numero + rps.Serie;
  } else {
    switch (Provedor) {
      case P::proISSDigital:
        id = Digitos(NFSe->Prestador.Cnpj) + Digitos(NFSe->Prestador.InscricaoMunicipal) +
             Digitos(NFSe->NumeroLote) + numero;
        break;
      case P::ProTecnos:
        id = "1" + Digitos(NFSe->Prestador.Cnpj) +
             ZAVaUtil::InteiroComZeros(tv::StrToIntDef(rps.Numero, 1), ZAVaUtil::Largura(16));
        break;
      case P::proSaatri:
        id = "RPS" + numero + rps.Serie + nfseConversao::TipoRPSParaCodigo(rps.Tipo);
        break;
      case P::proGovDigital:
      case P::proABase:
      case P::proSiam:
        id = "Rps" + numero;
        break;
      case P::proBethav2:
      case P::proSIAPNet:
      case P::proMegaSoft:
        id = "rps" + numero;
        break;
      case P::proNotaInteligente:
        id = numero;
        break;
      case P::proVirtual:
      case P::proPronimv2:
      case P::proSigep:
        break;
      default:
        id = numero + rps.Serie;
        break;
    }
  }
  NFSe->InfID.ID = id;

  // Whole amounts without decimals only where the provider wants them, so
  // that a writer reused for another provider does not keep the setting.
  g.Opcoes.SuprimirDecimais = Provedor == P::proPronimv2;

  g.Prefixo = Prefixo4;
  GerarInfDeclaracaoPrestacaoServico();
  g.Prefixo.clear();
  g.wGrupo("/Rps");
  return SemAlertas();
}

std::string TNFSeW_ABRASFv2::AtributoIdentificador(std::string_view valor) const {
  // Without an attribute name the attribute is left out: ' ="..."' is no XML.
  return Identificador.empty() ? std::string() : AtributoXml(Identificador, valor);
}

void TNFSeW_ABRASFv2::GerarInfDeclaracaoPrestacaoServico() {
  TGerador& g = Gerador;
  const std::string& id = NFSe->InfID.ID;
  const std::string ns = AtributoXml("xmlns", kNameSpaceAbrasf);
  std::string abertura = "InfDeclaracaoPrestacaoServico";
  if (C::v2_InfDeclaracaoComId.Contem(Provedor)) {
    abertura += AtributoIdentificador(id);
  } else if (C::v2_InfDeclaracaoComDec.Contem(Provedor)) {
    abertura += AtributoIdentificador("dec" + id);
  } else if (Provedor == P::proISSDigital) {
    abertura += AtributoIdentificador(id) + ns;
  } else if (Em(Provedor, {P::proSaatri, P::proSiam})) {
    abertura += AtributoIdentificador("Declaracao_" + Digitos(NFSe->Prestador.Cnpj));
  } else if (Provedor == P::ProTecnos) {
    g.wGrupo("tcDeclaracaoPrestacaoServico");
    abertura += AtributoIdentificador(id) + ns;
  } else if (Provedor == P::proVirtual) {
    abertura += AtributoIdentificador("");
  } else if (Provedor == P::proTiplanv2) {
    abertura += ns + AtributoIdentificador(id);
  }
  g.wGrupo(abertura);

  if (Provedor == P::proSiapSistemas) g.wCampo(K::tcStr, "#", "Id", 1, 15, 1, id);

  const TIdentificacaoRps& rps = NFSe->IdentificacaoRps;
  if (rps.Tipo != TnfseTipoRPS::trNone) {
    std::string rpsAbertura = "Rps";
    if (C::v2_RpsSimples.Contem(Provedor)) {
    } else if (Provedor == P::proISSDigital) {
      rpsAbertura += AtributoIdentificador(Digitos(NFSe->NumeroLote) + Digitos(rps.Numero));
    } else if (Em(Provedor, {P::proSaatri, P::proSiam})) {
      rpsAbertura += AtributoIdentificador(id);
    } else if (Provedor == P::proVirtual) {
      rpsAbertura += AtributoIdentificador("");
    } else if (!Identificador.empty()) {
      rpsAbertura += AtributoXml(Identificador, "rps" + id);
    }
    g.wGrupo(rpsAbertura);
    GerarIdentificacaoRps();

    if (Provedor == P::profintelISS) {
      const K tipo = NFSe->Servico.CodigoMunicipio == kMunicipioFintel ? K::tcDat : K::tcDatHor;
      g.wCampo(tipo, "#4", "DataEmissao", 19, 19, 0, NFSe->DataEmissao, "Data de emissão");
    } else if (C::v2_DataEmissaoDataHora.Contem(Provedor)) {
      g.wCampo(K::tcDatHor, "#4", "DataEmissao", 19, 19, 1, NFSe->DataEmissao, "Data de emissão");
    } else {
      g.wCampo(K::tcDat, "#4", "DataEmissao", 10, 10, 1, NFSe->DataEmissao, "Data de emissão");
    }
    if (Provedor == P::proSigep) {
      g.wCampo(K::tcStr, "#9", "Status", 1, 1, 1, "CO", "Indicador de Status");
    } else if (Provedor != P::proMegaSoft) {
      g.wCampo(K::tcStr, "#9", "Status", 1, 1, 1, nfseConversao::StatusRPSParaCodigo(NFSe->Status),
               "Indicador de Status");
    }
    GerarRpsSubstituido();
    g.wGrupo("/Rps");
  }

  if (ServicoEmLista()) {
    GerarListaServicos();
    if (!NFSe->Competencia.empty()) {
      g.wCampo(K::tcStr, "#4", "Competencia", 10, 19, 1, NFSe->Competencia, "Data de emissão");
    } else {
      g.wCampo(K::tcDatHor, "#4", "Competencia", 19, 19, 1, NFSe->DataEmissao, "Data de emissão");
    }
  } else {
    GerarCompetencia();
    GerarServico();
  }

  GerarPrestador();
  GerarTomador();
  GerarIntermediario();
  GerarConstrucaoCivil();

  if (NFSe->RegimeEspecialTributacao != TnfseRegimeEspecialTributacao::retNenhum &&
      !C::v2_SemRegimeEspecial.Contem(Provedor))
    g.wCampo(K::tcStr, "#6", "RegimeEspecialTributacao", 1, 1, 0,
             nfseConversao::RegimeEspecialTributacaoParaCodigo(NFSe->RegimeEspecialTributacao),
             "Regime Especial de Tributação do ISSQN");

  const std::string optante = nfseConversao::SimNaoParaCodigo(NFSe->OptanteSimplesNacional);
  const std::string incentivo = nfseConversao::SimNaoParaCodigo(NFSe->IncentivadorCultural);
  if (Provedor == P::ProTecnos) {
    g.wCampo(K::tcStr, "#7", "NaturezaOperacao", 1, 1, 1,
             nfseConversao::NaturezaOperacaoParaCodigo(NFSe->NaturezaOperacao),
             "Indicador de Natureza de Operação");
    g.wCampo(K::tcStr, "#8", "OptanteSimplesNacional", 1, 1, 1, optante,
             "Indicador do Optante pelo Simples Nacional");
    g.wCampo(K::tcStr, "#9", "IncentivoFiscal", 1, 1, 1, incentivo,
             "Indicador de Incentivo Fiscal");
    g.wCampo(K::tcDe2, "#9", "PercentualCargaTributaria", 1, 5, 1, NFSe->PercentualCargaTributaria);
    g.wCampo(K::tcDe2, "#9", "ValorCargaTributaria", 1, 15, 1, NFSe->ValorCargaTributaria);
    g.wCampo(K::tcDe2, "#9", "PercentualCargaTributariaMunicipal", 1, 5, 1,
             NFSe->PercentualCargaTributariaMunicipal);
    g.wCampo(K::tcDe2, "#9", "ValorCargaTributariaMunicipal", 1, 15, 1,
             NFSe->ValorCargaTributariaMunicipal);
    g.wCampo(K::tcDe2, "#9", "PercentualCargaTributariaEstadual", 1, 5, 1,
             NFSe->PercentualCargaTributariaEstadual);
    g.wCampo(K::tcDe2, "#9", "ValorCargaTributariaEstadual", 1, 15, 1,
             NFSe->ValorCargaTributariaEstadual);
  }
  if (!C::v2_SemOptanteSimples.Contem(Provedor))
    g.wCampo(K::tcStr, "#7", "OptanteSimplesNacional", 1, 1, 1, optante,
             "Indicador do Optante pelo Simples Nacional");
  if (!C::v2_SemIncentivoFiscal.Contem(Provedor))
    g.wCampo(K::tcStr, "#8", "IncentivoFiscal", 1, 1, 1, incentivo,
             "Indicador de Incentivo Fiscal");
  if (Provedor == P::ProTecnos)
    g.wCampo(K::tcStr, "#9", "OutrasInformacoes", 0, 255, 0, NFSe->OutrasInformacoes,
             "Outras Informações");
  if (C::v2_InformacoesComplementares.Contem(Provedor))
    g.wCampo(K::tcStr, "#9", "InformacoesComplementares", 0, 2000, 0,
             NFSe->InformacoesComplementares, "Outras Informações");
  if (ServicoEmLista()) GerarValoresServico();
  if (Provedor == P::proISSDigital)
    g.wCampo(K::tcStr, "#9", "Producao", 1, 1, 1, nfseConversao::SimNaoParaCodigo(NFSe->Producao),
             "Identificação do Ambiente");
  if (Provedor == P::ProTecnos) {
    const TEndereco& end = NFSe->PrestadorServico.Endereco;
    g.wCampo(K::tcStr, "#1", "TipoNota", 1, 1, 1, "1", "Identificação do Ambiente");
    g.wCampo(K::tcStr, "#44", "SiglaUF", 2, 2, 0, end.UF, "Sigla da UF");
    g.wCampo(K::tcStr, "#4", "IdCidade", 7, 7, 1, end.CodigoMunicipio, "Código do Município");
    for (const char* tag :
         {"EspecieDocumento", "SerieTalonario", "FormaPagamento", "NumeroParcelas"})
      g.wCampo(K::tcStr, "#1", tag, 1, 1, 1, "0", "Identificação do Ambiente");
  }

  g.wGrupo("/InfDeclaracaoPrestacaoServico");
  if (Provedor == P::ProTecnos) g.wGrupo("/tcDeclaracaoPrestacaoServico");
}

void TNFSeW_ABRASFv2::GerarIdentificacaoRps() {
  TGerador& g = Gerador;
  const TIdentificacaoRps& rps = NFSe->IdentificacaoRps;
  g.wGrupo("IdentificacaoRps");
  g.wCampo(K::tcStr, "#1", "Numero", 1, 15, 1, Digitos(rps.Numero), "Numero do RPS");
  if (!Em(Provedor, {P::proSigep, P::proMegaSoft}))
    g.wCampo(K::tcStr, "#2", "Serie", 1, 5, 1, rps.Serie, "Serie do RPS");
  if (Provedor == P::proSigep) {
    g.wCampo(K::tcStr, "#3", "Tipo", 1, 2, 1, "R1", "Tipo do RPS");
  } else if (Provedor != P::proMegaSoft) {
    g.wCampo(K::tcStr, "#3", "Tipo", 1, 1, 1, nfseConversao::TipoRPSParaCodigo(rps.Tipo),
             "Tipo do RPS");
  }
  g.wGrupo("/IdentificacaoRps");
}

void TNFSeW_ABRASFv2::GerarRpsSubstituido() {
  nfseEscrita::GerarRpsSubstituido(Gerador, NFSe->RpsSubstituido);
}

void TNFSeW_ABRASFv2::GerarCompetencia() {
  TGerador& g = Gerador;
  const std::string& texto = NFSe->Competencia;
  constexpr std::string_view d = "Data de emissão";
  if (Provedor == P::proSigep) return;
  if (!texto.empty() && Provedor != P::proMegaSoft) {
    if (C::v2_CompetenciaTexto10.Contem(Provedor)) {
      g.wCampo(K::tcStr, "#4", "Competencia", 10, 10, 1, texto, d);
    } else if (C::v2_CompetenciaData.Contem(Provedor)) {
      g.wCampo(K::tcDat, "#4", "Competencia", 10, 10, 1, DataDoTexto(texto), d);
    } else if (Em(Provedor, {P::ProTecnos, P::proCenti})) {
      g.wCampo(K::tcDatHor, "#4", "Competencia", 19, 19, 0, DataDoTexto(texto), d);
    } else if (Provedor == P::profintelISS) {
      g.wCampo(K::tcDat, "#4", "Competencia", 19, 19, 0, DataDoTexto(texto), d);
    } else {
      g.wCampo(K::tcStr, "#4", "Competencia", 19, 19, 1, texto, d);
    }
    return;
  }
  if (Provedor == P::profintelISS) {
    g.wCampo(K::tcDat, "#4", "Competencia", 19, 19, 0, NFSe->DataEmissao, d);
  } else if (C::v2_CompetenciaEmissaoDataHora.Contem(Provedor)) {
    g.wCampo(K::tcDatHor, "#4", "Competencia", 19, 19, 0, NFSe->DataEmissao, d);
  } else {
    g.wCampo(K::tcDat, "#4", "Competencia", 10, 10, 1, NFSe->DataEmissao, d);
  }
}

void TNFSeW_ABRASFv2::GerarPrestador() {
  TGerador& g = Gerador;
  const TIdentificacaoPrestador& p = NFSe->Prestador;
  g.wGrupo("Prestador");
  GerarCpfCnpj(g, "#34", Digitos(p.Cnpj));
  if (Provedor == P::ProTecnos)
    g.wCampo(K::tcStr, "#35", "RazaoSocial", 1, 15, 1, NFSe->PrestadorServico.RazaoSocial,
             "Razão Social ou Nome");
  g.wCampo(K::tcStr, "#35", "InscricaoMunicipal", 1, 15, 0, p.InscricaoMunicipal,
           "Inscrição Municipal");
  if (Provedor == P::proISSDigital) {
    wCampoCredencial(K::tcStr, "#36", "Senha", 1, 255, 1, p.Senha, "Senha");
    wCampoCredencial(K::tcStr, "#37", "FraseSecreta", 1, 255, 1, p.FraseSecreta, "Frase Secreta");
  }
  g.wGrupo("/Prestador");
}

void TNFSeW_ABRASFv2::GerarTomador() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  const std::string& municipio = NFSe->Servico.CodigoMunicipio;
  if (t.IdentificacaoTomador.CpfCnpj.empty() && t.RazaoSocial.empty() &&
      t.Endereco.Endereco.empty() && t.Contato.Telefone.empty() && t.Contato.Email.empty()) {
    if (Provedor == P::proGiss) return;
    const bool servico = Em(Provedor, {P::proVersaTecnologia, P::proSmarAPDABRASF});
    g.wCampo(K::tcStr, "#", servico ? "TomadorServico" : "Tomador", 0, 1, 1, "");
    return;
  }
  const bool tomadorServico =
      C::v2_TomadorServico.Contem(Provedor) ||
      (Em(Provedor, {P::proActconv2, P::proActconv201}) && VersaoDados == "2.01") ||
      (Provedor == P::profintelISS && municipio != kMunicipioFintel) ||
      (Provedor == P::proVersaTecnologia && municipio != "3115300");
  const std::string grupo = tomadorServico ? "TomadorServico" : "Tomador";
  g.wGrupo(grupo);

  const TIdentificacaoTomador& idt = t.IdentificacaoTomador;
  const bool exterior = t.Endereco.UF == "EX";
  const bool ufPermite = Em(Provedor, {P::proGoiania, P::proMegaSoft})
                             ? !exterior
                             : !t.Endereco.UF.empty() && !exterior;
  if (ufPermite &&
      (!idt.CpfCnpj.empty() || !idt.InscricaoMunicipal.empty() || !idt.InscricaoEstadual.empty())) {
    g.wGrupo("IdentificacaoTomador");
    if (!idt.CpfCnpj.empty()) GerarCpfCnpj(g, "#36", Digitos(idt.CpfCnpj));
    g.wCampo(K::tcStr, "#37", "InscricaoMunicipal", 1, 15, 0, idt.InscricaoMunicipal,
             "Inscrição Municipal");
    if (Provedor == P::proCoplan)
      g.wCampo(K::tcStr, "#38", "InscricaoEstadual", 1, 30, 0, idt.InscricaoEstadual,
               "Inscrição Estadual");
    g.wGrupo("/IdentificacaoTomador");
  }

  const bool exteriorProprio = exterior && Em(Provedor, {P::proSmarAPDABRASF, P::proISSJoinville});
  if (exteriorProprio) g.wCampo(K::tcStr, "#38", "NifTomador", 1, 40, 0, t.NifTomador);
  g.wCampo(K::tcStr, "#38", "RazaoSocial", 1, 115, 0, t.RazaoSocial, "Razão Social ou Nome");

  if (!t.Endereco.Endereco.empty()) {
    if (exteriorProprio) {
      GerarEnderecoExterior();
    } else {
      const TEndereco& e = t.Endereco;
      g.wGrupo("Endereco");
      if (Provedor == P::proSigep) {
        g.wCampo(K::tcStr, "#39", "TipoLogradouro", 1, 50, 0, e.TipoLogradouro, "Logradouro");
        g.wCampo(K::tcStr, "#39", "Logradouro", 1, 125, 0, e.Endereco, "Logradouro");
      } else {
        g.wCampo(K::tcStr, "#39", "Endereco", 1, 125, 0, e.Endereco, "Logradouro");
      }
      g.wCampo(K::tcStr, "#40", "Numero", 1, 10, 0, e.Numero, "Número");
      g.wCampo(K::tcStr, "#41", "Complemento", 1, 60, Provedor == P::ProTecnos ? 1 : 0,
               e.Complemento, "Complemento (Endereço)");
      g.wCampo(K::tcStr, "#42", "Bairro", 1, 60, 0, e.Bairro, "Bairro");
      if (Provedor == P::proMegaSoft)
        g.wCampo(K::tcStr, "#45", "Cep", 8, 8, 0, Digitos(e.CEP), "CEP");
      const std::string codMun = Digitos(e.CodigoMunicipio);
      g.wCampo(K::tcStr, "#43", "CodigoMunicipio", 7, 7, 0, codMun, "Código do Município");
      if (Provedor != P::proMegaSoft) g.wCampo(K::tcStr, "#44", "Uf", 2, 2, 0, e.UF, "Sigla da UF");
      const bool soExterior = Em(Provedor, {P::proPronimv2, P::proModernizacaoPublica});
      if (!C::v2_TomadorSemCodigoPais.Contem(Provedor) && (!soExterior || codMun == "9999999"))
        g.wCampo(K::tcInt, "#34", "CodigoPais", 4, 4, 0, e.CodigoPais, "Código do País");
      if (Provedor != P::proMegaSoft)
        g.wCampo(K::tcStr, "#45", "Cep", 8, 8, Em(Provedor, {P::proActconv204, P::proELv2}) ? 1 : 0,
                 Digitos(e.CEP), "CEP");
      g.wGrupo("/Endereco");
    }
  }

  const TContato& c = t.Contato;
  if (Provedor == P::ProTecnos) {
    g.wGrupo("Contato");
    g.wCampo(K::tcStr, "#46", "Telefone", 1, 11, 1, Digitos(c.Telefone), "Telefone");
    g.wCampo(K::tcStr, "#47", "Email", 1, 80, 1, c.Email, "Endereço de Email");
    g.wGrupo("/Contato");
  } else if (Provedor != P::proMegaSoft && (!c.Telefone.empty() || !c.Email.empty())) {
    g.wGrupo("Contato");
    g.wCampo(K::tcStr, "#46", "Telefone", 1, 11, 0, Digitos(c.Telefone), "Telefone");
    if (Provedor == P::proSigep) {
      g.wCampo(K::tcStr, "#048", "Ddd", 1, 3, 0, c.DDD, "DDD");
      g.wCampo(K::tcStr, "#049", "TipoTelefone", 1, 2, 0, c.TipoTelefone, "Tipo Telefone");
    }
    g.wCampo(K::tcStr, "#47", "Email", 1, 80, 0, c.Email, "Endereço de Email");
    g.wGrupo("/Contato");
  }

  if (Provedor == P::proiiBrasilv2) {
    g.wCampo(K::tcStr, "#", "AtualizaTomador", 1, 1, 1,
             nfseConversao::SimNaoParaCodigo(t.AtualizaTomador), "****");
    g.wCampo(K::tcStr, "#", "TomadorExterior", 1, 1, 1,
             nfseConversao::SimNaoParaCodigo(t.TomadorExterior), "****");
  }
  g.wGrupo("/" + grupo);
}

void TNFSeW_ABRASFv2::GerarEnderecoExterior() {
  TGerador& g = Gerador;
  const TEndereco& e = NFSe->Tomador.Endereco;
  g.wGrupo("EnderecoExterior");
  g.wCampo(K::tcInt, "#34", "CodigoPais", 4, 4, 0, e.CodigoPais, "Código do País");
  g.wCampo(K::tcStr, "#39", "EnderecoCompletoExterior", 1, 255, 0, e.Endereco, "Logradouro");
  g.wGrupo("/EnderecoExterior");
}

void TNFSeW_ABRASFv2::GerarIntermediario() {
  const TIdentificacaoIntermediarioServico& i = NFSe->IntermediarioServico;
  if (i.RazaoSocial.empty() && i.CpfCnpj.empty()) return;
  TGerador& g = Gerador;
  const bool virtual_ = Provedor == P::proVirtual;
  g.wGrupo("Intermediario");
  g.wGrupo("IdentificacaoIntermediario");
  const std::string doc = Digitos(i.CpfCnpj);
  if (virtual_) {
    // Both elements, the one that does not fit the number left empty.
    const bool cnpj = doc.size() > 11;
    g.wGrupo("CpfCnpj");
    g.wCampo(K::tcStr, "#49", "Cpf", 11, 11, 1, cnpj ? std::string() : doc, cnpj ? "" : "CPF");
    g.wCampo(K::tcStr, "#49", "Cnpj", 14, 14, 1, cnpj ? doc : std::string(),
             cnpj ? "CNPJ(MF)" : "");
    g.wGrupo("/CpfCnpj");
  } else {
    GerarCpfCnpj(g, "#49", doc);
  }
  g.wCampo(K::tcStr, "#50", "InscricaoMunicipal", 1, 15, virtual_ ? 1 : 0, i.InscricaoMunicipal,
           "Inscrição Municipal");
  g.wGrupo("/IdentificacaoIntermediario");
  g.wCampo(K::tcStr, "#48", "RazaoSocial", 1, 115,
           Em(Provedor, {P::proVirtual, P::proVersaTecnologia}) ? 1 : 0, i.RazaoSocial,
           "Razão Social ou Nome");
  g.wGrupo("/Intermediario");
}

void TNFSeW_ABRASFv2::GerarConstrucaoCivil() {
  const TDadosConstrucaoCivil& c = NFSe->ConstrucaoCivil;
  if (c.CodigoObra.empty() && Provedor != P::ProTecnos) return;
  TGerador& g = Gerador;
  g.wGrupo("ConstrucaoCivil");
  g.wCampo(K::tcStr, "#51", "CodigoObra", 1, 15, 1, c.CodigoObra, "Código da Obra");
  g.wCampo(K::tcStr, "#52", "Art", 1, 15, 1, c.Art, "Arte");
  g.wGrupo("/ConstrucaoCivil");
}

// ---- Service ------------------------------------------------------------------

void TNFSeW_ABRASFv2::GerarDiscriminacao(std::string_view texto) {
  Gerador.wCampo(K::tcStr, "#32", "Discriminacao", 1, 2000, 1,
                 DiscriminacaoComQuebras(texto, QuebradeLinha), "Discriminação do Serviço");
}

void TNFSeW_ABRASFv2::GerarCodigoTributacaoMunicipio(bool digitos, int16_t ocorrencias) {
  const std::string& codigo = NFSe->Servico.CodigoTributacaoMunicipio;
  Gerador.wCampo(K::tcStr, "#31", "CodigoTributacaoMunicipio", 1, 20, ocorrencias,
                 digitos ? Digitos(codigo) : codigo,
                 "Codigo de tributação pelo ISSQN do municipio");
}

void TNFSeW_ABRASFv2::GerarServico() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  const TValores& v = s.Valores;
  auto valor = [&g](std::string_view tag, std::string_view id, std::string_view descricao,
                    int16_t ocorrencias,
                    Currency x) { g.wCampo(K::tcDe2, id, tag, 1, 15, ocorrencias, x, descricao); };
  auto retencoes = [&](int16_t ocorrencias) { GerarRetencoesFederais(g, v, ocorrencias); };
  auto valorIss = [&](int16_t ocorrencias) {
    valor("ValorIss", "#21", "Valor do INSS", ocorrencias, v.ValorIss);
  };
  auto outras = [&](int16_t ocorrencias) {
    valor("OutrasRetencoes", "#23", "Valor de Outras Retenções", ocorrencias, v.OutrasRetencoes);
  };

  g.wGrupo("Servico");
  if (Provedor == P::ProTecnos) g.wGrupo("tcDadosServico");
  g.wGrupo("Valores");
  if (Provedor == P::ProTecnos) {
    valor("BaseCalculoCRS", "#13", "Valor do Serviço", 1, Currency());
    valor("IrrfIndenizacao", "#13", "Valor do Serviço", 1, Currency());
  }
  valor("ValorServicos", "#13", "Valor do Serviço", 1, v.ValorServicos);

  if (C::v2_RetencoesObrigatorias.Contem(Provedor) || Provedor == P::ProTecnos) {
    valor("ValorDeducoes", "#14", "Valor das deduções para ISSQN", 1, v.ValorDeducoes);
    retencoes(1);
    outras(1);
    if (Provedor == P::ProTecnos) valorIss(1);
  } else {
    valor("ValorDeducoes", "#14", "Valor das deduções para ISSQN",
          Provedor == P::proSimplISSv2 ? 1 : 0, v.ValorDeducoes);
    if (C::v2_RetencoesObrigatoriasOutrasOpcional.Contem(Provedor)) {
      retencoes(1);
      outras(0);
    } else if (Em(Provedor, {P::proSimplISSv2, P::proMegaSoft})) {
      retencoes(1);
    } else {
      retencoes(0);
      outras(0);
    }
    if (!C::v2_SemValorIss.Contem(Provedor))
      valorIss(C::v2_ValorIssObrigatorio.Contem(Provedor) ? 1 : 0);
  }

  if (Provedor == P::proSimplISSv2) {
    outras(1);
    g.wCampo(K::tcDe2, "#22", "ValTotTributos", 1, 15, 1, v.ValorTotalTributos);
  } else if (Provedor == P::proDeISS) {
    g.wCampo(K::tcDe2, "#22", "ValTotTributos", 1, 15, 1, v.ValorTotalTributos);
  }

  if (C::v2_ValorIssRepetidoObrigatorio.Contem(Provedor)) {
    valorIss(1);
  } else if (Em(Provedor, {P::proCoplan, P::proDeISS})) {
    valorIss(0);
  }

  const bool simples = NFSe->OptanteSimplesNacional == TnfseSimNao::snSim;
  auto aliquota = [&](K tipo, int16_t ocorrencias) {
    g.wCampo(tipo, "#25", "Aliquota", 1, 5, ocorrencias, v.Aliquota, "Alíquota");
  };
  if (C::v2_AliquotaDe2Opcional.Contem(Provedor)) {
    aliquota(K::tcDe2, 0);
  } else if (C::v2_AliquotaDe2Obrigatoria.Contem(Provedor)) {
    aliquota(K::tcDe2, 1);
  } else if (C::v2_AliquotaDe4Obrigatoria.Contem(Provedor)) {
    aliquota(K::tcDe4, 1);
  } else if (Provedor == P::proPronimv2) {
    aliquota(K::tcDe4, simples ? 1 : 0);
  } else if (Provedor == P::proGoiania) {
    if (simples) aliquota(K::tcDe4, 0);
  } else if (Provedor == P::proModernizacaoPublica) {
    if (simples) aliquota(K::tcDe2, 0);
  } else {
    aliquota(K::tcDe4, 0);
  }

  constexpr std::string_view kIncondicionado = "Valor Desconto Incondicionado";
  constexpr std::string_view kCondicionado = "Valor Desconto Condicionado";
  if (C::v2_DescontosObrigatorios.Contem(Provedor)) {
    valor("DescontoIncondicionado", "#27", kIncondicionado, 1, v.DescontoIncondicionado);
    valor("DescontoCondicionado", "#28", kCondicionado, 1, v.DescontoCondicionado);
  } else if (C::v2_DescontosOpcionais.Contem(Provedor)) {
    valor("DescontoIncondicionado", "#27", kIncondicionado, 0, v.DescontoIncondicionado);
    if (Provedor != P::proCenti)
      valor("DescontoCondicionado", "#28", kCondicionado, 0, v.DescontoCondicionado);
  } else if (Em(Provedor, {P::proProdata, P::proMegaSoft})) {
    valor("DescontoIncondicionado", "#27", kIncondicionado, 1, v.DescontoIncondicionado);
  } else {
    valor("DescontoCondicionado", "#27", kCondicionado, 0, v.DescontoCondicionado);
    valor("DescontoIncondicionado", "#28", kIncondicionado, 0, v.DescontoIncondicionado);
  }
  g.wGrupo("/Valores");

  if (!Em(Provedor, {P::proGoiania, P::proSigep}))
    g.wCampo(K::tcStr, "#20", "IssRetido", 1, 1, 1,
             nfseConversao::SituacaoTributariaParaCodigo(v.IssRetido), "Indicador de ISS Retido");
  if (C::v2_ResponsavelRetencaoSempre.Contem(Provedor) ||
      (v.IssRetido != TnfseSituacaoTributaria::stNormal &&
       !Em(Provedor, {P::proGoiania, P::proSigep, P::proMegaSoft})))
    g.wCampo(K::tcStr, "#21", "ResponsavelRetencao", 1, 1, 1,
             nfseConversao::ResponsavelRetencaoParaCodigo(s.ResponsavelRetencao),
             "Indicador de Responsável pela Retenção");

  if (!Em(Provedor, {P::proGoiania, P::proElotech, P::proMegaSoft})) {
    std::string item = s.ItemListaServico;
    int16_t ocorrencias = 0;
    if (Em(Provedor, {P::proVirtual, P::proSisPMJP, P::proBethav2})) {
      item = Digitos(item);
    } else if (Em(Provedor, {P::proVitoria, P::proISSJoinville})) {
      if (!item.empty() && item[0] == '0') item = item.substr(1, 4);
    } else if (Provedor == P::proNotaInteligente) {
      ocorrencias = 1;
    }
    g.wCampo(K::tcStr, "#29", "ItemListaServico", 1, 5, ocorrencias, item,
             "Lista Prestação de Serviços");
    g.wCampo(K::tcStr, "#30", "CodigoCnae", 1, 7,
             Em(Provedor, {P::proVersaTecnologia, P::proDesenvolve}) ? 1 : 0, Digitos(s.CodigoCnae),
             "Classificação Nacional de Atividades Econômicas");
  }
  if (!Em(Provedor, {P::proElotech, P::proMegaSoft})) {
    if (Em(Provedor, {P::proGoiania, P::proVirtual, P::proVersaTecnologia})) {
      GerarCodigoTributacaoMunicipio(true, 1);
    } else if (Em(Provedor, {P::proSIAPNet, P::proSimplISSv2})) {
      GerarCodigoTributacaoMunicipio(false, 0);
    } else {
      GerarCodigoTributacaoMunicipio(true, 0);
    }
    GerarDiscriminacao(s.Discriminacao);
  }
  if (Provedor == P::proElotech) {
    GerarDiscriminacao(s.Discriminacao);
    GerarCodigoTributacaoMunicipio(false, 0);
  }
  g.wCampo(K::tcStr, "#33", "CodigoMunicipio", 1, 7, 1, Digitos(s.CodigoMunicipio),
           "Código do Município");
  if (Provedor == P::proMegaSoft) {
    GerarCodigoTributacaoMunicipio(false, 0);
    GerarDiscriminacao(s.Discriminacao);
  }
  if (!C::v2_SemCodigoPaisServico.Contem(Provedor))
    g.wCampo(K::tcInt, "#34", "CodigoPais", 4, 4,
             Em(Provedor, {P::proVirtual, P::proVersaTecnologia, P::proSimplISSv2}) ? 1 : 0,
             s.CodigoPais, "Código do País");
  if (!Em(Provedor, {P::proGoiania, P::proMegaSoft, P::proiiBrasilv2})) {
    std::string exigibilidade = nfseConversao::ExigibilidadeISSParaCodigo(s.ExigibilidadeISS);
    if (Provedor == P::proSigep) exigibilidade = "0" + exigibilidade;
    g.wCampo(K::tcStr, "#35", "ExigibilidadeISS", 1, 1, 1, exigibilidade,
             "Indicador da Exigibilidade do ISS");
  }
  if (!Em(Provedor, {P::proGoiania, P::proMegaSoft, P::proSigep, P::proiiBrasilv2}))
    g.wCampo(K::tcInt, "#36", "MunicipioIncidencia", 7, 7,
             Em(Provedor, {P::proProdata, P::proVirtual}) ? 1 : 0, s.MunicipioIncidencia,
             "Municipio de Incidencia");
  g.wCampo(K::tcStr, "#37", "NumeroProcesso", 1, 30, Provedor == P::ProTecnos ? 1 : 0,
           s.NumeroProcesso, "Número do Processo");

  if (Provedor == P::ProTecnos) g.wGrupo("/tcDadosServico");
  if (Provedor == P::proElotech) GerarListaItensServico();
  g.wGrupo("/Servico");
}

void TNFSeW_ABRASFv2::GerarListaItensServico() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  g.wGrupo("ListaItensServico");
  for (int i = 0; i < s.ItemServico.Count(); ++i) {
    const TItemServicoCollectionItem& it = *s.ItemServico.Items(i);
    g.wGrupo("ItemServico");
    g.wCampo(K::tcStr, "", "ItemListaServico", 1, 6, 1, it.ItemListaServico);
    g.wCampo(K::tcStr, "", "CodigoCnae", 1, 7, 0, s.CodigoCnae);
    g.wCampo(K::tcStr, "", "Descricao", 1, 20, 0, it.Descricao);
    g.wCampo(K::tcStr, "", "Tributavel", 1, 1, 0, nfseConversao::SimNaoParaCodigo(it.Tributavel));
    g.wCampo(K::tcDe2, "", "Quantidade", 0, 17, 0, it.Quantidade);
    g.wCampo(K::tcDe2, "", "ValorUnitario", 0, 17, 0, it.ValorUnitario);
    g.wCampo(K::tcDe2, "", "ValorDesconto", 0, 17, 1, it.DescontoCondicionado);
    g.wCampo(K::tcDe2, "", "ValorLiquido", 0, 17, 1, it.ValorTotal);
    g.wGrupo("/ItemServico");
  }
  g.wGrupo("/ListaItensServico");
}

void TNFSeW_ABRASFv2::GerarListaServicos() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  g.wGrupo("ListaServicos");
  for (int i = 0; i < s.ItemServico.Count(); ++i) {
    const TItemServicoCollectionItem& it = *s.ItemServico.Items(i);
    g.wGrupo("Servico");
    g.wGrupo("Valores");
    g.wCampo(K::tcDe2, "#13", "ValorServicos", 1, 15, 1, it.ValorServicos, "Valor do Serviço");
    g.wCampo(K::tcDe2, "#14", "ValorDeducoes", 1, 15, 1, it.ValorDeducoes,
             "Valor das deduções para ISSQN");
    g.wCampo(K::tcDe2, "#21", "ValorIss", 1, 15, 1, it.ValorIss, "Valor do Imposto sobre Serviço");
    g.wCampo(K::tcDe2, "#25", "Aliquota", 1, 5, 1, it.Aliquota, "Alíquota");
    g.wCampo(K::tcDe2, "#24", "BaseCalculo", 1, 15, 1, it.BaseCalculo,
             "Valor da Base de Cálculo do ISSQN");
    g.wGrupo("/Valores");
    g.wCampo(K::tcStr, "#20", "IssRetido", 1, 1, 1,
             nfseConversao::SituacaoTributariaParaCodigo(s.Valores.IssRetido),
             "Indicador de ISS Retido");
    g.wCampo(K::tcStr, "#29", "ItemListaServico", 1, 5, 1, s.ItemListaServico,
             "Lista Prestação de Serviços");
    g.wCampo(K::tcStr, "#30", "CodigoCnae", 1, 7, 0, Digitos(s.CodigoCnae),
             "Classificação Nacional de Atividades Econômicas");
    GerarCodigoTributacaoMunicipio(true, 0);
    GerarDiscriminacao(it.Discriminacao);
    g.wCampo(K::tcStr, "#33", "CodigoMunicipio", 1, 7, 1, Digitos(s.CodigoMunicipio),
             "Código do Município");
    g.wCampo(K::tcInt, "#34", "CodigoPais", 4, 4, 0, s.CodigoPais, "Código do País");
    g.wCampo(K::tcStr, "#35", "ExigibilidadeISS", 1, 1, 1,
             nfseConversao::ExigibilidadeISSParaCodigo(s.ExigibilidadeISS),
             "Indicador da Exigibilidade do ISS");
    g.wCampo(K::tcInt, "#36", "MunicipioIncidencia", 7, 7, 0, s.MunicipioIncidencia,
             "Municipio de Incidencia");
    g.wCampo(K::tcStr, "#37", "NumeroProcesso", 1, 30, 0, s.NumeroProcesso, "Número do Processo");
    g.wGrupo("/Servico");
  }
  g.wGrupo("/ListaServicos");
}

void TNFSeW_ABRASFv2::GerarValoresServico() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  g.wGrupo("ValoresServico");
  GerarRetencoesFederais(g, v, 1);
  g.wCampo(K::tcDe2, "#21", "ValorIss", 1, 15, 1, v.ValorIss, "Valor do Imposto sobre Serviço");
  g.wCampo(K::tcDe2, "#13", "ValorLiquidoNfse", 1, 15, 1, v.ValorLiquidoNfse,
           "Valor Liquido da NFS-e");
  g.wCampo(K::tcDe2, "#13", "ValorServicos", 1, 15, 1, v.ValorServicos, "Valor do Serviço");
  g.wGrupo("/ValoresServico");
}
