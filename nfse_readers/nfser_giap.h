#pragma once
// Giap: the notaFiscal document, RPS and returned note alike.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeRGiap : public virtual TNFSeRBase {
 public:
  bool LerNFSeGiap();
};
