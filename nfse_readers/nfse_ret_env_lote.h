#pragma once
// The reader of a provider's answer to a batch send (asynchronous,
// synchronous or test send): the receipt with batch number, protocol, time of
// receipt, success text, messages and the NFS-e keys some providers return at
// once. One reader per answer: set Leitor.Arquivo and Provedor, call LerXml,
// read InfRec. The default layout is the ABRASF one; the providers with
// layouts of their own are read in nfse_ret_env_lote_provedores.cpp.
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

class TretEnvLote {
 public:
  TLeitor Leitor;
  TInfRec InfRec;
  TnfseProvedor Provedor = kSemProvedor;

  // Cleans the answer, reads it by provider, then appends one message per
  // SOAP fault; the layout reader's result (False after an exception, which
  // it swallows; proGiap lets its exceptions pass).
  bool LerXml();

 private:
  TMsgRetornoEnvCollectionItem* NovaMsg() { return InfRec.MsgRetorno.New(); }
  TChaveNFeRPS& NovaChave() { return InfRec.ListaChaveNFeRPS.New()->ChaveNFeRPS; }
  // A reader run inside the guard every layout but proGiap has.
  bool Protegido(bool (TretEnvLote::*leitor)());
  void LerFaults();
  // The cut-out elements `item` of the text of group `lista`, through the ANSI
  // code page, each giving a message from `codigo` and `mensagem` (when the
  // latter is empty and `inteiroSeVazio`, the element's whole content).
  void LerListaRecortada(std::string_view lista, std::string_view item,
                         std::string_view codigo, std::string_view mensagem,
                         bool inteiroSeVazio, bool comQuebra);
  void LerCabecalhoDSF();
  void LerAlertasErrosDSF(bool erroInteiroSeVazio);

  bool LerXml_ABRASF();
  bool LerXml_proISSDSF();
  bool LerXml_proCTA();
  bool LerXML_proSiat();
  bool LerXml_proEquiplano();
  bool LerXML_proFriburgo();
  bool LerXml_proInfisc();
  bool LerXml_proEL();
  bool LerXml_proNFSeBrasil();
  bool LerXml_proGoverna();
  bool LerXml_proCONAM();
  bool LerXml_proSP();
  bool LerXML_proSmarapd();
  bool LerXML_proIPM();
  bool LerXML_proGeisWeb();
  bool LerXML_proGiap();
  bool LerXML_proAssessorPublica();
  bool LerXML_proSigIss();
};
