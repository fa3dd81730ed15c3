// The ABRASF version 2 RPS: the document, the identification, the parties and
// the service groups. Which provider takes a variant is data: a trait or a
// form of the provider catalogue.
#include "nfse_writers/nfsew_abrasf_v2.h"

#include "helpers/number_parse.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfsew_comum.h"

using namespace NFSeEscrita;

namespace {

constexpr std::string_view kNameSpaceAbrasf = "http://www.abrasf.org.br/nfse.xsd";
constexpr std::string_view kMunicipioFintel = "3136702";

std::string Digitos(std::string_view s) { return ZAVaUtil::SomenteDigitos(s); }

}  // namespace

bool IntermediarioComCodigoMunicipio(TnfseProvedor provedor, std::string_view versaoDados) {
  if (Traco::V2FamiliaAbrasf203e204.Contem(provedor)) return true;
  return NFSeConversao::ProvedorParaLayOutXML(provedor) == TLayOutXML::loABRASFv2 &&
         (versaoDados == "2.03" || versaoDados == "2.04");
}

bool TNFSeW_ABRASFv2::ServicoEmLista() const {
  return Traco::V2ServicoEmLista.Contem(Provedor) &&
         NFSe->Servico.CodigoMunicipio != kMunicipioFintel;
}

bool TNFSeW_ABRASFv2::GerarXml() {
  TGerador& g = Gerador;
  const TIdentificacaoRps& rps = NFSe->IdentificacaoRps;
  IniciarDocumento();
  g.Opcoes.DecimalChar = '.';

  if (Traco::V2DefTiposServicoEnviar.Contem(Provedor)) DefTipos = ServicoEnviar;
  MontarAtributo();
  if (Traco::V2RpsIdComLote.Contem(Provedor) && !NFSe->NumeroLote.empty())
    Atributo = AtributoXml("Id", rps.Numero);

  g.Prefixo.clear();
  g.wGrupo(Traco::V2RaizSemAtributo.Contem(Provedor) ? std::string("Rps") : "Rps" + Atributo);

  const std::string numero = Digitos(rps.Numero);
  std::string id;
  if (Traco::V2InfIDRpsNumeroSerie.Contem(Provedor)) {
    id = "rps" + numero + rps.Serie;
  } else {
    using F = Forma::TV2InfID;
    switch (Forma::V2InfIDDe(Provedor)) {
      case F::CnpjIMLoteNumero:
        id = Digitos(NFSe->Prestador.Cnpj) + Digitos(NFSe->Prestador.InscricaoMunicipal) +
             Digitos(NFSe->NumeroLote) + numero;
        break;
      case F::UmCnpjNumero:
        id = "1" + Digitos(NFSe->Prestador.Cnpj) +
             ZAVaUtil::InteiroComZeros(tv::StrToInt64Def(rps.Numero, 1), ZAVaUtil::Largura(16));
        break;
      case F::RPSNumeroSerieTipo:
        id = "RPS" + numero + rps.Serie + NFSeConversao::TipoRPSParaCodigo(rps.Tipo);
        break;
      case F::RpsNumero:
        id = "Rps" + numero;
        break;
      case F::rpsNumero:
        id = "rps" + numero;
        break;
      case F::Numero:
        id = numero;
        break;
      case F::Vazio:
        break;
      case F::Padrao:
        id = numero + rps.Serie;
        break;
    }
  }
  NFSe->InfID.ID = id;

  // Whole amounts without decimals only where the provider wants them, so
  // that a writer reused for another provider does not keep the setting.
  g.Opcoes.SuprimirDecimais = Traco::V2SemDecimais.Contem(Provedor);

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
  if (Traco::V2InfDeclaracaoComId.Contem(Provedor)) {
    abertura += AtributoIdentificador(id);
  } else if (Traco::V2InfDeclaracaoComDec.Contem(Provedor)) {
    abertura += AtributoIdentificador("dec" + id);
  } else {
    using F = Forma::TV2InfDeclaracao;
    switch (Forma::V2InfDeclaracaoDe(Provedor)) {
      case F::IdNameSpace:
        abertura += AtributoIdentificador(id) + ns;
        break;
      case F::DeclaracaoCnpj:
        abertura += AtributoIdentificador("Declaracao_" + Digitos(NFSe->Prestador.Cnpj));
        break;
      case F::tcDeclaracao:
        g.wGrupo("tcDeclaracaoPrestacaoServico");
        abertura += AtributoIdentificador(id) + ns;
        break;
      case F::IdVazio:
        abertura += AtributoIdentificador("");
        break;
      case F::NameSpaceId:
        abertura += ns + AtributoIdentificador(id);
        break;
      case F::Padrao:
        break;
    }
  }
  g.wGrupo(abertura);

  if (Traco::V2InfDeclaracaoIdElemento.Contem(Provedor))
    g.wCampo(K::tcStr, "#", "Id", 1, 15, 1, id);

  const TIdentificacaoRps& rps = NFSe->IdentificacaoRps;
  if (rps.Tipo != TnfseTipoRPS::trNone) {
    std::string rpsAbertura = "Rps";
    if (!Traco::V2RpsSimples.Contem(Provedor)) {
      using F = Forma::TV2RpsInterno;
      switch (Forma::V2RpsInternoDe(Provedor)) {
        case F::LoteNumero:
          rpsAbertura += AtributoIdentificador(Digitos(NFSe->NumeroLote) + Digitos(rps.Numero));
          break;
        case F::Id:
          rpsAbertura += AtributoIdentificador(id);
          break;
        case F::IdVazio:
          rpsAbertura += AtributoIdentificador("");
          break;
        case F::Padrao:
          if (!Identificador.empty()) rpsAbertura += AtributoXml(Identificador, "rps" + id);
          break;
      }
    }
    g.wGrupo(rpsAbertura);
    GerarIdentificacaoRps();

    if (Traco::V2DataEmissaoMunicipio.Contem(Provedor)) {
      const K tipo = NFSe->Servico.CodigoMunicipio == kMunicipioFintel ? K::tcDat : K::tcDatHor;
      g.wCampo(tipo, "#4", "DataEmissao", 19, 19, 0, NFSe->DataEmissao, "Data de emissão");
    } else if (Traco::V2DataEmissaoDataHora.Contem(Provedor)) {
      g.wCampo(K::tcDatHor, "#4", "DataEmissao", 19, 19, 1, NFSe->DataEmissao, "Data de emissão");
    } else {
      g.wCampo(K::tcDat, "#4", "DataEmissao", 10, 10, 1, NFSe->DataEmissao, "Data de emissão");
    }
    if (Traco::V2StatusCO.Contem(Provedor)) {
      g.wCampo(K::tcStr, "#9", "Status", 1, 1, 1, "CO", "Indicador de Status");
    } else if (!Traco::V2SemStatus.Contem(Provedor)) {
      g.wCampo(K::tcStr, "#9", "Status", 1, 1, 1, NFSeConversao::StatusRPSParaCodigo(NFSe->Status),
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
  if (!Traco::V2SemIntermediarioEObra.Contem(Provedor)) {
    GerarIntermediario();
    GerarConstrucaoCivil();
  }

  if (NFSe->RegimeEspecialTributacao != TnfseRegimeEspecialTributacao::retNenhum &&
      !Traco::V2SemRegimeEspecial.Contem(Provedor))
    g.wCampo(K::tcStr, "#6", "RegimeEspecialTributacao", 1, 1, 0,
             NFSeConversao::RegimeEspecialTributacaoParaCodigo(NFSe->RegimeEspecialTributacao),
             "Regime Especial de Tributação do ISSQN");

  const std::string optante = NFSeConversao::SimNaoParaCodigo(NFSe->OptanteSimplesNacional);
  const std::string incentivo = NFSeConversao::SimNaoParaCodigo(NFSe->IncentivadorCultural);
  if (Traco::V2NaturezaECargaTributaria.Contem(Provedor)) {
    g.wCampo(K::tcStr, "#7", "NaturezaOperacao", 1, 1, 1,
             NFSeConversao::NaturezaOperacaoParaCodigo(NFSe->NaturezaOperacao),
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
  if (!Traco::V2SemOptanteSimples.Contem(Provedor))
    g.wCampo(K::tcStr, "#7", "OptanteSimplesNacional", 1, 1, 1, optante,
             "Indicador do Optante pelo Simples Nacional");
  if (!Traco::V2SemIncentivoFiscal.Contem(Provedor))
    g.wCampo(K::tcStr, "#8", "IncentivoFiscal", 1, 1, 1, incentivo,
             "Indicador de Incentivo Fiscal");
  if (Traco::V2OutrasInformacoes.Contem(Provedor))
    g.wCampo(K::tcStr, "#9", "OutrasInformacoes", 0, 255, 0, NFSe->OutrasInformacoes,
             "Outras Informações");
  if (Traco::V2InformacoesComplementares.Contem(Provedor))
    g.wCampo(K::tcStr, "#9", "InformacoesComplementares", 0, 2000, 0,
             NFSe->InformacoesComplementares, "Outras Informações");
  if (ServicoEmLista()) GerarValoresServico();
  if (Traco::V2Producao.Contem(Provedor))
    g.wCampo(K::tcStr, "#9", "Producao", 1, 1, 1, NFSeConversao::SimNaoParaCodigo(NFSe->Producao),
             "Identificação do Ambiente");
  if (Traco::V2TipoNotaEPagamento.Contem(Provedor)) {
    const TEndereco& end = NFSe->PrestadorServico.Endereco;
    g.wCampo(K::tcStr, "#1", "TipoNota", 1, 1, 1, "1", "Identificação do Ambiente");
    g.wCampo(K::tcStr, "#44", "SiglaUF", 2, 2, 0, end.UF, "Sigla da UF");
    g.wCampo(K::tcStr, "#4", "IdCidade", 7, 7, 1, end.CodigoMunicipio, "Código do Município");
    for (const char* tag :
         {"EspecieDocumento", "SerieTalonario", "FormaPagamento", "NumeroParcelas"})
      g.wCampo(K::tcStr, "#1", tag, 1, 1, 1, "0", "Identificação do Ambiente");
  }

  g.wGrupo("/InfDeclaracaoPrestacaoServico");
  if (Forma::V2InfDeclaracaoDe(Provedor) == Forma::TV2InfDeclaracao::tcDeclaracao)
    g.wGrupo("/tcDeclaracaoPrestacaoServico");
}

void TNFSeW_ABRASFv2::GerarIdentificacaoRps() {
  TGerador& g = Gerador;
  const TIdentificacaoRps& rps = NFSe->IdentificacaoRps;
  g.wGrupo("IdentificacaoRps");
  g.wCampo(K::tcStr, "#1", "Numero", 1, 15, 1, Digitos(rps.Numero), "Numero do RPS");
  if (!Traco::V2SemSerie.Contem(Provedor))
    g.wCampo(K::tcStr, "#2", "Serie", 1, 5, 1, rps.Serie, "Serie do RPS");
  if (Traco::V2TipoR1.Contem(Provedor)) {
    g.wCampo(K::tcStr, "#3", "Tipo", 1, 2, 1, "R1", "Tipo do RPS");
  } else if (!Traco::V2SemTipo.Contem(Provedor)) {
    g.wCampo(K::tcStr, "#3", "Tipo", 1, 1, 1, NFSeConversao::TipoRPSParaCodigo(rps.Tipo),
             "Tipo do RPS");
  }
  g.wGrupo("/IdentificacaoRps");
}

void TNFSeW_ABRASFv2::GerarRpsSubstituido() {
  NFSeEscrita::GerarRpsSubstituido(Gerador, NFSe->RpsSubstituido);
}

void TNFSeW_ABRASFv2::GerarCompetencia() {
  TGerador& g = Gerador;
  const std::string& texto = NFSe->Competencia;
  constexpr std::string_view d = "Data de emissão";
  if (Traco::V2SemCompetencia.Contem(Provedor)) return;
  if (!texto.empty() && !Traco::V2CompetenciaSoDaEmissao.Contem(Provedor)) {
    if (Traco::V2CompetenciaTexto10.Contem(Provedor)) {
      g.wCampo(K::tcStr, "#4", "Competencia", 10, 10, 1, texto, d);
    } else if (Traco::V2CompetenciaData.Contem(Provedor)) {
      g.wCampo(K::tcDat, "#4", "Competencia", 10, 10, 1, DataDoTexto(texto), d);
    } else if (Traco::V2CompetenciaDataHora.Contem(Provedor)) {
      g.wCampo(K::tcDatHor, "#4", "Competencia", 19, 19, 0, DataDoTexto(texto), d);
    } else if (Traco::V2CompetenciaData19.Contem(Provedor)) {
      g.wCampo(K::tcDat, "#4", "Competencia", 19, 19, 0, DataDoTexto(texto), d);
    } else {
      g.wCampo(K::tcStr, "#4", "Competencia", 19, 19, 1, texto, d);
    }
    return;
  }
  if (Traco::V2CompetenciaData19.Contem(Provedor)) {
    g.wCampo(K::tcDat, "#4", "Competencia", 19, 19, 0, NFSe->DataEmissao, d);
  } else if (Traco::V2CompetenciaEmissaoDataHora.Contem(Provedor)) {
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
  if (Traco::V2PrestadorRazaoSocial.Contem(Provedor))
    g.wCampo(K::tcStr, "#35", "RazaoSocial", 1, 15, 1, NFSe->PrestadorServico.RazaoSocial,
             "Razão Social ou Nome");
  g.wCampo(K::tcStr, "#35", "InscricaoMunicipal", 1, 15, 0, p.InscricaoMunicipal,
           "Inscrição Municipal");
  if (Traco::V2PrestadorSenhas.Contem(Provedor)) {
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
    if (Traco::V2SemTomadorVazio.Contem(Provedor)) return;
    const bool servico = Traco::V2TomadorVazioServico.Contem(Provedor);
    g.wCampo(K::tcStr, "#", servico ? "TomadorServico" : "Tomador", 0, 1, 1, "");
    return;
  }
  const bool tomadorServico =
      Traco::V2TomadorServico.Contem(Provedor) ||
      (Traco::V2TomadorServico201.Contem(Provedor) && VersaoDados == "2.01") ||
      (Traco::V2TomadorServicoForaDe3136702.Contem(Provedor) && municipio != kMunicipioFintel) ||
      (Traco::V2TomadorServicoForaDe3115300.Contem(Provedor) && municipio != "3115300");
  const std::string grupo = tomadorServico ? "TomadorServico" : "Tomador";
  g.wGrupo(grupo);

  const TIdentificacaoTomador& idt = t.IdentificacaoTomador;
  const bool exterior = t.Endereco.UF == "EX";
  const bool ufPermite = Traco::V2IdentificacaoSemUF.Contem(Provedor)
                             ? !exterior
                             : !t.Endereco.UF.empty() && !exterior;
  if (ufPermite &&
      (!idt.CpfCnpj.empty() || !idt.InscricaoMunicipal.empty() || !idt.InscricaoEstadual.empty())) {
    g.wGrupo("IdentificacaoTomador");
    if (!idt.CpfCnpj.empty()) GerarCpfCnpj(g, "#36", Digitos(idt.CpfCnpj));
    g.wCampo(K::tcStr, "#37", "InscricaoMunicipal", 1, 15, 0, idt.InscricaoMunicipal,
             "Inscrição Municipal");
    if (Traco::V2TomadorInscricaoEstadual.Contem(Provedor))
      g.wCampo(K::tcStr, "#38", "InscricaoEstadual", 1, 30, 0, idt.InscricaoEstadual,
               "Inscrição Estadual");
    g.wGrupo("/IdentificacaoTomador");
  }

  const bool exteriorProprio = exterior && Traco::V2TomadorExterior.Contem(Provedor);
  if (exteriorProprio) g.wCampo(K::tcStr, "#38", "NifTomador", 1, 40, 0, t.NifTomador);
  g.wCampo(K::tcStr, "#38", "RazaoSocial", 1, 115, 0, t.RazaoSocial, "Razão Social ou Nome");

  if (!t.Endereco.Endereco.empty()) {
    if (exteriorProprio) {
      GerarEnderecoExterior();
    } else {
      const TEndereco& e = t.Endereco;
      g.wGrupo("Endereco");
      if (Traco::V2TipoLogradouro.Contem(Provedor)) {
        g.wCampo(K::tcStr, "#39", "TipoLogradouro", 1, 50, 0, e.TipoLogradouro, "Logradouro");
        g.wCampo(K::tcStr, "#39", "Logradouro", 1, 125, 0, e.Endereco, "Logradouro");
      } else {
        g.wCampo(K::tcStr, "#39", "Endereco", 1, 125, 0, e.Endereco, "Logradouro");
      }
      g.wCampo(K::tcStr, "#40", "Numero", 1, 10, 0, e.Numero, "Número");
      g.wCampo(K::tcStr, "#41", "Complemento", 1, 60,
               Traco::V2ComplementoObrigatorio.Contem(Provedor) ? 1 : 0, e.Complemento,
               "Complemento (Endereço)");
      g.wCampo(K::tcStr, "#42", "Bairro", 1, 60, 0, e.Bairro, "Bairro");
      const bool cepAntes = Traco::V2CepAntesSemUF.Contem(Provedor);
      if (cepAntes) g.wCampo(K::tcStr, "#45", "Cep", 8, 8, 0, Digitos(e.CEP), "CEP");
      const std::string codMun = Digitos(e.CodigoMunicipio);
      g.wCampo(K::tcStr, "#43", "CodigoMunicipio", 7, 7, 0, codMun, "Código do Município");
      if (!cepAntes) g.wCampo(K::tcStr, "#44", "Uf", 2, 2, 0, e.UF, "Sigla da UF");
      const bool soExterior = Traco::V2CodigoPaisSoExterior.Contem(Provedor);
      if (!Traco::V2TomadorSemCodigoPais.Contem(Provedor) && (!soExterior || codMun == "9999999"))
        g.wCampo(K::tcInt, "#34", "CodigoPais", 4, 4, 0, e.CodigoPais, "Código do País");
      if (!cepAntes)
        g.wCampo(K::tcStr, "#45", "Cep", 8, 8, Traco::V2CepObrigatorio.Contem(Provedor) ? 1 : 0,
                 Digitos(e.CEP), "CEP");
      g.wGrupo("/Endereco");
    }
  }

  const TContato& c = t.Contato;
  if (Traco::V2ContatoObrigatorio.Contem(Provedor)) {
    g.wGrupo("Contato");
    g.wCampo(K::tcStr, "#46", "Telefone", 1, 11, 1, Digitos(c.Telefone), "Telefone");
    g.wCampo(K::tcStr, "#47", "Email", 1, 80, 1, c.Email, "Endereço de Email");
    g.wGrupo("/Contato");
  } else if (!Traco::V2SemContato.Contem(Provedor) &&
             (!c.Telefone.empty() || !c.Email.empty())) {
    g.wGrupo("Contato");
    g.wCampo(K::tcStr, "#46", "Telefone", 1, 11, 0, Digitos(c.Telefone), "Telefone");
    if (Traco::V2ContatoDddTipo.Contem(Provedor)) {
      g.wCampo(K::tcStr, "#048", "Ddd", 1, 3, 0, c.DDD, "DDD");
      g.wCampo(K::tcStr, "#049", "TipoTelefone", 1, 2, 0, c.TipoTelefone, "Tipo Telefone");
    }
    g.wCampo(K::tcStr, "#47", "Email", 1, 80, 0, c.Email, "Endereço de Email");
    g.wGrupo("/Contato");
  }

  if (Traco::V2AtualizaTomador.Contem(Provedor)) {
    g.wCampo(K::tcStr, "#", "AtualizaTomador", 1, 1, 1,
             NFSeConversao::SimNaoParaCodigo(t.AtualizaTomador), "****");
    g.wCampo(K::tcStr, "#", "TomadorExterior", 1, 1, 1,
             NFSeConversao::SimNaoParaCodigo(t.TomadorExterior), "****");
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
  const bool virtual_ = Traco::V2IntermediarioCpfECnpj.Contem(Provedor);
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
           Traco::V2IntermediarioRazaoObrigatoria.Contem(Provedor) ? 1 : 0, i.RazaoSocial,
           "Razão Social ou Nome");
  if (IntermediarioComCodigoMunicipio(Provedor, VersaoDados))
    g.wCampo(K::tcStr, "#33", "CodigoMunicipio", 7, 7, 1, Digitos(i.CodigoMunicipio),
             "Código do Município");
  g.wGrupo("/Intermediario");
}

void TNFSeW_ABRASFv2::GerarConstrucaoCivil() {
  const TDadosConstrucaoCivil& c = NFSe->ConstrucaoCivil;
  if (c.CodigoObra.empty() && !Traco::V2ConstrucaoCivilSempre.Contem(Provedor)) return;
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
  const bool tcDadosServico = Traco::V2tcDadosServico.Contem(Provedor);
  if (tcDadosServico) g.wGrupo("tcDadosServico");
  g.wGrupo("Valores");
  if (Traco::V2BaseCalculoCRS.Contem(Provedor)) {
    valor("BaseCalculoCRS", "#13", "Valor do Serviço", 1, Currency());
    valor("IrrfIndenizacao", "#13", "Valor do Serviço", 1, Currency());
  }
  valor("ValorServicos", "#13", "Valor do Serviço", 1, v.ValorServicos);

  const bool issObrigatorio = Traco::V2RetencoesEIssObrigatorios.Contem(Provedor);
  if (Traco::V2RetencoesObrigatorias.Contem(Provedor) || issObrigatorio) {
    valor("ValorDeducoes", "#14", "Valor das deduções para ISSQN", 1, v.ValorDeducoes);
    retencoes(1);
    outras(1);
    if (issObrigatorio) valorIss(1);
  } else {
    if (!Traco::V2SemValorDeducoes.Contem(Provedor))
      valor("ValorDeducoes", "#14", "Valor das deduções para ISSQN",
            Traco::V2DeducoesObrigatorias.Contem(Provedor) ? 1 : 0, v.ValorDeducoes);
    if (Traco::V2RetencoesObrigatoriasOutrasOpcional.Contem(Provedor)) {
      retencoes(1);
      outras(0);
    } else if (Traco::V2RetencoesSemOutras.Contem(Provedor)) {
      retencoes(1);
    } else {
      retencoes(0);
      outras(0);
    }
    if (!Traco::V2SemValorIss.Contem(Provedor))
      valorIss(Traco::V2ValorIssObrigatorio.Contem(Provedor) ? 1 : 0);
  }

  if (Traco::V2OutrasRetencoesAposValores.Contem(Provedor)) outras(1);
  if (Traco::V2ValTotTributos.Contem(Provedor))
    g.wCampo(K::tcDe2, "#22", "ValTotTributos", 1, 15, 1, v.ValorTotalTributos);

  if (Traco::V2ValorIssRepetidoObrigatorio.Contem(Provedor)) {
    valorIss(1);
  } else if (Traco::V2ValorIssRepetidoOpcional.Contem(Provedor)) {
    valorIss(0);
  }

  const bool simples = NFSe->OptanteSimplesNacional == TnfseSimNao::snSim;
  auto aliquota = [&](K tipo, int16_t ocorrencias) {
    g.wCampo(tipo, "#25", "Aliquota", 1, 5, ocorrencias, v.Aliquota, "Alíquota");
  };
  if (Traco::V2AliquotaDe2Opcional.Contem(Provedor)) {
    aliquota(K::tcDe2, 0);
  } else if (Traco::V2AliquotaDe2Obrigatoria.Contem(Provedor)) {
    aliquota(K::tcDe2, 1);
  } else if (Traco::V2AliquotaDe4Obrigatoria.Contem(Provedor)) {
    aliquota(K::tcDe4, 1);
  } else if (Traco::V2AliquotaDe4Simples.Contem(Provedor)) {
    aliquota(K::tcDe4, simples ? 1 : 0);
  } else if (Traco::V2AliquotaDe4SoSimples.Contem(Provedor)) {
    if (simples) aliquota(K::tcDe4, 0);
  } else if (Traco::V2AliquotaDe2SoSimples.Contem(Provedor)) {
    if (simples) aliquota(K::tcDe2, 0);
  } else {
    aliquota(K::tcDe4, 0);
  }

  constexpr std::string_view kIncondicionado = "Valor Desconto Incondicionado";
  constexpr std::string_view kCondicionado = "Valor Desconto Condicionado";
  if (Traco::V2DescontosObrigatorios.Contem(Provedor)) {
    valor("DescontoIncondicionado", "#27", kIncondicionado, 1, v.DescontoIncondicionado);
    valor("DescontoCondicionado", "#28", kCondicionado, 1, v.DescontoCondicionado);
  } else if (Traco::V2DescontosOpcionais.Contem(Provedor)) {
    valor("DescontoIncondicionado", "#27", kIncondicionado, 0, v.DescontoIncondicionado);
    if (!Traco::V2SemDescontoCondicionado.Contem(Provedor))
      valor("DescontoCondicionado", "#28", kCondicionado, 0, v.DescontoCondicionado);
  } else if (Traco::V2SoDescontoIncondicionado.Contem(Provedor)) {
    valor("DescontoIncondicionado", "#27", kIncondicionado, 1, v.DescontoIncondicionado);
  } else {
    valor("DescontoCondicionado", "#27", kCondicionado, 0, v.DescontoCondicionado);
    valor("DescontoIncondicionado", "#28", kIncondicionado, 0, v.DescontoIncondicionado);
  }
  g.wGrupo("/Valores");

  if (!Traco::V2SemIssRetido.Contem(Provedor))
    g.wCampo(K::tcStr, "#20", "IssRetido", 1, 1, 1,
             NFSeConversao::SituacaoTributariaParaCodigo(v.IssRetido), "Indicador de ISS Retido");
  if (Traco::V2ResponsavelRetencaoSempre.Contem(Provedor) ||
      (v.IssRetido != TnfseSituacaoTributaria::stNormal &&
       !Traco::V2SemResponsavelRetencao.Contem(Provedor)))
    g.wCampo(K::tcStr, "#21", "ResponsavelRetencao", 1, 1, 1,
             NFSeConversao::ResponsavelRetencaoParaCodigo(s.ResponsavelRetencao),
             "Indicador de Responsável pela Retenção");

  if (!Traco::V2SemItemECnae.Contem(Provedor)) {
    std::string item = s.ItemListaServico;
    int16_t ocorrencias = 0;
    if (Traco::V2ItemDigitos.Contem(Provedor)) {
      item = Digitos(item);
    } else if (Traco::V2ItemSemZeroInicial.Contem(Provedor)) {
      if (!item.empty() && item[0] == '0') item = item.substr(1, 4);
    } else if (Traco::V2ItemObrigatorio.Contem(Provedor)) {
      ocorrencias = 1;
    }
    g.wCampo(K::tcStr, "#29", "ItemListaServico", 1, 5, ocorrencias, item,
             "Lista Prestação de Serviços");
    g.wCampo(K::tcStr, "#30", "CodigoCnae", 1, 7,
             Traco::V2CnaeObrigatorio.Contem(Provedor) ? 1 : 0, Digitos(s.CodigoCnae),
             "Classificação Nacional de Atividades Econômicas");
  }
  const bool discriminacaoAposCodigo = Traco::V2DiscriminacaoAposCodigo.Contem(Provedor);
  const bool aposMunicipio = Traco::V2CodigoEDiscriminacaoAposMunicipio.Contem(Provedor);
  if (!discriminacaoAposCodigo && !aposMunicipio) {
    if (Traco::V2CodigoTributacaoObrigatorio.Contem(Provedor)) {
      GerarCodigoTributacaoMunicipio(true, 1);
    } else if (Traco::V2CodigoTributacaoComoDigitado.Contem(Provedor)) {
      GerarCodigoTributacaoMunicipio(false, 0);
    } else {
      GerarCodigoTributacaoMunicipio(true, 0);
    }
    GerarDiscriminacao(s.Discriminacao);
  }
  if (discriminacaoAposCodigo) {
    GerarDiscriminacao(s.Discriminacao);
    GerarCodigoTributacaoMunicipio(false, 0);
  }
  g.wCampo(K::tcStr, "#33", "CodigoMunicipio", 1, 7, 1, Digitos(s.CodigoMunicipio),
           "Código do Município");
  if (aposMunicipio) {
    GerarCodigoTributacaoMunicipio(false, 0);
    GerarDiscriminacao(s.Discriminacao);
  }
  if (!Traco::V2SemCodigoPaisServico.Contem(Provedor))
    g.wCampo(K::tcInt, "#34", "CodigoPais", 4, 4,
             Traco::V2CodigoPaisObrigatorio.Contem(Provedor) ? 1 : 0,
             s.CodigoPais, "Código do País");
  if (!Traco::V2SemExigibilidade.Contem(Provedor)) {
    std::string exigibilidade = NFSeConversao::ExigibilidadeISSParaCodigo(s.ExigibilidadeISS);
    if (Traco::V2ExigibilidadeComZero.Contem(Provedor)) exigibilidade = "0" + exigibilidade;
    g.wCampo(K::tcStr, "#35", "ExigibilidadeISS", 1, 1, 1, exigibilidade,
             "Indicador da Exigibilidade do ISS");
  }
  if (!Traco::V2SemMunicipioIncidencia.Contem(Provedor))
    g.wCampo(K::tcInt, "#36", "MunicipioIncidencia", 7, 7,
             Traco::V2MunicipioIncidenciaObrigatorio.Contem(Provedor) ? 1 : 0,
             s.MunicipioIncidencia, "Municipio de Incidencia");
  g.wCampo(K::tcStr, "#37", "NumeroProcesso", 1, 30, tcDadosServico ? 1 : 0,
           s.NumeroProcesso, "Número do Processo");

  if (tcDadosServico) g.wGrupo("/tcDadosServico");
  if (Traco::V2ListaItensServico.Contem(Provedor)) GerarListaItensServico();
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
    g.wCampo(K::tcStr, "", "Tributavel", 1, 1, 0, NFSeConversao::SimNaoParaCodigo(it.Tributavel));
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
             NFSeConversao::SituacaoTributariaParaCodigo(s.Valores.IssRetido),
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
             NFSeConversao::ExigibilidadeISSParaCodigo(s.ExigibilidadeISS),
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
