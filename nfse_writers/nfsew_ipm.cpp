// The IPM RPS: no prefix, no namespace, ',' decimals.
#include "nfse_writers/nfsew_ipm.h"

#include "dfe/base/dfe_conversao.h"
#include "helpers/number_format.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_writers/nfsew_comum.h"
#include "nfse_writers/nfsew_proprios.h"

using namespace NFSeEscrita;

namespace {

// Writes the IPM RPS as one nfse element, appending every piece to the shared Gerador. GerarXml
// starts the document, sets the record's identifier and hands over to GerarNFSe, which calls the
// section methods in the order their elements appear in the XML. The sections read NFSe and return
// nothing, so the outcome is read from SemAlertas once all of them have run. The record's Status
// shapes several sections: a cancellation adds its mark and note number to nf, and payment data
// goes out for a normal RPS only.
std::string Digitos(std::string_view s) { return ZAVaUtil::SomenteDigitos(s); }

}  // namespace

bool TNFSeW_IPM::GerarXml() {
  IniciarDocumento();
  Gerador.Prefixo = Prefixo4;
  // The identifier must be set before GerarNFSe, which puts it into the root element's attribute;
  // gtAjustarRegistros uses it again afterwards.
  NFSe->InfID.ID = NFSe->IdentificacaoRps.Numero;
  GerarNFSe();
  Gerador.gtAjustarRegistros(NFSe->InfID.ID);
  return SemAlertas();
}

// The order of the calls is the order of the elements. The rps and forma_pagamento sections depend
// on the conditions here, while GerarTeste decides for itself whether to write.
void TNFSeW_IPM::GerarNFSe() {
  TGerador& g = Gerador;
  // The decimal comma has to be in place before the first value field is written. Clearing the
  // prefix undoes the Prefixo4 that GerarXml has just set.
  g.Opcoes.DecimalChar = ',';
  g.Prefixo.clear();
  if (Identificador.empty()) {
    // Without an attribute name the start tag would not be well-formed.
    g.wGrupo("nfse");
    AlertaDoEscritor(g, "nfse", "Identificador não configurado: atributo omitido");
  } else {
    g.wGrupo("nfse" + AtributoXml(Identificador, NFSe->InfID.ID));
  }
  GerarTeste();
  // The default of 0 makes an empty or non-numeric number count as no RPS, so "12" writes the rps
  // group while "", "0" and "A12" leave it out.
  if (tv::StrToInt64Def(NFSe->IdentificacaoRps.Numero, 0) > 0) GerarRps();
  GerarNF();
  GerarPrestador();
  GerarTomador();
  GerarItens();
  if (NFSe->Status == TnfseStatusRPS::srNormal) GerarFormaPagamento();
  g.wGrupo("/nfse");
}

// The test mark is written only when Producao is snNao; in production the element is absent
// instead of carrying another value.
void TNFSeW_IPM::GerarTeste() {
  if (NFSe->Producao == TnfseSimNao::snNao)
    Gerador.wCampo(K::tcStr, "", "nfse_teste", 1, 1, 1, "1");
}

void TNFSeW_IPM::GerarRps() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  g.wGrupo("rps");
  g.wCampo(K::tcStr, "", "nro_recibo_provisorio", 1, 12, 1, n.IdentificacaoRps.Numero,
           "Numero do RPS");
  g.wCampo(K::tcStr, "", "serie_recibo_provisorio", 1, 2, 1, n.IdentificacaoRps.Serie,
           "Serie do RPS");
  // Date and time are two texts cut from the same DataEmissaoRps, 10 and 8 characters long, as in
  // 05/03/2024 and 14:07:09.
  g.wCampo(K::tcStr, "", "data_emissao_recibo_provisorio", 1, 10, 1,
           ZAVaUtil::FormatarDataHora(n.DataEmissaoRps, "dd/mm/yyyy"), "Data de emissão");
  g.wCampo(K::tcStr, "", "hora_emissao_recibo_provisorio", 1, 8, 1,
           ZAVaUtil::FormatarDataHora(n.DataEmissaoRps, "hh:mm:ss"), "Hora de emissão");
  g.wGrupo("/rps");
}

void TNFSeW_IPM::GerarNF() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  const TValores& v = n.Servico.Valores;
  g.wGrupo("nf");
  // A cancellation is this same document with "C" and the number of the note itself, n.Numero, not
  // the RPS number. The value fields below are still written.
  if (n.Status == TnfseStatusRPS::srCancelado) {
    g.wCampo(K::tcStr, "", "situacao", 1, 1, 1, "C");
    g.wCampo(K::tcStr, "", "numero", 0, 9, 1, n.Numero);
  }
  // The total is the service value as recorded; the unconditional discount is not subtracted from
  // it but goes out in its own element.
  g.wCampo(K::tcDe2, "", "valor_total", 1, 15, 1, v.ValorServicos, "Valor do Serviço");
  g.wCampo(K::tcDe2, "", "valor_desconto", 1, 15, 0, v.DescontoIncondicionado,
           "Valor do desconto");
  g.wCampo(K::tcDe2, "", "valor_ir", 1, 15, 0, v.ValorIr);
  g.wCampo(K::tcDe2, "", "valor_inss", 1, 15, 0, v.ValorInss);
  g.wCampo(K::tcDe2, "", "valor_contribuicao_social", 1, 15, 0, v.ValorCsll);
  g.wCampo(K::tcDe2, "", "valor_pis", 1, 15, 0, v.ValorPis, "Valor do PIS");
  g.wCampo(K::tcDe2, "", "valor_cofins", 1, 15, 0, v.ValorCofins, "Valor do COFINS");
  g.wCampo(K::tcStr, "", "observacao", 1, 1000, 0, n.OutrasInformacoes, "Outras Informações");
  g.wGrupo("/nf");
}

void TNFSeW_IPM::GerarPrestador() {
  TGerador& g = Gerador;
  g.wGrupo("prestador");
  // The provider's data sits in two records: the document comes from Prestador, the city from
  // PrestadorServico.
  g.wCampo(K::tcStr, "", "cpfcnpj", 11, 14, 1, Digitos(NFSe->Prestador.Cnpj), "CNPJ(MF)");
  g.wCampo(K::tcStr, "", "cidade", 1, 9, 1, NFSe->PrestadorServico.Endereco.CodigoMunicipio);
  g.wGrupo("/prestador");
}

void TNFSeW_IPM::GerarTomador() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  const TIdentificacaoTomador& i = t.IdentificacaoTomador;
  // Trimming first means that a document made of blanks does not turn the taker into a foreigner.
  const std::string estrangeiro(tv::Trim(i.DocTomadorEstrangeiro));
  g.wGrupo("tomador");
  if (NFSe->Status != TnfseStatusRPS::srCancelado)
    g.wCampo(K::tcStr, "", "endereco_informado", 1, 1, 0,
             t.Endereco.EnderecoInformado ? "S" : "N");
  // A foreign document decides the type by itself: "E" is written and i.Tipo is not looked at. The
  // estado element is sent empty in this case.
  if (!estrangeiro.empty()) {
    g.wCampo(K::tcStr, "", "identificador", 1, 20, 1, estrangeiro);
    g.wCampo(K::tcStr, "", "tipo", 1, 1, 1, "E");
    g.wCampo(K::tcStr, "", "estado", 1, 100, 1, "");
    g.wCampo(K::tcStr, "", "pais", 1, 100, 1, t.Endereco.xPais);
  } else {
    std::string tipo(tv::Trim(i.Tipo));
    // A type given in the record wins. Otherwise the document decides, and whatever DigitosDeCnpj
    // does not accept as a CNPJ goes out as "F".
    if (tipo.empty()) tipo = DigitosDeCnpj(i.CpfCnpj) ? "J" : "F";
    g.wCampo(K::tcStr, "", "tipo", 1, 1, 1, tipo);
  }
  // From here on the fields are common to both kinds of taker, so cpfcnpj is also passed for a
  // foreign one.
  g.wCampo(K::tcStr, "", "cpfcnpj", 1, 14, 1, Digitos(i.CpfCnpj), "CNPJ(MF)");
  g.wCampo(K::tcStr, "", "ie", 0, 16, 1, Digitos(i.InscricaoEstadual), "Inscrição Estadual");
  g.wCampo(K::tcStr, "", "nome_razao_social", 1, 100, 1, t.RazaoSocial, "Razão Social ou Nome");
  g.wCampo(K::tcStr, "", "sobrenome_nome_fantasia", 0, 100, 1, "");
  g.wCampo(K::tcStr, "", "logradouro", 1, 70, 0, t.Endereco.Endereco, "Logradouro");
  g.wCampo(K::tcStr, "", "email", 1, 100, 0, t.Contato.Email);
  g.wCampo(K::tcStr, "", "numero_residencia", 1, 8, 0, t.Endereco.Numero, "Número");
  g.wCampo(K::tcStr, "", "complemento", 0, 50, 0, t.Endereco.Complemento,
           "Complemento (Endereço)");
  g.wCampo(K::tcStr, "", "bairro", 0, 30, 0, t.Endereco.Bairro, "Bairro");
  g.wCampo(K::tcStr, "", "cidade", 1, 9, 0, t.Endereco.CodigoMunicipio);
  g.wCampo(K::tcStr, "", "cep", 1, 8, 0, Digitos(t.Endereco.CEP));
  g.wCampo(K::tcStr, "", "ddd_fone_comercial", 0, 3, 0, t.Contato.DDD, "DDD");
  g.wCampo(K::tcStr, "", "fone_comercial", 0, 9, 0, t.Contato.Telefone);
  g.wGrupo("/tomador");
}

void TNFSeW_IPM::GerarItens() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  const TDadosServico& s = n.Servico;
  std::string tributa = s.CodigoTributacaoMunicipio;
  // A blank tax code is replaced by comparing the provider's city with the city of incidence as
  // text: 3550308 in both gives "1", and an empty provider city gives "0". The result holds for
  // all items.
  if (ZAVaUtil::TextoVazio(tributa))
    tributa = n.PrestadorServico.Endereco.CodigoMunicipio == tv::IntToStr(s.MunicipioIncidencia)
                  ? "1"
                  : "0";
  // The note's withheld ISS, not the item's, decides whether the items carry valor_issrf; the
  // amount written there is the item's own ValorIss.
  const bool issRetido = s.Valores.ValorIssRetido > Currency();
  g.wGrupo("itens");
  for (int k = 0; k < s.ItemServico.Count(); ++k) {
    const TItemServicoCollectionItem& it = *s.ItemServico[k];
    g.wGrupo("lista");
    g.wCampo(K::tcStr, "", "tributa_municipio_prestador", 1, 1, 1, tributa);
    g.wCampo(K::tcStr, "", "codigo_local_prestacao_servico", 1, 9, 1, s.CodigoMunicipio);
    g.wCampo(K::tcStr, "", "unidade_codigo", 1, 9, 0,
             NFSeConversao::UnidadeParaCodigo(it.TipoUnidade));
    g.wCampo(K::tcDe3, "", "unidade_quantidade", 1, 15, 0, it.Quantidade);
    g.wCampo(K::tcDe6, "", "unidade_valor_unitario", 1, 30, 0, it.ValorUnitario);
    g.wCampo(K::tcStr, "", "codigo_item_lista_servico", 1, 9, 1, Digitos(it.ItemListaServico));
    // An item without a description of its own takes the text of the whole service.
    g.wCampo(K::tcStr, "", "descritivo", 1, 1000, 1,
             it.Descricao.empty() ? s.Discriminacao : it.Descricao);
    // A rate of 0 counts as not given: an item with 0 in a note with 2.5 is written with 2.5.
    g.wCampo(K::tcDe4, "", "aliquota_item_lista_servico", 1, 15, 1,
             it.Aliquota == 0 ? s.Valores.Aliquota : it.Aliquota);
    g.wCampo(K::tcStr, "", "situacao_tributaria", 1, 4, 1,
             NFSeConversao::NaturezaOperacaoParaCodigo(n.NaturezaOperacao));
    // The item's service value goes out undiminished, with the deduction beside it in
    // valor_deducao.
    g.wCampo(K::tcDe2, "", "valor_tributavel", 1, 15, 1, it.ValorServicos);
    g.wCampo(K::tcDe2, "", "valor_deducao", 1, 15, 0, it.ValorDeducoes);
    if (issRetido)
      g.wCampo(K::tcDe4, "", "valor_issrf", 1, 15, 0, it.ValorIss,
               "Valor do Imposto sobre Serviço");
    g.wGrupo("/lista");
  }
  g.wGrupo("/itens");
}

void TNFSeW_IPM::GerarFormaPagamento() {
  TGerador& g = Gerador;
  const TCondicaoPagamento& c = NFSe->CondicaoPagamento;
  using C = TnfseCondicaoPagamento;
  // This layout's own codes: 2 and 3 swapped against the common table.
  const std::string tipo = DFeConversao::EnumParaTexto(
      c.Condicao, {"1", "2", "3", "4", "5"},
      {C::cpAVista, C::cpAPrazo, C::cpNaApresentacao, C::cpCartaoDebito, C::cpCartaoCredito});
  g.wGrupo("forma_pagamento");
  g.wCampo(K::tcStr, "", "tipo_pagamento", 1, 9, 1, tipo);
  // QtdParcela only decides whether the group appears; the number of parcela elements follows the
  // Parcelas list.
  if (c.QtdParcela > 0) {
    g.wGrupo("parcelas");
    for (int k = 0; k < c.Parcelas.Count(); ++k) {
      const TParcelasCollectionItem& p = *c.Parcelas[k];
      g.wGrupo("parcela");
      g.wCampo(K::tcInt, "#55", "numero", 1, 3, 1, p.Parcela);
      g.wCampo(K::tcDatVcto, "#55", "data_vencimento", 10, 10, 1, p.DataVencimento);
      g.wCampo(K::tcDe2, "#55", "valor", 1, 18, 1, p.Valor);
      g.wGrupo("/parcela");
    }
    g.wGrupo("/parcelas");
  }
  g.wGrupo("/forma_pagamento");
}
