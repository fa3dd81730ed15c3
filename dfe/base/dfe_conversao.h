#pragma once
// Field kinds, document-level enumerations and the two generic lookups
// between a code text and an enumeration value on which every code
// conversion of the system rests.
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

#include "dfe/base/dfe_tipos.h"

// Which text the XML field writer saves.
enum class TDFeFormatoGravacao : int { fgXML = 0, fgTXT = 1 };
// Web-service environment: production ("1") or the providers' test one ("2").
enum class TDFeTipoAmbiente : int { taProducao = 0, taHomologacao = 1 };
// Declared with the unit; nothing of this system uses it.
enum class TDetFormato : int { tdetInteger = 0, tdetMascara = 1 };

namespace DFeConversao {

// Letter case of ASCII and Latin-1 letters ignored, no trimming.
bool MesmoCodigo(std::string_view a, std::string_view b);

// The value of the code text over two parallel tables of equal, non-zero
// length. The last matching row wins; a text without a row gives the first
// value with ok false (each caller decides what that means). Never raises.
template <class Textos, class Valores>
auto TextoParaEnum(bool& ok, std::string_view texto, const Textos& textos, const Valores& valores)
    -> std::remove_cvref_t<decltype(*std::begin(valores))> {
  using V = std::remove_cvref_t<decltype(*std::begin(valores))>;
  ok = false;
  auto t = std::begin(textos);
  auto v = std::begin(valores);
  const V* achado = nullptr;
  const V* primeiro = v != std::end(valores) ? &*v : nullptr;
  for (; t != std::end(textos) && v != std::end(valores); ++t, ++v) {
    if (MesmoCodigo(texto, *t)) achado = &*v;
  }
  ok = achado != nullptr;
  if (achado) return *achado;
  return primeiro ? *primeiro : V{};
}

template <class V>
V TextoParaEnum(bool& ok, std::string_view texto, std::initializer_list<std::string_view> textos,
                std::initializer_list<V> valores) {
  return TextoParaEnum<std::initializer_list<std::string_view>, std::initializer_list<V>>(
      ok, texto, textos, valores);
}

// The code text of the value, the last matching row winning; empty when the
// value has no row.
template <class Textos, class Valores, class V>
std::string EnumParaTexto(const V& valor, const Textos& textos, const Valores& valores) {
  std::string resultado;
  auto t = std::begin(textos);
  auto v = std::begin(valores);
  for (; t != std::end(textos) && v != std::end(valores); ++t, ++v) {
    if (*v == valor) resultado = std::string(*t);
  }
  return resultado;
}

template <class V>
std::string EnumParaTexto(const V& valor, std::initializer_list<std::string_view> textos,
                          std::initializer_list<V> valores) {
  return EnumParaTexto<std::initializer_list<std::string_view>, std::initializer_list<V>, V>(
      valor, textos, valores);
}

// "1" (teNormal) to "9" (teOffLine).
std::string FormaEmissaoParaCodigo(TDFeTipoEmissao valor);
// "1" production, "2" homologation.
std::string AmbienteParaCodigo(TDFeTipoAmbiente valor);
// The event name; empty for the values without a name.
std::string TipoEventoParaTexto(TDFeTpEvento valor);

}  // namespace DFeConversao
