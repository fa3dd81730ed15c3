#include "nfse_writers/nfsew_comum.h"

#include "dfe/dfe_variante.h"
#include "helpers/zava_util.h"

namespace nfseEscrita {

TDateTime DataDoTexto(std::string_view texto) {
  try {
    return TDFeVariante(texto).AsDateTime();
  } catch (const EConvertError&) {
    return 0;
  }
}

std::string DiscriminacaoComQuebras(std::string_view texto) {
  return ZAVaUtil::SubstituirTodas(texto, ";", "\n");
}

}  // namespace nfseEscrita
