// The document-level code tables and the case-blind code comparison.
#include "dfe/base/dfe_conversao.h"

#include "dfe/base/dfe_tabelas.h"
#include "helpers/utf8.h"

namespace DFeConversao {

bool MesmoCodigo(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Latin-1 letters keep their byte length when mapped, so the sizes hold.
  return tv::UpperLatin(a) == tv::UpperLatin(b);
}

std::string FormaEmissaoParaCodigo(TDFeTipoEmissao valor) {
  const auto i = static_cast<size_t>(valor);
  return i < DFeTabelas::QuantidadeCodigosEmissao ? std::string(DFeTabelas::CodigosEmissao[i])
                                                  : std::string();
}

std::string AmbienteParaCodigo(TDFeTipoAmbiente valor) {
  return EnumParaTexto(valor, {"1", "2"},
                       {TDFeTipoAmbiente::taProducao, TDFeTipoAmbiente::taHomologacao});
}

std::string TipoEventoParaTexto(TDFeTpEvento valor) {
  const auto i = static_cast<size_t>(valor);
  return i < DFeTabelas::QuantidadeNomesEvento ? std::string(DFeTabelas::NomesEvento[i])
                                               : std::string();
}

}  // namespace DFeConversao
