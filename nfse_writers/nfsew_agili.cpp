// The Agili RPS. Version 1 writes the layout's negative codes inside Codigo
// groups and puts the provider before the inner Rps; version 2 writes the
// national codes as plain elements. Every element carries Prefixo4.
#include "nfse_writers/nfsew_agili.h"

#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfsew_comum.h"
#include "nfse_writers/nfsew_proprios.h"

using namespace NFSeEscrita;
using ZAVaUtil::SomenteDigitos;

namespace NFSeAgili {

// Only these three kinds have an Agili code. Anything else, trNone included, gives an empty text,
// and GerarIdentificacaoRps still passes that text to the mandatory Tipo field of version 1.
std::string TipoRPSParaCodigoAgili(TnfseTipoRPS valor) {
  switch (valor) {
    case TnfseTipoRPS::trRPS:
      return "-2";
    case TnfseTipoRPS::trNFConjugada:
      return "-4";
    case TnfseTipoRPS::trCupom:
      return "-5";
    default:
      return "";
  }
}

// An empty result means the regime has no code in the version 1 layout.
// GerarRegimeEspecialTributacao relies on that to leave the whole group out instead of writing a
// group with an empty Codigo.
std::string RegimeEspecialTributacaoParaCodigoAgili(TnfseRegimeEspecialTributacao valor) {
  using R = TnfseRegimeEspecialTributacao;
  switch (valor) {
    case R::retEstimativa:
      return "-2";
    case R::retCooperativa:
      return "-4";
    case R::retMicroempresarioIndividual:
      return "-5";
    case R::retMicroempresarioEmpresaPP:
      return "-6";
    default:
      return "";
  }
}

// The code is computed from the enumerator's position, so an ordinal of 2 becomes "-3". Reordering
// the enumeration or inserting a value in the middle would silently change the codes sent.
std::string ExigibilidadeISSParaCodigoAgili(TnfseExigibilidadeISS valor) {
  // "-1" to "-8" in declaration order.
  return "-" + std::to_string(static_cast<int>(valor) + 1);
}

std::string ResponsavelRetencaoParaCodigoAgili(TnfseResponsavelRetencao valor) {
  switch (valor) {
    case TnfseResponsavelRetencao::ptTomador:
      return "-1";
    case TnfseResponsavelRetencao::rtIntermediario:
      return "-2";
    case TnfseResponsavelRetencao::rtPrestador:
      return "-3";
  }
  // Reached by a value outside the three cases. The caller passes the result to an optional
  // Codigo, so the empty text leaves only that element out, not its ResponsavelISSQN group.
  return "";
}

// Only snSim counts as yes; every other value becomes "0", so the field never receives an empty
// text.
std::string SimNaoParaCodigoAgili(TnfseSimNao valor) {
  return valor == TnfseSimNao::snSim ? "1" : "0";
}

}  // namespace NFSeAgili

using namespace NFSeAgili;

// Punctuates a seven-digit CNAE: "6201501" is cut into 62, 0, 1, 5 and 01 and becomes
// "62.0.1-5.01". Existing punctuation is dropped first, so a code already in this form comes out
// the same. With any other digit count the bare digits are returned, and an empty code stays
// empty.
std::string TNFSeW_Agili::FormatarCodigoCnae(std::string_view codigo) {
  const std::string d = SomenteDigitos(codigo);
  if (d.size() != 7) return d;
  return d.substr(0, 2) + "." + d.substr(2, 1) + "." + d.substr(3, 1) + "-" + d.substr(4, 1) + "." +
         d.substr(5, 2);
}

bool TNFSeW_Agili::GerarXml() {
  TGerador& g = Gerador;
  IniciarDocumento();
  g.Prefixo = Prefixo4;
  // MontarAtributo joins URL and DefTipos into the namespace, so the service name has to replace
  // DefTipos before that call. The setting is overwritten on the writer itself, and whatever the
  // caller had put there is lost.
  DefTipos = ServicoEnviar;
  MontarAtributo();
  g.wGrupo("Rps" + Atributo);
  // Stored in the caller's record, where ObterNomeArquivo implementations based on
  // NomeArquivoPeloInfID would also look. Number "12" with series "A" gives "12A"; only the number
  // is reduced to digits, the series goes in as typed.
  NFSe->InfID.ID = SomenteDigitos(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
  GerarInfDeclaracaoPrestacaoServico();
  g.wGrupo("/Rps");
  g.gtAjustarRegistros(NFSe->InfID.ID);
  return SemAlertas();
}

void TNFSeW_Agili::GerarInfDeclaracaoPrestacaoServico() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  g.wGrupo("InfDeclaracaoPrestacaoServico");
  // The two layouts want these blocks in opposite order. The replaced invoice exists only in
  // version 1, between the provider and the Rps, and is written only when digits remain after
  // cleaning.
  if (V1()) {
    GerarIdentificacaoPrestador();
    const std::string substituida = SomenteDigitos(NFSe->NfseSubstituida);
    if (!substituida.empty()) g.wCampo(K::tcStr, "", "NfseSubstituida", 1, 15, 1, substituida);
    GerarRps();
  } else {
    GerarRps();
    GerarIdentificacaoPrestador();
  }
  GerarTomador();
  GerarIntermediario();
  GerarConstrucaoCivil();
  GerarRegimeEspecialTributacao();

  g.wCampo(K::tcStr, "#7", "OptanteSimplesNacional", 1, 1, 1,
           SimNaoParaCodigoAgili(NFSe->OptanteSimplesNacional));
  g.wCampo(K::tcStr, "", "OptanteMEISimei", 1, 1, 1, SimNaoParaCodigoAgili(NFSe->OptanteMEISimei));
  // Only stRetencao is reported as withheld. Every other tax situation, substitution included, is
  // written as "0".
  g.wCampo(K::tcStr, "", V1() ? "ISSQNRetido" : "IssRetido", 1, 1, 1,
           s.Valores.IssRetido == TnfseSituacaoTributaria::stRetencao ? "1" : "0");
  GerarResponsavelRetencao();

  // The provider's municipality chooses the activity element. An empty code
  // takes the general element with an alert; a code that is no number ends
  // the generation.
  const std::string& municipioTexto = NFSe->PrestadorServico.Endereco.CodigoMunicipio;
  // Zero stands for an empty municipality code: it lets the choice of activity element below go on
  // to the general name after the alert has been recorded.
  int64_t municipio = 0;
  if (municipioTexto.empty()) {
    AlertaDoEscritor(g, "CodigoMunicipio", "Nenhum valor informado (município do prestador)");
  } else {
    municipio = InteiroDoCampo("PrestadorServico.Endereco.CodigoMunicipio", municipioTexto);
  }
  std::string atividade = "CodigoAtividadeEconomica";
  if (Municipios::AgiliAtividadeCnae.Contem(municipio)) {
    atividade = "CodigoCnaeAtividadeEconomica";
  } else if (Municipios::AgiliAtividadeItemLei116.Contem(municipio)) {
    atividade = "ItemLei116AtividadeEconomica";
  }
  // The value is chosen separately from the element name above. The municipal taxation code wins
  // whenever it holds more than blanks; otherwise the CNAE is used, punctuated in version 1 and as
  // held in the record in version 2.
  std::string valorAtividade = s.CodigoTributacaoMunicipio;
  if (tv::Trim(valorAtividade).empty())
    valorAtividade = V1() ? FormatarCodigoCnae(s.CodigoCnae) : s.CodigoCnae;
  g.wCampo(K::tcStr, "", atividade, 1, 140, 1, valorAtividade);
  // Depends on the version setting itself, not on V1(). This copy of the CNAE is optional and
  // always bare digits, even when the activity element above already carries the same code.
  if (VersaoNFSe == TVersaoNFSe::ve200)
    g.wCampo(K::tcStr, "#30", "CodigoCnae", 1, 15, 0, SomenteDigitos(s.CodigoCnae));

  GerarExigibilidadeISS();
  g.wCampo(K::tcStr, "", "BeneficioProcesso", 1, 30, 0, s.NumeroProcesso);
  // Version 1 wraps the code in a group and treats it as a mandatory integer; version 2 writes it
  // as an optional text directly under the declaration.
  if (V1()) {
    g.wGrupo("MunicipioIncidencia");
    g.wCampo(K::tcInt, "#36", "CodigoMunicipioIBGE", 7, 7, 1, s.MunicipioIncidencia);
    g.wGrupo("/MunicipioIncidencia");
  } else {
    g.wCampo(K::tcStr, "", "MunicipioIncidencia", 7, 7, 0, std::to_string(s.MunicipioIncidencia));
  }
  GerarValores();
  GerarListaServico();
  if (V1()) g.wCampo(K::tcStr, "", "Versao", 4, 4, 1, "1.00");
  g.wGrupo("/InfDeclaracaoPrestacaoServico");
}

// Writes the inner Rps, distinct from the root of the same name. With Identificador "Id" and
// InfID.ID "12A" it opens as Rps Id="rps12A". While Identificador is empty the attribute is left
// out, since an attribute without a name would break the XML.
void TNFSeW_Agili::GerarRps() {
  TGerador& g = Gerador;
  if (Identificador.empty()) {
    g.wGrupo("Rps");
  } else {
    g.wGrupo("Rps" + AtributoXml(Identificador, "rps" + NFSe->InfID.ID));
  }
  GerarIdentificacaoRps();
  g.wCampo(K::tcDat, "#4", "DataEmissao", 10, 10, 1, NFSe->DataEmissao, "Data de emissão");
  g.wGrupo("/Rps");
}

void TNFSeW_Agili::GerarIdentificacaoRps() {
  TGerador& g = Gerador;
  const TIdentificacaoRps& rps = NFSe->IdentificacaoRps;
  g.wGrupo("IdentificacaoRps");
  g.wCampo(K::tcStr, "#1", "Numero", 1, 15, 1, SomenteDigitos(rps.Numero), "Numero do RPS");
  g.wCampo(K::tcStr, "#2", "Serie", 1, 5, 1, rps.Serie, "Serie do RPS");
  // Version 1 needs room for two characters because its codes carry a minus sign, as in "-2"; the
  // national codes of version 2 have one.
  if (V1()) {
    g.wCampo(K::tcStr, "#3", "Tipo", 1, 2, 1, TipoRPSParaCodigoAgili(rps.Tipo), "Tipo do RPS");
  } else {
    g.wCampo(K::tcStr, "#3", "Tipo", 1, 1, 1, NFSeConversao::TipoRPSParaCodigo(rps.Tipo),
             "Tipo do RPS");
  }
  g.wGrupo("/IdentificacaoRps");
}

// The digit count alone decides the element: more than 11 digits is a Cnpj, anything else a Cpf. A
// 12-digit number is therefore measured against the 14 of a Cnpj, and an empty document becomes an
// empty mandatory Cpf. The id comes from the caller so that an alert points to the right party.
void TNFSeW_Agili::GerarCpfCnpjAgili(std::string_view id, std::string_view documento) {
  TGerador& g = Gerador;
  const std::string d = SomenteDigitos(documento);
  g.wGrupo("CpfCnpj");
  if (d.size() > 11) {
    g.wCampo(K::tcStr, id, "Cnpj", 14, 14, 1, d);
  } else {
    g.wCampo(K::tcStr, id, "Cpf", 11, 11, 1, d);
  }
  g.wGrupo("/CpfCnpj");
}

void TNFSeW_Agili::GerarIdentificacaoPrestador() {
  TGerador& g = Gerador;
  g.wGrupo("IdentificacaoPrestador");
  // The digital key is a credential: no alert repeats it.
  wCampoCredencial(K::tcStr, "", "ChaveDigital", 32, 32, 1, NFSe->Prestador.ChaveAcesso, "");
  GerarCpfCnpjAgili("#34", NFSe->Prestador.Cnpj);
  g.wCampo(K::tcStr, "#35", "InscricaoMunicipal", 1, 15, 0, NFSe->Prestador.InscricaoMunicipal);
  g.wGrupo("/IdentificacaoPrestador");
}

void TNFSeW_Agili::GerarTomador() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  // These five fields decide whether there is a taker at all. One with only a city, postal code or
  // registration counts as absent and is written as a single empty Tomador, whose minimum length
  // of 0 allows it.
  if (t.IdentificacaoTomador.CpfCnpj.empty() && t.RazaoSocial.empty() &&
      t.Endereco.Endereco.empty() && t.Contato.Telefone.empty() && t.Contato.Email.empty()) {
    g.wCampo(K::tcStr, "#", "Tomador", 0, 1, 1, "");
    return;
  }
  // The state "EX" alone marks a foreign taker; the country code is not consulted. It drops the
  // identification group, sets LocalEndereco to "2" and selects the short EnderecoExterior in
  // place of the full address.
  const bool exterior = t.Endereco.UF == "EX";
  const bool v1 = V1();
  g.wGrupo("DadosTomador");
  if (!exterior) {
    g.wGrupo("IdentificacaoTomador");
    GerarCpfCnpjAgili("#36", t.IdentificacaoTomador.CpfCnpj);
    g.wCampo(K::tcStr, "#37", "InscricaoMunicipal", 1, 15, 0,
             t.IdentificacaoTomador.InscricaoMunicipal);
    g.wGrupo("/IdentificacaoTomador");
  }
  g.wCampo(K::tcStr, "#38", "RazaoSocial", 1, 115, 0, t.RazaoSocial);
  g.wCampo(K::tcStr, "", "LocalEndereco", 1, 1, 1, exterior ? "2" : "1");
  const TEndereco& e = t.Endereco;
  const std::string pais = std::to_string(e.CodigoPais);
  if (exterior) {
    g.wGrupo("EnderecoExterior");
    g.wCampo(K::tcStr, "", "Descricao", 1, 125, 0, e.Endereco);
    g.wGrupo("Pais");
    g.wCampo(K::tcStr, "", "CodigoPaisBacen", 4, 4, 1, pais);
    g.wCampo(K::tcStr, "", "Descricao", 0, 300, 0, e.xPais);
    g.wGrupo("/Pais");
    g.wGrupo("/EnderecoExterior");
  } else {
    // Both versions share this sequence of fields but not their limits: Complemento, for instance,
    // takes 300 characters in version 1 and 30 in version 2. A change to one limit must keep the
    // other branch of its condition.
    g.wGrupo("Endereco");
    g.wCampo(K::tcStr, "", "TipoLogradouro", 1, v1 ? 120 : 30, 1, e.TipoLogradouro);
    g.wCampo(K::tcStr, "#39", "Logradouro", 1, 120, 1, e.Endereco);
    g.wCampo(K::tcStr, "#40", "Numero", 1, v1 ? 10 : 15, v1 ? 0 : 1, e.Numero);
    g.wCampo(K::tcStr, "#41", "Complemento", 1, v1 ? 300 : 30, 0, e.Complemento);
    g.wCampo(K::tcStr, "#42", "Bairro", 1, v1 ? 120 : 30, 0, e.Bairro);
    // Version 1 nests city and country in groups with descriptions; version 2 has only the plain
    // codes. The country code is mandatory in the first form and optional in the second.
    if (v1) {
      g.wGrupo("Municipio");
      g.wCampo(K::tcStr, "#43", "CodigoMunicipioIBGE", 7, 7, 1, SomenteDigitos(e.CodigoMunicipio));
      g.wCampo(K::tcStr, "", "Descricao", 1, 300, 0, e.xMunicipio);
      g.wCampo(K::tcStr, "#44", "Uf", 2, 2, 0, e.UF);
      g.wGrupo("/Municipio");
      g.wGrupo("Pais");
      g.wCampo(K::tcStr, "", "CodigoPaisBacen", 4, 4, 1, pais);
      g.wCampo(K::tcStr, "", "Descricao", 0, 300, 0, e.xPais);
      g.wGrupo("/Pais");
    } else {
      g.wCampo(K::tcStr, "#43", "CodigoMunicipio", 7, 7, 0, SomenteDigitos(e.CodigoMunicipio));
      g.wCampo(K::tcStr, "#44", "Uf", 2, 2, 0, e.UF);
      g.wCampo(K::tcStr, "", "CodigoPais", 4, 4, 0, pais);
    }
    g.wCampo(K::tcStr, "#45", "Cep", 8, 8, 1, SomenteDigitos(e.CEP));
    g.wGrupo("/Endereco");
  }
  if (!t.Contato.Telefone.empty() || !t.Contato.Email.empty()) {
    g.wGrupo("Contato");
    g.wCampo(K::tcStr, "#46", "Telefone", 1, v1 ? 14 : 11, 0, SomenteDigitos(t.Contato.Telefone));
    g.wCampo(K::tcStr, "#47", "Email", 1, v1 ? 300 : 120, 0, t.Contato.Email);
    g.wGrupo("/Contato");
    g.wCampo(K::tcStr, "", "InscricaoEstadual", 1, v1 ? 20 : 15, 0,
             t.IdentificacaoTomador.InscricaoEstadual);
  }
  g.wGrupo("/DadosTomador");
}

void TNFSeW_Agili::GerarIntermediario() {
  TGerador& g = Gerador;
  const TIdentificacaoIntermediarioServico& i = NFSe->IntermediarioServico;
  // Either a name or a document is enough to write the group. With only a name, the mandatory
  // document is still attempted and goes out as an empty Cpf.
  if (i.RazaoSocial.empty() && i.CpfCnpj.empty()) return;
  g.wGrupo("Intermediario");
  g.wGrupo("IdentificacaoIntermediario");
  GerarCpfCnpjAgili("#49", i.CpfCnpj);
  g.wCampo(K::tcStr, "#50", "InscricaoMunicipal", 1, 15, 0, i.InscricaoMunicipal);
  g.wGrupo("/IdentificacaoIntermediario");
  g.wCampo(K::tcStr, "#48", "RazaoSocial", 1, 115, 0, i.RazaoSocial);
  g.wGrupo("/Intermediario");
}

void TNFSeW_Agili::GerarConstrucaoCivil() {
  TGerador& g = Gerador;
  const TDadosConstrucaoCivil& c = NFSe->ConstrucaoCivil;
  // The work code decides the whole group: an Art without it is not written, while a work code
  // without an Art still writes the mandatory Art field.
  if (c.CodigoObra.empty()) return;
  g.wGrupo("ConstrucaoCivil");
  g.wCampo(K::tcStr, "#51", "CodigoObra", 1, 15, 1, c.CodigoObra);
  g.wCampo(K::tcStr, "#52", "Art", 1, 15, 1, c.Art);
  g.wGrupo("/ConstrucaoCivil");
}

// Version 2 writes the national code in every case, as a mandatory field. Version 1 writes its
// group only for the regimes that have an Agili code.
void TNFSeW_Agili::GerarRegimeEspecialTributacao() {
  TGerador& g = Gerador;
  if (!V1()) {
    g.wCampo(K::tcStr, "#6", "RegimeEspecialTributacao", 1, 1, 1,
             NFSeConversao::RegimeEspecialTributacaoParaCodigo(NFSe->RegimeEspecialTributacao));
    return;
  }
  const std::string codigo =
      RegimeEspecialTributacaoParaCodigoAgili(NFSe->RegimeEspecialTributacao);
  if (codigo.empty()) return;
  g.wGrupo("RegimeEspecialTributacao");
  g.wCampo(K::tcStr, "", "Codigo", 1, 2, 1, codigo);
  g.wGrupo("/RegimeEspecialTributacao");
}

void TNFSeW_Agili::GerarResponsavelRetencao() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  // In version 2 the responsible party appears only when the tax situation is not stNormal.
  // Version 1 always opens its group, whatever the situation, and only the Codigo inside is
  // optional.
  if (!V1()) {
    if (s.Valores.IssRetido != TnfseSituacaoTributaria::stNormal)
      g.wCampo(K::tcStr, "", "ResponsavelRetencao", 1, 1, 0,
               NFSeConversao::ResponsavelRetencaoParaCodigo(s.ResponsavelRetencao));
    return;
  }
  g.wGrupo("ResponsavelISSQN");
  g.wCampo(K::tcStr, "", "Codigo", 1, 2, 0,
           ResponsavelRetencaoParaCodigoAgili(s.ResponsavelRetencao));
  g.wGrupo("/ResponsavelISSQN");
}

void TNFSeW_Agili::GerarExigibilidadeISS() {
  TGerador& g = Gerador;
  const TnfseExigibilidadeISS e = NFSe->Servico.ExigibilidadeISS;
  if (!V1()) {
    g.wCampo(K::tcStr, "", "ExigibilidadeIss", 1, 1, 1,
             NFSeConversao::ExigibilidadeISSParaCodigo(e));
    return;
  }
  g.wGrupo("ExigibilidadeISSQN");
  g.wCampo(K::tcStr, "", "Codigo", 1, 2, 1, ExigibilidadeISSParaCodigoAgili(e));
  g.wGrupo("/ExigibilidadeISSQN");
}

void TNFSeW_Agili::GerarValores() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  const bool v1 = V1();
  g.wCampo(K::tcDe2, "#13", "ValorServicos", 1, 15, 1, v.ValorServicos);
  g.wCampo(K::tcDe2, "#14", "ValorDescontos", 1, 15, 1, v.DescontoIncondicionado);
  g.wCampo(K::tcDe2, "#15", "ValorPis", 1, 15, 1, v.ValorPis);
  g.wCampo(K::tcDe2, "#16", "ValorCofins", 1, 15, 1, v.ValorCofins);
  g.wCampo(K::tcDe2, "#17", "ValorInss", 1, 15, 1, v.ValorInss);
  g.wCampo(K::tcDe2, "#18", v1 ? "ValorIrrf" : "ValorIr", 1, 15, 1, v.ValorIr);
  g.wCampo(K::tcDe2, "#19", "ValorCsll", 1, 15, 1, v.ValorCsll);
  g.wCampo(K::tcDe2, "#23", "ValorOutrasRetencoes", 1, 15, 1, v.OutrasRetencoes);
  // From here the versions differ in names as well as fields. The rate is written as the record
  // holds it, without the division by 100 that some ABRASF version 1 providers need.
  if (v1) {
    g.wCampo(K::tcDe2, "#24", "ValorBaseCalculoISSQN", 1, 15, 0, v.BaseCalculo);
    g.wCampo(K::tcDe2, "#25", "AliquotaISSQN", 1, 5, 0, v.Aliquota);
    g.wCampo(K::tcDe2, "#21", "ValorISSQNCalculado", 1, 15, 0, v.ValorIss);
    // The tax to collect repeats the calculated tax, and only for a provider explicitly marked as
    // outside Simples Nacional; for the others just the calculated amount is written.
    if (NFSe->OptanteSimplesNacional == TnfseSimNao::snNao)
      g.wCampo(K::tcDe2, "#21", "ValorISSQNRecolher", 1, 15, 0, v.ValorIss);
  } else {
    g.wCampo(K::tcDe2, "#24", "ValorBaseCalculoIss", 1, 15, 0, v.BaseCalculo);
    g.wCampo(K::tcDe2, "#25", "Aliquota", 1, 5, 0, v.Aliquota);
    g.wCampo(K::tcDe2, "#21", "ValorIss", 1, 15, 0, v.ValorIss);
  }
  g.wCampo(K::tcDe2, "", "ValorDeducaoConstCivil", 1, 15, 1, Currency());
  g.wCampo(K::tcDe2, "", "ValorLiquido", 1, 15, 1, v.ValorLiquidoNfse);
  if (v1) g.wCampo(K::tcStr, "", "Observacao", 1, 4000, 0, NFSe->OutrasInformacoes);
}

void TNFSeW_Agili::GerarListaServico() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  // The default of 0 covers an empty code. A code that is not a number has already ended the
  // generation in GerarInfDeclaracaoPrestacaoServico, which runs first.
  const int64_t municipio = tv::StrToInt64Def(NFSe->PrestadorServico.Endereco.CodigoMunicipio, 0);
  const bool v1 = V1();
  g.wGrupo("ListaServico");
  for (int i = 0; i < s.ItemServico.Count(); ++i) {
    const TItemServicoCollectionItem& it = *s.ItemServico.Items(i);
    // Rebuilds the item code without leading zeros and with one dot before the last two digits:
    // "01.07" becomes 107 and then "1.07", while "14.01" comes back unchanged. An item without
    // digits becomes "0", and codes of one or two digits get no dot.
    std::string codigo = std::to_string(tv::StrToInt64Def(SomenteDigitos(it.CodLCServ), 0));
    if (codigo.size() > 2) codigo.insert(codigo.size() - 2, ".");
    g.wGrupo("DadosServico");
    // Each semicolon typed in the description marks a line break and is replaced by the provider's
    // own mark. With the default QuebradeLinha, itself a semicolon, the text stays as it is.
    g.wCampo(K::tcStr, "#32", "Discriminacao", 1, 2000, 1,
             ZAVaUtil::SubstituirOcorrencias(it.Discriminacao, ";", QuebradeLinha,
                                             ZAVaUtil::soTodas | ZAVaUtil::soIgnorarCaixa));
    // The fields of an item depend on version and municipality. Version 2 gives quantities two
    // decimals, version 1 four. Where the activity element is already the CNAE one, the item omits
    // CodigoCnae; another set of municipalities takes the quantity alone. In the remaining case
    // the CNAE comes from the service, so all items repeat the same one.
    if (!v1) {
      g.wCampo(K::tcStr, "#29", "ItemLei116", 1, 15, 0, codigo);
      g.wCampo(K::tcDe2, "#13", "Quantidade", 1, 17, 1, it.Quantidade);
    } else if (Municipios::AgiliAtividadeCnae.Contem(municipio)) {
      g.wCampo(K::tcStr, "#29", "ItemLei116", 1, 140, 1, codigo);
      g.wCampo(K::tcDe4, "#13", "Quantidade", 1, 17, 1, it.Quantidade);
    } else if (Municipios::AgiliItemSoQuantidade.Contem(municipio)) {
      g.wCampo(K::tcDe4, "#13", "Quantidade", 1, 17, 1, it.Quantidade);
    } else {
      g.wCampo(K::tcStr, "#30", "CodigoCnae", 1, 7, 0, FormatarCodigoCnae(s.CodigoCnae));
      g.wCampo(K::tcStr, "#29", "ItemLei116", 1, 140, 1, codigo);
      g.wCampo(K::tcDe4, "#13", "Quantidade", 1, 17, 1, it.Quantidade);
    }
    g.wCampo(K::tcDe2, "#13", "ValorServico", 1, 15, 1, it.ValorUnitario);
    g.wCampo(K::tcDe2, "#14", "ValorDesconto", 1, 15, 1, it.DescontoIncondicionado);
    g.wGrupo("/DadosServico");
  }
  g.wGrupo("/ListaServico");
}
