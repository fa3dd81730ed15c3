/*
 * Builds dates and amounts for test tables, with amounts parsed digit by digit in integers so that
 * no floating-point rounding can slip into an expected value.
 */
#include "testing/builders.h"

#include <stdexcept>
#include <string>

#include "helpers/date_time.h"

namespace tv::testing {

TDateTime Dia(int year, int month, int day) { return tv::EncodeDate(year, month, day); }

TDateTime DiaHora(int year, int month, int day, int hour, int minute, int second) {
  return tv::EncodeDateTime(year, month, day, hour, minute, second, 0);
}

Currency Moeda(std::string_view text) {
  const std::string original(text);
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  int64_t raw = 0;
  int decimals = -1;
  bool digits = false;
  for (char c : text) {
    // `decimals` is -1 until the separator is seen. A second separator or a fifth decimal
    // therefore falls through to the throw.
    if ((c == ',' || c == '.') && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9' && decimals < 4) {
      raw = raw * 10 + (c - '0');
      digits = true;
      if (decimals >= 0) ++decimals;
    } else {
      throw std::invalid_argument("not an amount: \"" + original + "\"");
    }
  }
  if (!digits) throw std::invalid_argument("not an amount: \"" + original + "\"");
  // Pads to four decimals: "1234,56" arrives as 123456 with two decimals and becomes 12345600,
  // while "5" becomes 50000.
  for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) raw *= 10;
  return Currency::FromRaw(negative ? -raw : raw);
}

}  // namespace tv::testing
