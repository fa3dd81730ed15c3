// The service-item step that every layout reader takes.
#include "nfse_readers/nfser_base.h"

#include "helpers/number_parse.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/nfse_servicos.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfser_comum.h"

using namespace NFSeLeitura;

// Reads from the current group, takes the item's digits, turns them into a number and writes that
// number in the provider's form. CodigoServico is used only when ItemListaServico has no digits.
void TNFSeRBase::LerItemListaServico() {
  TDadosServico& s = NFSe->Servico;
  std::string item = ZAVaUtil::SomenteDigitos(Texto(Leitor, "ItemListaServico"));
  if (item.empty()) item = ZAVaUtil::SomenteDigitos(Texto(Leitor, "CodigoServico"));
  // For these providers the tax code replaces the item found above, even when it is empty.
  if (Traco::LerItemDoCodigoTributacao.Contem(Provedor))
    item = ZAVaUtil::SomenteDigitos(Texto(Leitor, "CodigoTributacaoMunicipio"));

  int32_t numero = 0;
  // An empty or too large text counts as 0, which the next step turns into 1, padded to "0001".
  if (!tv::TryStrToInt(item, numero)) numero = 0;
  // A bare item number means its first sub-item: 7 is 7.01.
  if (numero < 100) numero = numero * 100 + 1;
  const std::string t = ZAVaUtil::CompletarZerosEsquerda(std::to_string(numero), 4);
  using F = Forma::TItemListaServico;
  // For 702 the forms give "07.02" (Padrao), "702" (Numero), "0702" (QuatroDigitos) and "7.02"
  // (SemZeroInicial). A five-digit 14011 becomes "14.01" in the Padrao form.
  switch (Forma::ItemListaServicoDe(Provedor)) {
    case F::Padrao: s.ItemListaServico = t.substr(0, 2) + "." + t.substr(2, 2); break;
    case F::Numero: s.ItemListaServico = std::to_string(numero); break;
    case F::QuatroDigitos: {
      // Four digits at least; a five-digit code keeps all of them.
      const std::string numeroTexto = std::to_string(numero);
      s.ItemListaServico = numeroTexto.size() > 4 ? numeroTexto : t;
      break;
    }
    case F::SemZeroInicial:
      s.ItemListaServico = ZAVaUtil::RetirarZerosEsquerda(t.substr(0, 2)) + "." + t.substr(2, 2);
      break;
  }

  // The lookup key follows the form chosen above: "07.02" is looked up as "0702", but "7.02" as
  // "702".
  const std::string digitos = ZAVaUtil::SomenteDigitos(s.ItemListaServico);
  s.xItemListaServico = TabServicosExt ? tv::ToAnsi(NFSeConversao::DescricaoDaTabServicos(digitos))
                                       : NFSeConversao::ItemListaServicoParaDescricao(digitos);
}
