#pragma once
// SigISS: the NFS-e that the service returns.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeRSigIss : public virtual TNFSeRBase {
 public:
  bool LerNFSeSigIss();
};
