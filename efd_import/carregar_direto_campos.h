#pragma once
// The field writers of the direct path (TEscritaDiretaC, carregar_direto.h),
// inline for its generated line routines: the usual forms in a few
// instructions, every other one handed to the out-of-line readers.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "efd_import/carregar_direto.h"

namespace TulvoDireto {

constexpr size_t kLegiveis = TDiretoC100::kLegiveis;
static_assert(kLegiveis == 16, "the masks below hold one bit per byte of sixteen");

// Bits of the first sixteen bytes at p (readable past the field): digits, and "0"s.
struct TMapa {
  unsigned digitos, zeros;
};
[[gnu::always_inline]] inline TMapa Mapa(const char* p) {
#ifdef __SSE2__
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const __m128i dig = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t);
  return {static_cast<unsigned>(_mm_movemask_epi8(dig)),
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('0'))))};
#else
  TMapa m{0, 0};
  for (unsigned i = 0; i < kLegiveis; ++i) {
    const unsigned d = static_cast<unsigned char>(p[i]) - unsigned{'0'};
    m.digitos |= (d < 10 ? 1u : 0u) << i;
    m.zeros |= (d == 0 ? 1u : 0u) << i;
  }
  return m;
#endif
}

// Bits of the bytes of sixteen at p that a text written as it is may not
// hold: control characters, and with `altos` all ones the bytes >= 0x80.
[[gnu::always_inline]] inline unsigned Ruins(const char* p, unsigned altos) {
#ifdef __SSE2__
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i ctl = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
  return static_cast<unsigned>(_mm_movemask_epi8(ctl)) | (static_cast<unsigned>(_mm_movemask_epi8(v)) & altos);
#else
  unsigned m = 0;
  for (unsigned i = 0; i < kLegiveis; ++i) {
    const unsigned b = static_cast<unsigned char>(p[i]);
    m |= (b < 0x20 || (b >= 0x80 && altos) ? 1u : 0u) << i;
  }
  return m;
#endif
}

inline void Copiar16(char* o, const char* p) {
#ifdef __SSE2__
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
#else
  std::memcpy(o, p, kLegiveis);
#endif
}

// FormaDecimal's answer: the text is the writer's already (copied as it is),
// and it is a zero of the plain form (any sign).
constexpr unsigned kEscrita = 1, kZero = 2;

// "-123,45" of casas + 2 to sixteen bytes with exactly `casas` decimals and 1
// to `maxInteiros` integer digits: kEscrita when the writer gives this text
// (no leading zero, and a zero without sign and with one integer digit), kZero
// when it is a zero; 0 for any other text.
template <int casas>
[[gnu::always_inline]] inline unsigned FormaDecimal(std::string_view s, unsigned maxInteiros) {
  static_assert(casas >= 1 && casas + 2 <= static_cast<int>(kLegiveis));
  const size_t k = s.size();
  if (k - (casas + 2) > kLegiveis - (casas + 2)) return 0;  // (unsigned: also the shorter ones)
  const TMapa m = Mapa(s.data());
  const unsigned neg = s[0] == '-';
  const unsigned virgula = static_cast<unsigned>(k) - casas - 1;
  const unsigned todos = (1u << k) - 1;
  const unsigned digitos = todos & ~(1u << virgula) & ~neg;
  const unsigned inteiros = virgula - neg;
  if ((m.digitos & todos) != digitos || s[virgula] != ',' || inteiros - 1 >= maxInteiros) return 0;
  if ((m.zeros & digitos) == digitos) return kZero | (neg == 0 && inteiros == 1 ? kEscrita : 0);
  return inteiros > 1 && ((m.zeros >> neg) & 1) ? 0 : kEscrita;
}

}  // namespace TulvoDireto

inline char* TEscritaDiretaC::Campo(char* o, std::string_view v) {
  *o++ = '|';
  std::memcpy(o, v.data(), v.size());
  return o + v.size();
}

inline char* TEscritaDiretaC::Texto(char* o, std::string_view s, int n) const {
  const size_t k = s.size();
  if (n > 0 && k > static_cast<size_t>(n)) return nullptr;  // reported by the writer
  *o++ = '|';
  if (k == 0) return o;
  if (FTrim && (s.front() == ' ' || s.back() == ' ')) return nullptr;
  // Windows-1252 bytes come back as they were; control characters become
  // blanks, and a UTF-8 file's characters are converted.
  if (k > TulvoDireto::kLegiveis) return TextoLongo(o, s);
  if ((TulvoDireto::Ruins(s.data(), FAltos) & ((1u << k) - 1)) != 0) return nullptr;
  TulvoDireto::Copiar16(o, s.data());
  return o + k;
}

inline char* TEscritaDiretaC::Numero(char* o, int64_t v, bool nulo) {
  *o++ = '|';
  if (nulo && v == 0) return o;
  if (static_cast<uint64_t>(v) < 10) {
    *o = static_cast<char>('0' + v);
    return o + 1;
  }
  return std::to_chars(o, o + 24, v).ptr;
}

template <int casas>
inline char* TEscritaDiretaC::Mascara(char* o, std::string_view s, bool nulo) const {
  // The usual case at once: up to sixteen bytes already in the writer's form
  // ("-123,45", the decimals the mask writes; at most 11 integer digits, as
  // MascaraGeral reads them), or a zero.
  const unsigned f = TulvoDireto::FormaDecimal<casas>(s, 11);
  *o = '|';
  if ((f & TulvoDireto::kZero) && nulo) return o + 1;
  if (f & TulvoDireto::kEscrita) {
    TulvoDireto::Copiar16(o + 1, s.data());
    return o + 1 + s.size();
  }
  if (s.empty() && nulo) return o + 1;
  return MascaraGeral(o, s, casas, nulo);
}

template <int casas>
inline char* TEscritaDiretaC::Fixo(char* o, std::string_view s, bool nulo) {
  // Sixteen bytes hold at most 15 significant digits, which a double gives
  // back: the writer's text is then the field's own (a zero aside).
  if constexpr (casas >= 1) {
    if (TulvoDireto::FormaDecimal<casas>(s, TulvoDireto::kLegiveis) == TulvoDireto::kEscrita) {
      *o = '|';
      TulvoDireto::Copiar16(o + 1, s.data());
      return o + 1 + s.size();
    }
  }
  return FixoGeral(o, s, casas, nulo);
}
