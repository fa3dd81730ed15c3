#pragma once
// AssessorPublico: the note that the service returns.
// A part of TNFSeR (nfser.h) over the reader's state.
#include "nfse_readers/nfser_base.h"

class TNFSeRAssessorPublico : public virtual TNFSeRBase {
 public:
  bool LerRpsAssessorPublico();
};
