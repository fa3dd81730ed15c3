#pragma once
// The value that the XML field writer takes and the reader returns: empty,
// Boolean, integer, floating-point (dates are TDateTime doubles), fixed-point
// or text. The field kind decides how a value is read, so a date and a number
// need no separate alternative.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "helpers/core_types.h"

class TDFeVariante {
 public:
  TDFeVariante() = default;
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>)
  TDFeVariante(I v) : FValor(static_cast<int64_t>(v)) {}
  // A character is a one-character text, not its code.
  template <std::same_as<char> C>
  TDFeVariante(C v) : FValor(std::string(1, v)) {}
  template <std::same_as<bool> B>
  TDFeVariante(B v) : FValor(v) {}
  TDFeVariante(double v) : FValor(v) {}
  TDFeVariante(Currency v) : FValor(v) {}
  TDFeVariante(const char* v) : FValor(std::string(v ? v : "")) {}
  TDFeVariante(std::string v) : FValor(std::move(v)) {}
  TDFeVariante(std::string_view v) : FValor(std::string(v)) {}

  bool Vazio() const { return std::holds_alternative<std::monostate>(FValor); }
  bool EhTexto() const { return std::holds_alternative<std::string>(FValor); }

  // Numbers in the process format settings (',' decimals), Booleans "True"
  // and "False", an empty value "".
  std::string AsString() const&;
  // The same; a text is moved out.
  std::string AsString() &&;
  // Whole numbers; a fraction is rounded half to even; text is read strictly.
  // False when there is no such integer (also out of range).
  bool TentarInteiro(int64_t& out) const;
  // Text with ',' or '.' as the decimal separator. False when it is no number.
  bool TentarDecimal(double& out) const;
  // EConvertError for text that is no integer.
  int64_t AsInteger() const;
  double AsDouble() const;
  // Numbers as they are; text through the date parser of the process
  // settings ("'%s' is not a valid date"); empty is 0.
  TDateTime AsDateTime() const;
  // Text "True"/"False" (any case) or a number; EConvertError otherwise.
  bool AsBoolean() const;
  // The fixed-point value when it is one.
  const Currency* SeCurrency() const { return std::get_if<Currency>(&FValor); }

  bool operator==(const TDFeVariante&) const = default;

 private:
  std::variant<std::monostate, bool, int64_t, double, Currency, std::string> FValor;
};
