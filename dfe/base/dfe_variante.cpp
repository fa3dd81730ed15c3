// Conversions of the field value, with the class library's variant rules.
#include "dfe/base/dfe_variante.h"

#include <cmath>
#include <limits>
#include <utility>

#include "helpers/date_time.h"
#include "helpers/number_format.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"

namespace {

// Joins several lambdas into one overload set, so that std::visit picks the lambda whose parameter
// is exactly the stored alternative. The lambdas below name one type each, which keeps bool,
// int64_t and double from converting into one another.
template <class... F>
struct Visitas : F... {
  using F::operator()...;
};
template <class... F>
Visitas(F...) -> Visitas<F...>;

// nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5 gives
// 4. The bound of 9.2e18 lies just inside the int64_t range, so the cast is defined. On false, out
// keeps its old value.
bool Arredondado(double v, int64_t& out) {
  if (!std::isfinite(v)) return false;
  const double r = std::nearbyint(v);
  if (r < -9.2e18 || r > 9.2e18) return false;
  out = static_cast<int64_t>(r);
  return true;
}

}  // namespace

std::string TDFeVariante::AsString() && {
  if (std::string* s = std::get_if<std::string>(&FValor)) return std::move(*s);
  return std::as_const(*this).AsString();
}

std::string TDFeVariante::AsString() const& {
  return std::visit(Visitas{
                        [](std::monostate) { return std::string(); },
                        [](bool b) { return std::string(b ? "True" : "False"); },
                        [](int64_t i) { return tv::IntToStr(i); },
                        [](double d) { return tv::FloatToStr(d); },
                        [](Currency c) { return tv::FormatCurrency("0.####", c); },
                        [](const std::string& s) { return s; },
                    },
                    FValor);
}

// An empty value counts as 0 and succeeds; a true Boolean is -1, not 1. Fixed-point goes through
// double and so rounds as doubles do.
bool TDFeVariante::TentarInteiro(int64_t& out) const {
  return std::visit(Visitas{
                        [&](std::monostate) { out = 0; return true; },
                        [&](bool b) { out = b ? -1 : 0; return true; },
                        [&](int64_t i) { out = i; return true; },
                        [&](double d) { return Arredondado(d, out); },
                        [&](Currency c) { return Arredondado(c.ToDouble(), out); },
                        [&](const std::string& s) { return tv::TryStrToInt64(s, out); },
                    },
                    FValor);
}

// A NaN or infinite double is still copied to out, so callers must look at the result before using
// it.
bool TDFeVariante::TentarDecimal(double& out) const {
  return std::visit(Visitas{
                        [&](std::monostate) { out = 0; return true; },
                        [&](bool b) { out = b ? -1 : 0; return true; },
                        [&](int64_t i) { out = static_cast<double>(i); return true; },
                        [&](double d) { out = d; return std::isfinite(d); },
                        [&](Currency c) { out = c.ToDouble(); return true; },
                        [&](const std::string& s) {
                          // The parser reports bad text by raising; here that becomes false, so
                          // the field writer can raise an alert and go on.
                          try {
                            out = ZAVaUtil::TextoParaDecimal(s);
                            return true;
                          } catch (const EConvertError&) {
                            return false;
                          }
                        },
                    },
                    FValor);
}

// An empty value gives 0 without an error, because TentarInteiro accepts it; the error for a
// failed conversion carries the value's text.
int64_t TDFeVariante::AsInteger() const {
  int64_t v = 0;
  if (!TentarInteiro(v)) tv::ThrowInvalidInteger(AsString());
  return v;
}

double TDFeVariante::AsDouble() const {
  double v = 0;
  if (!TentarDecimal(v)) tv::ThrowInvalidFloat(AsString());
  return v;
}

TDateTime TDFeVariante::AsDateTime() const {
  if (const std::string* s = std::get_if<std::string>(&FValor)) {
    // Blank text means no date, as an empty value does, so it must not reach the parser.
    if (tv::Trim(*s).empty()) return 0;
    return tv::StrToDateTime(*s);
  }
  return AsDouble();
}

// Text is tried as a word first and as a number second, so "0" is false and "-1" is true. An empty
// value is false through AsDouble.
bool TDFeVariante::AsBoolean() const {
  if (const std::string* s = std::get_if<std::string>(&FValor)) {
    const std::string t(tv::Trim(*s));
    if (tv::SameTextAscii(t, "True")) return true;
    if (tv::SameTextAscii(t, "False")) return false;
    double d = 0;
    if (tv::TryStrToFloat(t, d)) return d != 0;
    throw EConvertError("'" + *s + "' is not a valid boolean value");
  }
  return AsDouble() != 0;
}
