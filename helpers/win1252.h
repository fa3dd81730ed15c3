#pragma once
// Windows-1252 and UTF-8. Text is UTF-8 inside the program; Windows-1252 is
// only met at the edges. Bytes that Windows-1252 leaves undefined stand for
// U+0081, U+008D, U+008F, U+0090 and U+009D and back; characters it lacks
// become '?'. Invalid UTF-8 input bytes are read as Windows-1252.
#include <cstdint>
#include <string>
#include <string_view>

#include "helpers/core_types.h"

namespace tv {

// The code point of one Windows-1252 byte.
char32_t Win1252ToCodePoint(unsigned char byte);
// The byte of a code point; false when Windows-1252 has none.
bool CodePointToWin1252(char32_t cp, unsigned char& byte);

std::string Win1252ToUtf8(std::string_view bytes);
void AppendWin1252AsUtf8(std::string& out, std::string_view bytes);
std::string Utf8ToWin1252(std::string_view text);
void AppendUtf8AsWin1252(std::string& out, std::string_view text);

inline AnsiString ToAnsi(std::string_view text) { return AnsiString(Utf8ToWin1252(text)); }
// The same, converted where the text is: Windows-1252 is never longer.
AnsiString ToAnsiInPlace(std::string text);
inline std::string FromAnsi(const AnsiString& bytes) { return Win1252ToUtf8(bytes.bytes); }

}  // namespace tv
