#pragma once
// TNFSeTesteEnvioLoteRPS: the test send of a batch, judged by the
// provider's success text.
#include "nfse/servicos/nfse_servico_lote.h"

class TNFSeTesteEnvioLoteRPS : public TNFSeEnviarLoteRPS {
 public:
  explicit TNFSeTesteEnvioLoteRPS(INFSeDono& owner);

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
};
