#pragma once
// Small UTF-8 tools: counting, cutting and case mapping by code point.
#include <cstddef>
#include <string>
#include <string_view>

namespace tv {

// True for well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Decodes the code point at `pos` and moves `pos` past it; an invalid byte
// decodes as its Windows-1252 character and advances one byte.
char32_t NextCodePoint(std::string_view text, size_t& pos);
void AppendCodePoint(std::string& out, char32_t cp);

// Number of code points.
size_t Utf8Length(std::string_view text);
// Byte offset of code point `index` (0-based); text.size() when past the end.
size_t Utf8Offset(std::string_view text, size_t index);
// The first `count` code points.
std::string_view Utf8Left(std::string_view text, size_t count);
// Code point index (0-based) of a byte offset.
size_t Utf8IndexOf(std::string_view text, size_t byteOffset);

// Upper/lower case of ASCII and Latin-1 letters; keeps the byte length so that
// positions found in the mapped text hold in the original.
std::string UpperLatin(std::string_view text);
std::string LowerLatin(std::string_view text);
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

// Blanks and control characters (<= ' ') removed at both ends.
std::string_view Trim(std::string_view text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);

}  // namespace tv
