#pragma once
// The reader of a provider's answer to an NFS-e cancellation: the date-time
// of the cancellation, the success text, protocol and confirmation, the
// request as echoed, the notes reported cancelled and the messages. One
// reader per answer: set Leitor.Arquivo, Provedor and VersaoXML, call LerXml,
// read InfCanc. The cancellation counts as done when DataHora is above 0 or
// Sucesso is "S" or, in capitals, "TRUE". The ABRASF family is read here, the
// providers with layouts of their own in nfse_ret_canc_provedores.h.
#include <string>

#include "nfse_readers/nfse_ret_canc_provedores.h"

class TretCancNFSe : public TretCancNFSeProvedores {
 public:
  // Cleans the answer and reads it by provider. The guarded layouts return
  // False after an exception, keeping what they read; proGiap and
  // proEgoverneISS let it pass.
  bool LerXml();

 private:
  // The four fields of IdentificacaoNfse from the current group.
  void LerIdentificacaoNfse();
  void LerMensagensDaLista(int nivel);

  bool LerXml_ABRASF();
  void LerABRASFGeral();
  void LerABRASFISSNet();
  void LerABRASFGINFES();
  void LerABRASFElotech();
  void LerABRASFDSFSJC();
};
