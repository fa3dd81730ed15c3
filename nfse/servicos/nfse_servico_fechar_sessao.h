#pragma once
// TNFSeFecharSessao: closes the provider's session named by HashIdent.
#include <string>

#include "nfse/servicos/nfse_servico.h"

// Its Clear keeps HashIdent, which the caller sets.
class TNFSeFecharSessao : public TNFSeServicoDefinido {
 public:
  TNFSeFecharSessao(INFSeDono& AOwner, TNotasFiscais& ANotasFiscais);

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return NumeroLote; }
};
