#pragma once
// The SPED schema as PostgreSQL DDL, emitted from the mapping registry
// (sped_model/entidades/sped_mapping.h).
#include <string>
#include <vector>

namespace SpedMapping {

// The SPED schema as PostgreSQL DDL: sequences, tables with their columns and
// primary keys, then the foreign keys of the parent references. `tables`
// limits it to those tables (foreign keys only between them); empty means all
// 222. Every identifier is quoted.
std::string PostgresDdl(const std::vector<std::string>& tables = {});

}  // namespace SpedMapping
