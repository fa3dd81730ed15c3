#pragma once
// What the generated dump functions share: the value formats.
#include <cstdint>
#include <iterator>
#include <string>

#include "helpers/core_types.h"
#include "nfse_readers/tests/suporte/nfse_despejo.h"

namespace NFSeDespejo {

void Linha(TLinhas& l, const std::string& caminho, const std::string& valor);
void Ordenar(TLinhas& l);
std::string Texto(const std::string& v);
std::string Dinheiro(Currency v);
std::string Inteiro(int64_t v);
std::string Real(double v);
std::string DataHora(TDateTime v);
std::string Logico(bool v);
std::string Ansi(const AnsiString& v);

}  // namespace NFSeDespejo
