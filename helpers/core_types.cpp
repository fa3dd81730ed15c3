#include "helpers/core_types.h"

#include <charconv>

// to_chars without a format gives the shortest text that reads back as the same double, which fits
// in 32 characters.
std::string CurrencyRangeMessage(double v) {
  char texto[32];
  const auto r = std::to_chars(texto, texto + sizeof texto, v);
  return "'" + std::string(texto, r.ptr) + "' is not a valid currency value";
}

namespace {
// Indexed by the number of decimals, 0 to 18, the same limit that Ler sets on digits.
constexpr int64_t kPotencias[19] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000,
                                    100000000000,
                                    1000000000000,
                                    10000000000000,
                                    100000000000000,
                                    1000000000000000,
                                    10000000000000000,
                                    100000000000000000,
                                    1000000000000000000};
}  // namespace

double TDecimal::ToDouble() const {
  switch (Estado) {
    case TEstado::Moeda: return static_cast<double>(Digitos) / 10000.0;
    case TEstado::Real: return std::bit_cast<double>(Digitos);
    case TEstado::Lido: return static_cast<double>(Digitos) / static_cast<double>(kPotencias[Casas]);
    case TEstado::Vazio: break;
  }
  return 0;
}

Currency TDecimal::ToCurrency() const {
  if (Estado == TEstado::Moeda) return Currency::FromRaw(Digitos);
  if (Estado == TEstado::Lido && Casas <= 4) {
    // Eighteen digits read with few decimals can lie outside the fixed point.
    int64_t r = 0;
    if (__builtin_mul_overflow(Digitos, kPotencias[4 - Casas], &r)) throw EConvertError(CurrencyRangeMessage(ToDouble()));
    return Currency::FromRaw(r);
  }
  if (Estado == TEstado::Lido) {
    // Exact halves to even on the digits themselves.
    const int64_t div = kPotencias[Casas - 4];
    // For 0,00025 (25 with 5 decimals) div is 10, q 2 and r 5: an exact half with q even, so 2
    // stays; 0,00035 gives q 3 and goes up to 4. Doubling r cannot overflow, as div is at most
    // 10^14.
    int64_t q = Digitos / div, r = Digitos % div;
    const int64_t dobro = (r < 0 ? -r : r) * 2;
    if (dobro > div || (dobro == div && (q & 1))) q += Digitos < 0 ? -1 : 1;
    return Currency::FromRaw(q);
  }
  // A double may raise EConvertError here; an empty value becomes 0.
  return Currency::FromDouble(ToDouble());
}

void TDecimal::Escrever(std::string& out) const {
  // Negating as unsigned also holds for the lowest 64-bit value.
  uint64_t v = Digitos < 0 ? 0 - static_cast<uint64_t>(Digitos) : static_cast<uint64_t>(Digitos);
  char b[24];
  int n = 0;
  // Runs until a digit stands before the comma: 5 with two decimals yields 5, 0, 0 and is written
  // "0,05".
  do {
    b[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 || n <= Casas);
  if (Digitos < 0) out += '-';
  for (int i = n - 1; i >= 0; --i) {
    out += b[i];
    if (i == Casas && i > 0) out += ',';
  }
}

bool TDecimal::Ler(std::string_view s, char separador, TDecimal& out) {
  size_t i = 0;
  const bool negativo = !s.empty() && s[0] == '-';
  if (negativo) ++i;
  uint64_t v = 0;
  int digitos = 0, casas = -1;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == separador && casas < 0) {
      casas = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    ++digitos;
    if (casas >= 0) ++casas;
    // Leading zeros count too. The cap keeps v within int64_t and the decimals within kPotencias.
    if (digitos > 18) return false;
  }
  if (digitos == 0) return false;
  // "5," has no decimal digit after its separator: not the file's plain form.
  if (casas == 0) return false;
  out = Lido(negativo ? -static_cast<int64_t>(v) : static_cast<int64_t>(v), casas < 0 ? 0 : casas);
  return true;
}
