// The Equiplano RPS. No namespace, no XML declaration; the prefix setting
// goes in front of every element.
#include "nfse_writers/nfsew_equiplano.h"

#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_writers/nfsew_comum.h"
#include "nfse_writers/nfsew_proprios.h"

using namespace NFSeEscrita;

// Builds the XML of one rps element by appending to the shared Gerador, so the order of the calls
// is the order of the elements. GerarXml prepares the document, the prefix and the identifier, and
// GerarRps then writes identification, taker, services and totals between the opening and closing
// tags. The service list works through two members: SepararCodigoServico leaves a code's item and
// subitem in FServicoItem and FServicoSubItem, and the next service written reads them from there.
// A bad service code raises an error and ends the generation; the return value comes from
// SemAlertas.
bool TNFSeW_Equiplano::GerarXml() {
  IniciarDocumento();
  Gerador.Prefixo = Prefixo4;
  // Only the number is reduced to digits; the series is appended as it stands, so number "12-3"
  // with series "A" gives "123A".
  NFSe->InfID.ID =
      ZAVaUtil::SomenteDigitos(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
  GerarRps();
  return SemAlertas();
}

void TNFSeW_Equiplano::GerarRps() {
  Gerador.wGrupo("rps");
  GerarIdentificacaoRps();
  GerarTomador();
  GerarListaServicos();
  GerarValores();
  Gerador.wGrupo("/rps");
}

void TNFSeW_Equiplano::GerarIdentificacaoRps() {
  TGerador& g = Gerador;
  const std::string numero = ZAVaUtil::SomenteDigitos(NFSe->IdentificacaoRps.Numero);
  g.wCampo(K::tcInt, "", "nrRps", 1, 15, 1, numero, "Numero do RPS");
  // The 0 written for a number without digits is not the RPS's number.
  if (numero.empty()) AlertaDoEscritor(g, "nrRps", "Número do RPS sem dígitos: escrito 0");
  g.wCampo(K::tcStr, "", "nrEmissorRps", 1, 1, 1, NFSe->IdentificacaoRps.Serie, "Serie do RPS");
  g.wCampo(K::tcDatHor, "", "dtEmissaoRps", 19, 19, 1, NFSe->DataEmissao, "Data de emissão");
  // A constant: the record's own status is not consulted.
  g.wCampo(K::tcStr, "", "stRps", 1, 1, 1, "1");
  g.wCampo(K::tcStr, "", "tpTributacao", 1, 1, 1,
           NFSeConversao::NaturezaOperacaoParaCodigo(NFSe->NaturezaOperacao));
  g.wCampo(K::tcStr, "", "isIssRetido", 1, 1, 1,
           NFSeConversao::SituacaoTributariaParaCodigo(NFSe->Servico.Valores.IssRetido));
}

void TNFSeW_Equiplano::GerarTomador() {
  TGerador& g = Gerador;
  const TDadosTomador& t = NFSe->Tomador;
  const TIdentificacaoTomador& id = t.IdentificacaoTomador;
  // Leaves before the group is opened, so a record without a document or without a name gets no
  // tomador element at all.
  if (id.CpfCnpj.empty() || t.RazaoSocial.empty()) return;
  const std::string doc = ZAVaUtil::SomenteDigitos(id.CpfCnpj);
  // The order of the tests matters: a foreign document that is not blank gives 3 even when CpfCnpj
  // has 14 digits. Without one, "12.345.678/0001-95" has 14 digits and gives 2, and every other
  // length stays at 1.
  std::string tipo = "1";
  if (!tv::Trim(id.DocTomadorEstrangeiro).empty()) {
    tipo = "3";
  } else if (doc.size() == 14) {
    tipo = "2";
  }
  g.wGrupo("tomador");
  g.wGrupo("documento");
  g.wCampo(K::tcStr, "", "nrDocumento", 1, 14, 1, doc);
  g.wCampo(K::tcStr, "", "tpDocumento", 1, 1, 1, tipo);
  g.wCampo(K::tcStr, "", "dsDocumentoEstrangeiro", 0, 20, 1, id.DocTomadorEstrangeiro);
  g.wGrupo("/documento");
  g.wCampo(K::tcStr, "", "nmTomador", 1, 80, 1, t.RazaoSocial);
  g.wCampo(K::tcStr, "", "dsEmail", 0, 80, 0, t.Contato.Email);
  g.wCampo(K::tcStr, "", "nrInscricaoEstadual", 0, 20, 0, id.InscricaoEstadual);
  g.wCampo(K::tcStr, "", "dsEndereco", 0, 40, 1, t.Endereco.Endereco);
  g.wCampo(K::tcStr, "", "nrEndereco", 0, 10, 1, t.Endereco.Numero);
  g.wCampo(K::tcStr, "", "dsComplemento", 0, 60, 1, t.Endereco.Complemento);
  g.wCampo(K::tcStr, "", "nmBairro", 0, 25, 1, t.Endereco.Bairro);
  g.wCampo(K::tcStr, "", "nrCidadeIbge", 0, 7, 1, t.Endereco.CodigoMunicipio);
  g.wCampo(K::tcStr, "", "nmUf", 0, 2, 1, t.Endereco.UF);
  g.wCampo(K::tcStr, "", "nmPais", 1, 40, 1, t.Endereco.xPais);
  g.wCampo(K::tcStr, "", "nrCep", 0, 15, 1, ZAVaUtil::SomenteDigitos(t.Endereco.CEP));
  g.wCampo(K::tcStr, "", "nrTelefone", 0, 20, 1, t.Contato.Telefone);
  g.wGrupo("/tomador");
}

// Splits by size after leading zeros are gone, and stores the two halves in the members instead of
// returning them. A caller has to write the service before the next split replaces them.
void TNFSeW_Equiplano::SepararCodigoServico(std::string_view campo, std::string_view codigo) {
  const std::string digitos = ZAVaUtil::SomenteDigitos(codigo);
  int64_t valor = 0;
  // Fails for a text without digits and for one too large for 64 bits. The error gets the code as
  // it was given, not the stripped digits.
  if (!tv::TryStrToInt64(digitos, valor)) ErroInteiroDoCampo(campo, codigo);
  // The way through the integer drops leading zeros: "01.07" becomes 107, which the short branch
  // then reads as item 1, subitem 7.
  const std::string n = std::to_string(valor);
  // A single digit leaves no subitem.
  if (n.size() < 2) ErroInteiroDoCampo(campo, codigo);
  // Four digits or more mean a two-digit item: "14.01" is 1401, giving 14 and 1. Digits after the
  // fourth are ignored.
  if (valor > 999) {
    FServicoItem = std::stoi(n.substr(0, 2));
    FServicoSubItem = std::stoi(n.substr(2, 2));
  } else {
    // Two or three digits mean a one-digit item: 702 gives 7 and 2, and 12 gives 1 and 2.
    FServicoItem = std::stoi(n.substr(0, 1));
    FServicoSubItem = std::stoi(n.substr(1, 2));
  }
}

void TNFSeW_Equiplano::GerarListaServicos() {
  TGerador& g = Gerador;
  const TDadosServico& s = NFSe->Servico;
  const TValores& v = s.Valores;
  // Reads the item and subitem members at the moment of the call, so SepararCodigoServico must
  // have run for this service first.
  auto servico = [&](Currency valor, double aliquota, Currency base, Currency iss,
                     const std::string& discriminacao) {
    g.wGrupo("servico");
    g.wCampo(K::tcStr, "", "nrServicoItem", 1, 2, 1, std::to_string(FServicoItem));
    g.wCampo(K::tcStr, "", "nrServicoSubItem", 1, 2, 1, std::to_string(FServicoSubItem));
    g.wCampo(K::tcDe2, "", "vlServico", 1, 15, 1, valor);
    g.wCampo(K::tcDe2, "", "vlAliquota", 1, 2, 1, aliquota);
    // The group exists only for a deduction above zero; its amount and justification come from the
    // record's totals, not from the parameters.
    if (v.ValorDeducoes > Currency()) {
      g.wGrupo("deducao");
      g.wCampo(K::tcDe2, "", "vlDeducao", 1, 15, 1, v.ValorDeducoes);
      g.wCampo(K::tcStr, "", "dsJustificativaDeducao", 1, 255, 1, v.JustificativaDeducao);
      g.wGrupo("/deducao");
    }
    g.wCampo(K::tcDe2, "", "vlBaseCalculo", 1, 15, 1, base);
    g.wCampo(K::tcDe2, "", "vlIssServico", 1, 15, 1, iss);
    g.wCampo(K::tcStr, "", "dsDiscriminacaoServico", 1, 1024, 1, discriminacao);
    g.wGrupo("/servico");
  };

  // Runs before either branch, so the record's own code has to be valid even when each item brings
  // its own.
  SepararCodigoServico("ItemListaServico", s.ItemListaServico);
  g.wGrupo("listaServicos");
  // With no item or just one, the service is written from the record's totals and the item itself
  // is not read.
  if (s.ItemServico.Count() <= 1) {
    servico(v.ValorServicos, v.Aliquota, v.BaseCalculo, v.ValorIss, s.Discriminacao);
  } else {
    for (int i = 0; i < s.ItemServico.Count(); ++i) {
      const TItemServicoCollectionItem& it = *s.ItemServico.Items(i);
      // Splitting the record's code again is needed because the previous item may have replaced
      // the pair: after an item with "7.02", one without a code would otherwise go out as 7 and 2.
      if (it.CodServ.empty()) {
        SepararCodigoServico("ItemListaServico", s.ItemListaServico);
      } else {
        SepararCodigoServico("CodServ", it.CodServ);
      }
      // The item's whole value: the unit value alone would drop the quantity.
      servico(it.ValorTotal, it.Aliquota, it.BaseCalculo, it.ValorIss, it.Discriminacao);
    }
  }
  g.wGrupo("/listaServicos");
}

void TNFSeW_Equiplano::GerarValores() {
  TGerador& g = Gerador;
  const TValores& v = NFSe->Servico.Valores;
  g.wCampo(K::tcDe2, "", "vlTotalRps", 1, 15, 1, v.ValorServicos);
  g.wCampo(K::tcDe2, "", "vlLiquidoRps", 1, 15, 1, v.ValorLiquidoNfse);
  g.wGrupo("retencoes");
  g.wCampo(K::tcDe2, "", "vlCofins", 1, 15, 1, v.ValorCofins);
  g.wCampo(K::tcDe2, "", "vlCsll", 1, 15, 1, v.ValorCsll);
  g.wCampo(K::tcDe2, "", "vlInss", 1, 15, 1, v.ValorInss);
  g.wCampo(K::tcDe2, "", "vlIrrf", 1, 15, 1, v.ValorIr);
  g.wCampo(K::tcDe2, "", "vlPis", 1, 15, 1, v.ValorPis);
  // The withheld ISS, unlike vlIssServico in the service list, which takes ValorIss.
  g.wCampo(K::tcDe2, "", "vlIss", 1, 15, 1, v.ValorIssRetido);
  g.wCampo(K::tcDe2, "", "vlAliquotaCofins", 1, 2, 1, v.AliquotaCofins);
  g.wCampo(K::tcDe2, "", "vlAliquotaCsll", 1, 2, 1, v.AliquotaCsll);
  g.wCampo(K::tcDe2, "", "vlAliquotaInss", 1, 2, 1, v.AliquotaInss);
  g.wCampo(K::tcDe2, "", "vlAliquotaIrrf", 1, 2, 1, v.AliquotaIr);
  g.wCampo(K::tcDe2, "", "vlAliquotaPis", 1, 2, 1, v.AliquotaPis);
  g.wGrupo("/retencoes");
}
