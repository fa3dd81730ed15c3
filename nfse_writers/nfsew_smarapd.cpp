// The SMARAPD RPS: only the root carries Prefixo4; every field is required;
// ',' decimals.
#include "nfse_writers/nfsew_smarapd.h"

#include "helpers/number_format.h"
#include "helpers/number_parse.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/nfse_municipios.h"
#include "nfse_writers/nfsew_comum.h"

using namespace NFSeEscrita;

namespace {

// The municipality code that marks a taker abroad. GerarTomador compares it as text, so a code
// with blanks or a mask does not match.
constexpr std::string_view kExterior = "9999999";

std::string Digitos(std::string_view s) { return ZAVaUtil::SomenteDigitos(s); }

}  // namespace

// Writes the prefixed root around GerarNfd, which works without a prefix. The ',' must be set
// before the first amount is written, and the model's ID before gtAjustarRegistros reads it.
bool TNFSeW_SMARAPD::GerarXml() {
  TGerador& g = Gerador;
  IniciarDocumento();
  g.Prefixo = Prefixo4;
  g.Opcoes.DecimalChar = ',';
  // Emptied before the root is opened, so that no attribute text set earlier is still there when
  // tbnfd is written.
  Atributo.clear();
  g.wGrupo("tbnfd");
  // The digits of the number are followed by the series unchanged: number 12-3 with series E gives
  // 123E.
  NFSe->InfID.ID = Digitos(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
  GerarNfd();
  // The end tag carries the prefix of its start tag, so that a prefixed
  // document stays well-formed.
  g.Prefixo = Prefixo4;
  g.wGrupo("/tbnfd");
  g.gtAjustarRegistros(NFSe->InfID.ID);
  return SemAlertas();
}

// Clears the prefix for the whole nfd element and leaves it cleared; the caller has to restore it
// before closing the root. The order of the calls is the order of the elements in the XML, so
// moving a call moves its fields.
void TNFSeW_SMARAPD::GerarNfd() {
  TGerador& g = Gerador;
  g.Prefixo.clear();
  g.wGrupo("nfd");
  GerarIdentificacao();
  GerarTomador();
  g.wCampo(K::tcStr, "", "observacao", 1, 500, 1, NFSe->OutrasInformacoes);
  GerarFaturas();
  GerarServicos();
  GerarTransportadora();
  GerarTributos();
  GerarDeducoes();
  const TNFSe& n = *NFSe;
  // The same value for each RPS; nothing in the model changes it. The same goes for codigoseriert
  // below.
  g.wCampo(K::tcStr, "", "tributadonomunicipio", 1, 5, 1, "true");
  g.wCampo(K::tcStr, "", "numerort", 1, 2, 1, n.IdentificacaoRps.Numero);
  g.wCampo(K::tcStr, "", "codigoseriert", 1, 2, 1, "17");
  // This is the date of the RPS, DataEmissaoRps; dataemissao in GerarIdentificacao comes from the
  // separate DataEmissao.
  g.wCampo(K::tcDatVcto, "", "dataemissaort", 1, 21, 1, n.DataEmissaoRps);
  // Without a Competencia the element is left out. Passing the empty text on would ask for a
  // required field with no content.
  if (!n.Competencia.empty()) g.wCampo(K::tcStr, "", "fatorgerador", 1, 21, 1, n.Competencia);
  g.wGrupo("/nfd");
}

void TNFSeW_SMARAPD::GerarIdentificacao() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  // The document number is fixed at "0", as codigocidade below is fixed at "3". The number and
  // series of the RPS itself go to other fields.
  g.wCampo(K::tcStr, "", "numeronfd", 1, 12, 1, "0");
  g.wCampo(K::tcStr, "", "codseriedocumento", 1, 12, 1, n.IdentificacaoRps.Serie);
  g.wCampo(K::tcStr, "", "codnaturezaoperacao", 1, 12, 1,
           NFSeConversao::NaturezaOperacaoParaCodigo(n.NaturezaOperacao));
  g.wCampo(K::tcStr, "", "codigocidade", 1, 12, 1, "3");
  g.wCampo(K::tcStr, "", "inscricaomunicipalemissor", 1, 11, 1, n.Prestador.InscricaoMunicipal);
  g.wCampo(K::tcDatVcto, "", "dataemissao", 1, 21, 1, n.DataEmissao);
}

void TNFSeW_SMARAPD::GerarTomador() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  const TEndereco& e = t.Endereco;
  const bool exterior = e.CodigoMunicipio == kExterior;
  // The provider's schema has no person kind and no address number.
  g.wCampo(K::tcStr, "", "razaotomador", 1, 120, 1, t.RazaoSocial);
  // The trade name is filled with the same RazaoSocial as the name above.
  g.wCampo(K::tcStr, "", "nomefantasiatomador", 1, 120, 1, t.RazaoSocial);
  g.wCampo(K::tcStr, "", "enderecotomador", 1, 50, 1, e.Endereco);
  // A code that is no number has no municipality: an empty element and its
  // alert, never the name of some other place.
  std::string cidade;
  int64_t codigo = 0;
  // The test for abroad must come first: 9999999 is also a valid number and would otherwise go to
  // the IBGE lookup. Abroad, the city name comes from the address itself; a numeric code is looked
  // up; any other text leaves the name empty.
  if (exterior)
    cidade = e.xMunicipio;
  else if (tv::TryStrToInt64(e.CodigoMunicipio, codigo))
    cidade = NFSeConversao::CodIBGEParaNomeMunicipio(codigo);
  g.wCampo(K::tcStr, "", "cidadetomador", 1, 50, 1, cidade);
  g.wCampo(K::tcStr, "", "estadotomador", 1, 50, 1, e.UF);
  g.wCampo(K::tcStr, "", "paistomador", 1, 50, 1, e.xPais);
  g.wCampo(K::tcStr, "", "fonetomador", 1, 60, 1, t.Contato.Telefone);
  // No fax is read from the model, but the element still goes out as a required field.
  g.wCampo(K::tcStr, "", "faxtomador", 1, 60, 1, "");
  g.wCampo(K::tcStr, "", "ceptomador", 1, 8, 1, Digitos(e.CEP));
  g.wCampo(K::tcStr, "", "bairrotomador", 1, 50, 1, e.Bairro);
  g.wCampo(K::tcStr, "", "emailtomador", 1, 60, 1, t.Contato.Email);
  g.wCampo(K::tcStr, "", "cpfcnpjtomador", 1, 14, 1, Digitos(t.IdentificacaoTomador.CpfCnpj));
  g.wCampo(K::tcStr, "", "inscricaoestadualtomador", 1, 14, 1,
           Digitos(t.IdentificacaoTomador.InscricaoEstadual));
  g.wCampo(K::tcStr, "", "inscricaomunicipaltomador", 1, 14, 1,
           Digitos(t.IdentificacaoTomador.InscricaoMunicipal));
}

void TNFSeW_SMARAPD::GerarFaturas() {
  TGerador& g = Gerador;
  const TParcelasCollection& parcelas = NFSe->CondicaoPagamento.Parcelas;
  // The provider's schema has no empty list of instalments.
  if (parcelas.Count() == 0) return;
  g.wGrupo("tbfatura");
  // Instalments keep the order of the collection, one fatura group each, and are numbered by their
  // own Parcela, not by the loop index.
  for (int k = 0; k < parcelas.Count(); ++k) {
    const TParcelasCollectionItem& p = *parcelas[k];
    g.wGrupo("fatura");
    g.wCampo(K::tcStr, "", "numfatura", 1, 12, 1, tv::IntToStr(p.Parcela));
    g.wCampo(K::tcDatVcto, "", "vencimentofatura", 1, 12, 1, p.DataVencimento);
    g.wCampo(K::tcDe2, "", "valorfatura", 1, 12, 1, p.Valor);
    g.wGrupo("/fatura");
  }
  g.wGrupo("/tbfatura");
}

void TNFSeW_SMARAPD::GerarServicos() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  // One character, as the provider's schema allows.
  const char* retido = s.Valores.IssRetido == TnfseSituacaoTributaria::stRetencao ? "S" : "N";
  // Unlike tbfatura, this list is opened and closed even when there are no items.
  g.wGrupo("tbservico");
  for (int k = 0; k < s.ItemServico.Count(); ++k) {
    const TItemServicoCollectionItem& it = *s.ItemServico[k];
    g.wGrupo("servico");
    g.wCampo(K::tcStr, "", "unidade", 1, 5, 1, it.Unidade);
    g.wCampo(K::tcDe2, "", "quantidade", 1, 15, 1, it.Quantidade);
    g.wCampo(K::tcStr, "", "descricao", 1, 255, 1, it.Descricao);
    g.wCampo(K::tcStr, "", "codatividade", 1, 20, 1, it.CodLCServ);
    g.wCampo(K::tcDe2, "", "valorunitario", 1, 15, 1, it.ValorUnitario);
    g.wCampo(K::tcDe2, "", "aliquota", 1, 15, 1, it.Aliquota);
    // Retention is decided once for the whole RPS and repeated in each item. Only stRetencao gives
    // "S"; a substitution counts as "N".
    g.wCampo(K::tcStr, "", "impostoretido", 1, 5, 1, retido);
    g.wGrupo("/servico");
  }
  g.wGrupo("/tbservico");
}

// Written for each RPS, with or without a carrier, because the elements are required. Only name,
// document and address come from the model; freight kind, quantity, species and weights are fixed
// texts.
void TNFSeW_SMARAPD::GerarTransportadora() {
  TGerador& g = Gerador;
  const TDadosTransportadora& t = NFSe->Transportadora;
  g.wCampo(K::tcStr, "", "razaotransportadora", 1, 255, 1, t.xNomeTrans);
  g.wCampo(K::tcStr, "", "cpfcnpjtransportadora", 1, 20, 1, Digitos(t.xCpfCnpjTrans));
  g.wCampo(K::tcStr, "", "enderecotransportadora", 1, 255, 1, t.xEndTrans);
  g.wCampo(K::tcStr, "", "tipofrete", 1, 255, 1, "2");
  g.wCampo(K::tcStr, "", "quantidade", 1, 255, 1, "");
  g.wCampo(K::tcStr, "", "especie", 1, 255, 1, "");
  g.wCampo(K::tcStr, "", "pesoliquido", 1, 255, 1, "0");
  g.wCampo(K::tcStr, "", "pesobruto", 1, 255, 1, "0");
}

// The amounts are the totals held in the service's Valores; they are not summed from the items, so
// the two can differ if the caller fills them differently.
void TNFSeW_SMARAPD::GerarTributos() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  g.wCampo(K::tcDe2, "", "pis", 1, 2, 1, v.ValorPis);
  g.wCampo(K::tcDe2, "", "cofins", 1, 2, 1, v.ValorCofins);
  g.wCampo(K::tcDe2, "", "csll", 1, 2, 1, v.ValorCsll);
  g.wCampo(K::tcDe2, "", "irrf", 1, 2, 1, v.ValorIr);
  g.wCampo(K::tcDe2, "", "inss", 1, 2, 1, v.ValorInss);
}

// Like the taxes, the deduction is read from the service totals, with its justification placed
// before the amount.
void TNFSeW_SMARAPD::GerarDeducoes() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  // The deductions once: the provider's schema has one pair.
  g.wCampo(K::tcStr, "", "descdeducoesconstrucao", 1, 500, 1, v.JustificativaDeducao);
  g.wCampo(K::tcDe2, "", "totaldeducoesconstrucao", 1, 2, 1, v.ValorDeducoes);
}
