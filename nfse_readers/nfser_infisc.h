#pragma once
// Infisc: the NFS-e as the provider issues it, forms 1.00 and 1.1. The
// readers are functions over the reader's state (nfser_infisc.cpp); this part
// of TNFSeR (nfser.h) only hands them that state, as the layout table
// (nfser_layouts.cpp) still asks TNFSeR's members for them.
#include "nfse_readers/nfser_base.h"

namespace NFSeRInfisc {
bool LerNFSeV100(TNFSeRBase& r);
bool LerNFSeV11(TNFSeRBase& r);
}  // namespace NFSeRInfisc

class TNFSeRInfisc : public virtual TNFSeRBase {
 public:
  bool LerNFSeInfiscV100() { return NFSeRInfisc::LerNFSeV100(*this); }
  bool LerNFSeInfiscV11() { return NFSeRInfisc::LerNFSeV11(*this); }
};
