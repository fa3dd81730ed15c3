/*
 * Converts a tagged database value to whichever type the caller asks for, and keeps the named
 * parameters that carry such values. Each typed read switches on kind() and hands text to the
 * detail functions, which use '.' as the decimal separator and ISO order for dates. Parameter
 * lookup goes through SameText, as the SQL parser's does, so a name matches in both places
 * regardless of ASCII case.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/db/db_value.h"
#include "platform/db/db_internal.h"
#include "helpers/date_time.h"
#include "helpers/number_parse.h"

namespace tv::db {

// The numbers are positions in the variant v_, so reordering its alternatives means changing these
// cases too.
TDbValue::Kind TDbValue::kind() const {
  switch (v_.index()) {
    case 0: return Kind::Null;
    case 1: return Kind::Integer;
    case 2: return Kind::Float;
    case 3: return Kind::Text;
    case 4: return Kind::Boolean;
    case 5: return Kind::DateTime;
    default: return Kind::Currency;
  }
}

std::string TDbValue::AsString() const {
  switch (kind()) {
    case Kind::Null: return {};
    case Kind::Integer: return std::to_string(std::get<int64_t>(v_));
    case Kind::Float: return detail::FloatToText(std::get<double>(v_));
    case Kind::Text: return std::get<std::string>(v_);
    case Kind::Boolean: return std::get<bool>(v_) ? "True" : "False";
    case Kind::DateTime: return detail::DateTimeToIso(std::get<DateBox>(v_).d);
    case Kind::Currency: return detail::CurrencyToText(std::get<Currency>(v_));
  }
  return {};
}

int64_t TDbValue::AsInt64() const {
  switch (kind()) {
    case Kind::Null: return 0;
    case Kind::Integer: return std::get<int64_t>(v_);
    // Floats round to the nearest integer, halves away from zero, while Currency below drops its
    // fraction: 2.5 reads as 3 from a Float and as 2 from a Currency.
    case Kind::Float: return static_cast<int64_t>(std::llround(std::get<double>(v_)));
    case Kind::Text: return detail::TextToInt64(std::get<std::string>(v_));
    case Kind::Boolean: return std::get<bool>(v_) ? 1 : 0;
    // The whole part of a date is its day number, so 45351.5 gives 45351 and the time of day is
    // dropped.
    case Kind::DateTime: return static_cast<int64_t>(std::get<DateBox>(v_).d);
    case Kind::Currency: return std::get<Currency>(v_).raw / 10000;
  }
  return 0;
}

int TDbValue::AsInteger() const { return static_cast<int>(AsInt64()); }

double TDbValue::AsFloat() const {
  switch (kind()) {
    case Kind::Null: return 0;
    case Kind::Integer: return static_cast<double>(std::get<int64_t>(v_));
    case Kind::Float: return std::get<double>(v_);
    case Kind::Text: return detail::TextToFloat(std::get<std::string>(v_));
    case Kind::Boolean: return std::get<bool>(v_) ? 1 : 0;
    case Kind::DateTime: return std::get<DateBox>(v_).d;
    case Kind::Currency: return std::get<Currency>(v_).ToDouble();
  }
  return 0;
}

Currency TDbValue::AsCurrency() const {
  switch (kind()) {
    case Kind::Currency: return std::get<Currency>(v_);
    // Integers skip the detour through double, which cannot hold every integer above 2^53 exactly.
    case Kind::Integer: return Currency::FromInt(std::get<int64_t>(v_));
    case Kind::Text: return detail::TextToCurrency(std::get<std::string>(v_));
    default: return Currency::FromDouble(AsFloat());
  }
}

TDateTime TDbValue::AsDateTime() const {
  switch (kind()) {
    case Kind::DateTime: return std::get<DateBox>(v_).d;
    case Kind::Text: return detail::IsoToDateTime(std::get<std::string>(v_));
    case Kind::Null: return 0;
    // A number is taken as a day count with the time as its fraction.
    default: return AsFloat();
  }
}

bool TDbValue::AsBoolean() const {
  switch (kind()) {
    case Kind::Boolean: return std::get<bool>(v_);
    case Kind::Null: return false;
    case Kind::Text: {
      const std::string& s = std::get<std::string>(v_);
      // "t" is PostgreSQL's text form of true and "True" is what AsString writes. The match is
      // case-sensitive and other text, such as "TRUE" or "yes", reads as false.
      return s == "t" || s == "true" || s == "True" || s == "1";
    }
    default: return AsFloat() != 0;
  }
}

// Setting a name again replaces its value in place, so a parameter set can be reused from one
// execution to the next without growing.
void TDbParams::Set(const std::string& name, TDbValue value) {
  for (auto& [n, v] : items_) {
    if (detail::SameText(n, name)) {
      v = std::move(value);
      return;
    }
  }
  items_.emplace_back(name, std::move(value));
}

// The pointer refers into items_: a later Set that adds a name, or Clear, can leave it dangling.
const TDbValue* TDbParams::Find(const std::string& name) const {
  for (const auto& [n, v] : items_)
    if (detail::SameText(n, name)) return &v;
  return nullptr;
}

namespace detail {

bool SameText(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has. Only
  // A to Z are folded, so accented letters must match byte for byte.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

std::string FloatToText(double v) {
  char buf[64];
  // to_chars ignores the locale and writes the shortest text that reads back as the same double.
  // It adds no terminator, hence the end taken from r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string CurrencyToText(Currency c) {
  int64_t raw = c.raw;
  bool neg = raw < 0;
  // Negating as unsigned also works for the lowest int64_t, which has no positive counterpart. The
  // sign is written separately, since the whole part may be zero: raw -5 gives "-0.0005".
  uint64_t u = neg ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
  char frac[8];
  std::snprintf(frac, sizeof frac, "%04u", unsigned(u % 10000));
  return (neg ? "-" : "") + std::to_string(u / 10000) + "." + frac;
}

int64_t TextToInt64(const std::string& s) { return tv::StrToInt64(s); }

// Database texts always use '.' (numeric, float8), never the user's settings.
double TextToFloat(const std::string& s) {
  double v = 0;
  if (tv::ParseDecimal(s, '.', v)) return v;
  TFormatSettings fs = tv::BrazilianFormatSettings();
  fs.DecimalSeparator = '.';
  return tv::StrToFloat(s, fs);
}

// Exact decimal text ("-12.34567") to four decimals, halves to even.
Currency TextToCurrency(const std::string& s) {
  int64_t raw = 0;
  // Scaling the digits directly avoids binary rounding, so "0.00015" becomes exactly 1.5 units and
  // then 2. Text this parser refuses goes through double instead.
  if (tv::ParseDecimalScaled(s, '.', 4, raw)) return Currency::FromRaw(raw);
  return Currency::FromDouble(TextToFloat(s));
}

TDateTime IsoToDateTime(const std::string& s) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double sec = 0;
  // The time is optional: a bare date yields n = 3 and leaves hour, minute and second at zero,
  // which is midnight.
  int n = std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &sec);
  if (n < 3) n = std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &sec);
  TDateTime out = 0;
  int whole = static_cast<int>(sec);
  // Rounding is needed because 1.001 - 1 comes out slightly under 0.001 and would truncate to 0
  // ms. A fraction such as .9996 rounds to 1000, so it is capped at 999 rather than carried into
  // the next second.
  int ms = static_cast<int>(std::lround((sec - whole) * 1000));
  if (ms > 999) ms = 999;
  if (n < 3 || !tv::TryEncodeDateTime(y, mo, d, h, mi, whole, ms, out)) tv::ThrowInvalidDate(s);
  return out;
}

std::string DateTimeToIso(TDateTime v) {
  // In this format "nn" stands for minutes, because "mm" is the month.
  return tv::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v, tv::BrazilianFormatSettings());
}

}  // namespace detail
}  // namespace tv::db
