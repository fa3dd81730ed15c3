// Substring search for long texts of markup.
#include "helpers/busca_texto.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstring>

namespace {

constexpr size_t npos = std::string_view::npos;

// ASCII upper case of one byte: only a to z change.
inline char Maiuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

inline bool Letra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The first `agulha` in `texto` from `de` on; with `semCaixa` (the needle
// then in upper case) texto's letters a to z count as upper case. Tags make
// the first character of most needles ('<') frequent, so candidates are the
// places where both the first and the last character match, sixteen places
// at a time; only those are compared in full.
size_t Buscar(std::string_view texto, std::string_view agulha, size_t de, bool semCaixa) {
  const size_t m = agulha.size();
  const size_t n = texto.size();
  if (m == 0 || de > n || n - de < m) return npos;
  const char* t = texto.data();
  auto igual = [&](size_t p) {
    if (!semCaixa) return std::memcmp(t + p + 1, agulha.data() + 1, m - 1) == 0;
    for (size_t k = 1; k + 1 < m; ++k)
      if (Maiuscula(t[p + k]) != agulha[k]) return false;
    return true;
  };
  // A letter is compared with its 0x20 bit set, which holds both cases and
  // nothing else; any other byte exactly.
  const char mp = semCaixa && Letra(agulha[0]) ? 0x20 : 0;
  const char mu = semCaixa && Letra(agulha[m - 1]) ? 0x20 : 0;
  const char primeiro = static_cast<char>(agulha[0] | mp);
  const char ultimo = static_cast<char>(agulha[m - 1] | mu);
  size_t p = de;
#ifdef __SSE2__
  const __m128i vp = _mm_set1_epi8(primeiro), vu = _mm_set1_epi8(ultimo);
  const __m128i mascP = _mm_set1_epi8(mp), mascU = _mm_set1_epi8(mu);
  for (; p + m - 1 + 16 <= n; p += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p));
    const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p + m - 1));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, mascP), vp), _mm_cmpeq_epi8(_mm_or_si128(z, mascU), vu))));
    for (; bits != 0; bits &= bits - 1) {
      const size_t q = p + static_cast<size_t>(__builtin_ctz(bits));
      if (igual(q)) return q;
    }
  }
#endif
  for (; p + m <= n; ++p)
    if ((t[p] | mp) == primeiro && (t[p + m - 1] | mu) == ultimo && igual(p)) return p;
  return npos;
}

}  // namespace

namespace tv {

size_t BuscarTexto(std::string_view texto, std::string_view agulha, size_t de) {
  return Buscar(texto, agulha, de, false);
}

size_t BuscarTextoSemCaixa(std::string_view texto, std::string_view agulha, size_t de) {
  return Buscar(texto, agulha, de, true);
}

}  // namespace tv
