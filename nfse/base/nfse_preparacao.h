#pragma once
// The provider tables of the request preparation: which form a provider
// takes in each table (opening and closing tags by layout, the data part's
// namespace declarations, the RPS texts of a batch, the credential checks),
// and the namespace URIs that the preparation writes. Generated from
// nfse/data/preparacao_formas.tsv and uris_provedores.tsv, the providers of
// each form being a trait of the provider catalogue.
#include <cstddef>
#include <string>
#include <string_view>

#include "nfse_model/nfse_tipos.h"

class TConjuntoProvedores;

namespace NFSePreparacao {

struct TFormaProvedor {
  const char* Tabela;
  int Layout;  // -1: the table does not depend on the layout
  const TConjuntoProvedores* Provedores;  // null: every provider the table's other rows do not name
  const char* Forma;
};
struct TUriNomeada {
  const char* Nome;
  const char* Uri;
};
extern const TFormaProvedor kFormas[];
extern const size_t kFormasCount;
extern const TUriNomeada kUris[];
extern const size_t kUrisCount;

// The provider's form in the table (for the layout), the "every other
// provider" form when it is not named, empty when the table has neither.
std::string_view Forma(std::string_view tabela, TnfseProvedor provedor, int layout = -1);
inline std::string_view Forma(std::string_view tabela, TnfseProvedor provedor, TLayOutNFSe layout) {
  return Forma(tabela, provedor, static_cast<int>(layout));
}
// Whether the provider is named in the table's row of that form.
bool Nomeado(std::string_view tabela, std::string_view forma, TnfseProvedor provedor);
// A URI by its name in uris_provedores.tsv; raises std::out_of_range for another.
std::string_view Uri(std::string_view nome);

}  // namespace NFSePreparacao
