// The named URIs, looked up in the generated table (nfse_preparacao_gen.cpp).
#include "nfse/base/nfse_preparacao.h"

#include <stdexcept>
#include <string>

namespace NFSePreparacao {

std::string_view Uri(std::string_view nome) {
  for (size_t i = 0; i < kUrisCount; ++i)
    if (nome == kUris[i].Nome) return kUris[i].Uri;
  throw std::out_of_range("URI desconhecida: " + std::string(nome));
}

}  // namespace NFSePreparacao
