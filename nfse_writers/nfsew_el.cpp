// The EL RPS. Every element carries Prefixo4; decimals use '.'.
#include "nfse_writers/nfsew_el.h"

#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_writers/nfsew_apoio.h"
#include "nfse_writers/nfsew_comum.h"

using namespace NFSeEscrita;

namespace {

std::string Digitos(std::string_view s) { return ZAVaUtil::SomenteDigitos(s); }

// Pads to two digits: 9 gives "#09" and 19 gives "#19".
std::string Id(int n) { return (n < 10 ? "#0" : "#") + std::to_string(n); }

// "2" for a CNPJ (more than 11 digits), "1" otherwise.
std::string IndicacaoCpfCnpj(std::string_view documento) {
  // Counts digits alone, so punctuation does not matter; an empty document gives "1".
  return ZAVaUtil::SomenteDigitos(documento).size() > 11 ? "2" : "1";
}

// The name as given, else the table's name without its "/UF", in upper case.
std::string NomeMunicipio(const TEndereco& e) {
  // A name of blanks counts as missing; any other is returned untouched, in its own case.
  if (!tv::Trim(e.xMunicipio).empty()) return e.xMunicipio;
  const std::string nome = NomeMunicipioDoTexto(e.CodigoMunicipio);
  const size_t n = tv::Utf8Length(nome);
  // Covers the empty name of an unknown code and keeps the unsigned n - 3 from wrapping.
  if (n <= 3) return {};
  // The last three characters are the slash and the state: "Serra/ES" has 8, keeps 5 and gives
  // "SERRA". Counting characters rather than bytes keeps accented names whole.
  return tv::UpperLatin(tv::Utf8Left(nome, n - 3));
}

}  // namespace

// Wraps the note in an Rps group. The decimal point and prefix are set before that group opens,
// and the identifier before GerarDadosRps, which writes it as its first field.
bool TNFSeW_EL::GerarXml() {
  TGerador& g = Gerador;
  IniciarDocumento();
  g.Opcoes.DecimalChar = '.';
  g.Prefixo = Prefixo4;
  g.wGrupo("Rps");
  // Right-aligned to 15 characters, the maximum declared for field #01: number "45" and series
  // "NF" give eleven zeros followed by "45NF".
  NFSe->InfID.ID = IdRpsDireita15(NFSe->IdentificacaoRps.Numero, NFSe->IdentificacaoRps.Serie);
  GerarDadosRps();
  g.wGrupo("/Rps");
  // Runs once the Rps group is closed, with the same identifier that was written inside it.
  g.gtAjustarRegistros(NFSe->InfID.ID);
  return SemAlertas();
}

// Writes the children of Rps in order: own fields, RPS identification, provider, taker,
// intermediary, services, totals, replaced RPS and closing remarks. Intermediary and replaced RPS
// may be absent; the provider, taker, services and totals methods are called for every note.
void TNFSeW_EL::GerarDadosRps() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  // In this layout the identifier is an element named Id, not an attribute. The name is kept in
  // the writer's Identificador, not in a local.
  Identificador = "Id";
  g.wCampo(K::tcStr, "#01", Identificador, 1, 15, 1, n.InfID.ID);
  // "1" for no2 alone; every other nature of operation gives "2".
  g.wCampo(K::tcStr, "#02", "LocalPrestacao", 1, 1, 1,
           n.NaturezaOperacao == TnfseNaturezaOperacao::no2 ? "1" : "2");
  // "2" for stRetencao alone; any other state gives "1".
  g.wCampo(K::tcStr, "#03", "IssRetido", 1, 1, 1,
           n.Servico.Valores.IssRetido == TnfseSituacaoTributaria::stRetencao ? "2" : "1");
  g.wCampo(K::tcDatHor, "#04", "DataEmissao", 19, 19, 1, n.DataEmissao, "Data de emissão");
  GerarIdentificacaoRps();
  GerarPrestador();
  GerarTomador();
  // A name or a document is enough to write the group; with neither, it is left out.
  if (!n.IntermediarioServico.RazaoSocial.empty() || !n.IntermediarioServico.CpfCnpj.empty())
    GerarIntermediarioServico();
  GerarServicos();
  GerarValores();
  GerarRpsSubstituido();  // only when its number is given
  g.wCampo(K::tcStr, "#90", "Observacao", 1, 255, 0, n.OutrasInformacoes);
  g.wCampo(K::tcStr, "#91", "Status", 1, 1, 1, NFSeConversao::StatusRPSParaCodigo(n.Status));
}

// The number is reduced to its digits, so "2024/15" is sent as "202415", while the series goes as
// given.
void TNFSeW_EL::GerarIdentificacaoRps() {
  TGerador& g = Gerador;
  const TIdentificacaoRps& r = NFSe->IdentificacaoRps;
  g.wGrupo("IdentificacaoRps");
  g.wCampo(K::tcStr, "#1", "Numero", 1, 15, 1, Digitos(r.Numero), "Numero do RPS");
  g.wCampo(K::tcStr, "#2", "Serie", 1, 5, 1, r.Serie, "Serie do RPS");
  g.wCampo(K::tcStr, "#3", "Tipo", 1, 1, 1, NFSeConversao::TipoRPSParaCodigo(r.Tipo),
           "Tipo do RPS");
  g.wGrupo("/IdentificacaoRps");
}

// Writes the address shared by provider and taker, numbering its nine fields from `id` on. The
// callers' own numbers leave just that room: 19 covers #19 to #27 before the provider's telephone
// at #28, and 40 covers #40 to #48 before the taker's at #49. A tenth field would collide with
// them.
void TNFSeW_EL::GerarEndereco(const TEndereco& e, int id) {
  TGerador& g = Gerador;
  g.wGrupo("Endereco");
  g.wCampo(K::tcStr, Id(id), "LogradouroTipo", 1, 125, 0, e.TipoLogradouro);
  g.wCampo(K::tcStr, Id(id + 1), "Logradouro", 1, 125, 0, e.Endereco);
  g.wCampo(K::tcStr, Id(id + 2), "LogradouroNumero", 1, 10, 0, e.Numero);
  g.wCampo(K::tcStr, Id(id + 3), "LogradouroComplemento", 1, 60, 0, e.Complemento);
  g.wCampo(K::tcStr, Id(id + 4), "Bairro", 1, 60, 0, e.Bairro);
  g.wCampo(K::tcStr, Id(id + 5), "CodigoMunicipio", 7, 7, 0, Digitos(e.CodigoMunicipio));
  // Name and state each fall back to the municipality code on their own, so an address holding
  // just the code can still yield both.
  g.wCampo(K::tcStr, Id(id + 6), "Municipio", 1, 100, 0, NomeMunicipio(e));
  g.wCampo(K::tcStr, Id(id + 7), "Uf", 2, 2, 0, UfDoEndereco(e));
  g.wCampo(K::tcStr, Id(id + 8), "Cep", 8, 8, 0, Digitos(e.CEP));
  g.wGrupo("/Endereco");
}

// Draws on three places: document and municipal registration from Prestador, names, address and
// contact from PrestadorServico, and the tax flags from the note itself.
void TNFSeW_EL::GerarPrestador() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  const TDadosPrestador& p = n.PrestadorServico;
  g.wGrupo("DadosPrestador");
  g.wGrupo("IdentificacaoPrestador");
  g.wCampo(K::tcStr, "#10", "CpfCnpj", 11, 14, 1, Digitos(n.Prestador.Cnpj));
  // By the digit count, as for the taker and as the batch message does: a
  // provider with a CPF is no CNPJ.
  g.wCampo(K::tcStr, "#11", "IndicacaoCpfCnpj", 1, 1, 1, IndicacaoCpfCnpj(n.Prestador.Cnpj));
  g.wCampo(K::tcStr, "#12", "InscricaoMunicipal", 1, 15, 0, n.Prestador.InscricaoMunicipal);
  g.wGrupo("/IdentificacaoPrestador");
  g.wCampo(K::tcStr, "#13", "RazaoSocial", 1, 115, 0, p.RazaoSocial);
  g.wCampo(K::tcStr, "#14", "NomeFantasia", 1, 115, 0, p.NomeFantasia);
  g.wCampo(K::tcStr, "#15", "IncentivadorCultural", 1, 1, 1,
           NFSeConversao::SimNaoParaCodigo(n.IncentivadorCultural));
  g.wCampo(K::tcStr, "#16", "OptanteSimplesNacional", 1, 1, 1,
           NFSeConversao::SimNaoParaCodigo(n.OptanteSimplesNacional));
  g.wCampo(K::tcStr, "#17", "NaturezaOperacao", 1, 1, 1,
           NFSeConversao::NaturezaOperacaoParaCodigo(n.NaturezaOperacao));
  g.wCampo(K::tcStr, "#18", "RegimeEspecialTributacao", 1, 1, 0,
           NFSeConversao::RegimeEspecialTributacaoParaCodigo(n.RegimeEspecialTributacao));
  GerarEndereco(p.Endereco, 19);
  g.wGrupo("Contato");
  g.wCampo(K::tcStr, "#28", "Telefone", 1, 11, 0, Digitos(p.Contato.Telefone));
  g.wCampo(K::tcStr, "#29", "Email", 1, 80, 1, p.Contato.Email);
  g.wGrupo("/Contato");
  g.wGrupo("/DadosPrestador");
}

// Unlike the intermediary, the taker is written without a test, so an empty one still produces the
// group and its required fields.
void TNFSeW_EL::GerarTomador() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  const TIdentificacaoTomador& i = t.IdentificacaoTomador;
  g.wGrupo("DadosTomador");
  g.wGrupo("IdentificacaoTomador");
  g.wCampo(K::tcStr, "#34", "CpfCnpj", 11, 14, 1, Digitos(i.CpfCnpj));
  g.wCampo(K::tcStr, "#35", "IndicacaoCpfCnpj", 1, 1, 1, IndicacaoCpfCnpj(i.CpfCnpj));
  g.wCampo(K::tcStr, "#36", "InscricaoMunicipal", 1, 15, 0, i.InscricaoMunicipal);
  g.wGrupo("/IdentificacaoTomador");
  g.wCampo(K::tcStr, "#38", "RazaoSocial", 1, 115, 0, t.RazaoSocial);
  g.wCampo(K::tcStr, "#39", "NomeFantasia", 1, 115, 0, t.RazaoSocial);
  GerarEndereco(t.Endereco, 40);
  g.wGrupo("Contato");
  g.wCampo(K::tcStr, "#49", "Telefone", 1, 11, 0, Digitos(t.Contato.Telefone));
  g.wCampo(K::tcStr, "#50", "Email", 1, 80, 1, t.Contato.Email);
  g.wGrupo("/Contato");
  g.wGrupo("/DadosTomador");
}

// Reached when GerarDadosRps found a name or a document, so either of the two may still be empty
// here.
void TNFSeW_EL::GerarIntermediarioServico() {
  TGerador& g = Gerador;
  const TIdentificacaoIntermediarioServico& i = NFSe->IntermediarioServico;
  // The name the provider's schema gives the group.
  g.wGrupo("IdentificacaoIntermediario");
  g.wCampo(K::tcStr, "#55", "RazaoSocial", 1, 115, 0, i.RazaoSocial);
  g.wCampo(K::tcStr, "#56", "CpfCnpj", 14, 14, 1, Digitos(i.CpfCnpj));
  g.wCampo(K::tcStr, "#57", "IndicacaoCpfCnpj", 1, 1, 1, IndicacaoCpfCnpj(i.CpfCnpj));
  g.wCampo(K::tcStr, "#58", "InscricaoMunicipal", 1, 15, 0, i.InscricaoMunicipal);
  g.wGrupo("/IdentificacaoIntermediario");
}

// Writes one Servico per item, in list order; an empty list leaves Servicos without children.
void TNFSeW_EL::GerarServicos() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  g.wGrupo("Servicos");
  for (int k = 0; k < s.ItemServico.Count(); ++k) {
    const TItemServicoCollectionItem& it = *s.ItemServico[k];
    g.wGrupo("Servico");
    // The CNAE belongs to the service as a whole and is repeated in every item.
    g.wCampo(K::tcStr, "#59", "CodigoCnae", 1, 7, 0, s.CodigoCnae);
    g.wCampo(K::tcStr, "#60", "CodigoServico116", 1, 5, 1, it.CodLCServ);
    // The service's municipal code for an item that gives none (required).
    g.wCampo(K::tcStr, "#61", "CodigoServicoMunicipal", 1, 20, 1,
             it.CodServ.empty() ? s.CodigoTributacaoMunicipio : it.CodServ);
    g.wCampo(K::tcDe4, "#62", "Quantidade", 1, 5, 1, it.Quantidade);
    g.wCampo(K::tcStr, "#63", "Unidade", 1, 20, 1, it.Unidade);
    // The item's own description when it has no detailed one.
    g.wCampo(K::tcStr, "#64", "Descricao", 1, 255, 1, it.Discriminacao.empty() ? it.Descricao : it.Discriminacao);
    // The model holds a percentage and the layout takes a fraction: 2.5 becomes 0.025. Four
    // decimals are needed, since two would turn that into 0.03 or 0.02.
    g.wCampo(K::tcDe4, "#65", "Aliquota", 1, 5, 1, it.Aliquota / 100);
    g.wCampo(K::tcDe4, "#66", "ValorServico", 1, 15, 1, it.ValorServicos);
    g.wCampo(K::tcDe4, "#67", "ValorIssqn", 1, 15, 1, it.ValorIss);
    g.wCampo(K::tcDe2, "#68", "ValorDesconto", 1, 15, 0, it.ValorDeducoes);
    g.wCampo(K::tcStr, "#69", "NumeroAlvara", 1, 15, 0, "");
    g.wGrupo("/Servico");
  }
  g.wGrupo("/Servicos");
}

// The totals are taken from the service's own values and not summed from the items written before,
// so whoever fills the note must keep the two in agreement. Only ValorServicos is declared
// required.
void TNFSeW_EL::GerarValores() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  g.wGrupo("Valores");
  g.wCampo(K::tcDe2, "#70", "ValorServicos", 1, 15, 1, v.ValorServicos);
  g.wCampo(K::tcDe2, "#71", "ValorDeducoes", 1, 15, 0, v.ValorDeducoes);
  g.wCampo(K::tcDe2, "#72", "ValorPis", 1, 15, 0, v.ValorPis);
  g.wCampo(K::tcDe2, "#73", "ValorCofins", 1, 15, 0, v.ValorCofins);
  g.wCampo(K::tcDe2, "#74", "ValorInss", 1, 15, 0, v.ValorInss);
  g.wCampo(K::tcDe2, "#75", "ValorIr", 1, 15, 0, v.ValorIr);
  g.wCampo(K::tcDe2, "#76", "ValorCsll", 1, 15, 0, v.ValorCsll);
  g.wCampo(K::tcDe2, "#77", "ValorIss", 1, 15, 0, v.ValorIss);
  g.wCampo(K::tcDe2, "#78", "ValorOutrasRetencoes", 1, 5, 0, v.OutrasRetencoes);
  g.wCampo(K::tcDe2, "#79", "ValorLiquidoNfse", 1, 15, 0, v.ValorLiquidoNfse);
  g.wCampo(K::tcDe2, "#80", "ValorIssRetido", 1, 15, 0, v.ValorIssRetido);
  g.wCampo(K::tcDe2, "#81", "OutrosDescontos", 1, 15, 0, v.OutrosDescontos);
  g.wGrupo("/Valores");
}

// The namespace must be spelled out in the call: this method hides the free function of the same
// name, and an unqualified call would find the method, which takes no arguments. The shared
// function does nothing when the replaced number is empty, so no test is needed here.
void TNFSeW_EL::GerarRpsSubstituido() {
  // The same group, fields and identifiers as the ABRASF layouts write.
  NFSeEscrita::GerarRpsSubstituido(Gerador, NFSe->RpsSubstituido);
}
