#pragma once
// TNFSeConsultarLoteRPS: the batch content, whose NFS-e go into the
// component's invoice list.
#include <string>

#include "nfse/servicos/nfse_servico_consultas.h"

class TNFSeConsultarLoteRPS : public TNFSeConsultaWS {
 public:
  explicit TNFSeConsultarLoteRPS(INFSeDono& owner);

  // The situation the NFS-e list answer states.
  std::string Situacao;

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override;
};
