/*
 * Turns text into integers, doubles and scaled integers, and reports failure as false, as a
 * default value or as an EConvertError that quotes the text. Plain integer text ends in
 * ParseInt64, and the raising and defaulting integer forms wrap the bool ones through OrThrow and
 * OrDefault. Floating point text is checked and rewritten with '.' by Normalise, then read by
 * Convert. ParseDecimal takes that path only when its exact shortcut does not apply, while
 * ParseDecimalScaled works in integers throughout. The bool readers store a result only on
 * success.
 */
#include "helpers/number_parse.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tv {

void ThrowInvalidInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}
void ThrowInvalidFloat(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}
void ThrowInvalidDate(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid date");
}

namespace {

// The raising and the defaulting form of an integer reading.
template <class T, bool (*Try)(std::string_view, T&)>
T OrThrow(std::string_view text) {
  // Try sets v only when it succeeds, and v is read only after that, so it needs no initial value.
  T v;
  if (!Try(text, v)) ThrowInvalidInteger(text);
  return v;
}

template <class T, bool (*Try)(std::string_view, T&)>
T OrDefault(std::string_view text, T def) {
  T v;
  return Try(text, v) ? v : def;
}

}  // namespace

bool ParseInt64(std::string_view text, int64_t& out) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  uint64_t value = 0;
  // The magnitude of a negative number may reach 2^63, that of a positive one 2^63 - 1, so the
  // lowest int64_t can be read.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < text.size(); ++i) {
    // A character below '0' wraps to a huge unsigned number, so the single test d > 9 rejects both
    // sides of the digit range.
    const unsigned d = static_cast<unsigned char>(text[i]) - '0';
    if (d > 9) return false;
    // Asks whether value * 10 + d would pass limit, without overflowing. For a positive number at
    // 922337203685477580, d = 7 still fits and gives the maximum; d = 8 lowers the quotient to
    // 922337203685477579 and fails.
    if (value > (limit - d) / 10) return false;
    value = value * 10 + d;
  }
  // Negating while unsigned also works for 2^63, which a positive int64_t cannot hold.
  out = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  return true;
}

namespace {

std::string_view SkipLeadingBlanks(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  return t.substr(i);
}

std::string_view TrimRightBlanks(std::string_view t) {
  size_t n = t.size();
  while (n > 0 && (t[n - 1] == ' ' || t[n - 1] == '\t')) --n;
  return t.substr(0, n);
}

}  // namespace

bool TryStrToInt64(std::string_view text, int64_t& out) {
  return ParseInt64(SkipLeadingBlanks(text), out);
}

bool TryStrToInt(std::string_view text, int& out) {
  int64_t v;
  // v is set only if the 64-bit reading succeeded, so that test comes first. The range is tested
  // before the cast, which would otherwise change the number silently.
  if (!TryStrToInt64(text, v) || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    return false;
  out = static_cast<int>(v);
  return true;
}

int StrToInt(std::string_view text) { return OrThrow<int, TryStrToInt>(text); }

int64_t StrToInt64(std::string_view text) { return OrThrow<int64_t, TryStrToInt64>(text); }

int StrToIntDef(std::string_view text, int def) { return OrDefault<int, TryStrToInt>(text, def); }

int64_t StrToInt64Def(std::string_view text, int64_t def) {
  return OrDefault<int64_t, TryStrToInt64>(text, def);
}

bool TryStrToInt64Hex(std::string_view text, int64_t& out) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // Text without a prefix is handed to ParseInt64 from here, because that function reads the sign
  // itself.
  const size_t signed_start = i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  size_t prefix = 0;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X'))
    prefix = 1;
  else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
    prefix = 2;
  if (prefix == 0) return ParseInt64(text.substr(signed_start), out);
  i += prefix;
  if (i == text.size()) return false;
  uint64_t value = 0;
  int significant = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    // Leading zeros do not count. Sixteen significant digits fill the 64 bits exactly, so the
    // shift below never loses a set bit.
    if (value != 0 || d != 0) ++significant;
    if (significant > 16) return false;
    value = value << 4 | d;
  }
  // The bits are taken as they are: "$FFFFFFFFFFFFFFFF" gives -1 and "-$FF" gives -255.
  out = static_cast<int64_t>(negative ? 0 - value : value);
  return true;
}

int64_t StrToInt64Hex(std::string_view text) { return OrThrow<int64_t, TryStrToInt64Hex>(text); }

int64_t StrToInt64HexDef(std::string_view text, int64_t def) {
  return OrDefault<int64_t, TryStrToInt64Hex>(text, def);
}

namespace {

// Checks the shape [sign] digits [sep digits] [e [sign] digits] and writes it
// with '.' into buf for from_chars (which never sees a sign '+').
bool Normalise(std::string_view t, char sep, bool allowExponent, char* buf, size_t cap,
               size_t& len) {
  size_t i = 0, o = 0;
  auto put = [&](char c) {
    if (o >= cap) return false;
    buf[o++] = c;
    return true;
  };
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
    if (t[i] == '-' && !put('-')) return false;
    ++i;
  }
  size_t digits = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits)
    if (!put(t[i])) return false;
  if (i < t.size() && t[i] == sep) {
    ++i;
    if (!put('.')) return false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits)
      if (!put(t[i])) return false;
  }
  // Digits are counted on both sides of the separator, so ",5" and "5," pass but a lone separator
  // does not.
  if (digits == 0) return false;
  if (allowExponent && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (!put('e')) return false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
      if (t[i] == '-' && !put('-')) return false;
      ++i;
    }
    size_t e = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++e)
      if (!put(t[i])) return false;
    if (e == 0) return false;
  }
  len = o;
  // Anything left unread, such as a second separator or an exponent that is not allowed, makes the
  // text invalid. len may be set even then, so it counts only on true.
  return i == t.size();
}

bool Convert(const char* buf, size_t len, double& out) {
  double v;
  auto r = std::from_chars(buf, buf + len, v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != buf + len || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// 10^22 is the largest power of ten a double holds exactly; the division in ParseDecimal relies on
// exact entries.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

bool TryStrToFloat(std::string_view text, double& out, const TFormatSettings& fs) {
  const std::string_view t = SkipLeadingBlanks(TrimRightBlanks(text));
  char small[64];
  std::string big;
  char* buf = small;
  size_t cap = sizeof small;
  // Normalise writes at most one character for each one it reads, so this size is enough. big is
  // declared outside the block because buf keeps pointing into it.
  if (t.size() + 2 > cap) {
    big.resize(t.size() + 2);
    buf = big.data();
    cap = big.size();
  }
  size_t len;
  if (!Normalise(t, fs.DecimalSeparator, true, buf, cap, len)) return false;
  return Convert(buf, len, out);
}

bool TryStrToFloat(std::string_view text, double& out) {
  return TryStrToFloat(text, out, ProcessFormatSettings());
}

double StrToFloat(std::string_view text, const TFormatSettings& fs) {
  double v;
  if (!TryStrToFloat(text, v, fs)) ThrowInvalidFloat(text);
  return v;
}

double StrToFloat(std::string_view text) { return StrToFloat(text, ProcessFormatSettings()); }

double StrToFloatDef(std::string_view text, double def, const TFormatSettings& fs) {
  double v;
  return TryStrToFloat(text, v, fs) ? v : def;
}

bool ParseDecimal(std::string_view text, char decimalSep, double& out) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint64_t mantissa = 0;
  int digits = 0, significant = 0, fraction = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      // Zeros before the first other digit are not significant. Nineteen digits stay below 10^19
      // and fit in mantissa; a twentieth leaves the loop with i short of the end, which skips the
      // exact path.
      if (significant > 0 || c != '0') ++significant;
      if (significant > 19) break;  // too long for the exact path
      mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
      if (point) ++fraction;
    } else if (c == decimalSep && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (i == text.size()) {
    if (digits == 0) return false;
    // Both exact: one correctly rounded division.
    if (mantissa < (uint64_t{1} << 53) && fraction <= 22) {
      const double v = static_cast<double>(mantissa) / kPow10[fraction];
      out = negative ? -v : v;
      return true;
    }
  }
  // Long text: check the rest, then the general conversion.
  char small[64];
  std::string big;
  char* buf = small;
  size_t cap = sizeof small;
  if (text.size() + 2 > cap) {
    big.resize(text.size() + 2);
    buf = big.data();
    cap = big.size();
  }
  size_t len;
  if (!Normalise(text, decimalSep, false, buf, cap, len)) return false;
  return Convert(buf, len, out);
}

bool ParseDecimalScaled(std::string_view text, char decimalSep, int scale, int64_t& out) {
  if (scale < 0 || scale > 9) return false;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint64_t value = 0;
  int digits = 0, fraction = 0;
  bool point = false;
  // Rounding of the dropped digits: the first one and whether any after it
  // is not zero.
  int firstDropped = -1;
  bool restNonZero = false;
  // One limit serves both signs while digits are gathered; the final check refuses 2^63 itself for
  // a positive number.
  const uint64_t limit = uint64_t{1} << 63;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      const unsigned d = static_cast<unsigned>(c - '0');
      if (point && fraction >= scale) {
        if (firstDropped < 0)
          firstDropped = static_cast<int>(d);
        else if (d != 0)
          restNonZero = true;
        continue;
      }
      if (value > (limit - d) / 10) return false;
      value = value * 10 + d;
      if (point) ++fraction;
    } else if (c == decimalSep && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  // Supplies the decimals the text lacks: "1,5" at scale 4 arrives as 15 with one decimal and
  // becomes 15000.
  for (; fraction < scale; ++fraction) {
    if (value > limit / 10) return false;
    value *= 10;
  }
  // An exact half goes to the even neighbour. At scale 4, "0,00015" has value 1 and becomes 2,
  // "0,00025" stays 2, and "0,000251" becomes 3 because of the digit after the 5.
  if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || (value & 1)))) ++value;
  if (value > limit || (!negative && value == limit)) return false;
  out = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  return true;
}

}  // namespace tv
