#pragma once
// The provider's sessions (EL's batch send runs inside one): opening one
// keeps the session identifier the answer returns in HashIdent; closing it
// sends that identifier back. Both save their files under the batch number.
#include <memory>
#include <string>

#include "nfse/servicos/nfse_servico.h"

class TretAbrirSessao;

class TNFSeAbrirSessao : public TNFSeServicoDefinido {
 public:
  TNFSeAbrirSessao(INFSeDono& AOwner, TNotasFiscais& ANotasFiscais);
  ~TNFSeAbrirSessao() override;

  // The answer's reader while the answer is read; none afterwards.
  TretAbrirSessao* RetAbrirSessao() const { return FRetAbrirSessao.get(); }

  void Clear() override;

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return NumeroLote; }

 private:
  std::unique_ptr<TretAbrirSessao> FRetAbrirSessao;
};

// Its Clear keeps HashIdent, which the caller sets.
class TNFSeFecharSessao : public TNFSeServicoDefinido {
 public:
  TNFSeFecharSessao(INFSeDono& AOwner, TNotasFiscais& ANotasFiscais);

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return NumeroLote; }
};
