#pragma once
// ISSDSF and Siat: the RPS of the family's writer and the issued NFS-e.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeRISSDSF : public virtual TNFSeRBase {
 public:
  bool LerRpsISSDSF();
  bool LerNFSeISSDSF();
  bool LerRpsSiat();
  bool LerNFSeSiat();
};
