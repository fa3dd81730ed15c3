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

#include "efd_import/carga/carregar_direto.h"

namespace TulvoDireto {

constexpr size_t kLegiveis = TDiretoC100::kLegiveis;
static_assert(kLegiveis == 16, "the masks below hold one bit per byte of sixteen");

// Bits of the first sixteen bytes at p (readable past the field) that are digits.
[[gnu::always_inline]] inline unsigned Digitos(const char* p) {
#ifdef __SSE2__
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t)));
#else
  unsigned m = 0;
  for (unsigned i = 0; i < kLegiveis; ++i) m |= (static_cast<unsigned char>(p[i]) - unsigned{'0'} < 10 ? 1u : 0u) << i;
  return m;
#endif
}

// Bits of the first sixteen bytes at p that are kC.
template <char kC>
[[gnu::always_inline]] inline unsigned Iguais(const char* p) {
#ifdef __SSE2__
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(kC))));
#else
  unsigned m = 0;
  for (unsigned i = 0; i < kLegiveis; ++i) m |= (p[i] == kC ? 1u : 0u) << i;
  return m;
#endif
}
[[gnu::always_inline]] inline unsigned Barras(const char* p) { return Iguais<'|'>(p); }
inline unsigned Zeros(const char* p) { return Iguais<'0'>(p); }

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

// Per length of a field (0 to 16 bytes): the bits of its bytes, and those
// that are digits in "123,45" with `casas` decimals and 1 to `maxInteiros`
// integer digits (kNunca where no such text has that length).
constexpr unsigned kNunca = 1u << 31;
template <int casas, int maxInteiros>
struct TPosicoes {
  unsigned todos[kLegiveis + 1], digitos[kLegiveis + 1];
  constexpr TPosicoes() : todos(), digitos() {
    for (int k = 0; k <= static_cast<int>(kLegiveis); ++k) {
      todos[k] = (1u << k) - 1;
      const int inteiros = k - casas - 1;
      digitos[k] = inteiros >= 1 && inteiros <= maxInteiros ? todos[k] & ~(1u << (k - casas - 1)) : kNunca;
    }
  }
};
template <int casas, int maxInteiros>
inline constexpr TPosicoes<casas, maxInteiros> kPosicoes{};

// FormaDecimal's answers.
enum TForma { kOutra, kEscrita, kZero };

// "123,45" of at most sixteen bytes with exactly `casas` decimals and 1 to
// `maxInteiros` integer digits: kEscrita when the writer gives this very text
// (no leading zero), kZero when it is "0,00"; kOutra for any other text (a
// sign, a leading zero, another form), which the general readers decide.
template <int casas, int maxInteiros>
[[gnu::always_inline]] inline TForma FormaDecimal(std::string_view s) {
  static_assert(casas >= 1 && casas + 2 <= static_cast<int>(kLegiveis));
  const size_t k = s.size();
  if (k > kLegiveis) return kOutra;
  const auto& t = kPosicoes<casas, maxInteiros>;
  // (no such text has the lengths below casas + 2: s[k - casas - 1] is then not read)
  if ((Digitos(s.data()) & t.todos[k]) != t.digitos[k] || s[k - casas - 1] != ',') return kOutra;
  if (s[0] != '0') return kEscrita;
  if (k != casas + 2) return kOutra;  // a leading zero
  return (Zeros(s.data()) & t.digitos[k]) == t.digitos[k] ? kZero : kEscrita;  // "0,00", or "0,05"
}

}  // namespace TulvoDireto

[[gnu::always_inline]] inline std::string_view TEscritaDiretaC::TItens::Proximo() {
  // The item ends at its "|": in the first sixteen bytes but for a long one
  // (a bit past the sixteen marks none there).
  const char* const q = p;
  size_t k = static_cast<size_t>(__builtin_ctz(TulvoDireto::Barras(q) | (1u << TulvoDireto::kLegiveis)));
  if (k == TulvoDireto::kLegiveis) [[unlikely]] {
    unsigned m;
    while ((m = TulvoDireto::Barras(q + k)) == 0) k += TulvoDireto::kLegiveis;
    k += static_cast<size_t>(__builtin_ctz(m));
  }
  p = q + k + 1;
  return std::string_view(q, k);
}

inline char* TEscritaDiretaC::Campo(char* o, std::string_view v) {
  *o++ = '|';
  std::memcpy(o, v.data(), v.size());
  return o + v.size();
}

inline char* TEscritaDiretaC::Texto(char* o, std::string_view s, int n) const {
  const size_t k = s.size();
  if (n > 0 && k > static_cast<size_t>(n)) return nullptr;  // reported by the writer
  if (k == 0) {
    *o = '|';
    return o + 1;
  }
  if (FTrim && (s.front() == ' ' || s.back() == ' ')) return nullptr;
  // Windows-1252 bytes come back as they were; control characters become
  // blanks, and a UTF-8 file's characters are converted.
  if (k > TulvoDireto::kLegiveis) {
    *o = '|';
    return TextoLongo(o + 1, s);
  }
  if ((TulvoDireto::Ruins(s.data(), FAltos) & ((1u << k) - 1)) != 0) return nullptr;
  // (the bytes first: the "|" written through a char* would make them be read again)
  TulvoDireto::Copiar16(o + 1, s.data());
  *o = '|';
  return o + 1 + k;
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
  // ("123,45", the decimals the mask writes; at most 11 integer digits, as
  // MascaraGeral reads them), or a zero.
  const TulvoDireto::TForma f = TulvoDireto::FormaDecimal<casas, 11>(s);
  if (f == TulvoDireto::kEscrita || (f == TulvoDireto::kZero && !nulo)) {
    TulvoDireto::Copiar16(o + 1, s.data());
    *o = '|';
    return o + 1 + s.size();
  }
  *o = '|';
  if (f == TulvoDireto::kZero) return o + 1;
  // An empty field of the file stays empty.
  if (s.empty()) return o + 1;
  return MascaraGeral(o, s, casas, nulo);
}

template <int casas>
inline char* TEscritaDiretaC::Fixo(char* o, std::string_view s, bool nulo) {
  // Sixteen bytes hold at most 15 significant digits, which a double gives
  // back: the writer's text is then the field's own (a zero aside).
  if constexpr (casas >= 1) {
    if (TulvoDireto::FormaDecimal<casas, static_cast<int>(TulvoDireto::kLegiveis)>(s) == TulvoDireto::kEscrita) {
      TulvoDireto::Copiar16(o + 1, s.data());
      *o = '|';
      return o + 1 + s.size();
    }
  }
  return FixoGeral(o, s, casas, nulo);
}
