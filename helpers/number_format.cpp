/*
 * Turns doubles and Currency values into text by mask, in general form or with a fixed number of
 * decimals. The mask and general routes first build a Decimal; AppendMasked then picks a section
 * with Split and Analyse, rounds, and walks the section's tokens a second time to write it.
 * AppendFixed works on a scaled integer where that settles the rounding and falls back on Decimal
 * and RoundTo elsewhere. The Append functions add to the caller's string without clearing it, and
 * the overloads without a settings argument read the shared process record.
 */
#include "helpers/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tv {

namespace {

// A decimal number: sign, significant digits (no leading zeros) and the
// number of them that stand before the point (may be <= 0 or beyond the
// digits). Fixed capacity: a double has at most 17 significant digits and a
// Currency 19, so rounding never needs more than 20.
struct Decimal {
  bool negative = false;
  // Characters without a terminator; entries from count on are not set, so DigitAt guards the
  // reads. 0.00123 is held as 123 with intDigits -2.
  char digits[24];
  int count = 0;
  int intDigits = 0;

  // An empty digit list is zero too: both converters give it for 0, and RoundTo leaves it when no
  // digit survives.
  bool IsZero() const {
    for (int i = 0; i < count; ++i)
      if (digits[i] != '0') return false;
    return true;
  }
  void StripTrailingZeros() {
    while (count > 0 && digits[count - 1] == '0') --count;
  }
};

// The double reduced to at most 15 significant digits (correctly rounded).
void FromDouble(double v, Decimal& d) {
  // True for -0.0 as well; the writers drop the sign of a zero. NaN and infinities must be dealt
  // with before this call, as their text has no digits to parse.
  d.negative = std::signbit(v);
  d.count = 0;
  d.intDigits = 0;
  if (v == 0) return;
  char buf[40];
  // Shortest round-trip form first: when it has at most 15 digits it is the
  // 15-digit rounding of the value. Otherwise round the exact value.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  // Gathers the digits around the point, then the exponent: 1234.5 arrives as 1.2345e+03 and
  // becomes 12345 with intDigits 4.
  auto parse = [&](const char* end) {
    const char* p = buf;
    if (*p == '-') ++p;
    d.count = 0;
    for (; p < end && *p != 'e'; ++p)
      if (*p != '.') d.digits[d.count++] = *p;
    int exp = 0;
    // from_chars accepts no leading '+', so it is stepped over; a '-' is left for it to read.
    std::from_chars(p + 1 + (p[1] == '+'), end, exp);
    d.intDigits = exp + 1;
  };
  parse(r.ptr);
  if (d.count > 15) {
    // Precision 14 plus the digit before the point makes 15. 0.1 + 0.2 needs 17 digits
    // (0.30000000000000004) and ends as the single digit 3 after stripping.
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    parse(r.ptr);
  }
  d.StripTrailingZeros();
}

void FromCurrency(Currency c, Decimal& d) {
  d.negative = c.raw < 0;
  // Negated as unsigned, where wrapping is defined, so the lowest raw value gets its magnitude
  // too.
  uint64_t u = d.negative ? 0 - static_cast<uint64_t>(c.raw) : static_cast<uint64_t>(c.raw);
  auto r = std::to_chars(d.digits, d.digits + sizeof d.digits, u);
  d.count = static_cast<int>(r.ptr - d.digits);
  // The raw integer counts ten-thousandths: 15000 gives five digits with one before the point,
  // stripped to 15, that is 1.5. Stripping must come after this, as it shortens count.
  d.intDigits = d.count - 4;
  if (u == 0) d.count = 0, d.intDigits = 0;
  d.StripTrailingZeros();
}

// Rounds to `decimals` places, halves away from zero.
void RoundTo(Decimal& d, int decimals) {
  // How many leading digits survive: 12.345 to 2 places keeps 2 + 2 = 4, and the fifth digit, 5,
  // lifts the result to 12.35.
  const int keep = d.intDigits + decimals;
  if (keep >= d.count) return;
  // At least one zero stands between the last kept place and the first digit, so it can't round
  // up: 0.004 to 1 place is 0. With keep 0 it still can: 0.06 gives 0.1.
  if (keep < 0) {
    d.count = 0;
    return;
  }
  const bool up = d.digits[keep] >= '5';
  d.count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') --i;
    // All kept digits were nines, or none was kept: 9.99 to 1 place becomes the digit 1 with
    // intDigits 2, that is 10.
    if (i < 0) {
      d.digits[0] = '1';
      d.count = 1;
      ++d.intDigits;
    } else {
      ++d.digits[i];
      // The nines passed over turned into zeros, which DigitAt supplies, so they are cut off.
      d.count = i + 1;
    }
  }
  d.StripTrailingZeros();
}

// Positions off either end read as '0'. This pads both sides: 0.05 is the digit 5 with intDigits
// -1, so its first decimal is index -1.
char DigitAt(const Decimal& d, int index) {
  return index >= 0 && index < d.count ? d.digits[index] : '0';
}

// Integer part with grouping, then fraction of exactly `decimals` digits.
void AppendPlain(std::string& out, const Decimal& d, int decimals, char decimalSep,
                 char thousandsSep) {
  if (d.negative && !d.IsZero()) out.push_back('-');
  if (d.intDigits <= 0) {
    out.push_back('0');
  } else {
    for (int i = 0; i < d.intDigits; ++i) {
      // A separator goes before a digit when a multiple of three digits is still to come: 1234567
      // gets one at i = 1 and i = 4.
      if (thousandsSep && i > 0 && (d.intDigits - i) % 3 == 0) out.push_back(thousandsSep);
      out.push_back(DigitAt(d, i));
    }
  }
  if (decimals > 0) {
    out.push_back(decimalSep);
    for (int j = 0; j < decimals; ++j) out.push_back(DigitAt(d, d.intDigits + j));
  }
}

// ---- masks -----------------------------------------------------------------

struct Section {
  // A view into the caller's mask, which must outlive the section.
  std::string_view text;
  int intPlaceholders = 0;
  // Counted from the first '0' on, so a '#' after it is mandatory as well: "#,##0" gives 1, "0##"
  // gives 3.
  int minInt = 0;
  int fracPlaceholders = 0;
  // Counted up to the last '0': "0.0#0#" gives 3 of 4 places.
  int minFrac = 0;
  bool thousands = false;
  bool scientific = false;
};

// Calls f(kind, pos, len) for every token of a section; kind: '0' or '#'
// placeholder, '.' point, ',' grouping, 'E' exponent (len covers "E+00"),
// 'L' literal (pos/len of the text to copy).
template <typename F>
void Tokens(std::string_view s, F f) {
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '0' || c == '#' || c == '.' || c == ',') {
      f(c, i, size_t{1});
      ++i;
    } else if (c == '"' || c == '\'') {
      // The quotes themselves are not part of the literal; a quote never closed runs to the end of
      // the section.
      size_t j = s.find(c, i + 1);
      if (j == std::string_view::npos) j = s.size();
      f('L', i + 1, j - i - 1);
      i = j < s.size() ? j + 1 : j;
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      // An E without a sign after it is a literal. The zeros taken here set the least number of
      // exponent digits.
      size_t j = i + 2;
      while (j < s.size() && s[j] == '0') ++j;
      f('E', i, j - i);
      i = j;
    } else {
      // One byte at a time; a multi-byte character comes out whole because its bytes are copied in
      // order.
      f('L', i, size_t{1});
      ++i;
    }
  }
}

Section Analyse(std::string_view text) {
  Section s;
  s.text = text;
  bool afterPoint = false, seenPoint = false;
  int firstZero = -1, lastFracZero = 0;
  Tokens(text, [&](char kind, size_t, size_t) {
    switch (kind) {
      case '0':
      case '#':
        if (afterPoint) {
          ++s.fracPlaceholders;
          if (kind == '0') lastFracZero = s.fracPlaceholders;
        } else {
          if (kind == '0' && firstZero < 0) firstZero = s.intPlaceholders;
          ++s.intPlaceholders;
        }
        break;
      case '.':
        // Only the first point counts, and none after an exponent.
        if (!seenPoint && !s.scientific) seenPoint = afterPoint = true;
        break;
      case ',':
        if (!afterPoint) s.thousands = true;
        break;
      case 'E':
        s.scientific = true;
        afterPoint = true;  // placeholders after the exponent are its digits
        break;
    }
  });
  s.minInt = firstZero < 0 ? 0 : s.intPlaceholders - firstZero;
  s.minFrac = lastFracZero;
  return s;
}

void Split(std::string_view mask, std::string_view parts[3], int& n) {
  n = 0;
  size_t start = 0;
  char quote = 0;
  // Runs one step past the end so that the end closes the last section; even an empty mask yields
  // one part.
  for (size_t i = 0; i <= mask.size(); ++i) {
    if (i < mask.size()) {
      const char c = mask[i];
      // Inside quotes a ';' is plain text, and the other kind of quote does not close the literal.
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
        continue;
      }
      if (c != ';') continue;
    }
    // Sections after the third are dropped, which keeps the writes inside parts.
    if (n < 3) parts[n++] = mask.substr(start, i - start);
    start = i + 1;
  }
}

void AppendScientific(std::string& out, Decimal d, const Section& s, bool sign,
                      const TFormatSettings& fs) {
  // Mantissa with the section's integer placeholders (at least one) before
  // the point.
  const int intDigits = s.intPlaceholders > 0 ? s.intPlaceholders : 1;
  int exponent = 0;
  if (!d.IsZero()) {
    // Moving the point and keeping the difference as exponent: 12345 under "0.00E+00" becomes
    // 1.2345 with exponent 4, then 1.23. This is why the number must arrive unrounded.
    exponent = d.intDigits - intDigits;
    d.intDigits = intDigits;
    RoundTo(d, s.fracPlaceholders);
    // Rounding carried into a new digit: 9.999 to 2 places turns into 10, so it is written as 1.00
    // with the exponent one higher.
    if (d.intDigits > intDigits) {
      exponent += d.intDigits - intDigits;
      d.intDigits = intDigits;
    }
  }
  if (sign && !d.IsZero()) out.push_back('-');
  int fracCount = s.fracPlaceholders;
  while (fracCount > s.minFrac && DigitAt(d, d.intDigits + fracCount - 1) == '0') --fracCount;
  bool afterPoint = false, pointDone = false;
  int intSeen = 0, fracSeen = 0;
  Tokens(s.text, [&](char kind, size_t pos, size_t len) {
    switch (kind) {
      case '0':
      case '#':
        if (!afterPoint) {
          if (intSeen == 0)
            for (int i = 0; i < d.intDigits - s.intPlaceholders; ++i) out.push_back(DigitAt(d, i));
          const int idx = d.intDigits - s.intPlaceholders + intSeen;
          if (idx >= 0) out.push_back(DigitAt(d, idx));
          ++intSeen;
        } else if (!pointDone || fracSeen < fracCount) {
          if (fracSeen < fracCount) out.push_back(DigitAt(d, d.intDigits + fracSeen));
          ++fracSeen;
        }
        break;
      case '.':
        if (!afterPoint) {
          afterPoint = true;
          if (fracCount > 0) out.push_back(fs.DecimalSeparator);
        }
        break;
      case ',':
        break;
      case 'E': {
        out.push_back(s.text[pos]);
        // "E+" shows the sign of every exponent, "E-" only a minus.
        if (exponent < 0 || s.text[pos + 1] == '+') out.push_back(exponent < 0 ? '-' : '+');
        char buf[8];
        auto r = std::to_chars(buf, buf + sizeof buf, exponent < 0 ? -exponent : exponent);
        // len less the letter and the sign is the minimum width: exponent 4 under "E+00" is
        // written 04.
        for (int i = static_cast<int>(r.ptr - buf); i < static_cast<int>(len) - 2; ++i)
          out.push_back('0');
        out.append(buf, r.ptr);
        afterPoint = pointDone = true;
        break;
      }
      default:
        out.append(s.text.substr(pos, len));
    }
  });
}

void AppendSection(std::string& out, const Decimal& d, const Section& s, bool sign,
                   const TFormatSettings& fs) {
  // The number must already be rounded to the section's decimals; digits beyond them would be cut
  // off here.
  if (sign && !d.IsZero()) out.push_back('-');
  // Integer digits (padded to the minimum), then the fraction without the
  // zeros beyond the minimum.
  const int nInt = d.intDigits > s.minInt ? d.intDigits : s.minInt;
  // 5 under "000" has one digit and needs three, so two zeros lead. A negative intDigits is
  // covered too: 0.05 under "0.00" gets lead 2 and writes one '0'.
  const int lead = nInt - d.intDigits;  // padding zeros
  auto intDigit = [&](int i) { return i < lead ? '0' : DigitAt(d, i - lead); };
  // Zeros under trailing '#' are left out: 1.5 under "0.00##" keeps two decimals.
  int fracCount = s.fracPlaceholders;
  while (fracCount > s.minFrac && DigitAt(d, d.intDigits + fracCount - 1) == '0') --fracCount;

  int intSeen = 0, fracSeen = 0;
  bool afterPoint = false;
  auto emitInt = [&](int i) {
    out.push_back(intDigit(i));
    // Counts the digits still to come in the whole number, so grouping ignores where the mask has
    // its commas.
    const int right = nInt - 1 - i;
    if (s.thousands && right > 0 && right % 3 == 0) out.push_back(fs.ThousandSeparator);
  };
  Tokens(s.text, [&](char kind, size_t pos, size_t len) {
    switch (kind) {
      case '0':
      case '#':
        if (!afterPoint) {
          // Digits beyond the placeholders all go at the first one.
          const int offset = nInt - s.intPlaceholders;
          // 1234567 under "#,##0" has 7 digits for 4 placeholders, so the first placeholder writes
          // three extra digits before its own.
          if (intSeen == 0)
            for (int i = 0; i < offset; ++i) emitInt(i);
          // Negative when the mask has more placeholders than digits: 5 under "#,##0" skips three
          // of them.
          const int idx = offset + intSeen;
          if (idx >= 0) emitInt(idx);
          ++intSeen;
        } else {
          if (fracSeen < fracCount) out.push_back(DigitAt(d, d.intDigits + fracSeen));
          ++fracSeen;
        }
        break;
      case '.':
        if (!afterPoint) {
          // Under ".00" the value 12.5 still shows its whole part.
          if (intSeen == 0)  // no integer placeholder: the digits go here
            for (int i = 0; i < nInt; ++i) emitInt(i);
          intSeen = s.intPlaceholders;
          afterPoint = true;
          // No separator without decimals: 3 under "0.##" is just 3.
          if (fracCount > 0) out.push_back(fs.DecimalSeparator);
        }
        break;
      case ',':
        break;
      default:
        out.append(s.text.substr(pos, len));
    }
  });
}

void AppendMasked(std::string& out, std::string_view mask, Decimal d, const TFormatSettings& fs) {
  std::string_view parts[3];
  int n;
  Split(mask, parts, n);
  // An empty second section, as in "0;;", leaves negative values to the first one.
  int index = (d.negative && n >= 2 && !parts[1].empty()) ? 1 : 0;
  Section s = Analyse(parts[index]);
  Decimal rounded = d;
  // Rounded before the zero test, so 0.001 under "0.00;-0.00;-" takes the third section.
  // Scientific sections round later, once the exponent has placed the point.
  if (!s.scientific) RoundTo(rounded, s.fracPlaceholders);
  if (rounded.IsZero()) {
    rounded.negative = false;
    if (n >= 3 && !parts[2].empty()) {
      index = 2;
      s = Analyse(parts[2]);
    }
  }
  // The second section marks negative values with its own literals: -5 under "0;(0)" gives (5),
  // with no minus added.
  const bool sign = index == 0 && rounded.negative;
  if (s.scientific)
    AppendScientific(out, d, s, sign, fs);
  else
    AppendSection(out, rounded, s, sign, fs);
}

void AppendGeneral(std::string& out, const Decimal& d, const TFormatSettings& fs) {
  if (d.IsZero()) {
    out.push_back('0');
    return;
  }
  if (d.negative) out.push_back('-');
  // The power of ten of the first digit. A Currency lies between -4 and 14 here, so it is written
  // in plain notation.
  const int exp = d.intDigits - 1;
  if (exp >= -4 && exp < 15) {
    if (d.intDigits <= 0) {
      out.push_back('0');
    } else {
      for (int i = 0; i < d.intDigits; ++i) out.push_back(DigitAt(d, i));
    }
    if (d.count > d.intDigits) {
      out.push_back(fs.DecimalSeparator);
      // A negative intDigits is the number of zeros right after the separator: 0.00123 writes two,
      // then 123.
      for (int i = d.intDigits < 0 ? d.intDigits : 0; i < 0; ++i) out.push_back('0');
      for (int i = d.intDigits > 0 ? d.intDigits : 0; i < d.count; ++i) out.push_back(d.digits[i]);
    }
    return;
  }
  out.push_back(d.digits[0]);
  if (d.count > 1) {
    out.push_back(fs.DecimalSeparator);
    out.append(d.digits + 1, d.digits + d.count);
  }
  out.push_back('E');
  if (exp < 0) out.push_back('-');
  char buf[8];
  auto r = std::to_chars(buf, buf + sizeof buf, exp < 0 ? -exp : exp);
  out.append(buf, r.ptr);
}

bool AppendSpecial(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NAN";
    return true;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-INF" : "INF";
    return true;
  }
  return false;
}

}  // namespace

void AppendFormatFloat(std::string& out, std::string_view mask, double value,
                       const TFormatSettings& fs) {
  // Must come before FromDouble; the mask is ignored for these values.
  if (AppendSpecial(out, value)) return;
  Decimal d;
  FromDouble(value, d);
  if (mask.empty())
    AppendGeneral(out, d, fs);
  else
    AppendMasked(out, mask, d, fs);
}

std::string FormatFloat(std::string_view mask, double value, const TFormatSettings& fs) {
  std::string out;
  AppendFormatFloat(out, mask, value, fs);
  return out;
}

std::string FormatFloat(std::string_view mask, double value) {
  return FormatFloat(mask, value, ProcessFormatSettings());
}

void AppendFormatCurrency(std::string& out, std::string_view mask, Currency value,
                          const TFormatSettings& fs) {
  Decimal d;
  // The digits come straight from the integer, with no reduction to 15 as for a double.
  FromCurrency(value, d);
  if (mask.empty())
    AppendGeneral(out, d, fs);
  else
    AppendMasked(out, mask, d, fs);
}

std::string FormatCurrency(std::string_view mask, Currency value, const TFormatSettings& fs) {
  std::string out;
  AppendFormatCurrency(out, mask, value, fs);
  return out;
}

std::string FormatCurrency(std::string_view mask, Currency value) {
  return FormatCurrency(mask, value, ProcessFormatSettings());
}

std::string FloatToStr(double value, const TFormatSettings& fs) {
  std::string out;
  AppendFormatFloat(out, {}, value, fs);
  return out;
}

std::string FloatToStr(double value) { return FloatToStr(value, ProcessFormatSettings()); }

void AppendInt(std::string& out, int64_t value) {
  // The longest value has 19 digits and a sign, so the conversion can't run out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

std::string IntToStr(int64_t value) {
  std::string out;
  AppendInt(out, value);
  return out;
}

namespace {

constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// n / 10^decimals written with `decimals` places; n below 10^19.
void AppendScaled(std::string& out, bool negative, uint64_t n, int decimals, char decimalSep,
                  char thousandsSep) {
  // Filled lowest digit first, then padded so that at least one digit stands before the point: 5
  // with 2 decimals becomes 0.05.
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);
  while (count <= decimals) digits[count++] = '0';
  // Room for a sign, 20 digits, their separators and the decimal separator.
  char buf[48];
  int o = 0;
  if (negative) buf[o++] = '-';
  const int intDigits = count - decimals;
  for (int i = 0; i < intDigits; ++i) {
    if (thousandsSep && i > 0 && (intDigits - i) % 3 == 0) buf[o++] = thousandsSep;
    buf[o++] = digits[count - 1 - i];
  }
  if (decimals > 0) {
    buf[o++] = decimalSep;
    for (int i = decimals - 1; i >= 0; --i) buf[o++] = digits[i];
  }
  out.append(buf, static_cast<size_t>(o));
}

}  // namespace

void AppendFixed(std::string& out, double value, int decimals, char decimalSep,
                 char thousandsSep) {
  if (AppendSpecial(out, value)) return;
  if (decimals >= 0 && decimals <= 9) {
    // Fast path: the scaled value decides alone unless it lies so near a half
    // that the reduction to 15 significant digits could move it across.
    const double a = std::fabs(value) * kPow10[decimals];
    if (a < 1e15) {
      const double whole = std::floor(a);
      const double frac = a - whole;  // exact below 2^53
      // The margin grows with the value to cover the error of the multiplication. 1.005 to 2
      // places scales to just under 100.5 and would give 1.00; it goes to the slow path, which
      // sees 1.005 and gives 1.01. From about 5e13 the margin exceeds 0.5, so larger values go
      // there too.
      if (std::fabs(frac - 0.5) > a * 1e-14 + 1e-300) {
        const uint64_t n = static_cast<uint64_t>(whole) + (frac > 0.5 ? 1 : 0);
        // The sign is decided after rounding: -0.001 to 2 places has n = 0 and loses it.
        AppendScaled(out, value < 0 && n != 0, n, decimals, decimalSep, thousandsSep);
        return;
      }
    }
  }
  Decimal d;
  FromDouble(value, d);
  RoundTo(d, decimals);
  AppendPlain(out, d, decimals, decimalSep, thousandsSep);
}

void AppendFixed(std::string& out, Currency value, int decimals, char decimalSep,
                 char thousandsSep) {
  const bool negative = value.raw < 0;
  const uint64_t u = negative ? 0 - static_cast<uint64_t>(value.raw)
                              : static_cast<uint64_t>(value.raw);
  if (decimals >= 4 && decimals <= 9) {
    // Exact: the ten-thousandths padded with zeros.
    static constexpr uint64_t kPad[] = {1, 10, 100, 1000, 10000, 100000};
    // Dividing the limit tests for overflow without causing it. 1.25 to 6 places is 12500 * 100,
    // written with 6 decimals.
    if (decimals - 4 <= 5 && u <= UINT64_MAX / kPad[decimals - 4] && u / 10000 < 1000000000000000000ULL) {
      AppendScaled(out, negative, u * kPad[decimals - 4], decimals, decimalSep, thousandsSep);
      return;
    }
  } else if (decimals >= 0 && decimals < 4) {
    // Halves away from zero on the magnitude.
    static constexpr uint64_t kDiv[] = {10000, 1000, 100, 10};
    const uint64_t div = kDiv[decimals];
    // 1.2350 to 2 places is 12350 / 100 = 123 with remainder 50, half of 100, so it becomes 124,
    // that is 1.24.
    const uint64_t n = u / div + (u % div >= div / 2 ? 1 : 0);
    AppendScaled(out, negative && n != 0, n, decimals, decimalSep, thousandsSep);
    return;
  }
  // Takes more than 9 decimals and values whose padded integer would not fit in 64 bits; DigitAt
  // supplies the extra zeros.
  Decimal d;
  FromCurrency(value, d);
  RoundTo(d, decimals);
  AppendPlain(out, d, decimals, decimalSep, thousandsSep);
}

}  // namespace tv
