#pragma once
// Municipality names by IBGE code, from the table compiled into the library:
// no file, setting or loading, and the result depends on the code alone.
#include <cstdint>
#include <string>

namespace NFSeConversao {

// "Porto Velho/RO" for 1100205 (name, "/", the state's UF); the empty text for
// a code without an entry. Codes up to 1100014 are looked up only among the
// four legacy codes, a code inside a state's range only in that state. The
// code is 64-bit because some callers read it so; a value outside the 32-bit
// range has no entry rather than wrapping onto one.
std::string CodIBGEParaNomeMunicipio(int64_t codigo);

}  // namespace NFSeConversao
