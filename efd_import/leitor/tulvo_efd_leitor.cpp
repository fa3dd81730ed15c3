/*
 * Splits the input into lines held as views over one window of bytes, FDados[FIni, FFim). Proxima
 * searches the window for a break and calls Encher when it finds none. For files and UTF-16 the
 * window is an owned buffer, which Encher compacts, grows and refills through LerBruto, or through
 * Decodificar16 for UTF-16. Other memory input is itself the window and counts as ended from the
 * start, so Encher never writes to it. The constructors must settle the encoding before the first
 * line is taken, since it selects the refill path.
 */
#include "efd_import/leitor/tulvo_efd_leitor.h"

#include <bit>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Writes one code point as UTF-8 and returns its length; `d` needs room for up to 4 bytes. For
// example 0xE9 gives C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
size_t AnexarCodePoint(char* d, uint32_t cp) {
  if (cp < 0x80) {
    d[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    d[0] = static_cast<char>(0xC0 | (cp >> 6));
    d[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    d[0] = static_cast<char>(0xE0 | (cp >> 12));
    d[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    d[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  d[0] = static_cast<char>(0xF0 | (cp >> 18));
  d[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  d[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  d[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// The first CR or LF in [p, e), or e.
inline const char* QuebraSimples(const char* p, const char* const e) {
  // An empty range may have null pointers (an empty view), which memchr must not receive.
  if (p == e) return e;
  const void* lf = std::memchr(p, '\n', static_cast<size_t>(e - p));
  const char* fim = lf ? static_cast<const char*>(lf) : e;
  // Searching only up to the LF keeps a buffer without any CR from being scanned to its end for
  // each line.
  const void* cr = std::memchr(p, '\r', static_cast<size_t>(fim - p));
  return cr ? static_cast<const char*>(cr) : fim;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Thirty-two bytes at a time where the processor has AVX2 (lines are some
// hundred bytes; the search is much of the reading thread's work).
__attribute__((target("avx2"))) inline uint32_t MarcasAvx2(const char* q) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
  return static_cast<uint32_t>(_mm256_movemask_epi8(
      _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')))));
}

__attribute__((target("avx2"))) const char* QuebraAvx2(const char* p, const char* const e) {
  const char* const inicio = p;
  // Sixty-four bytes a round (one test for both halves), then thirty-two.
  for (; e - p >= 64; p += 64) {
    const uint32_t a = MarcasAvx2(p), b = MarcasAvx2(p + 32);
    if (a | b) return a ? p + std::countr_zero(a) : p + 32 + std::countr_zero(b);
  }
  for (; e - p >= 32; p += 32)
    if (const uint32_t m = MarcasAvx2(p)) return p + std::countr_zero(m);
  if (p < e && e - inicio >= 32) {
    // The rest: the last thirty-two bytes, without those already seen.
    const char* const q = e - 32;
    // Bytes before `p` were already searched, so their bits are cleared. With 40 bytes, `p` is at
    // 32 and `q` at 8: the shift is 24 and bits 24 to 31 stand for bytes 32 to 39. The shift stays
    // within 1 to 31, as 1 to 31 bytes remain here.
    const uint32_t m = MarcasAvx2(q) & (~0u << (p - q));
    return m ? q + std::countr_zero(m) : e;
  }
  return QuebraSimples(p, e);
}

// Set during static initialization; a reader used before that sees false and takes the plain
// search, with the same result.
const bool kAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

inline const char* Quebra(const char* p, const char* const e) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (kAvx2) return QuebraAvx2(p, e);
#endif
  return QuebraSimples(p, e);
}

}  // namespace

TLeitorLinhasEFD::TLeitorLinhasEFD(std::FILE* arquivo, size_t bloco) : FArquivo(arquivo) {
  Alocar(bloco);
  DetectarBom();
}

TLeitorLinhasEFD::TLeitorLinhasEFD(std::FILE* arquivo, bool ansi, size_t bloco) : FArquivo(arquivo) {
  Alocar(bloco);
  FCod = ansi ? TCodificacao::Ansi : TCodificacao::Utf8;
  FAnsi = ansi;
  // Positions are counted from the start of the file, not from where this pass begins. A failed
  // ftello (-1) counts from 0.
  const off_t pos = ftello(arquivo);
  FInicioBuffer = pos > 0 ? static_cast<uint64_t>(pos) : 0;
}

TLeitorLinhasEFD::TLeitorLinhasEFD(std::string_view memoria) : FMemoria(memoria) {
  const size_t bom = LerBom(memoria.data(), memoria.size());
  if (!Utf16()) {
    Direto(bom);
    return;
  }
  // Decoded through the buffer, as from a file.
  Alocar(64u << 10);
  FBruto.resize(FCapacidade / 2 + 2);
  FPosMemoria = bom;
}

TLeitorLinhasEFD::TLeitorLinhasEFD(std::string_view memoria, bool ansi) : FMemoria(memoria) {
  FCod = ansi ? TCodificacao::Ansi : TCodificacao::Utf8;
  FAnsi = ansi;
  Direto(0);
}

size_t TLeitorLinhasEFD::LerBom(const char* b, size_t n) {
  const auto u = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  size_t bom = 0;
  // The lengths are tested first, so inputs shorter than a mark, even empty ones, keep the current
  // encoding.
  if (n >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) {
    FCod = TCodificacao::Utf8;
    bom = 3;
  } else if (n >= 2 && u(0) == 0xFF && u(1) == 0xFE) {
    FCod = TCodificacao::Utf16LE;
    bom = 2;
  } else if (n >= 2 && u(0) == 0xFE && u(1) == 0xFF) {
    FCod = TCodificacao::Utf16BE;
    bom = 2;
  }
  FAnsi = FCod == TCodificacao::Ansi;
  return bom;
}

void TLeitorLinhasEFD::Alocar(size_t bloco) {
  // The minimum leaves room for the three bytes DetectarBom reads ahead and for the decoder's
  // reserve.
  FCapacidade = bloco < 64 ? 64 : bloco;
  FBuffer.reset(new char[FCapacidade]);
  FDados = FBuffer.get();
}

void TLeitorLinhasEFD::Direto(size_t inicio) {
  FDados = FMemoria.data();
  FIni = inicio;
  FFim = FMemoria.size();
  // With the input already ended, Proxima takes a final CR or an unbroken last line at once.
  FFimEntrada = true;
}

size_t TLeitorLinhasEFD::LerBruto(char* destino, size_t n) {
  if (FArquivo) return std::fread(destino, 1, n, FArquivo);
  const size_t k = std::min(n, FMemoria.size() - FPosMemoria);
  std::memcpy(destino, FMemoria.data() + FPosMemoria, k);
  FPosMemoria += k;
  return k;
}

void TLeitorLinhasEFD::DetectarBom() {
  // The first bytes go to the line buffer unless they are a byte-order mark.
  char b[3];
  size_t n = 0;
  while (n < 3) {
    const size_t k = LerBruto(b + n, 3 - n);
    if (k == 0) break;
    n += k;
  }
  const size_t bom = LerBom(b, n);
  if (Utf16()) {
    FBruto.resize(FCapacidade / 2 + 2);
    // After a two-byte mark, the third byte is half of the first UTF-16 unit and must stay ahead
    // of what is read next.
    std::memcpy(FBruto.data(), b + bom, n - bom);
    FBrutoFim = n - bom;
  } else {
    std::memcpy(FBuffer.get(), b + bom, n - bom);
    FFim = n - bom;
    // The mark is left out of the buffer but still counts in line positions: after a UTF-8 mark
    // the first line is at 3.
    FInicioBuffer = bom;
  }
}

// Returns 0 only at the end of the input, as long as the caller offers at least 8 bytes. A high
// surrogate alone writes nothing, so the loop reads on instead of returning 0.
size_t TLeitorLinhasEFD::Decodificar16(char* destino, size_t capacidade) {
  // Each UTF-16 unit gives at most 3 bytes (a pair 4 for 2 units).
  size_t escrito = 0;
  for (;;) {
    if (FBrutoFim - FBrutoIni < 2) {
      // Keep an odd byte, then read more.
      if (FBrutoIni > 0) {
        std::memmove(FBruto.data(), FBruto.data() + FBrutoIni, FBrutoFim - FBrutoIni);
        FBrutoFim -= FBrutoIni;
        FBrutoIni = 0;
      }
      if (escrito > 0) return escrito;
      const size_t k = LerBruto(FBruto.data() + FBrutoFim, FBruto.size() - FBrutoFim);
      if (k == 0) {
        // A lone final byte or a high surrogate without its pair.
        if (FAltoPendente || FBrutoFim) {
          // Both leftovers are cleared and give a single U+FFFD, so the next call returns 0.
          FAltoPendente = 0;
          FBrutoFim = 0;
          escrito += AnexarCodePoint(destino + escrito, 0xFFFD);
        }
        return escrito;
      }
      FBrutoFim += k;
      continue;
    }
    // One unit can write 6 bytes: U+FFFD for an unpaired high surrogate, then its own 3.
    if (capacidade - escrito < 8) return escrito;
    const unsigned char a = static_cast<unsigned char>(FBruto[FBrutoIni]);
    const unsigned char b = static_cast<unsigned char>(FBruto[FBrutoIni + 1]);
    FBrutoIni += 2;
    const uint32_t u = FCod == TCodificacao::Utf16LE ? (a | (b << 8)) : ((a << 8) | b);
    if (FAltoPendente) {
      const uint32_t alto = FAltoPendente;
      FAltoPendente = 0;
      if (u >= 0xDC00 && u <= 0xDFFF) {
        // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        escrito += AnexarCodePoint(destino + escrito, 0x10000 + ((alto - 0xD800) << 10) + (u - 0xDC00));
        continue;
      }
      // The high surrogate had no pair; the current unit is still handled below.
      escrito += AnexarCodePoint(destino + escrito, 0xFFFD);
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      FAltoPendente = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      escrito += AnexarCodePoint(destino + escrito, 0xFFFD);
    } else {
      escrito += AnexarCodePoint(destino + escrito, u);
    }
  }
}

// Moves or replaces the buffer, so views returned earlier become invalid.
bool TLeitorLinhasEFD::Encher() {
  if (FFimEntrada) return false;
  // Move the unread rest to the front; grow when a single line fills the buffer.
  char* b = FBuffer.get();
  if (FIni > 0) {
    std::memmove(b, b + FIni, FFim - FIni);
    FFim -= FIni;
    // Keeps FInicioBuffer + FIni, the input offset of the next line, unchanged by the move.
    FInicioBuffer += FIni;
    FIni = 0;
  }
  // Without free room the read would return 0 and pass for the end of the input.
  if (FCapacidade - FFim < 16) {
    std::unique_ptr<char[]> maior(new char[FCapacidade * 2]);
    std::memcpy(maior.get(), b, FFim);
    FBuffer = std::move(maior);
    FCapacidade *= 2;
    b = FBuffer.get();
    FDados = b;
  }
  size_t k;
  if (Utf16())
    k = Decodificar16(b + FFim, FCapacidade - FFim);
  else
    k = LerBruto(b + FFim, FCapacidade - FFim);
  if (k == 0) {
    FFimEntrada = true;
    return false;
  }
  FFim += k;
  return true;
}

bool TLeitorLinhasEFD::Proxima(std::string_view& linha) {
  for (;;) {
    const char* const b = FDados;
    const size_t fim = static_cast<size_t>(Quebra(b + FIni, b + FFim) - b);
    if (fim < FFim) {
      const bool cr = b[fim] == '\r';
      // A CR at the end of the buffer waits: its LF may follow.
      if (!(cr && fim + 1 == FFim && !FFimEntrada)) {
        linha = std::string_view(b + FIni, fim - FIni);
        FPosicaoLinha = FInicioBuffer + FIni;
        FIni = fim + (cr && fim + 1 < FFim && b[fim + 1] == '\n' ? 2 : 1);
        FQuebrada = true;
        return true;
      }
    } else if (FFimEntrada) {
      if (FIni == FFim) return false;
      linha = std::string_view(b + FIni, FFim - FIni);  // the last line, without a break
      FPosicaoLinha = FInicioBuffer + FIni;
      FIni = FFim;
      FQuebrada = false;
      return true;
    }
    // The result is not needed: the next round searches again from FIni and sees either more bytes
    // or FFimEntrada.
    Encher();  // more bytes, or the end of the input is now known
  }
}
