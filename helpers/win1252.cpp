#include "helpers/win1252.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "helpers/utf8.h"
#include "helpers/win1252_table.h"

namespace tv {

char32_t Win1252ToCodePoint(unsigned char byte) { return detail::kWin1252ToUnicode[byte]; }

bool CodePointToWin1252(char32_t cp, unsigned char& byte) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    byte = static_cast<unsigned char>(cp);
    return true;
  }
  const auto* first = detail::kUnicodeToWin1252High;
  const auto* last = first + 32;
  const auto* it = std::lower_bound(first, last, cp, [](const detail::Win1252Pair& p, char32_t c) {
    return p.codePoint < c;
  });
  if (it == last || it->codePoint != cp) return false;
  byte = it->byte;
  return true;
}

void AppendWin1252AsUtf8(std::string& out, std::string_view bytes) {
  // Room for the result at once: a byte from 0x80 on takes at most three.
  size_t altos = 0;
  for (const char c : bytes) altos += static_cast<unsigned char>(c) >= 0x80;
  out.reserve(out.size() + bytes.size() + 2 * altos);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      AppendCodePoint(out, detail::kWin1252ToUnicode[b]);
    }
  }
}

std::string Win1252ToUtf8(std::string_view bytes) {
  std::string out;
  AppendWin1252AsUtf8(out, bytes);
  return out;
}

void AppendUtf8AsWin1252(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    // A run of ASCII goes over as it is, in one piece.
    size_t ascii = pos;
    for (uint64_t w; ascii + 8 <= text.size(); ascii += 8) {  // eight bytes at a time
      std::memcpy(&w, text.data() + ascii, 8);
      if (w & 0x8080808080808080ULL) break;
    }
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    if (ascii > pos) {
      out.append(text.substr(pos, ascii - pos));
      pos = ascii;
      continue;
    }
    const char32_t cp = NextCodePoint(text, pos);
    unsigned char b;
    out.push_back(CodePointToWin1252(cp, b) ? static_cast<char>(b) : '?');
  }
}

AnsiString ToAnsiInPlace(std::string text) {
  // Each character read takes at least the one byte written for it, so the
  // writing never passes the reading.
  char* const d = text.data();
  size_t escrito = 0, pos = 0;
  while (pos < text.size()) {
    size_t ascii = pos;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    if (ascii > pos) {
      std::memmove(d + escrito, d + pos, ascii - pos);
      escrito += ascii - pos;
      pos = ascii;
      continue;
    }
    const char32_t cp = NextCodePoint(text, pos);
    unsigned char b;
    d[escrito++] = CodePointToWin1252(cp, b) ? static_cast<char>(b) : '?';
  }
  text.resize(escrito);
  return AnsiString(std::move(text));
}

std::string Utf8ToWin1252(std::string_view text) {
  std::string out;
  AppendUtf8AsWin1252(out, text);
  return out;
}

}  // namespace tv
