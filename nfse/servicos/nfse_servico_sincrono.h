#pragma once
// TNFSeEnviarSincrono: the synchronous send, whose answer carries the NFS-e
// (or a receipt with the provider's messages).
#include <memory>
#include <string>

#include "nfse/servicos/nfse_servicos_envio.h"

class TretEnvLote;

class TNFSeEnviarSincrono : public TNFSeServicoRps {
 public:
  explicit TNFSeEnviarSincrono(INFSeDono& owner);
  ~TNFSeEnviarSincrono() override;

  // The receipt of the last answer that carried no NFS-e.
  const TretEnvLote* RetEnvLote() const { return FRetEnvLote.get(); }

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return NumeroLote; }

 private:
  std::unique_ptr<TretEnvLote> FRetEnvLote;
};
