#pragma once
// IBGE and SIAFI municipality codes: the layouts of a few providers number
// municipalities by their four-digit SIAFI code. One correspondence compiled
// into the library serves both directions, so a code written and read back
// names the same municipality.
#include <cstdint>
#include <string>
#include <string_view>

namespace NFSeConversao {

// The SIAFI code of an IBGE code, four digits with leading zeros ("0033" for
// 1100015). A code without a SIAFI code gives its own decimal text when it is
// at most 9999 (negative codes included: "-1"), otherwise the empty text.
// Raises nothing.
std::string CodIBGEParaCodSIAFI(int32_t codigo);

// The IBGE code of a SIAFI code as decimal text ("5300108" for "9701"), or
// "-1" for a code without a municipality or outside 0..9997. The text is read
// as the class library reads a 64-bit integer (leading blanks, a sign,
// hexadecimal after "$", "x" or "0x"); any other text raises EConvertError
// "'<text>' is not a valid integer value".
std::string CodSIAFIParaCodIBGE(std::string_view codigo);

// The lookups that CodIBGEParaCodSIAFI chooses between, exactly one per
// conversion. Each sets `resultado` to the four-digit SIAFI text of a code
// with a row and leaves it unchanged otherwise.
// Codes 0..1100014: the four legacy codes have no SIAFI code, so the result
// is the empty text for them and unchanged for every other code.
void CodIBGEParaCodSIAFILegado(int32_t codigo, std::string& resultado);
// The rows of one state (IBGE state code 11 to 52); other state codes have none.
void CodIBGEParaCodSIAFIPorUF(int codigoUF, int32_t codigo, std::string& resultado);
// The Federal District's single row, 5300108.
void CodIBGEParaCodSIAFIDF(int32_t codigo, std::string& resultado);

}  // namespace NFSeConversao
