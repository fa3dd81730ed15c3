#pragma once
// TNFSeConsultarNFSe: the NFS-e of a period, into the component's invoice
// list.
#include <string>

#include "nfse/servicos/nfse_servico_consultas.h"

class TNFSeConsultarNFSe : public TNFSeConsultaWS {
 public:
  explicit TNFSeConsultarNFSe(INFSeDono& owner);

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override;
};
