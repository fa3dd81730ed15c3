#pragma once
// The provider's sessions (EL's batch send runs inside one): opening one
// keeps the session identifier the answer returns in HashIdent; closing it
// sends that identifier back. Both save their files under the batch number.
#include <memory>
#include <string>

#include "nfse/nfse_webservices.h"

class TretAbrirSessao;

class TNFSeAbrirSessao : public TNFSeServicoWS {
 public:
  TNFSeAbrirSessao(TZAVaNFSe& AOwner, TNotasFiscais& ANotasFiscais);
  ~TNFSeAbrirSessao() override;

  // The answer's reader while the answer is read; none afterwards.
  TretAbrirSessao* RetAbrirSessao() const { return FRetAbrirSessao.get(); }

  void Clear() override;

 protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string GerarMensagemLog() override { return aMsg; }
  std::string PrefixoNomeArquivo() override { return NumeroLote; }

 private:
  std::unique_ptr<TretAbrirSessao> FRetAbrirSessao;
};

class TNFSeFecharSessao : public TNFSeServicoWS {
 public:
  TNFSeFecharSessao(TZAVaNFSe& AOwner, TNotasFiscais& ANotasFiscais);

  // HashIdent, which the caller sets, stays.
  void Clear() override;

 protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string GerarMensagemLog() override { return aMsg; }
  std::string PrefixoNomeArquivo() override { return NumeroLote; }
};
