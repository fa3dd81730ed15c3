#pragma once
// The few value types that every part of the system shares. Kept tiny: this
// header is included nearly everywhere.
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

// Days since 1899-12-30; the fraction is the time of day. 0 means "no date"
// wherever a date is optional.
using TDateTime = double;

// Fixed point with four decimals: the value times 10000 in a 64-bit integer.
struct Currency {
  int64_t raw = 0;

  constexpr Currency() = default;
  static constexpr Currency FromRaw(int64_t r) {
    Currency c;
    c.raw = r;
    return c;
  }
  // value * 10000 rounded to the nearest integer, halves to the even
  // neighbour; false (and c unchanged) when that lies outside the 64-bit
  // range or v is not a number.
  static bool TryFromDouble(double v, Currency& c) {
    const double r = std::nearbyint(v * 10000.0);
    // 2^63 is exact as a double; every double below it converts.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return false;
    c = FromRaw(static_cast<int64_t>(r));
    return true;
  }
  // The same; raises EConvertError outside the range.
  static Currency FromDouble(double v);
  static constexpr Currency FromInt(int64_t v) { return FromRaw(v * 10000); }
  // An empty field of a file carried through the fixed point: a raw value no
  // amount read takes (the readers refuse amounts near the range's ends).
  static constexpr int64_t kEmptyRaw = INT64_MIN;
  static constexpr Currency Empty() { return FromRaw(kEmptyRaw); }
  constexpr bool IsEmpty() const { return raw == kEmptyRaw; }
  constexpr double ToDouble() const { return static_cast<double>(raw) / 10000.0; }
  constexpr bool IsZero() const { return raw == 0; }

  constexpr auto operator<=>(const Currency&) const = default;
  constexpr Currency operator-() const { return FromRaw(-raw); }
  constexpr Currency& operator+=(Currency o) { raw += o.raw; return *this; }
  constexpr Currency& operator-=(Currency o) { raw -= o.raw; return *this; }
  friend constexpr Currency operator+(Currency a, Currency b) { return a += b; }
  friend constexpr Currency operator-(Currency a, Currency b) { return a -= b; }
};

// An empty integer field of a file carried through an integer (the readers
// take no integer this low from a file's field).
inline constexpr int32_t kEmptyInteger = INT32_MIN;

// A decimal number as an EFD file gave it: the integer of its digits and how
// many of them are decimals, so that it is written back digit for digit
// ("896,000380" stays so, "12,50" keeps two decimals), or no value at all (an
// empty field stays empty). A value set by the program (from Currency or
// double) has no form of its own and takes the decimals of its field's format.
struct TDecimal {
  enum class TEstado : uint8_t { Moeda, Real, Lido, Vazio };

  int64_t Digitos = 0;  // Moeda: Currency raw; Real: the double's bits; Lido: the digits
  int8_t Casas = 0;     // Lido: decimals as read
  TEstado Estado = TEstado::Moeda;

  constexpr TDecimal() = default;
  constexpr TDecimal(Currency c) : Digitos(c.raw) {}  // NOLINT: a value set by the program
  constexpr TDecimal(double v) : Digitos(std::bit_cast<int64_t>(v)), Estado(TEstado::Real) {}  // NOLINT
  static constexpr TDecimal Lido(int64_t digitos, int casas) {
    TDecimal d;
    d.Digitos = digitos;
    d.Casas = static_cast<int8_t>(casas);
    d.Estado = TEstado::Lido;
    return d;
  }
  static constexpr TDecimal Nenhum() {
    TDecimal d;
    d.Estado = TEstado::Vazio;
    return d;
  }

  constexpr bool Vazio() const { return Estado == TEstado::Vazio; }
  constexpr bool TemForma() const { return Estado == TEstado::Lido; }
  // A value the file gave (zero included), or a non-zero one set by the program.
  bool TemDado() const { return Estado == TEstado::Lido || (Estado != TEstado::Vazio && ToDouble() != 0); }
  double ToDouble() const;
  // Four decimals, halves to even (the program's fixed point).
  Currency ToCurrency() const;
  // Digits with ',' and the decimals as read (Lido only).
  void Escrever(std::string& out) const;
  // A plain decimal ("-12", "0,500", ",5"): its digits and decimals; false for
  // any other form or more than 18 digits.
  static bool Ler(std::string_view s, char separador, TDecimal& out);

  friend bool operator==(const TDecimal& a, const TDecimal& b) {
    return a.Estado == b.Estado && a.Digitos == b.Digitos && a.Casas == b.Casas;
  }
  // No comparison with a plain number: say whether a form or only the value counts.
  template <class T>
  friend bool operator==(const TDecimal&, const T&) = delete;
};

// Bytes that are Windows-1252 text or raw data. A distinct type so that it
// cannot be mixed with the UTF-8 std::string used for text inside the program.
struct AnsiString {
  std::string bytes;

  AnsiString() = default;
  explicit AnsiString(std::string b) : bytes(std::move(b)) {}
  bool empty() const { return bytes.empty(); }
  size_t size() const { return bytes.size(); }
  bool operator==(const AnsiString&) const = default;
};

// Base of every exception of the system: a UTF-8 message and the integer that
// the result file reports (0 when the failure carries no number).
class Exception : public std::exception {
 public:
  explicit Exception(std::string message, int helpContext = 0)
      : FMessage(std::move(message)), FHelpContext(helpContext) {}
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const { return FMessage; }
  int HelpContext() const { return FHelpContext; }

 private:
  std::string FMessage;
  int FHelpContext;
};

// Failed conversion of text to a number or date, with the class library's
// English texts ("'abc' is not a valid integer value").
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// "'%s' is not a valid currency value", the value in its shortest form.
std::string CurrencyRangeMessage(double v);

inline Currency Currency::FromDouble(double v) {
  Currency c;
  if (!TryFromDouble(v, c)) throw EConvertError(CurrencyRangeMessage(v));
  return c;
}
