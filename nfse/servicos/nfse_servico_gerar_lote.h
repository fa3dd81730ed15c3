#pragma once
#include "nfse/servicos/nfse_servico_lote.h"

// The batch data part of a send, saved and never transmitted; with
// Sincrono its root is the synchronous send's.
class TNFSeGerarLoteRPS : public TNFSeEnviarLoteRPS {
 public:
  explicit TNFSeGerarLoteRPS(INFSeDono& owner);

 protected:
  void DefinirDadosMsg() override;
  // Built, signed, checked and saved like a send's data part; nothing is
  // transmitted, no answer read and nothing logged.
  void TransmitirEnvelope() override {}
  void RegistrarLog(const std::string&, bool) override {}
  bool TratarResposta() override;
};
