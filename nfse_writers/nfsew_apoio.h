#pragma once
// Small rules that several of the providers' own layouts share (EL, SigISS,
// SMARAPD, Giap, IPM and their like).
#include <cstddef>
#include <string>
#include <string_view>

class TEndereco;
class TGerador;

namespace NFSeEscrita {

// The last 15 characters of fifteen "0", the digits of the RPS number and
// the series: the number and series right-aligned, cut on the left.
std::string IdRpsDireita15(std::string_view numero, std::string_view serie);

// The "Name/UF" of an IBGE code given as text; the text read as a 64-bit
// integer, 0 (no name) when it is none.
std::string NomeMunicipioDoTexto(std::string_view codigo);
// An address's state as given, else the one after the "/" of its
// municipality's "Name/UF"; "" when neither is known.
std::string UfDoEndereco(const TEndereco& e);

// Masks a credential's value in the alerts recorded from index `desde` on
// (for fields written with an attribute, which the base's credential field
// does not take).
void MascararCredencial(TGerador& g, size_t desde, std::string_view valor);

}  // namespace NFSeEscrita
