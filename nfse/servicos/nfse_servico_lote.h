#pragma once
// TNFSeEnviarLoteRPS: the batch send, whose answer is a receipt with the
// protocol that the queries later use; the batch generation and the test
// send build their data part through it.
#include <memory>
#include <string>

#include "nfse/servicos/nfse_servicos_envio.h"

class TretEnvLote;

class TNFSeEnviarLoteRPS : public TNFSeServicoRps {
 public:
  explicit TNFSeEnviarLoteRPS(INFSeDono& owner);
  ~TNFSeEnviarLoteRPS() override;

  // The receipt of the last answer.
  const TretEnvLote* RetEnvLote() const { return FRetEnvLote.get(); }

 protected:
  TNFSeEnviarLoteRPS(INFSeDono& owner, const TDefinicaoServico& definicao);
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return NumeroLote; }

  // The batch data part; the test send keeps to the common form.
  void MontarDadosLote(bool teste);
  // The new receipt read, protocol and batch number taken, Msg and aMsg emptied.
  void LerReciboLote();

  std::unique_ptr<TretEnvLote> FRetEnvLote;
};
