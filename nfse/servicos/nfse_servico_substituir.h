#pragma once
// TNFSeSubstituirNFSe: replaces an issued NFS-e by a new one. One request
// carries the cancellation request of the old NFS-e and the new RPS of the
// invoice list; the answer is read as an NFS-e list and updates the list.
#include <string>

#include "helpers/core_types.h"
#include "nfse/servicos/nfse_servico.h"

class TretSubsNFSe;

class TNFSeSubstituirNFSe : public TNFSeServicoDefinido {
 public:
  TNFSeSubstituirNFSe(INFSeDono& AOwner, TNotasFiscais& ANotasFiscais);

  // Reset at each call; the answer goes through the NFS-e list instead.
  TDateTime DataHora = 0;
  const std::string& Situacao() const { return FSituacao; }
  // A reader its user may hand over; this service neither makes nor frees it.
  TretSubsNFSe* NFSeRetorno = nullptr;

  void Clear() override;

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return NumeroNFSe; }

 private:
  // The inner cancellation request's identifier by provider.
  void DefinirURI();

  std::string FSituacao;
};
