#pragma once
// IPM: the RPS and the issued NFS-e, read by one routine.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeRIPM : public virtual TNFSeRBase {
 public:
  bool LerNFSeIPM();
};
