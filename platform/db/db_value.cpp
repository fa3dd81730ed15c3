#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/db/db.h"
#include "platform/db/db_internal.h"

namespace TulvoDb {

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
    case Kind::Float: return static_cast<int64_t>(std::llround(std::get<double>(v_)));
    case Kind::Text: return detail::TextToInt64(std::get<std::string>(v_));
    case Kind::Boolean: return std::get<bool>(v_) ? 1 : 0;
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
    default: return AsFloat();
  }
}

bool TDbValue::AsBoolean() const {
  switch (kind()) {
    case Kind::Boolean: return std::get<bool>(v_);
    case Kind::Null: return false;
    case Kind::Text: {
      const std::string& s = std::get<std::string>(v_);
      return s == "t" || s == "true" || s == "True" || s == "1";
    }
    default: return AsFloat() != 0;
  }
}

void TDbParams::Set(const std::string& name, TDbValue value) {
  for (auto& [n, v] : items_) {
    if (detail::SameText(n, name)) {
      v = std::move(value);
      return;
    }
  }
  items_.emplace_back(name, std::move(value));
}

const TDbValue* TDbParams::Find(const std::string& name) const {
  for (const auto& [n, v] : items_)
    if (detail::SameText(n, name)) return &v;
  return nullptr;
}

namespace detail {

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

std::string FloatToText(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string CurrencyToText(Currency c) {
  int64_t raw = c.raw;
  bool neg = raw < 0;
  uint64_t u = neg ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
  char frac[8];
  std::snprintf(frac, sizeof frac, "%04u", unsigned(u % 10000));
  return (neg ? "-" : "") + std::to_string(u / 10000) + "." + frac;
}

int64_t TextToInt64(const std::string& s) {
  int64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
    throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

double TextToFloat(const std::string& s) {
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
      throw EConvertError("'" + s + "' is not a valid floating point value");
  }
  return v;
}

// Exact decimal text ("-12.34567") to four decimals, halves to even.
Currency TextToCurrency(const std::string& s) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int64_t whole = 0;
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    whole = whole * 10 + (s[i++] - '0');
    digits = true;
  }
  int64_t frac = 0;
  int nfrac = 0;
  int next = -1;       // the fifth decimal
  bool rest = false;   // any non-zero digit after the fifth
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      int d = s[i++] - '0';
      digits = true;
      if (nfrac < 4) {
        frac = frac * 10 + d;
        ++nfrac;
      } else if (next < 0) {
        next = d;
      } else if (d != 0) {
        rest = true;
      }
    }
  }
  if (!digits || i != s.size()) return Currency::FromDouble(TextToFloat(s));
  while (nfrac < 4) {
    frac *= 10;
    ++nfrac;
  }
  int64_t raw = whole * 10000 + frac;
  if (next > 5 || (next == 5 && (rest || (raw % 2) != 0))) ++raw;
  return Currency::FromRaw(neg ? -raw : raw);
}

// Civil date <-> days since 1899-12-30.
static int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
static const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

TDateTime IsoToDateTime(const std::string& s) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double sec = 0;
  int n = std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &sec);
  if (n < 3) n = std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &sec);
  if (n < 3 || mo < 1 || mo > 12 || d < 1 || d > 31)
    throw EConvertError("'" + s + "' is not a valid date");
  double days = static_cast<double>(DaysFromCivil(y, mo, d) - kEpoch);
  double frac = (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
  return days >= 0 ? days + frac : days - frac;
}

std::string DateTimeToIso(TDateTime v) {
  double whole = std::trunc(v);
  int64_t z = static_cast<int64_t>(whole) + kEpoch + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
  int64_t ms = std::llround(std::fabs(v - whole) * 86400000.0);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld.%03lld", (long long)y, m, d,
                (long long)(ms / 3600000), (long long)(ms / 60000 % 60), (long long)(ms / 1000 % 60),
                (long long)(ms % 1000));
  return buf;
}

}  // namespace detail
}  // namespace TulvoDb
