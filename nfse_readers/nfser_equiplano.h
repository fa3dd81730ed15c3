#pragma once
// Equiplano: the RPS and the NFS-e, in its full and short forms.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeREquiplano : public virtual TNFSeRBase {
 public:
  bool LerRpsEquiplano();
  bool LerNFSeEquiplano();
};
