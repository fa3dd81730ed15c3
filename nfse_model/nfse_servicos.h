#pragma once
// Descriptions of the items of the national service list, from the table
// compiled into the library.
#include <string_view>

#include "helpers/core_types.h"

namespace NFSeConversao {

// The description of the item whose code is `codigo` read as an integer
// (item * 100 + sub-item: "101" or "0101" for 1.01), in Windows-1252 as the
// record keeps it. A code that is no integer ("1.01", "") or has no row gives
// the empty text; nothing is raised.
AnsiString ItemListaServicoParaDescricao(std::string_view codigo);

}  // namespace NFSeConversao
