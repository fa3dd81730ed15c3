#pragma once
// The layout of the generated municipality and service-list tables
// (tools/gen_tabelas.py writes their definitions from data/). Private to
// this folder: the lookups in nfse_municipios.cpp, nfse_siafi.cpp and
// nfse_servicos.cpp are their only readers.
#include <algorithm>
#include <cstdint>

namespace NFSeConversao::Tabelas {

// One text of a character pool: `tamanho` bytes from `inicio`.
struct TNomeMunicipio {
  int32_t codigo;
  uint32_t inicio;
  uint8_t tamanho;
};

// The rows of one state, ascending by IBGE code: [inicio, inicio + quantidade)
// of the state's table, their codes from `primeiro` to `ultimo`.
struct TGrupoEstado {
  uint8_t codigoUF;
  char uf[3];
  int32_t primeiro;
  int32_t ultimo;
  uint16_t inicio;
  uint16_t quantidade;
};

struct TIBGEParaSIAFI {
  int32_t codigo;
  uint16_t siafi;
};

struct TServico {
  uint16_t chave;
  uint16_t inicio;
  uint16_t tamanho;
};

// Names "Name" of the IBGE codes; the state's UF completes the text. The
// groups ascend by state code, the Federal District's last.
extern const char kTextoNomes[];
extern const TNomeMunicipio kNomes[];
extern const TGrupoEstado kGruposNomes[];
extern const int kQuantidadeGruposNomes;
// Codes below the first state range, whole texts ("Goiânia/GO").
extern const char kTextoLegados[];
extern const TNomeMunicipio kLegados[];
extern const int kQuantidadeLegados;

// IBGE to SIAFI, grouped like the names (only codes that have a SIAFI code).
extern const TIBGEParaSIAFI kIBGEParaSIAFI[];
extern const TGrupoEstado kGruposSIAFI[];
extern const int kQuantidadeGruposSIAFI;
// SIAFI to IBGE by the code's value; -1 for a code without a municipality.
constexpr int kEntradasSIAFI = 9998;
extern const int32_t kSIAFIParaIBGE[kEntradasSIAFI];

extern const char kTextoServicos[];
extern const TServico kServicos[];
extern const int kQuantidadeServicos;

constexpr uint8_t kCodigoUFDistritoFederal = 53;

// The group whose range holds the code, or nullptr; the ranges ascend and do
// not overlap, so the first that holds it is the only one.
inline const TGrupoEstado* GrupoDoCodigo(const TGrupoEstado* grupos, int quantidade,
                                         int32_t codigo) {
  for (int i = 0; i < quantidade; ++i)
    if (codigo >= grupos[i].primeiro && codigo <= grupos[i].ultimo) return &grupos[i];
  return nullptr;
}

// The row of `codigo` among a group's rows (ascending by `codigo`), or nullptr.
template <class Linha>
const Linha* LinhaDoCodigo(const Linha* linhas, const TGrupoEstado& grupo, int32_t codigo) {
  const Linha* ini = linhas + grupo.inicio;
  const Linha* fim = ini + grupo.quantidade;
  const Linha* l = std::lower_bound(ini, fim, codigo,
                                    [](const Linha& a, int32_t c) { return a.codigo < c; });
  return l != fim && l->codigo == codigo ? l : nullptr;
}

}  // namespace NFSeConversao::Tabelas
