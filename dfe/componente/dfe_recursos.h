#pragma once
// Texts compiled into the library in place of the module's data resources.
#include <string>
#include <string_view>

#include "helpers/core_types.h"

namespace DFeRecursos {

struct TRecursoEmbutido {
  std::string_view Nome;     // the resource's own name
  std::string_view Apelido;  // the name the components look it up by
  std::string_view Texto;
};

// The text of the resource called `nome` (its own name or the name it is
// found through); a missing one raises EResNotFound.
std::string LerRecurso(std::string_view nome);

namespace Gerados {
extern const TRecursoEmbutido Recursos[];
extern const unsigned QuantidadeRecursos;
}  // namespace Gerados

}  // namespace DFeRecursos

// The class library's error for a missing resource ("Resource X not found").
class EResNotFound : public Exception {
 public:
  using Exception::Exception;
};
