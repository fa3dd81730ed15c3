// TulvoSped for the failure tests: TULVOSPED_TESTE_FALHA makes the run fail
// once the new file is complete. "std", "alloc" and "desconhecida" raise
// those kinds; "N|texto" raises the program's failure number N with the
// text. The program itself reads no such variable.
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "frame/frm_principal.h"
#include "frame/programa.h"
#include "helpers/number_parse.h"

namespace {

void InjetarFalha(const std::filesystem::path&) {
  const char* v = std::getenv("TULVOSPED_TESTE_FALHA");
  if (!v || !*v) return;
  const std::string s = v;
  if (s == "std") throw std::runtime_error("falha da biblioteca");
  if (s == "alloc") throw std::bad_alloc();
  if (s == "desconhecida") throw 42;
  const size_t barra = s.find('|');
  const int codigo = barra == std::string::npos ? 0 : tv::StrToIntDef(s.substr(0, barra), 0);
  throw Exception(barra == std::string::npos ? s : s.substr(barra + 1), codigo);
}

}  // namespace

int main(int argc, char** argv) {
  return ExecutarTulvoSped(argc, argv, [](TOpcoesExecucao& o) { o.AposGravar = InjetarFalha; });
}
