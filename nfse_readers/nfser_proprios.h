#pragma once
// What the readers of the providers' own layouts share beyond nfser_comum.h.
#include <string>
#include <string_view>

#include "dfe/base/leitor.h"
#include "helpers/core_types.h"

class TValores;

namespace NFSeLeituraPropria {

// A whole number held as text: "" (an absent element) is 0; any other text
// that is no integer raises the class library's conversion error.
int32_t InteiroDoTexto(std::string_view texto);
// The same for the element `tag` of the current group.
int32_t InteiroDoCampo(TLeitor& l, std::string_view tag);

// A date in the process's short date form ("dd/mm/yyyy"): "" is 0; a text
// that is no date raises the class library's conversion error.
TDateTime DataDoTexto(std::string_view texto);
// A number in the process's form ("10,00"): "" is 0; a text that is no
// number raises the class library's conversion error.
double NumeroDoTexto(std::string_view texto);

// Two texts joined, the area code first ("11" + "55551234").
std::string JuntarTelefone(std::string_view ddd, std::string_view numero);

// value x rate / 100, taken to the nearest ten-thousandth (halves to even).
Currency PorAliquota(Currency valor, double aliquota);
// value x quantity taken to `casas` decimals, halves to the even neighbour.
Currency ArredondarPar(double valor, int casas);

// The net value: services less deductions, discounts and the retained ISS,
// and less the five federal taxes when `federais`.
Currency LiquidoCalculado(const TValores& v, bool federais);

// ValorPIS to ValorCSLL and AliquotaPIS to AliquotaCSLL of the current group
// (ISSDSF, Siat and SP write them alike).
void LerImpostosFederais(TLeitor& l, TValores& v);

// The tax base of a note that carries none: services less deductions and the
// unconditional discount (never the net value, which also depends on the
// retentions).
Currency BaseSemDocumento(const TValores& v);

}  // namespace NFSeLeituraPropria
