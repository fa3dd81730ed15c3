#pragma once
// What the sources of the request-message generator share: short names for
// the provider and field-kind enumerations and the text helpers of the forms.
#include <string>
#include <string_view>

#include "helpers/core_types.h"
#include "nfse_writers/nfsew_comum.h"

namespace NFSeMensagem {

using NFSeEscrita::K;
using NFSeEscrita::P;

// A value made safe for element content and attribute values.
std::string Escapar(std::string_view valor);
// The last `n` characters (code points) of a text.
std::string UltimosCaracteres(std::string_view texto, int n);
// DD/MM/YYYY, whatever the format settings.
std::string DataBarras(TDateTime valor);
// The text without its XML declarations ("<?xml" and a blank up to "?>").
std::string SemDeclaracoesXml(std::string_view xml);
// "true" or "false".
inline const char* TextoBooleano(bool v) { return v ? "true" : "false"; }

}  // namespace NFSeMensagem
