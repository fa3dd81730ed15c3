#pragma once
// A readable dump of an entity tree, driven by the catalogue metadata: one
// line per entity, indented by depth, with every column and memory field
// ("C170 num_item=1 cod_item="A1" qtd=1.5 ..."). Dates as dd/mm/yyyy (empty
// for 0), numbers in their shortest exact form, texts quoted.
#include <string>

struct Tsped_fiscal;

namespace TulvoEFDDump {
std::string Arvore(const Tsped_fiscal& raiz);
}
