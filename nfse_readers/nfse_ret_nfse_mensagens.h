#pragma once
// The messages of the NFS-e list answers and the providers' own answer
// shapes: a part of TRetornoNFSe (nfse_ret_nfse.h).
#include "nfse_readers/nfse_ret_nfse_base.h"

class TRetornoNFSeMensagens : public TRetornoNFSeBase {
 protected:
  void LerMensagens();
  void LerBlocosDosProvedores(bool& resultado);
  void LerBlocoDSFSP(bool& resultado);
  void LerBlocoIPM(bool& resultado);
  void LerBlocoWebFisco();
};
