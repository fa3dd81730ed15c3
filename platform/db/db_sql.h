#pragma once
// SQL texts: named parameters turned into positions, identifiers checked and quoted.
#include <string>
#include <vector>

namespace tv::db {

// A SQL text with its ":name" parameters turned into positions.
struct TParsedSql {
  std::string text;                 // with $1.. (PostgreSQL) or ?1.. (SQLite)
  std::vector<std::string> names;   // parameter name of each position
};
enum class TDbDriver { PG, SQLite };
TParsedSql ParseNamedParams(const std::string& sql, TDbDriver driver);

// Checks a table, column, index or sequence name before it is used in SQL
// text and returns it quoted as an identifier; anything but
// ^[A-Za-z_][A-Za-z0-9_]*$ is refused with an EDatabaseError.
std::string QuoteIdent(const std::string& name);
bool IsPlainIdent(const std::string& name);

}  // namespace tv::db
