#pragma once
// The messages of the NFS-e list answers and the providers' own answer
// shapes: a part of TRetornoNFSe (nfse_ret_nfse.h).
#include "nfse_readers/nfse_ret_nfse_base.h"

class TRetornoNFSeMensagens : public TRetornoNFSeBase {
 protected:
  void LerMensagens();
  void LerBlocosDosProvedores(bool& resultado);
  void LerBlocoDSFSP(bool& resultado);
  // Whether the answer is one whose alerts and errors the provider's own
  // block (SP's and DSF's shape) reads: the common steps then leave them.
  bool AlertasErrosDoBloco();
  void LerBlocoIPM(bool& resultado);
  void LerBlocoWebFisco();
};
