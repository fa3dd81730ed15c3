#pragma once
// TNFSeWebServiceAplicarResposta: an answer that carries NFS-e brought into
// the invoice list; a part of TNFSeWebService (nfse_webservices_base.h).
#include "nfse/base/nfse_extrair.h"

class TNFSeWebServiceAplicarResposta : public TNFSeWebServiceExtrair {
 public:
  TNFSeWebServiceAplicarResposta(INFSeDono& AOwner, TNotasFiscais* ANotasFiscais)
      : TNFSeWebServiceExtrair(AOwner, ANotasFiscais) {}

  // Reads RetWS as an NFS-e list, brings its NFS-e into the invoice list
  // (matched by RPS, added when none matches), saves each NFS-e file, sets
  // Protocolo, DataRecebimento, Msg and aMsg; true when the call succeeded.
  bool AplicarRespostaNasNotas();
};
