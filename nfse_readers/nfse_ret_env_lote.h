#pragma once
// The reader of a provider's answer to a batch send (asynchronous,
// synchronous or test send): the receipt with batch number, protocol, time of
// receipt, success text, messages and the NFS-e keys some providers return at
// once. One reader per answer: set Leitor.Arquivo and Provedor, call LerXml,
// read InfRec. The default layout is the ABRASF one; the providers with
// layouts of their own are read in nfse_ret_env_lote_provedores.h.
#include <string>

#include "nfse_readers/nfse_ret_env_lote_provedores.h"

class TretEnvLote : public TretEnvLoteProvedores {
 public:
  // Cleans the answer, reads it by provider, then appends one message per
  // SOAP fault; the layout reader's result (False after an exception, which
  // it swallows; proGiap lets its exceptions pass).
  bool LerXml();

 private:
  // A reader run inside the guard every layout but proGiap has.
  bool Protegido(bool (TretEnvLote::*leitor)());
  void LerFaults();

  bool LerXml_ABRASF();
};
