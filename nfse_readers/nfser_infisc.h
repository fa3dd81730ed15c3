#pragma once
// Infisc: the NFS-e as the provider issues it, forms 1.00 and 1.1.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeRInfisc : public virtual TNFSeRBase {
 public:
  bool LerNFSeInfiscV100();
  bool LerNFSeInfiscV11();
};
