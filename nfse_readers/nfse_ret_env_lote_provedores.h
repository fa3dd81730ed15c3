#pragma once
// The batch-send answers of the providers that answer in layouts of their
// own: a part of TretEnvLote (nfse_ret_env_lote.h).
#include <string_view>

#include "nfse_readers/nfse_ret_env_lote_base.h"

class TretEnvLoteProvedores : public TretEnvLoteBase {
 protected:
  // The cut-out elements `item` of the text of group `lista`, through the ANSI
  // code page, each giving a message from `codigo` and `mensagem` (when the
  // latter is empty and `inteiroSeVazio`, the element's whole content).
  void LerListaRecortada(std::string_view lista, std::string_view item,
                         std::string_view codigo, std::string_view mensagem,
                         bool inteiroSeVazio, bool comQuebra);
  void LerCabecalhoDSF();
  // The keys of the notes that a send issued at once ("ChaveNFSeRPS").
  void LerChavesDSF();
  void LerAlertasErrosDSF(bool erroInteiroSeVazio);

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
