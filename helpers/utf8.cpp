/*
 * Decodes and encodes UTF-8, and counts, cuts and case-maps text on top of that. SequenceLength
 * alone decides what is well formed: IsValidUtf8 stops at its first 0, while NextCodePoint turns a
 * 0 into one Windows-1252 character. The counting functions step with NextCodePoint, so they agree
 * on where a character starts and carry on through broken input. Case mapping, comparison and
 * trimming work on bytes directly. No state is kept between calls, and returned views point into
 * the caller's text.
 */
#include "helpers/utf8.h"

#include "helpers/win1252.h"

namespace tv {

namespace {

// Length of a well-formed sequence starting at `pos`, 0 when it is not one.
size_t SequenceLength(std::string_view t, size_t pos, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(t[pos]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t len;
  char32_t min;
  // C0 and C1 could only start overlong forms of values below 0x80, and nothing from F5 up occurs
  // in UTF-8; both end in the last branch, as do stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (pos + len > t.size()) return 0;
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(t[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // `min` catches overlong forms: E0 80 80 has the right shape but gives 0, below 0x800. F4 90 80
  // 80 gives 0x110000 and fails the upper bound.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    char32_t cp;
    const size_t len = SequenceLength(text, pos, cp);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

// `pos` must be below text.size(), because the first byte is read unchecked. Each call advances by
// at least one byte, which is what ends the loops built on it.
char32_t NextCodePoint(std::string_view text, size_t& pos) {
  char32_t cp;
  const size_t len = SequenceLength(text, pos, cp);
  if (len == 0) return Win1252ToCodePoint(static_cast<unsigned char>(text[pos++]));
  pos += len;
  return cp;
}

// U+20AC takes the three-byte branch: 0xE0 | 0x02, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
void AppendCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

size_t Utf8Length(std::string_view text) {
  size_t n = 0, pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
    } else {
      NextCodePoint(text, pos);
    }
    ++n;
  }
  return n;
}

size_t Utf8Offset(std::string_view text, size_t index) {
  size_t pos = 0;
  while (index > 0 && pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
    } else {
      NextCodePoint(text, pos);
    }
    --index;
  }
  return pos;
}

std::string_view Utf8Left(std::string_view text, size_t count) {
  return text.substr(0, Utf8Offset(text, count));
}

size_t Utf8IndexOf(std::string_view text, size_t byteOffset) {
  size_t n = 0, pos = 0;
  // An offset inside a character counts that character too: in C3 A9 61, offsets 1 and 2 both give
  // 1.
  while (pos < byteOffset && pos < text.size()) {
    NextCodePoint(text, pos);
    ++n;
  }
  return n;
}

namespace {

template <bool Upper>
std::string MapLatin(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<unsigned char>(out[i]);
    if (b < 0x80) {
      if (Upper && b >= 'a' && b <= 'z') out[i] = static_cast<char>(b - 32);
      if (!Upper && b >= 'A' && b <= 'Z') out[i] = static_cast<char>(b + 32);
      continue;
    }
    // Latin-1 letters are C3 80..C3 BF; the case pairs differ by 0x20 and
    // both forms take two bytes.
    if (b == 0xC3 && i + 1 < out.size()) {
      auto c = static_cast<unsigned char>(out[i + 1]);
      // C3 B7 and C3 97 are the division and multiplication signs, not a case pair. C3 BF and C3
      // 9F stay as they are, having no partner in Latin-1.
      if (Upper && c >= 0xA0 && c <= 0xBE && c != 0xB7) out[i + 1] = static_cast<char>(c - 0x20);
      if (!Upper && c >= 0x80 && c <= 0x9E && c != 0x97) out[i + 1] = static_cast<char>(c + 0x20);
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string UpperLatin(std::string_view text) { return MapLatin<true>(text); }
std::string LowerLatin(std::string_view text) { return MapLatin<false>(text); }

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string_view TrimLeft(std::string_view text) {
  // The cast matters where char is signed: bytes from 0x80 on would be negative there, and
  // accented letters would be trimmed as blanks.
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  return text.substr(i);
}

std::string_view TrimRight(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
  return text.substr(0, n);
}

std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

}  // namespace tv
