#include "nfse_model/nfse_municipios.h"

#include <limits>

#include "nfse_model/nfse_tabelas.h"

namespace NFSeConversao {

using namespace Tabelas;

std::string CodIBGEParaNomeMunicipio(int64_t codigo) {
  if (codigo < std::numeric_limits<int32_t>::min() || codigo > std::numeric_limits<int32_t>::max())
    return {};
  const auto c = static_cast<int32_t>(codigo);
  if (c >= 0 && c < kGruposNomes[0].primeiro) {
    for (int i = 0; i < kQuantidadeLegados; ++i)
      if (kLegados[i].codigo == c) return std::string(kTextoLegados + kLegados[i].inicio, kLegados[i].tamanho);
    return {};
  }
  // The Federal District's group is the single code 5300108, so testing it as
  // one more range is the same as comparing with that code alone.
  const TGrupoEstado* grupo = GrupoDoCodigo(kGruposNomes, kQuantidadeGruposNomes, c);
  if (grupo == nullptr) return {};
  const TNomeMunicipio* nome = LinhaDoCodigo(kNomes, *grupo, c);
  if (nome == nullptr) return {};
  std::string texto;
  texto.reserve(nome->tamanho + 3);
  texto.append(kTextoNomes + nome->inicio, nome->tamanho).append(1, '/').append(grupo->uf, 2);
  return texto;
}

}  // namespace NFSeConversao
