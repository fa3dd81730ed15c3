#include "efd_import/leitor/tulvo_efd_base.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "sped_model/entidades/sped_entities.h"

namespace {

bool SoAscii(std::string_view s) {
  const char* p = s.data();
  size_t n = s.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if (w & 0x8080808080808080ull) return false;
  }
  for (; n > 0; ++p, --n)
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  return true;
}

// UTF-8 of every Windows-1252 byte, built once.
struct TTabela1252 {
  char bytes[256][4];
  uint8_t tamanho[256];
  TTabela1252() {
    for (int b = 0; b < 256; ++b) {
      std::string u;
      tv::AppendCodePoint(u, tv::Win1252ToCodePoint(static_cast<unsigned char>(b)));
      std::memcpy(bytes[b], u.data(), u.size());
      tamanho[b] = static_cast<uint8_t>(u.size());
    }
  }
};

void Anexar1252(std::string& out, std::string_view s) {
  static const TTabela1252 tabela;
  const size_t base = out.size();
  out.resize(base + s.size() * 3);
  char* d = out.data() + base;
  for (unsigned char c : s) {
    if (c < 0x80) {
      *d++ = static_cast<char>(c);
    } else {
      std::memcpy(d, tabela.bytes[c], 4);
      d += tabela.tamanho[c];
    }
  }
  out.resize(static_cast<size_t>(d - out.data()));
}

// The plain "-123,45" form with at most four decimals, exactly; false for
// anything else (the general conversion then decides).
inline bool ValorSimples(std::string_view s, char sep, int64_t& out) {
  const char* p = s.data();
  const char* const e = p + s.size();
  const bool neg = *p == '-';
  p += neg;
  // Up to 14 digits before the separator, whose ten-thousandths fit in 64
  // bits: more is the general conversion's.
  const char* const lim = e - p > 14 ? p + 14 : e;
  const char* q = p;
  int64_t v = 0;
  for (; q < lim; ++q) {
    const unsigned d = static_cast<unsigned char>(*q) - '0';
    if (d > 9) break;
    v = v * 10 + d;
  }
  if (q == p) return false;
  int casas = 0;
  if (e - q == 3 && *q == sep) {
    // The usual two decimals, without the loop.
    const unsigned d1 = static_cast<unsigned char>(q[1]) - '0', d2 = static_cast<unsigned char>(q[2]) - '0';
    if (d1 > 9 || d2 > 9) return false;
    v = v * 100 + d1 * 10 + d2;
    casas = 2;
  } else if (q < e) {
    if (*q != sep || e - q > 5) return false;  // at most four decimals
    for (++q; q < e; ++q, ++casas) {
      const unsigned d = static_cast<unsigned char>(*q) - '0';
      if (d > 9) return false;
      v = v * 10 + d;
    }
  }
  static constexpr int64_t kEscala[] = {10000, 1000, 100, 10, 1};
  v *= kEscala[casas];
  out = neg ? -v : v;
  return true;
}

constexpr uint64_t kUns = 0x0101010101010101ull, kAltos = kUns * 0x80, kZeros = kUns * '0';

// An amount of the plain form (digits, at most one separator after the first
// digit, at most four decimals; at most eight bytes after a "-"), checked
// eight bytes at a time without taking its value. The eight bytes from its
// first digit must lie within the line, which ends at `fimLinha`.
inline bool ValorCurtoValido(std::string_view s, char sep, const char* fimLinha) {
  if constexpr (std::endian::native != std::endian::little) return false;
  const char* const p = s.data() + (s[0] == '-');
  const size_t n = static_cast<size_t>(s.data() + s.size() - p);
  if (n - 1 >= 8 || fimLinha - p < 8) return false;
  uint64_t w;
  std::memcpy(&w, p, 8);
  const uint64_t d = w ^ kZeros;  // a digit's byte becomes its value
  // The high bit of every byte of the field that is no digit (no carry between bytes).
  const uint64_t outros = (((d & ~kAltos) + kUns * 0x76) | d) & kAltos & (~uint64_t{0} >> (64 - 8 * n));
  if (outros == 0) return true;
  if (outros & (outros - 1)) return false;
  const size_t j = static_cast<size_t>(std::countr_zero(outros)) >> 3;
  return j > 0 && p[j] == sep && n - j - 1 <= 4;
}

// Eight digits (a date's "ddmmyyyy") as a number, eight bytes at a time.
inline bool OitoDigitos(const char* p, uint32_t& valor) {
  if constexpr (std::endian::native != std::endian::little) return false;
  uint64_t w;
  std::memcpy(&w, p, 8);
  const uint64_t d = w ^ kZeros;  // a digit's byte becomes its value
  // The high bit of every byte that is no digit (no carry between bytes).
  if ((((d & ~kAltos) + kUns * 0x76) | d) & kAltos) return false;
  // Pairs, fours, then all eight (the first byte is the first digit).
  const uint64_t pares = d * 10 + (d >> 8);
  constexpr uint64_t k = 0x000000FF000000FFull;
  valor = static_cast<uint32_t>(
      ((pares & k) * (100 + (1000000ull << 32)) + ((pares >> 16) & k) * (1 + (10000ull << 32))) >> 32);
  return true;
}

// "-123,45": an optional "-", digits, at most one separator after the first
// digit, 15 digits at most; the digits as an integer (exact) and how many
// follow the separator. False for any other form.
inline bool NumeroSimples(std::string_view s, char sep, uint64_t& digitos, int& casas) {
  const char* p = s.data();
  const char* const e = p + s.size();
  p += *p == '-';
  uint64_t v = 0;
  const char* q = p;
  for (; q < e; ++q) {
    const unsigned d = static_cast<unsigned char>(*q) - '0';
    if (d > 9) break;
    v = v * 10 + d;
  }
  if (q == p) return false;
  casas = 0;
  if (q < e) {
    if (*q != sep) return false;
    const char* const decimais = ++q;
    for (; q < e; ++q) {
      const unsigned d = static_cast<unsigned char>(*q) - '0';
      if (d > 9) return false;
      v = v * 10 + d;
    }
    casas = static_cast<int>(e - decimais);
    --p;  // the separator is no digit
  }
  if (e - p > 15) return false;  // (the product may have wrapped)
  digitos = v;
  return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
// For each byte of a 32-bit mask (g), the positions of its set bits in the
// mask, in order (the rest zero).
struct TPosicoes {
  alignas(64) uint8_t p[4][256][8] = {};
  constexpr TPosicoes() {
    for (int g = 0; g < 4; ++g)
      for (int c = 0; c < 256; ++c)
        for (int bit = 0, j = 0; bit < 8; ++bit)
          if (c >> bit & 1) p[g][c][j++] = static_cast<uint8_t>(8 * g + bit);
  }
};
constexpr TPosicoes kPosicoes;

// The "|" of a line of 32 bytes or more, where the processor has AVX2: per
// eight bytes, the offsets of their "|" from a table, stored eight at a time
// (up to seven past the last, which later ones overwrite: the list has room),
// so the cost does not grow with the number of fields; the line's last 32
// bytes without those seen. Gives the count.
__attribute__((target("avx2,popcnt"))) size_t BarrasAvx2(const char* b, size_t n, uint32_t* fim) {
  size_t k = 0, i = 0;
  const __m256i barra = _mm256_set1_epi8('|');
  const __m256i trinta_e_dois = _mm256_set1_epi32(32);
  __m256i base = _mm256_setzero_si256();  // the offset of the 32 bytes, in every lane
  const auto mascara = [&](size_t j) __attribute__((target("avx2"))) {
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j)), barra)));
  };
  const auto oitoBytes = [&](int g, uint32_t c) __attribute__((target("avx2,popcnt"))) {
    const __m256i pos = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPosicoes.p[g][c])));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(fim + k), _mm256_add_epi32(pos, base));
    k += static_cast<size_t>(_mm_popcnt_u32(c));
  };
  for (; i + 32 <= n; i += 32) {
    const uint32_t m = mascara(i);
    oitoBytes(0, m & 0xFF);
    oitoBytes(1, m >> 8 & 0xFF);
    oitoBytes(2, m >> 16 & 0xFF);
    oitoBytes(3, m >> 24);
    base = _mm256_add_epi32(base, trinta_e_dois);
  }
  if (i < n) {
    // From byte i on, offsets still from i; only the eight bytes up to the last "|".
    int g = 0;
    for (uint32_t m = mascara(n - 32) >> (i - (n - 32)); m; m >>= 8) oitoBytes(g++, m & 0xFF);
  }
  return k;
}

const bool kAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}();
#endif

// Invalid UTF-8 bytes are read as Windows-1252, as everywhere in the program.
void AnexarUtf8(std::string& out, std::string_view bytes, bool ansi) {
  if (ansi) {
    Anexar1252(out, bytes);
  } else if (tv::IsValidUtf8(bytes)) {
    out.append(bytes);
  } else {
    for (size_t pos = 0; pos < bytes.size();) tv::AppendCodePoint(out, tv::NextCodePoint(bytes, pos));
  }
}

}  // namespace

std::string TextoUtf8(std::string_view bytes, bool ansi) {
  if (SoAscii(bytes)) return std::string(bytes);
  std::string out;
  AnexarUtf8(out, bytes, ansi);
  return out;
}

std::string TextoUtf8Curto(std::string_view bytes, bool ansi, size_t limite) {
  if (bytes.size() <= limite) return TextoUtf8(bytes, ansi);
  // A character is at most four bytes: the cut is made on the text.
  std::string u = TextoUtf8(bytes.substr(0, limite * 4), ansi);
  size_t pos = 0, n = 0;
  while (pos < u.size() && n < limite) {
    tv::NextCodePoint(u, pos);
    ++n;
  }
  if (pos >= u.size() && bytes.size() <= limite * 4) return u;
  u.resize(pos);
  return u + "...";
}

namespace {
// What of a line and of a reason a failure text holds, in characters.
constexpr size_t kLimiteLinha = 200, kLimiteMotivo = 400;
}  // namespace

Exception FalhaLinha(int64_t indice, std::string_view linha, bool ansi, const char* motivo) {
  return Exception("Falha ao importar a linha numero: " + std::to_string(indice + 1) + ", texto: " +
                   TextoUtf8Curto(linha, ansi, kLimiteLinha) + ", retorno: " +
                   TextoUtf8Curto(motivo, false, kLimiteMotivo));
}

bool TDelimitador::Dividir(std::string_view linha, bool ansi) {
  FLinha = linha;
  FAnsi = ansi;
  const size_t n = linha.size();
  if (FFim.size() < n + 8) FFim.resize(n + 8 + n / 2);  // (room for the eight-wide stores)
  uint32_t* fim = FFim.data();
  const char* b = linha.data();
  size_t k = 0, i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (kAvx2 && n >= 32) return Fechar(BarrasAvx2(b, n, fim));
#endif
#ifdef __SSE2__
  // Sixteen bytes at a time (the rest, with AVX2): a mask of the "|" bytes, then one store per "|".
  const __m128i barra = _mm_set1_epi8('|');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, barra))); m; m &= m - 1)
      fim[k++] = static_cast<uint32_t>(i + static_cast<size_t>(std::countr_zero(m)));
  }
  if (i < n && n >= 16) {
    // The rest: the last sixteen bytes, without those already seen.
    const size_t j = n - 16;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, barra)));
    for (m &= ~0u << (i - j); m; m &= m - 1) fim[k++] = static_cast<uint32_t>(j + static_cast<size_t>(std::countr_zero(m)));
    i = n;
  }
#else
  // Eight bytes at a time: a mask of the "|" bytes, then one store per "|".
  constexpr uint64_t kUns = 0x0101010101010101ull, kAltos = 0x8080808080808080ull;
  constexpr uint64_t kBarra = kUns * '|';
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, b + i, 8);
    const uint64_t x = w ^ kBarra;  // zero bytes where "|" is
    uint64_t m = (((x & ~kAltos) + ~kAltos) | x) & kAltos;
    m = ~m & kAltos;  // exact: high bit of every zero byte
    while (m) {
      fim[k++] = static_cast<uint32_t>(i + (std::countr_zero(m) >> 3));
      m &= m - 1;
    }
  }
#endif
  for (; i < n; ++i) {
    fim[k] = static_cast<uint32_t>(i);
    k += b[i] == '|';
  }
  return Fechar(k);
}

bool TDelimitador::Fechar(size_t k) {
  if (k == 0) {
    FCount = 0;
    return false;
  }
  // The text after the last "|" is an item unless it is empty (a final "|" adds none).
  const size_t n = FLinha.size();
  if (FFim[k - 1] + 1 < n) FFim[k++] = static_cast<uint32_t>(n);
  FCount = static_cast<int>(k);
  return true;
}

std::string TDelimitador::Texto() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    AnexarUtf8(out, Item(i), FAnsi);
    out += "\r\n";
  }
  return out;
}

void TTulvoSpedFiscalImportar_Base::FalhaSemRegistro() { throw Exception(kSemCodigo); }

namespace {
// A record whose parent's list is empty: no line of the record it belongs under came before it.
class ESemPai : public Exception {
 public:
  using Exception::Exception;
};

// "'x' is not a valid ... value" of the conversions: the kind, or nothing for another text.
const char* FormaRecusada(std::string_view msg) {
  static const std::pair<std::string_view, const char*> formas[] = {
      {"' is not a valid integer value", "não é um número inteiro válido"},
      {"' is not a valid floating point value", "não é um número válido"},
      {"' is not a valid currency value", "não é um valor que o programa possa guardar"},
      {"' is not a valid date", "não é uma data válida (a forma é ddmmaaaa)"},
      {"Invalid argument to date encode", "não é uma data que exista (a forma é ddmmaaaa)"},
  };
  for (const auto& [fim, texto] : formas)
    if (msg.size() >= fim.size() && msg.substr(msg.size() - fim.size()) == fim) return texto;
  return nullptr;
}
}  // namespace

void TTulvoSpedFiscalImportar_Base::FalhaListaVazia() { throw ESemPai("Argument out of range"); }

void TTulvoSpedFiscalImportar_Base::FalhaRegistro(const std::exception& e, const TCampoRegistro* campo,
                                                  std::string_view pai) const {
  const std::string reg = TextoUtf8Curto(LerRegistro(), Delimitador->Ansi(), 8);
  if (dynamic_cast<const ESemPai*>(&e)) {
    if (pai.empty()) throw Exception("Registro " + reg + ": o registro a que ele pertence não veio antes dele.");
    throw Exception("Registro " + reg + ": nenhum registro " + std::string(pai) +
                    " veio antes dele, e ele pertence a um registro " + std::string(pai) + ".");
  }
  // A field being read: the conversion's text said in the layout's terms (a
  // value refused for what it holds also when the line ended before it).
  const bool recusado = dynamic_cast<const ECampoRecusado*>(&e) != nullptr;
  const bool lendo = Indice >= 2 && (Indice < Delimitador->Count() || (recusado && campo));
  if (!lendo || !dynamic_cast<const EConvertError*>(&e)) throw;  // already says what (called from its handler)
  const std::string nome = campo ? std::string(campo->nome) : "além dos do leiaute";
  const std::string valor =
      Indice < Delimitador->Count() ? TextoUtf8Curto(Delimitador->ItemApos(Indice), Delimitador->Ansi(), 60) : "";
  const char* forma = FormaRecusada(e.what());
  throw Exception("Registro " + reg + ", campo " + std::to_string(Indice - 1) + " (" + nome + "): o valor \"" + valor +
                  "\" " + (forma ? forma : e.what()) + ".");
}

std::string_view TTulvoSpedFiscalImportar_Base::LerTexto() { return Proximo(); }

TDateTime TTulvoSpedFiscalImportar_Base::LerData() {
  const std::string_view s = Proximo();
  if (s.empty()) return 0;
  uint32_t d;
  if (s.size() == 8 && OitoDigitos(s.data(), d)) [[likely]]  // the pieces without converting each one
    return tv::EncodeDate(static_cast<int>(d % 10000), static_cast<int>(d / 10000 % 100), static_cast<int>(d / 1000000));
  // "ddmmyyyy": each piece on its own, characters after the eighth ignored;
  // a piece that is no number makes the field no date.
  auto peca = [&](size_t ini, size_t n) {
    const std::string_view p = ini < s.size() ? s.substr(ini, n) : std::string_view{};
    int64_t v;
    if (p.size() <= 4 && tv::ParseInt64(p, v)) return static_cast<int>(v);
    int i;
    if (tv::TryStrToInt(TextoUtf8(p, Delimitador->Ansi()), i)) return i;
    throw EConvertError("'" + TextoUtf8Curto(s, Delimitador->Ansi(), 60) + "' is not a valid date");
  };
  const int dia = peca(0, 2), mes = peca(2, 2), ano = peca(4, 4);
  return tv::EncodeDate(ano, mes, dia);
}

int64_t TTulvoSpedFiscalImportar_Base::LerValor() {
  const std::string_view s = Proximo();
  if (s.empty()) return 0;
  // Zero, the most frequent amount, without reading its digits.
  if (s.size() == 4) {
    uint32_t w;
    std::memcpy(&w, s.data(), 4);
    if (w == (0x30300030u | static_cast<uint32_t>(static_cast<unsigned char>(SeparadorDecimal)) << 8)) return 0;
  }
  // A check keeps no value: only whether the field reads.
  if (SoConferir && ValorCurtoValido(s, SeparadorDecimal, Delimitador->Linha().data() + Delimitador->Linha().size()))
    return 0;
  int64_t v;
  if (!ValorSimples(s, SeparadorDecimal, v)) [[unlikely]]
    v = LerValorGeral(s);
  if (v >= kValorExato || v <= -kValorExato) [[unlikely]]
    ConferirValorGrande(v, s);
  return v;
}

void TTulvoSpedFiscalImportar_Base::ConferirValorGrande(int64_t v, std::string_view s) const {
  // The loader's copy of the tree's double: ten-thousandths through an
  // 80-bit product, which must give these very ones back.
  const double d = ValorGrande(v);
  const long double p = static_cast<long double>(d) * 10000.0L;
  if (!(p > -9223372036854775808.0L && p < 9223372036854775808.0L) || llrintl(p) != v) FalhaValorLimite(s);
}

void TTulvoSpedFiscalImportar_Base::FalhaRepetido() const {
  const std::string reg = TextoUtf8(LerRegistro(), Delimitador->Ansi());
  throw Exception("O registro " + reg + " aparece mais de uma vez sob o mesmo registro pai, que só admite um: o " +
                  "programa não reescreveria as duas linhas.");
}

void TTulvoSpedFiscalImportar_Base::FalhaValorLimite(std::string_view s) const {
  throw Exception("O campo " + std::to_string(Indice) + " tem o valor \"" + TextoUtf8Curto(s, Delimitador->Ansi(), 60) +
                  "\", que o programa não guarda sem alterá-lo (mais algarismos do que os 15 a 16 de um " +
                  "valor, ou além de 922337203685477).");
}

int64_t TTulvoSpedFiscalImportar_Base::LerValorGeral(std::string_view s) const {
  int64_t v;
  if (tv::ParseDecimalScaled(s, SeparadorDecimal, 4, v)) return v;
  // Blanks, exponents and other forms the general conversion accepts.
  const std::string texto = TextoUtf8(s, Delimitador->Ansi());
  double d;
  TFormatSettings fs = tv::ProcessFormatSettings();
  fs.DecimalSeparator = SeparadorDecimal;
  if (!tv::TryStrToFloat(texto, d, fs)) tv::ThrowInvalidFloat(texto);
  if (!(std::fabs(d) < 9.2e14)) FalhaValorLimite(s);
  return static_cast<int64_t>(std::nearbyint(d * 10000.0));
}

void TTulvoSpedFiscalImportar_Base::ValorExato(double& campo) {
  const std::optional<double> v = LerVariant();
  // (a "-0" read is a zero: the sign marks an empty field)
  campo = v ? *v + 0.0 : -0.0;
}

void TTulvoSpedFiscalImportar_Base::InteiroOuVazio(int32_t& campo) {
  campo = LerInteiro();
  if (campo == 0 && CampoVazio()) {
    campo = kEmptyInteger;
  } else if (campo == kEmptyInteger) [[unlikely]] {
    FalhaValorLimite(Delimitador->ItemApos(Indice));
  }
}

std::optional<double> TTulvoSpedFiscalImportar_Base::LerVariant() {
  const std::string_view s = Proximo();
  if (s.empty()) return std::nullopt;
  uint64_t digitos;
  int casas;
  if (NumeroSimples(s, SeparadorDecimal, digitos, casas)) [[likely]] {
    // What ParseDecimal gives: both exact (below 2^53), one correctly rounded division.
    static constexpr double kPotencia[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double v = static_cast<double>(digitos) / kPotencia[casas];
    return s[0] == '-' ? -v : v;
  }
  return LerVariantGeral(s);
}

std::optional<double> TTulvoSpedFiscalImportar_Base::LerVariantGeral(std::string_view s) const {
  double d;
  if (tv::ParseDecimal(s, SeparadorDecimal, d)) return d;
  const std::string texto = TextoUtf8(s, Delimitador->Ansi());
  TFormatSettings fs = tv::ProcessFormatSettings();
  fs.DecimalSeparator = SeparadorDecimal;
  if (!tv::TryStrToFloat(texto, d, fs)) tv::ThrowInvalidFloat(texto);
  return d;
}

int32_t TTulvoSpedFiscalImportar_Base::LerInteiro() {
  const std::string_view s = Proximo();
  if (s.empty()) return 0;
  int64_t v;
  if (tv::ParseInt64(s, v) && v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
  return tv::StrToInt(TextoUtf8(s, Delimitador->Ansi()));
}

void TTulvoSpedFiscalImportar_Base::TextoGuardado(TText& campo, std::string_view s) {
  if (SoAscii(s)) {
    if (!SoConferir) campo.Set(sped_fiscal->Arena(), s);
    return;
  }
  // A file that announces UTF-8 must hold UTF-8: anything else would be
  // written back as different characters.
  if (!Delimitador->Ansi() && !tv::IsValidUtf8(s))
    throw Exception("Registro " + TextoUtf8Curto(LerRegistro(), false, 8) + ", campo " + std::to_string(Indice - 1) +
                    ": tem bytes que não são UTF-8 válido, embora o arquivo comece com a marca de UTF-8.");
  if (SoConferir) return;
  FTexto.clear();
  AnexarUtf8(FTexto, s, Delimitador->Ansi());
  campo.Set(sped_fiscal->Arena(), FTexto);
}

namespace {
// Codes of blocks 0, 1, C, D, E, G and H that are read on purpose into no
// entity: the closing records (block 9 and the counts are written anew).
bool RegistroSemEntidade(std::string_view reg) {
  static const std::string_view codigos[] = {"0990", "1990", "C990", "D990", "E990", "G990", "H990"};
  for (std::string_view c : codigos)
    if (c == reg) return true;
  return false;
}
}  // namespace

void TTulvoSpedFiscalImportar_Base::ConferirRegistroGeral(bool conhecido) const {
  const std::string_view reg = LerRegistro();
  if (!conhecido) {
    if (RegistroSemEntidade(reg)) return;
    throw Exception("Registro " + TextoUtf8Curto(reg, Delimitador->Ansi(), 20) +
                    " desconhecido: não faz parte do leiaute EFD ICMS/IPI.");
  }
  // Fields beyond the file's layout would be lost in the rewritten file.
  if (Indice + 1 < Delimitador->Count())
    throw Exception("O registro " + std::string(reg) + " tem " + std::to_string(Delimitador->Count() - 2) +
                    " campos, mais do que os " + std::to_string(Indice - 1) + " do leiaute.");
}

void TTulvoSpedFiscalImportar_Base::Decimal(TDecimal& campo) {
  const std::string_view s = Proximo();
  if (s.empty()) {
    campo = TDecimal::Nenhum();
    return;
  }
  if (TDecimal::Ler(s, SeparadorDecimal, campo)) return;
  // Blanks, exponents and other forms the general conversion accepts: the
  // value, without a form of its own.
  const std::string texto = TextoUtf8(s, Delimitador->Ansi());
  double d;
  TFormatSettings fs = tv::ProcessFormatSettings();
  fs.DecimalSeparator = SeparadorDecimal;
  if (!tv::TryStrToFloat(texto, d, fs)) tv::ThrowInvalidFloat(texto);
  campo = TDecimal(d);
}

void TTulvoSpedFiscalImportar_Base::Variante(TNullableFloat& campo) {
  const std::optional<double> v = LerVariant();
  if (v)
    campo.Set(*v);
  else
    campo.Clear();
}

void TTulvoSpedFiscalImportar_Base::FalhaCampo(const char* motivo) { throw ECampoRecusado(motivo); }

void TTulvoSpedFiscalImportar_Base::ConferirNumero() const {
  double v;
  if (!CampoVazio() && !NumeroDeTexto(Delimitador->ItemApos(Indice), v))
    throw EConvertError("'" + TextoUtf8(Delimitador->ItemApos(Indice), Delimitador->Ansi()) +
                        "' is not a valid floating point value");
}

bool NumeroDeTexto(std::string_view t, double& v) {
  std::string s(t);
  for (char& c : s)
    if (c == ',') c = '.';
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && erro == std::errc() && fim == s.data() + s.size();
}

bool MotivoInventarioDispensado(int versao, TDateTime fimDoPeriodo) {
  return versao < 5 || fimDoPeriodo < tv::EncodeDate(2012, 7, 1);
}

int TTulvoSpedFiscalImportar_Base::VersaoLeiaute() const {
  const Tspedf_reg0000* r = sped_fiscal->spedf_reg0000List.Last();
  if (!r) return 0;
  int v;
  return tv::TryStrToInt(r->cod_ver.view(), v) ? v : 0;
}

TDateTime TTulvoSpedFiscalImportar_Base::FimDoPeriodo() const {
  const Tspedf_reg0000* r = sped_fiscal->spedf_reg0000List.Last();
  return r ? r->dt_fin : 0;
}

void* TTulvoSpedFiscalImportar_Base::NovaEntidade(size_t tamanho, size_t alinhamento) {
  return sped_fiscal->Arena().Allocate(tamanho, alinhamento);
}

void TTulvoSpedFiscalImportar_Base::Anexar(TSpedListBase& lista, void* e) { lista.AddRaw(sped_fiscal->Arena(), e); }
