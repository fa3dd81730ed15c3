#pragma once
// ABRASF version 2: the RPS and the issued NFS-e. The readers are functions
// over the reader's state (nfser_abrasf_v2.cpp); this part of TNFSeR
// (nfser.h) only hands them that state, as the layout table (nfser_layouts.cpp)
// still asks TNFSeR's members for them.
#include "nfse_readers/nfser_base.h"

namespace NFSeRABRASFv2 {
bool LerRps(TNFSeRBase& r);
bool LerNFSe(TNFSeRBase& r);
}  // namespace NFSeRABRASFv2

class TNFSeRABRASFv2 : public virtual TNFSeRBase {
 public:
  bool LerRpsABRASFv2() { return NFSeRABRASFv2::LerRps(*this); }
  bool LerNFSeABRASFv2() { return NFSeRABRASFv2::LerNFSe(*this); }
};
