#pragma once
// ABRASF version 1: the RPS and the issued NFS-e.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeRABRASFv1 : public virtual TNFSeRBase {
 public:
  bool LerRpsABRASFv1();
  bool LerNFSeABRASFv1();
};
