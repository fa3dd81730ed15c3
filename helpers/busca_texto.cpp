// Substring search for long texts of markup.
#include "helpers/busca_texto.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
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
// places where the first, the second and the last character match, sixteen
// or thirty-two places at a time; only those are compared in full.
struct TAgulha {
  const char* t;
  size_t n;
  std::string_view a;
  bool semCaixa;
  // A letter is compared with its 0x20 bit set, which holds both cases and
  // nothing else; any other byte exactly.
  char masc[3];
  char valor[3];
  size_t pos[3];

  TAgulha(std::string_view texto, std::string_view agulha, bool sc)
      : t(texto.data()), n(texto.size()), a(agulha), semCaixa(sc) {
    const size_t m = agulha.size();
    pos[0] = 0;
    pos[1] = m > 2 ? 1 : 0;
    pos[2] = m - 1;
    for (int i = 0; i < 3; ++i) {
      masc[i] = semCaixa && Letra(agulha[pos[i]]) ? 0x20 : 0;
      valor[i] = static_cast<char>(agulha[pos[i]] | masc[i]);
    }
  }
  bool Igual(size_t p) const {
    const size_t m = a.size();
    if (!semCaixa) return std::memcmp(t + p + 1, a.data() + 1, m - 1) == 0;
    for (size_t k = 1; k + 1 < m; ++k)
      if (Maiuscula(t[p + k]) != a[k]) return false;
    return true;
  }
  bool Candidato(size_t p) const {
    for (int i = 0; i < 3; ++i)
      if ((t[p + pos[i]] | masc[i]) != valor[i]) return false;
    return true;
  }
  size_t Resto(size_t p) const {
    for (; p + a.size() <= n; ++p)
      if (Candidato(p) && Igual(p)) return p;
    return npos;
  }
};

#if defined(__SSE2__)
size_t BuscarSSE2(const TAgulha& g, size_t p) {
  const size_t m = g.a.size();
  __m128i v[3], k[3];
  for (int i = 0; i < 3; ++i) {
    v[i] = _mm_set1_epi8(g.valor[i]);
    k[i] = _mm_set1_epi8(g.masc[i]);
  }
  for (; p + m - 1 + 16 <= g.n; p += 16) {
    __m128i e = _mm_set1_epi8(-1);
    for (int i = 0; i < 3; ++i) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.t + p + g.pos[i]));
      e = _mm_and_si128(e, _mm_cmpeq_epi8(_mm_or_si128(b, k[i]), v[i]));
    }
    for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(e)); bits != 0; bits &= bits - 1) {
      const size_t q = p + static_cast<size_t>(__builtin_ctz(bits));
      if (g.Igual(q)) return q;
    }
  }
  return g.Resto(p);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) size_t BuscarAVX2(const TAgulha& g, size_t p) {
  const size_t m = g.a.size();
  __m256i v[3], k[3];
  for (int i = 0; i < 3; ++i) {
    v[i] = _mm256_set1_epi8(g.valor[i]);
    k[i] = _mm256_set1_epi8(g.masc[i]);
  }
  for (; p + m - 1 + 32 <= g.n; p += 32) {
    __m256i e = _mm256_set1_epi8(-1);
    for (int i = 0; i < 3; ++i) {
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.t + p + g.pos[i]));
      e = _mm256_and_si256(e, _mm256_cmpeq_epi8(_mm256_or_si256(b, k[i]), v[i]));
    }
    for (auto bits = static_cast<unsigned>(_mm256_movemask_epi8(e)); bits != 0; bits &= bits - 1) {
      const size_t q = p + static_cast<size_t>(__builtin_ctz(bits));
      if (g.Igual(q)) return q;
    }
  }
  return BuscarSSE2(g, p);
}

const bool kAVX2 = __builtin_cpu_supports("avx2");
#endif

size_t Buscar(std::string_view texto, std::string_view agulha, size_t de, bool semCaixa) {
  if (agulha.empty() || de > texto.size() || texto.size() - de < agulha.size()) return npos;
  const TAgulha g(texto, agulha, semCaixa);
#if defined(__x86_64__) && defined(__GNUC__)
  if (kAVX2) return BuscarAVX2(g, de);
#endif
#if defined(__SSE2__)
  return BuscarSSE2(g, de);
#else
  return g.Resto(de);
#endif
}

}  // namespace

namespace tv {

size_t BuscarTexto(std::string_view texto, std::string_view agulha, size_t de) {
  return Buscar(texto, agulha, de, false);
}

size_t BuscarTextoSemCaixa(std::string_view texto, std::string_view agulha, size_t de) {
  return Buscar(texto, agulha, de, true);
}

void TrocarNoLugar(std::string& texto, std::string_view de, std::string_view para) {
  size_t p = BuscarTexto(texto, de);
  if (p == std::string::npos) return;
  char* const d = texto.data();
  size_t escrito = p;
  for (;;) {
    std::memcpy(d + escrito, para.data(), para.size());
    escrito += para.size();
    const size_t lido = p + de.size();
    p = BuscarTexto(texto, de, lido);
    const size_t ate = p == std::string::npos ? texto.size() : p;
    std::memmove(d + escrito, d + lido, ate - lido);
    escrito += ate - lido;
    if (p == std::string::npos) break;
  }
  texto.resize(escrito);
}

}  // namespace tv
