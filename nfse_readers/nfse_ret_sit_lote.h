#pragma once
// The reader of a provider's answer to a batch-situation query: batch number,
// situation code, success text, messages and (proSP) the batch statistics.
// One reader per answer: set Leitor.Arquivo and Provedor, call LerXml, read
// InfSit. The situation codes each layout leaves are those the
// batch-situation service reads ("1" to "4", "Erro", or the provider's own).
#include <string>

#include "dfe/base/leitor.h"
#include "nfse_readers/nfse_ret_comum.h"

class TInfSit {
 public:
  std::string NumeroLote;
  std::string Situacao;
  std::string Sucesso;  // proCONAM, proSP
  TMsgRetornoSitCollection MsgRetorno;
  TInformacoesLote InformacoesLote;  // proSP layout only
};

class TretSitLote {
 public:
  TLeitor Leitor;
  TInfSit InfSit;
  TnfseProvedor Provedor = kSemProvedor;

  // Cleans the answer and reads it by provider; False after an exception
  // (what was read stays) and for the layouts that read nothing.
  bool LerXml();

 private:
  TMsgRetornoSitCollectionItem* NovaMsg() { return InfSit.MsgRetorno.New(); }

  bool LerXml_ABRASF();
  bool LerXML_proAssessorPublico();
  bool LerXml_proCONAM();
  bool LerXML_proEquiplano();
  bool LerXML_proEL();
  bool LerXML_proInfisc();
  bool LerXml_proSP();
};
