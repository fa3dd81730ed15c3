// The provider's form in a table of the request preparation, and the named
// URIs, looked up in the generated tables (nfse_preparacao_gen.cpp).
#include "nfse/base/nfse_preparacao.h"

#include <stdexcept>

#include "nfse_model/nfse_conjunto_provedores.h"

namespace NFSePreparacao {

std::string_view Forma(std::string_view tabela, TnfseProvedor provedor, int layout) {
  std::string_view outros;
  for (size_t i = 0; i < kFormasCount; ++i) {
    const TFormaProvedor& f = kFormas[i];
    if (tabela != f.Tabela || f.Layout != layout) continue;
    if (!f.Provedores) outros = f.Forma;
    else if (f.Provedores->Contem(provedor)) return f.Forma;
  }
  return outros;
}

bool Nomeado(std::string_view tabela, std::string_view forma, TnfseProvedor provedor) {
  for (size_t i = 0; i < kFormasCount; ++i)
    if (tabela == kFormas[i].Tabela && forma == kFormas[i].Forma && kFormas[i].Provedores &&
        kFormas[i].Provedores->Contem(provedor))
      return true;
  return false;
}

std::string_view Uri(std::string_view nome) {
  for (size_t i = 0; i < kUrisCount; ++i)
    if (nome == kUris[i].Nome) return kUris[i].Uri;
  throw std::out_of_range("URI desconhecida: " + std::string(nome));
}

}  // namespace NFSePreparacao
