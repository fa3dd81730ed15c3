// PostgreSQL DDL of the SPED schema, emitted from the mapping registry.
#include "sped_model/banco/sped_ddl.h"

#include <set>
#include <stdexcept>

#include "sped_model/entidades/sped_mapping.h"

namespace SpedMapping {
namespace {

// Every identifier is quoted, so that reserved words stay plain names; the
// names all come from the registry, never from outside input.
std::string Q(std::string_view name) {
  std::string r = "\"";
  for (char ch : name) {
    // An inner quote is doubled, so a"b comes out as "a""b"; written once it would end the
    // identifier early.
    if (ch == '"') r += '"';
    r += ch;
  }
  return r + "\"";
}

std::string SqlType(const TSpedColumn& c) {
  switch (c.kind) {
    case TSpedKind::Text: return "varchar(" + std::to_string(c.length) + ")";
    case TSpedKind::Integer: return "integer";
    case TSpedKind::Float:
    case TSpedKind::NullableFloat: return "double precision";
    case TSpedKind::Numeric:
      return "numeric(" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")";
    case TSpedKind::Decimal:
      // A Decimal with precision 0 carries no digit limits and becomes a floating column, while
      // Numeric has no such branch and writes its precision and scale as they are.
      if (c.precision == 0) return "double precision";
      return "numeric(" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")";
    case TSpedKind::DateTime: return "timestamp";
  }
  // Reached when the kind matches no case above, so a new kind needs its own case before a table
  // can use it.
  throw std::logic_error("unknown column kind");
}

}  // namespace

std::string PostgresDdl(const std::vector<std::string>& tables) {
  // The views point at the registry's own names, not at the caller's strings. Repeated names
  // collapse into one, and an unknown name throws before any SQL is built.
  std::set<std::string_view> wanted;
  for (const auto& t : tables) {
    if (!FindTable(t)) throw std::invalid_argument("unknown SPED table: " + t);
    wanted.insert(FindTable(t)->table);
  }
  auto included = [&](const TSpedClassMeta* c) { return wanted.empty() || wanted.count(c->table) > 0; };

  std::string sql;
  // Sequences come first because the default of each id column below refers to one by name.
  for (const TSpedClassMeta* c : RegistrationOrder()) {
    if (!included(c)) continue;
    sql += "CREATE SEQUENCE " + Q(c->sequence) + ";\n";
  }
  for (const TSpedClassMeta* c : RegistrationOrder()) {
    if (!included(c)) continue;
    sql += "CREATE TABLE " + Q(c->table) + " (\n";
    sql += "  " + Q("id") + " integer NOT NULL DEFAULT nextval('" + std::string(c->sequence) + "'),\n";
    // The first column is skipped because id was just written by hand with its default. The
    // registry must therefore list the key first.
    for (const auto& col : c->Columns().subspan(1)) sql += "  " + Q(col.name) + " " + SqlType(col) + ",\n";
    if (c->Parent()) sql += "  " + Q(c->parentField) + " integer,\n";
    sql += "  PRIMARY KEY (" + Q("id") + ")\n);\n";
  }
  // Foreign keys wait until all the tables exist, so registration order need not put parents
  // before children.
  for (const TSpedClassMeta* c : RegistrationOrder()) {
    const TSpedClassMeta* p = c->Parent();
    if (!p || !included(c) || !included(p)) continue;
    sql += "ALTER TABLE " + Q(c->table) + " ADD CONSTRAINT " + Q(std::string("fk_") + c->table + "_" + c->parentField) +
           " FOREIGN KEY (" + Q(c->parentField) + ") REFERENCES " + Q(p->table) + " (" + Q("id") + ");\n";
  }
  return sql;
}

}  // namespace SpedMapping
