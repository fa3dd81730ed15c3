#pragma once
// What the writers of the providers' own layouts share beyond nfsew_comum.h:
// the document kind by digit count, the telephone split, the strict integer
// reading that names its field, and the SHA-1 of a text's Windows-1252 bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "helpers/core_types.h"
#include "nfse_model/nfse_tipos.h"

class TGerador;

namespace NFSeEscrita {

// A CPF has 11 digits, a CNPJ 14; masks and blanks do not count.
bool DigitosDeCpf(std::string_view documento);
bool DigitosDeCnpj(std::string_view documento);

// A telephone's area code and number: with 11 digits the first three, with
// 10 the first two, otherwise no area code; the number is the last eight
// digits (all of them when fewer).
struct TTelefone {
  std::string DDD;
  std::string Numero;
};
TTelefone DividirTelefone(std::string_view telefone);

// The text as a 64-bit integer, strictly. A text that is no integer raises
// EConvertError whose message names the field and the text.
int64_t InteiroDoCampo(std::string_view campo, std::string_view texto);
// That conversion error for a field whose text cannot give the number needed.
[[noreturn]] void ErroInteiroDoCampo(std::string_view campo, std::string_view texto);

// An alert of the writer itself (not of a field's bounds), in the
// generator's alert format.
void AlertaDoEscritor(TGerador& g, std::string_view tag, std::string_view mensagem);

// The retention letter of the signed summaries: "S" retained, "N" normal,
// nothing for a substitution.
std::string LetraRetencao(TnfseSituacaoTributaria situacao);
// The amount in cents (two decimals, digits only) zero-filled to 15.
std::string CentavosComZeros(Currency valor);

// The lower-case hexadecimal SHA-1 of the text's Windows-1252 bytes.
std::string Sha1HexaAnsi(std::string_view texto);

}  // namespace NFSeEscrita
