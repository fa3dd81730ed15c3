/*
 * Builds the RPS identifier, looks up a municipality's name and state, and hides a credential in
 * alerts already recorded. UfDoEndereco cuts the state from what NomeMunicipioDoTexto returns; the
 * other two functions stand alone.
 */
#include "nfse_writers/nfsew_apoio.h"

#include "dfe/base/gerador.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_municipios.h"

namespace NFSeEscrita {

std::string IdRpsDireita15(std::string_view numero, std::string_view serie) {
  const std::string texto =
      std::string(15, '0') + ZAVaUtil::SomenteDigitos(numero) + std::string(serie);
  // Counted in characters: a series may hold accented letters.
  const size_t n = tv::Utf8Length(texto);
  // The fifteen zeros keep n at 15 or more, so n - 15 cannot wrap: number "123" and series "A"
  // make 19 characters, lose 4 and give "00000000000123A".
  return texto.substr(tv::Utf8Offset(texto, n - 15));
}

std::string NomeMunicipioDoTexto(std::string_view codigo) {
  return NFSeConversao::CodIBGEParaNomeMunicipio(tv::StrToInt64Def(codigo, 0));
}

std::string UfDoEndereco(const TEndereco& e) {
  if (!tv::Trim(e.UF).empty()) return e.UF;
  const std::string nome = NomeMunicipioDoTexto(e.CodigoMunicipio);
  const size_t barra = nome.rfind('/');
  return barra == std::string::npos ? std::string() : nome.substr(barra + 1);
}

void MascararCredencial(TGerador& g, size_t desde, std::string_view valor) {
  if (valor.empty()) return;
  const std::string comValor = " [" + std::string(valor) + "]";
  // Alerts before `desde` stay as they are, and only the value inside " [...]" is matched.
  for (size_t i = desde; i < g.ListaDeAlertas.size(); ++i)
    g.ListaDeAlertas[i] = ZAVaUtil::SubstituirTodas(g.ListaDeAlertas[i], comValor, " [***]");
}

}  // namespace NFSeEscrita
