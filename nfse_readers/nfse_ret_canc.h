#pragma once
// The reader of a provider's answer to an NFS-e cancellation: the date-time
// of the cancellation, the success text, protocol and confirmation, the
// request as echoed, the notes reported cancelled and the messages. One
// reader per answer: set Leitor.Arquivo, Provedor and VersaoXML, call LerXml,
// read InfCanc. The cancellation counts as done when DataHora is above 0 or
// Sucesso is "S" or, in capitals, "TRUE". The ABRASF family is read here, the
// providers with layouts of their own in nfse_ret_canc_provedores.cpp.
#include <string>

#include "dfe/base/leitor.h"
#include "nfse_readers/nfse_ret_comum.h"

class TNotasCanceladasCollectionItem final {
 public:
  std::string NumeroNota;
  std::string CodigoVerficacao;
  std::string InscricaoMunicipalPrestador;
};
class TNotasCanceladasCollection final : public TNFSeColecao<TNotasCanceladasCollectionItem> {};

class TInfCanc {
 public:
  TPedidoCancelamento Pedido;  // the request as the provider echoes it
  TDateTime DataHora = 0.0;    // 0: none
  std::string Confirmacao;
  std::string Sucesso;
  std::string Protocolo;
  std::string MsgCanc;  // success or summary message
  TMsgRetornoCancCollection MsgRetorno;
  TNotasCanceladasCollection NotasCanceladas;
  TInformacoesLote InformacoesLote;  // proSP layout only
};

class TretCancNFSe {
 public:
  TLeitor Leitor;
  TInfCanc InfCanc;
  TnfseProvedor Provedor = kSemProvedor;
  std::string VersaoXML;  // carried for the caller; no reading step uses it

  // Cleans the answer and reads it by provider. The guarded layouts return
  // False after an exception, keeping what they read; proGiap and
  // proEgoverneISS let it pass.
  bool LerXml();

 private:
  TMsgRetornoCancCollectionItem* NovaMsg() { return InfCanc.MsgRetorno.New(); }
  // The four fields of IdentificacaoNfse from the current group.
  void LerIdentificacaoNfse();
  void LerMensagensDaLista(int nivel);
  void LerDSFouSiat();
  // SMARAPD and AssessorPublico: success only for the provider's own phrase.
  void LerPorFraseDeSucesso(std::string_view frase);

  bool LerXml_ABRASF();
  void LerABRASFGeral();
  void LerABRASFISSNet();
  void LerABRASFGINFES();
  void LerABRASFElotech();
  void LerABRASFDSFSJC();

  bool LerXml_proISSDSF();
  bool LerXML_proEquiplano();
  bool LerXml_proInfisc();
  bool LerXml_proEL();
  bool LerXml_proNFSeBrasil();
  bool LerXml_proSMARAPD();
  bool LerXml_proGeisWeb();
  bool LerXml_proGIAP();
  bool LerXml_proSP();
  bool LerXml_proCONAM();
  bool LerXML_proEGoverneISS();
  bool LerXml_proGoverna();
  bool LerXml_proAssessorPublico();
  bool LerXml_proIPM();
  bool LerXml_proSiat();
  bool LerXml_proSigISS();
};
