/*
 * Scans the generated table in order and returns a copy of the first text whose Nome or Apelido
 * equals the request.
 */
#include "dfe/componente/dfe_recursos.h"

namespace DFeRecursos {

std::string LerRecurso(std::string_view nome) {
  for (unsigned i = 0; i < Gerados::QuantidadeRecursos; ++i) {
    const TRecursoEmbutido& r = Gerados::Recursos[i];
    if (r.Nome == nome || r.Apelido == nome) return std::string(r.Texto);
  }
  throw EResNotFound("Resource " + std::string(nome) + " not found");
}

}  // namespace DFeRecursos
