#pragma once
// TNFSeGerarNFSe: the generation of one NFS-e (up to three for a few
// providers), whose answer carries the NFS-e.
#include <string>

#include "nfse/servicos/nfse_servicos_envio.h"

class TNFSeGerarNFSe : public TNFSeServicoRps {
 public:
  explicit TNFSeGerarNFSe(INFSeDono& owner);

 protected:
  void AjustarSoapAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return NumeroRps; }

 private:
  // True in the test environment of a provider whose test calls have their
  // own action (GerarNfseHomologacao).
  bool GerarHomologacaoPropria();
};
