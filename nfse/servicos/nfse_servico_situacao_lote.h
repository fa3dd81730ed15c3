#pragma once
// TNFSeConsultarSituacaoLoteRPS: the batch situation, asked again while the
// provider still holds the batch waiting.
#include <memory>
#include <string>

#include "nfse/servicos/nfse_servico_consultas.h"

class TretSitLote;

class TNFSeConsultarSituacaoLoteRPS : public TNFSeConsultaWS {
 public:
  explicit TNFSeConsultarSituacaoLoteRPS(INFSeDono& owner);
  ~TNFSeConsultarSituacaoLoteRPS() override;

  // The situation code of the last answer.
  std::string Situacao;
  // Asks again while the batch is waiting, within the configured
  // repetitions, and judges the last answer.
  bool Executar() override;

 protected:
  void Clear() override;
  void DefinirDadosMsg() override;
  // True while the provider still holds the batch waiting.
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return Protocolo; }

 private:
  bool AvaliarSituacaoFinal();

  std::unique_ptr<TretSitLote> FRetSitLote;
  bool FRespondeu = false;  // the last call reached its answer step
};
