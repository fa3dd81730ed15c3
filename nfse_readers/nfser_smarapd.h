#pragma once
// SMARAPD: the nfdok document, RPS and NFS-e alike.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeRSMARAPD : public virtual TNFSeRBase {
 public:
  bool LerNFSeSMARAPD();
};
