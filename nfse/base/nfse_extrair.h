#pragma once
// TNFSeWebServiceExtrair: the provider's answer made into the XML text its
// reader understands, and the NFS-e texts kept from an answer; a part of
// TNFSeWebService (nfse_webservices_base.h).
#include <string>

#include "nfse/base/nfse_preparar.h"

class TNFSeWebServiceExtrair : public TNFSeWebServicePreparar {
 public:
  TNFSeWebServiceExtrair(INFSeDono& AOwner, TNotasFiscais* ANotasFiscais)
      : TNFSeWebServicePreparar(AOwner, ANotasFiscais) {}

  std::string LimparTextoRetorno(const std::string& Texto) const;
  void LimparTextoRetornoDe(std::string& Texto) const;  // the same, in place
  // The content of the answer (RetornoWS, cleaned where it is held) that the
  // readers take. RetornoWS is used up unless it is to be saved
  // (WebServices().Salvar): it is then empty.
  std::string ExtrairConteudoResposta(const std::string& Grupo, const std::string& SubGrupo);
  std::string AplicarModeloRetornoNFSe(const std::string& XMLNFSe) const;
  // The same with the NFS-e in Windows-1252, converted as it goes in.
  std::string AplicarModeloRetornoNFSe(const AnsiString& XMLNFSe) const;
  std::string MontarNFSeEL(const std::string& XMLRps, const std::string& XMLNFSe) const;
  std::string MontarNFSeEquiplano(const std::string& XMLRps, const std::string& XMLNFSe) const;
};
