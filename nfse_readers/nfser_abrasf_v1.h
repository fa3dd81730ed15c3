#pragma once
// ABRASF version 1: the RPS and the issued NFS-e. The readers are functions
// over the reader's state (nfser_abrasf_v1.cpp); this part of TNFSeR
// (nfser.h) only hands them that state, as the layout table (nfser_layouts.cpp)
// still asks TNFSeR's members for them.
#include "nfse_readers/nfser_base.h"

namespace NFSeRABRASFv1 {
bool LerRps(TNFSeRBase& r);
bool LerNFSe(TNFSeRBase& r);
}  // namespace NFSeRABRASFv1

class TNFSeRABRASFv1 : public virtual TNFSeRBase {
 public:
  bool LerRpsABRASFv1() { return NFSeRABRASFv1::LerRps(*this); }
  bool LerNFSeABRASFv1() { return NFSeRABRASFv1::LerNFSe(*this); }
};
