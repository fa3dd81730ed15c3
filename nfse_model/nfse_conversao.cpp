// The conversions that are not a plain table lookup.
#include "nfse_model/nfse_conversao.h"

namespace NFSeConversao {

double VersaoNFSeParaNumero(TVersaoNFSe versao) {
  switch (versao) {
    case TVersaoNFSe::ve110:
      return 1.1;
    case TVersaoNFSe::ve200:
      return 2.0;
    default:
      return 1.0;
  }
}

std::string ServicoParaSchemaNFSe(std::string_view servico) {
  bool ok = false;
  const TLayOutNFSe layout = ServicoParaLayOutNFSe(ok, servico);
  return ok ? SchemaNFSeParaTexto(LayOutNFSeParaSchemaNFSe(layout)) : std::string();
}

}  // namespace NFSeConversao
