/*
 * Prepares SQL text for the drivers: one left-to-right scan swaps :name parameters for numbered
 * positions, and a separate check lets object names into SQL only as quoted identifiers. The scan
 * tries literals, line comments and dollar-quoted bodies before it looks at colons, so a colon
 * inside them is copied untouched. Position k in the text belongs to names[k - 1].
 */
#include <cctype>

#include "platform/db/db_sql.h"
#include "platform/db/db_value.h"
#include "platform/db/db_internal.h"

namespace tv::db {

bool IsPlainIdent(const std::string& name) {
  // PostgreSQL keeps at most 63 bytes of an identifier, so a longer name could be cut down to that
  // of another object. The empty test must also come before name[0] is read.
  if (name.empty() || name.size() > 63) return false;
  auto first = static_cast<unsigned char>(name[0]);
  if (!(std::isalpha(first) || first == '_')) return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '_')) return false;
  return true;
}

std::string QuoteIdent(const std::string& name) {
  if (!IsPlainIdent(name)) throw EDatabaseError("Nome de objeto inválido: \"" + name + "\".");
  std::string lower;
  for (unsigned char c : name) lower += static_cast<char>(std::tolower(c));
  // Unquoted names fold to lower case in PostgreSQL; quoting the folded name
  // keeps that meaning while making reserved words safe.
  return "\"" + lower + "\"";
}

TParsedSql ParseNamedParams(const std::string& sql, TDbDriver driver) {
  TParsedSql out;
  out.text.reserve(sql.size() + 8);
  const size_t n = sql.size();
  size_t i = 0;
  auto isIdentStart = [](unsigned char c) { return std::isalpha(c) || c == '_'; };
  auto isIdent = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
  while (i < n) {
    char c = sql[i];
    if (c == '\'' || c == '"') {  // literal or quoted identifier: copied as is
      size_t j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          // A doubled quote is an escaped one and does not end the literal: 'it''s :n' is copied
          // as one piece. An unclosed literal runs to the end of the text.
          if (j + 1 < n && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      out.text.append(sql, i, std::min(j + 1, n) - i);
      i = j + 1;
      continue;
    }
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {  // line comment
      size_t j = sql.find('\n', i);
      if (j == std::string::npos) j = n;
      out.text.append(sql, i, j - i);
      i = j;
      continue;
    }
    if (c == '$' && driver == TDbDriver::PG) {  // dollar-quoted body: copied as is
      size_t j = i + 1;
      while (j < n && isIdent(static_cast<unsigned char>(sql[j]))) ++j;
      // Without a second '$', as in "$1", this is no tag and the '$' is copied like any other
      // character.
      if (j < n && sql[j] == '$') {
        std::string tag = sql.substr(i, j - i + 1);
        size_t end = sql.find(tag, j + 1);
        end = end == std::string::npos ? n : end + tag.size();
        out.text.append(sql, i, end - i);
        i = end;
        continue;
      }
    }
    // Both colons are consumed together; otherwise the second one in x::text would start a
    // parameter called "text".
    if (c == ':' && i + 1 < n && sql[i + 1] == ':') {  // cast
      out.text += "::";
      i += 2;
      continue;
    }
    if (c == ':' && i + 1 < n && isIdentStart(static_cast<unsigned char>(sql[i + 1]))) {
      size_t j = i + 1;
      while (j < n && isIdent(static_cast<unsigned char>(sql[j]))) ++j;
      std::string name = sql.substr(i + 1, j - i - 1);
      size_t pos = 0;
      while (pos < out.names.size() && !detail::SameText(out.names[pos], name)) ++pos;
      // A repeated name, whatever its case, reuses its first position: "a = :x and b = :y or c =
      // :X" gives $1, $2, $1 and the names x, y.
      if (pos == out.names.size()) out.names.push_back(name);
      out.text += (driver == TDbDriver::PG ? "$" : "?") + std::to_string(pos + 1);
      i = j;
      continue;
    }
    out.text += c;
    ++i;
  }
  return out;
}

}  // namespace tv::db
