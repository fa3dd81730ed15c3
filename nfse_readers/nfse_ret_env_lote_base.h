#pragma once
// What the batch-send answer's reader and its providers' part share: the
// answer, the receipt read from it and the provider.
#include <string>

#include "dfe/base/leitor.h"
#include "nfse_readers/nfse_ret_comum.h"

class TInfRec {
 public:
  std::string NumeroLote;
  TDateTime DataRecebimento = 0.0;  // 0 when the answer gives none
  std::string Protocolo;            // empty when the provider returned none
  std::string Sucesso;              // the provider's success text, by layout
  TMsgRetornoEnvCollection MsgRetorno;
  TInformacoesLote InformacoesLote;  // proSP layout only
  TChaveNFeRPSCollection ListaChaveNFeRPS;
};

class TretEnvLoteBase {
 public:
  TLeitor Leitor;
  TInfRec InfRec;
  TnfseProvedor Provedor = kSemProvedor;

 protected:
  TMsgRetornoEnvCollectionItem* NovaMsg() { return InfRec.MsgRetorno.New(); }
  TChaveNFeRPS& NovaChave() { return InfRec.ListaChaveNFeRPS.New()->ChaveNFeRPS; }
};
