#pragma once
// Standard Base64 (RFC 4648, with '=' padding) over byte strings.
#include <string>
#include <string_view>

namespace ZAVaUtil {

// One line, no line breaks.
std::string CodificarBase64(std::string_view bytes);
// Blanks and line ends are skipped; false (and `saida` empty) for any other
// character outside the alphabet or a malformed end.
bool DecodificarBase64(std::string_view texto, std::string& saida);

}  // namespace ZAVaUtil
