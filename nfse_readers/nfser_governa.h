#pragma once
// Governa: the identifying fields of an RPS batch and the NFS-e of the query answer.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeRGoverna : public virtual TNFSeRBase {
 public:
  bool LerRpsGoverna();
  bool LerNFSeGoverna();
};
