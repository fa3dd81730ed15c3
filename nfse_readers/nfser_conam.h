#pragma once
// CONAM: the RPS and the issued note, read by one routine.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeRCONAM : public virtual TNFSeRBase {
 public:
  bool LerNFSeCONAM();
};
