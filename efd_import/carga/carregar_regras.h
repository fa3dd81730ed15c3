#pragma once
// Copy rules shared by the block loaders: an entity field into the writer
// field of its name, converted by the pair of types; plus the hooks of the
// records whose fields do not follow the plain rules (carregar_regras.cpp).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "efd_writer/bloco_0.h"
#include "efd_writer/bloco_1.h"
#include "efd_writer/bloco_9.h"
#include "efd_writer/bloco_b.h"
#include "efd_writer/bloco_c.h"
#include "efd_writer/bloco_d.h"
#include "efd_writer/bloco_e.h"
#include "efd_writer/bloco_g.h"
#include "efd_writer/bloco_h.h"
#include "efd_writer/bloco_k.h"
#include "efd_writer/zava_spedfiscal.h"
#include "helpers/core_types.h"
#include "sped_model/entidades/sped_entities.h"

namespace TulvoSFCarregar {
struct TCursorC100;
}

struct TContextoCarga {
  const Tsped_fiscal& sped;
  TZAVaSPEDFiscal& zava;
  // C100 documents (with their children) copied per batch; 0 copies all at once.
  size_t loteC100;
  // The C100 entities left for the writer to fetch (carregar_lote.cpp).
  std::shared_ptr<TulvoSFCarregar::TCursorC100> cursorC100;
  // Threads for block C's later batches (TTulvoSpedFiscalCarregar::Trabalhadores).
  int trabalhadores = 0;
  // Documents carried over unchanged may be written straight from the file
  // (TTulvoSpedFiscalCarregar::Direto).
  bool direto = true;
};

namespace TulvoSFCarregar {

// x 10000 in 80-bit extended precision, rounded to the nearest whole
// number with halves to even (0.00005 gives 1: its extended product lies
// just above one half).
inline Currency MoedaDeDoubleEstendido(double v) {
  return Currency::FromRaw(static_cast<int64_t>(llrintl(static_cast<long double>(v) * 10000.0L)));
}
// The same, without the extended product for a value read from a file (the
// double nearest to a number of ten-thousandths n, below 2^37): v * 10000 then
// lies within 0.3 of n, so any product rounds to n.
inline Currency MoedaDeDouble(double v) {
  if (v > -0x1p37 && v < 0x1p37) {
    constexpr double kArredonda = 0x1.8p52;  // adding and taking it away rounds to a whole number
    const double n = (v * 10000.0 + kArredonda) - kArredonda;
    if (n / 10000.0 == v) return Currency::FromRaw(static_cast<int64_t>(n));
  }
  return MoedaDeDoubleEstendido(v);
}

// A text read as a decimal integer, 0 when it is not one.
int64_t InteiroDeTexto(std::string_view s);

// The index error of an empty list (no 0000 entity).
[[noreturn]] void FalhaIndice();

template <class>
inline constexpr bool kSemRegra = false;

template <class D, class S>
inline void Copia(D& d, const S& s) {
  if constexpr (std::is_same_v<S, TText>) {
    if constexpr (std::is_enum_v<D>) {
      d = static_cast<D>(InteiroDeTexto(s.view()));  // enumeration without converter: ordinal
    } else if constexpr (std::is_same_v<D, std::string>) {
      // Records are mostly new, their texts empty: appending is the cheaper copy.
      if (d.empty())
        d.append(s.view());
      else
        d.assign(s.view());
    } else {
      d = s.str();
    }
  } else if constexpr (std::is_same_v<S, int32_t>) {
    // (kEmptyInteger: the file's empty field, read so for numbers only)
    if constexpr (std::is_same_v<D, std::string>)
      d = std::to_string(s);
    else if constexpr (std::is_same_v<D, Currency>)
      d = s == kEmptyInteger ? Currency::Empty() : Currency::FromInt(s);
    else if constexpr (std::is_floating_point_v<D>)
      d = s == kEmptyInteger ? D(-0.0) : static_cast<D>(s);
    else if constexpr (std::is_enum_v<D> || std::is_arithmetic_v<D>)
      d = static_cast<D>(s);
    else
      static_assert(kSemRegra<D>, "no copy rule from an integer");
  } else if constexpr (std::is_same_v<S, double>) {
    if constexpr (std::is_same_v<D, Currency>)
      d = s == 0 && std::signbit(s) ? Currency::Empty() : MoedaDeDouble(s);  // -0.0: the file's empty field
    else if constexpr (std::is_same_v<D, std::optional<double>>)
      d = s;  // an optional of the writer that always receives the value
    else if constexpr (std::is_integral_v<D> && sizeof(D) >= sizeof(int32_t))
      d = s == 0 && std::signbit(s) ? D(kEmptyInteger) : static_cast<D>(s);  // truncated toward zero
    else if constexpr (std::is_arithmetic_v<D>)
      d = static_cast<D>(s);  // widened, or truncated toward zero into an integer
    else
      static_assert(kSemRegra<D>, "no copy rule from a floating-point value");
  } else if constexpr (std::is_same_v<S, TDecimal>) {
    if constexpr (std::is_same_v<D, TDecimal>)
      d = s;  // the digits as read, or no value
    else
      static_assert(kSemRegra<D>, "no copy rule from a decimal as read");
  } else if constexpr (std::is_same_v<S, TNullableFloat>) {
    if constexpr (std::is_same_v<D, std::optional<double>>) {
      if (s.HasValue()) d = s.Value(); else d.reset();
    } else {
      static_assert(kSemRegra<D>, "no copy rule from an optional value");
    }
  } else {
    static_assert(kSemRegra<D>, "no copy rule for this entity field");
  }
}

inline std::string TextoDe(const TText& s) { return s.str(); }
inline std::string TextoDe(int32_t s) { return std::to_string(s); }

// An enumeration through its text converter (an integer as its decimal text).
template <class D, class S, class F>
inline void Converte(D& d, const S& s, F fn) {
  d = fn(TextoDe(s));
}

// Hooks of the records with hand rules; called after the plain copies and
// before the record's children are walked.
void Ajustar(TContextoCarga& ctx, TRegistro0000& r, const Tspedf_reg0000& e);
void Ajustar(TContextoCarga& ctx, TRegistro1100& r, const Tspedf_reg1100& e);
void Ajustar(TContextoCarga& ctx, TRegistroC100& r, const Tspedf_regc100& e);
void Ajustar(TContextoCarga& ctx, TRegistroC165& r, const Tspedf_regc165& e);
void Ajustar(TContextoCarga& ctx, TRegistroC175& r, const Tspedf_regc175& e);
void Ajustar(TContextoCarga& ctx, TRegistroC500& r, const Tspedf_regc500& e);
void Ajustar(TContextoCarga& ctx, TRegistroD100& r, const Tspedf_regd100& e);
void Ajustar(TContextoCarga& ctx, TRegistroH005& r, const Tspedf_regh005& e);

}  // namespace TulvoSFCarregar
