/*
 * Encodes bytes as Base64 text and decodes it again, with no state kept between calls. The encoder
 * packs three bytes into 24 bits and looks up four characters. The decoder goes the other way,
 * pushing six bits per character into an accumulator and taking a byte out as soon as eight are
 * waiting.
 */
#include "helpers/base64.h"

#include <cstdint>

namespace ZAVaUtil {

namespace {
constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValorBase64(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string CodificarBase64(std::string_view bytes) {
  std::string out;
  // Four characters per group of three bytes, a partial group counting as a whole one: 4 bytes
  // give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                 uint8_t(bytes[i + 2]);
    out += kAlfabeto[(v >> 18) & 63];
    out += kAlfabeto[(v >> 12) & 63];
    out += kAlfabeto[(v >> 6) & 63];
    out += kAlfabeto[v & 63];
  }
  size_t resto = bytes.size() - i;
  if (resto) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (resto == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kAlfabeto[(v >> 18) & 63];
    out += kAlfabeto[(v >> 12) & 63];
    out += resto == 2 ? kAlfabeto[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool DecodificarBase64(std::string_view texto, std::string& saida) {
  saida.clear();
  uint32_t acumulado = 0;
  int bits = 0, preenchimento = 0;
  for (unsigned char c : texto) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++preenchimento;
      continue;
    }
    int v = ValorBase64(c);
    // After the first '=' only blanks and further '=' may follow.
    if (v < 0 || preenchimento) {
      saida.clear();
      return false;
    }
    // Bits already written may fall off the top: only the lowest `bits` ones, never more than 12,
    // still count.
    acumulado = (acumulado << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      saida += char((acumulado >> bits) & 0xFF);
    }
  }
  // Leftover bits must be padding zeros, with at most two '='.
  if (preenchimento > 2 || bits >= 6 || (acumulado & ((1u << bits) - 1)) != 0) {
    saida.clear();
    return false;
  }
  return true;
}

}  // namespace ZAVaUtil
