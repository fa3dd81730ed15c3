#pragma once
// TNFSeAbrirSessao: opens a session of the provider and keeps the session
// identifier its answer returns in HashIdent.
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
