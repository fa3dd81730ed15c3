#pragma once
// What the layout writers' sources share and no caller needs: short names for
// the provider and field-kind enumerations and the readings that must never
// stop a generation. Which provider takes a variant is a trait of the
// provider catalogue (nfse_model/provedores_tracos.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "dfe/base/dfe_conversao.h"
#include "helpers/core_types.h"
#include "nfse_model/nfse_tipos.h"

namespace NFSeEscrita {

using P = TnfseProvedor;
using K = TDFeTipoCampo;

// A date text read by the process's date settings; the zero date (an empty
// field) for a text that is no date, so that a bad text becomes an alert of
// the field instead of ending the generation.
TDateTime DataDoTexto(std::string_view texto);

// A service description with every ";" replaced by the provider's
// line-break text.
std::string DiscriminacaoComQuebras(std::string_view texto, std::string_view quebra);

}  // namespace NFSeEscrita

class TGerador;
class TIdentificacaoRps;

namespace NFSeEscrita {

// Groups that several writers write alike.
// A CpfCnpj group holding Cnpj for more than 11 digits, else Cpf (the
// `cpfcnpj` rows of the layouts' field tables).
void GerarCpfCnpj(TGerador& g, std::string_view id, std::string_view digitos);
// The replaced RPS, only when its number is given.
void GerarRpsSubstituido(TGerador& g, const TIdentificacaoRps& substituido);

}  // namespace NFSeEscrita
