#include "helpers/core_types.h"

#include <charconv>

std::string CurrencyRangeMessage(double v) {
  char texto[32];
  const auto r = std::to_chars(texto, texto + sizeof texto, v);
  return "'" + std::string(texto, r.ptr) + "' is not a valid currency value";
}
