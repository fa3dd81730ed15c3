#pragma once
// Quick checks for a check-only reading (`SoConferir`) of a whole line: each
// one says whether the importer's reader surely accepts a field, without
// its value. "False" decides nothing: the line then goes through the readers,
// which accept it or fail with their own message. For the generated record
// routines (and their tests).
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "efd_import/leitor/tulvo_efd_base.h"
#include "helpers/utf8.h"

namespace TulvoEFDConferir {

// Whether the bytes hold no byte >= 0x80.
inline bool SoAscii(std::string_view s) {
  const char* p = s.data();
  size_t n = s.size();
#ifdef __SSE2__
  __m128i altos = _mm_setzero_si128();
  for (; n >= 16; p += 16, n -= 16) altos = _mm_or_si128(altos, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  if (_mm_movemask_epi8(altos)) return false;
#endif
  for (; n > 0; ++p, --n)
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  return true;
}

// The line of one record, split: where its bytes lie and its decimal separator.
// The checks are inlined into one straight-line routine per record.
class TLinha {
 public:
  TLinha(const TDelimitador& d, char separador)
      : FIni(d.Linha().data()),
        FFim(d.Linha().data() + d.Linha().size()),
        FDuasCasas((kUns * '0' & ~(uint64_t{0xFF} << 40)) | uint64_t{static_cast<unsigned char>(separador)} << 40),
        FSep(separador),
        FAnsi(d.Ansi()) {}

  // The texts of the line: a Windows-1252 file takes any byte; in a UTF-8
  // file a valid line splits at "|" into valid fields.
  bool Textos() const { return FAnsi || SoAscii(Linha()) || tv::IsValidUtf8(Linha()); }

  // An amount (LerValor): an optional "-", at most 11 integer digits (larger
  // ones the readers weigh against their limit), then at most one separator
  // with at most four decimals; empty reads as zero.
  // `kLonge`: the field ends 8 bytes or more into the line (its item is the 8th or later).
  template <bool kLonge = false>
  [[gnu::always_inline]] bool Valor(std::string_view s) const {
    // The usual form first, in the eight bytes that end the field: digits
    // with two decimals ("0,00" is the most frequent amount).
    const size_t n = s.size();
    const char* const e = s.data() + n;
    if constexpr (std::endian::native == std::endian::little) {
      if (n - 4 < 5 && (kLonge || e - FIni >= 8)) [[likely]] {
        uint64_t w;
        std::memcpy(&w, e - 8, 8);
        // A digit's byte becomes its value, the separator's (third from the end) zero.
        const uint64_t d = w ^ FDuasCasas;
        // The high bit of every byte of the field that is no digit, or not the separator where it
        // belongs. A carry into the next byte only flags that one too, and none reaches the field:
        // the "|" before it and its digits and separator carry none.
        const uint64_t outros = ((d + kLimites) | d) & kCampo[n - 4];
        if (outros == 0) return true;
      }
    }
    return n == 0 || Curto<kLonge>(s, 4, 11);
  }
  // A number with all its digits (LerVariant): at most 15 digits, 13 with a separator.
  template <bool kLonge = false>
  [[gnu::always_inline]] bool Exato(std::string_view s) const {
    return s.empty() || Curto<kLonge>(s, 16);
  }
  // An integer (LerInteiro): up to nine digits, without a sign.
  [[gnu::always_inline]] bool Inteiro(std::string_view s) const {
    if (s.empty()) return true;
    uint32_t dig, sep;
    Classes(s.data(), dig, sep);
    return s.size() <= 9 && (~dig & Bits(s.size())) == 0;
  }
  // A date (LerData): eight digits "ddmmyyyy" of a day that exists.
  [[gnu::always_inline]] bool Data(std::string_view s) const {
    if (s.empty()) return true;
    uint32_t dig, sep;
    Classes(s.data(), dig, sep);
    if (s.size() != 8 || (~dig & 0xFFu) != 0) return false;
    const auto dois = [&](size_t i) { return (s[i] - '0') * 10 + (s[i + 1] - '0'); };
    const int dia = dois(0), mes = dois(2), ano = dois(4) * 100 + dois(6);
    // The days of EncodeDate's calendar (the Gregorian one, years 1 to 9999).
    static constexpr int8_t kDias[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (ano < 1 || mes < 1 || mes > 12 || dia < 1) return false;
    const bool bissexto = ano % 4 == 0 && (ano % 100 != 0 || ano % 400 == 0);
    return dia <= kDias[mes] + (mes == 2 && bissexto);
  }

 private:
  static constexpr uint64_t kUns = 0x0101010101010101ull, kAltos = kUns * 0x80;
  // Added to each byte after the xor: above 9 sets the high bit, and at byte 5 (the separator's,
  // of the eight bytes that end a field) anything but zero.
  static constexpr uint64_t kLimites = (kUns * 0x76 & ~(uint64_t{0xFF} << 40)) | uint64_t{0x7F} << 40;
  // The high bits of the last 4 to 8 bytes of eight.
  static constexpr uint64_t kCampo[] = {kAltos << 32, kAltos << 24, kAltos << 16, kAltos << 8, kAltos};
  static uint32_t Bits(size_t n) { return (uint32_t{1} << n) - 1; }

  // For the 16 bytes from p, bit i set when p[i] is a digit (`dig`) or the
  // separator (`sep`); bytes past the line's end are neither. One load when
  // the line has 16 bytes.
  [[gnu::always_inline]] void Classes(const char* p, uint32_t& dig, uint32_t& sep) const {
#ifdef __SSE2__
    if (FFim - FIni >= 16) [[likely]] {
      const char* const q = FFim - p >= 16 ? p : FFim - 16;  // near the end: the line's last 16 bytes
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
      const unsigned desvio = static_cast<unsigned>(p - q);
      dig = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d))) >> desvio;
      sep = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(FSep)))) >> desvio;
      return;
    }
#endif
    ClassesCurta(p, dig, sep);
  }
  void ClassesCurta(const char* p, uint32_t& dig, uint32_t& sep) const {
    dig = sep = 0;
    for (unsigned i = 0; i < 16 && p + i < FFim; ++i) {
      dig |= static_cast<uint32_t>(static_cast<unsigned>(static_cast<unsigned char>(p[i]) - '0') <= 9) << i;
      sep |= static_cast<uint32_t>(p[i] == FSep) << i;
    }
  }

  // Up to eight bytes without a sign, eight bytes at a time: digits, at most
  // one separator after the first and at most `casas` decimals; anything
  // else as Numero decides.
  template <bool kLonge>
  [[gnu::always_inline]] bool Curto(std::string_view s, unsigned casas, unsigned maxInteiros = 15) const {
    const size_t n = s.size();
    const char* const e = s.data() + n;
    if constexpr (std::endian::native == std::endian::little) {
      if (n - 1 < 8 && (kLonge || e - FIni >= 8)) {
        uint64_t w;
        std::memcpy(&w, e - 8, 8);
        const uint64_t d = w ^ (kUns * '0');
        // As in Valor: a carry only flags one more byte, none reaches the field.
        const uint64_t outros = ((d + kUns * 0x76) | d) & kAltos & ~uint64_t{0} << (64 - 8 * n);
        if ((outros & (outros - 1)) == 0) {
          if (outros == 0) return true;
          const size_t j = static_cast<size_t>(std::countr_zero(outros)) >> 3;  // of the eight bytes
          return e[static_cast<std::ptrdiff_t>(j) - 8] == FSep && j != 8 - n && 7 - j <= casas;
        }
      }
    }
    return Numero(s, casas > 15 ? 13 : casas, casas > 15 ? 14 : 16, maxInteiros);
  }

  // Digits with at most one separator after the first one and at most
  // `casas` decimals; after the sign, 15 bytes at most without a separator
  // and `largura` (16 at most) with one, and `maxInteiros` digits before it.
  [[gnu::always_inline]] bool Numero(std::string_view s, unsigned casas, unsigned largura,
                                     unsigned maxInteiros = 15) const {
    size_t n = s.size();
    if (n == 0) return true;
    const bool menos = s[0] == '-';
    const char* const p = s.data() + menos;
    n -= menos;
    if (n - 1 >= 16) return false;
    uint32_t dig, sep;
    Classes(p, dig, sep);
    const uint32_t m = Bits(n), outros = ~dig & m, s1 = sep & m;
    const size_t inteiros = n > casas + 1 ? n - casas - 1 : 0;  // a separator before them leaves too many decimals
    // Every byte a digit but one separator at most, not the first, and not too far from the end.
    const unsigned antes = s1 ? static_cast<unsigned>(std::countr_zero(s1)) : static_cast<unsigned>(n);
    return (outros == s1) & ((s1 & (s1 - 1)) == 0) & ((s1 & (Bits(inteiros) | 1u)) == 0) &
           (n <= (s1 ? largura : 15u)) & (antes <= maxInteiros);
  }

  std::string_view Linha() const { return {FIni, static_cast<size_t>(FFim - FIni)}; }

  const char* FIni;
  const char* FFim;
  uint64_t FDuasCasas;  // "0" in every byte but the separator's, third from the end of eight
  char FSep;
  bool FAnsi;
};

}  // namespace TulvoEFDConferir
