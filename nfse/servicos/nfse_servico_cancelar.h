#pragma once
// TNFSeCancelarNFSe: asks the provider to cancel an NFS-e. The request is
// built and signed in the provider's form; the answer's date, success text
// and messages decide the result and stay here (DataHora, RetCancNFSe,
// Msg, aMsg) and in the saved files, with a second copy of the answer in the
// NFS-e folder. The invoice list is read, never changed.
#include <memory>
#include <string>

#include "helpers/core_types.h"
#include "nfse/servicos/nfse_servico.h"

class TretCancNFSe;

class TNFSeCancelarNFSe : public TNFSeServicoDefinido {
 public:
  TNFSeCancelarNFSe(INFSeDono& AOwner, TNotasFiscais& ANotasFiscais);
  ~TNFSeCancelarNFSe() override;

  // The cancellation's date and time from the answer; 0 until one carries it.
  TDateTime DataHora = 0;
  // The reader of the last answer (none before the first).
  TretCancNFSe* RetCancNFSe() const { return FRetCancNFSe.get(); }
  // Why a saved copy of the last answer could not be written; the
  // provider's decision stands without it.
  std::string FalhaCopiaLocal;

  void Clear() override;

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  void GravarArquivosResposta() override;
  std::string PrefixoNomeArquivo() override { return NumeroNFSe; }

 private:
  // The request's identifier by provider.
  void DefinirURI();
  // The provider's own list of the notes to cancel, into vNotas.
  void GerarNotas();
  // Fails unless an invoice is loaded.
  void ExigirNota();

  std::unique_ptr<TretCancNFSe> FRetCancNFSe;
};
