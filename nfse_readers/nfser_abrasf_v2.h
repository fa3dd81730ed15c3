#pragma once
// ABRASF version 2: the RPS and the issued NFS-e.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeRABRASFv2 : public virtual TNFSeRBase {
 public:
  bool LerRpsABRASFv2();
  bool LerNFSeABRASFv2();
};
