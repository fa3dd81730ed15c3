#pragma once
// TNFSeWebServicePreparar: the per-provider preparation of a request's data
// part (namespaces and prefixes, the credentials text, the opening and
// closing tags around the generated data, the RPS texts of a batch), a part
// of TNFSeWebService (nfse_webservices_base.h).
#include <string>

#include "nfse/base/nfse_webservices_estado.h"

class TNFSeWebServicePreparar : public TNFSeWebServiceEstado {
 public:
  TNFSeWebServicePreparar(INFSeDono& AOwner, TNotasFiscais* ANotasFiscais)
      : TNFSeWebServiceEstado(AOwner, ANotasFiscais) {}

  void PrepararDadosMsg(bool IncluiEncodingCab);
  std::string PreencherDadosSenha(const std::string& Modelo);
  void MontarTagIeTagF();
  void AcrescentarRpsAssinado(const std::string& S);
  void AcrescentarRpsOriginal(const std::string& S);
  void AjustarDeclaracaoDadosMsg(bool IncluiEncoding);
  // One RPS per batch for the providers that send the last RPS only; more
  // would be lost without a word, so they are refused.
  void VerificarRpsUnico(int quantidade, bool assinados);
};
