#pragma once
// The generated code tables (dfe_tabelas_gen.cpp, from dfe/data/); private to the dfe/ libraries.
#include <cstddef>
#include <string_view>

namespace DFeTabelas {

struct TCodigoUF {
  int codigo;
  std::string_view uf;
};
extern const TCodigoUF CodigosUF[];
extern const size_t QuantidadeCodigosUF;

// By ordinal of TDFeTipoEmissao.
extern const std::string_view CodigosEmissao[];
extern const size_t QuantidadeCodigosEmissao;

// By ordinal of TDFeTpEvento.
extern const std::string_view NomesEvento[];
extern const size_t QuantidadeNomesEvento;

}  // namespace DFeTabelas
