#pragma once
// The cancellation answers of the providers that answer in layouts of their
// own: a part of TretCancNFSe (nfse_ret_canc.h).
#include <string_view>

#include "nfse_readers/nfse_ret_canc_base.h"

class TretCancNFSeProvedores : public TretCancNFSeBase {
 protected:
  void LerDSFouSiat();
  // SMARAPD and AssessorPublico: success only for the provider's own phrase.
  void LerPorFraseDeSucesso(std::string_view frase);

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
