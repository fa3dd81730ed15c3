#pragma once
// A code table of the NFS-e conversions: parallel code texts and values,
// looked up with the DFe layer's generic lookups (letter case ignored, no
// trimming, the last matching row winning, the first value on a miss).
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "dfe/base/dfe_conversao.h"

namespace NFSeConversao {

template <class E, size_t N>
struct TNFSeTabela {
  std::array<std::string_view, N> Codigos;
  std::array<E, N> Valores;
};

template <class E, size_t N>
E TextoParaValor(bool& ok, std::string_view texto, const TNFSeTabela<E, N>& tabela) {
  return DFeConversao::TextoParaEnum(ok, texto, tabela.Codigos, tabela.Valores);
}

template <class E, size_t N>
std::string ValorParaTexto(E valor, const TNFSeTabela<E, N>& tabela) {
  return DFeConversao::EnumParaTexto(valor, tabela.Codigos, tabela.Valores);
}

}  // namespace NFSeConversao
