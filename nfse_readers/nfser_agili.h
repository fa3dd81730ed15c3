#pragma once
// Agili: the RPS and NFS-e readers (a part of TNFSeR, nfser.h, over the
// reader's state) and the layout's own code tables, read back: each compares
// the text without regard to case; a text that matches no code gives the
// value named last in its comment.
#include <string_view>

#include "nfse_model/nfse_tipos.h"
#include "nfse_readers/nfser_base.h"

namespace NFSeR {

TnfseSimNao CodigoAgiliParaSimNao(std::string_view codigo);  // "1", "0"; else snSim
// "-1" ptTomador, "-2" rtIntermediario, "-3" rtPrestador; else ptTomador
TnfseResponsavelRetencao CodigoAgiliParaResponsavelRetencao(std::string_view codigo);
// "-1", "-2", "-4", "-5", "-6"; else retNenhum
TnfseRegimeEspecialTributacao CodigoAgiliParaRegimeEspecialTributacao(std::string_view codigo);
// "-1" to "-7"; else exiExigivel
TnfseExigibilidadeISS CodigoAgiliParaExigibilidadeISS(std::string_view codigo);
// "-2" trRPS, "-4" trNFConjugada, "-5" trCupom; else trRPS
TnfseTipoRPS CodigoAgiliParaTipoRPS(std::string_view codigo);

}  // namespace NFSeR

class TNFSeRAgili : public virtual TNFSeRBase {
 public:
  bool LerRpsAgili();
  bool LerNFSeAgili();
};
