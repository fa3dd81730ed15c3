#pragma once
// EL: the RPS and the NFS-e, in its short and full forms.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeREL : public virtual TNFSeRBase {
 public:
  bool LerRpsEL();
  bool LerNFSeEL();
};
