#pragma once
// Small fixed tables of the ERP data module and the data-set helper,
// generated from sped_model/data/ at build time (tools/gen_dm_calvex.py).
#include <initializer_list>
#include <string_view>

namespace DMCalvexTabelas {

// A key of section "PGSQL" of "SERVIDOR.INI" with its default.
struct TChaveServidorIni {
  std::string_view chave;
  std::string_view padrao;
};
extern const TChaveServidorIni kChavesServidorIni[5];

// A search of the data module: its query, the quoted pieces of its base
// text, the lines it appends and the parameters it binds.
struct TBuscaDef {
  std::string_view operacao;
  std::string_view query;
  std::initializer_list<std::string_view> base;
  std::initializer_list<std::string_view> linhas;
  std::initializer_list<std::string_view> parametros;
};
extern const TBuscaDef kBuscas[12];

// Code lists of the production orders ("mtOrdprod_Status", "mtOrdprod_IND_EST").
struct TCodigoDef {
  std::string_view lista;
  int codigo;
  std::string_view texto;
};
extern const TCodigoDef kCodigos[7];

// Filter flags and their operator texts, in declaration order.
struct TOperadorDef {
  std::string_view flag;
  std::string_view texto;
};
extern const TOperadorDef kOperadores[12];

}  // namespace DMCalvexTabelas
