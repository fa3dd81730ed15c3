#pragma once
// The records the dump writes and sends: fills that together reach every
// group the RPS writers write, and the gating enumerations' values. The dump
// keeps fills of its own, so that a test that changes its fill changes no
// dump.
#include <functional>
#include <string>
#include <vector>

class TNFSe;

namespace DespejoGeral {

struct TPreenchimento {
  std::string Nome;
  std::function<void(TNFSe&)> Preencher;
};
// "minimo", "completo", "itens", "descontos", "intermediario", "construcao",
// "retencoes", "exterior", "substituicao", "tudo", in that order.
const std::vector<TPreenchimento>& Preenchimentos();

// A provider's RPS with every group the ABRASF layouts write.
void PreencherCompleto(TNFSe& n);
// Every fill at once, and the groups only some providers' layouts write.
void PreencherTudo(TNFSe& n);

// One value of a gating enumeration ("Servico.Valores.IssRetido=2").
struct TVarianteEnum {
  std::string Nome;
  std::function<void(TNFSe&)> Aplicar;
};
const std::vector<TVarianteEnum>& VariantesEnumeracao();

}  // namespace DespejoGeral

namespace DespejoGeral {

// The municipality codes the NFS-e code tells apart, and the code of the
// dump's own municipality (the first).
const std::vector<int>& MunicipiosDistintos();

}  // namespace DespejoGeral
