#pragma once
// SP: the RPS and the NFS-e.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeRSP : public virtual TNFSeRBase {
 public:
  bool LerRpsSP();
  bool LerNFSeSP();
};
