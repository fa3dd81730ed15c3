#pragma once
// The namespace URIs that the request preparation writes, generated from
// nfse/data/uris_provedores.tsv. Which form a provider takes in each of the
// preparation's tables is a form of the provider catalogue
// (nfse_model/provedores_tracos.h).
#include <cstddef>
#include <string_view>

namespace NFSePreparacao {

struct TUriNomeada {
  const char* Nome;
  const char* Uri;
};
extern const TUriNomeada kUris[];
extern const size_t kUrisCount;

// A URI by its name in uris_provedores.tsv; raises std::out_of_range for another.
std::string_view Uri(std::string_view nome);

}  // namespace NFSePreparacao
