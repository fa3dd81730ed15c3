// Which class writes which layout. A layout without a writer of its own gets
// the base writer, whose GerarXml raises "não implementado".
#include "nfse_writers/nfsew_layouts.h"

#include "nfse_writers/nfsew.h"
#include "nfse_writers/nfsew_abrasf_v1.h"
#include "nfse_writers/nfsew_abrasf_v2.h"
#include "nfse_writers/nfsew_agili.h"
#include "nfse_writers/nfsew_assessorpublico.h"
#include "nfse_writers/nfsew_conam.h"
#include "nfse_writers/nfsew_egoverneiss.h"
#include "nfse_writers/nfsew_el.h"
#include "nfse_writers/nfsew_equiplano.h"
#include "nfse_writers/nfsew_geisweb.h"
#include "nfse_writers/nfsew_giap.h"
#include "nfse_writers/nfsew_governa.h"
#include "nfse_writers/nfsew_infisc.h"
#include "nfse_writers/nfsew_ipm.h"
#include "nfse_writers/nfsew_issdsf.h"
#include "nfse_writers/nfsew_lencois.h"
#include "nfse_writers/nfsew_sigiss.h"
#include "nfse_writers/nfsew_smarapd.h"
#include "nfse_writers/nfsew_sp.h"
#include "nfse_writers/nfsew_webfisco.h"

// Turns a layout value into a new writer object, passing ANFSeW on unchanged to the constructor of
// the chosen class. The caller owns the result and works with it through TNFSeWClass, whose
// virtual GerarXml leads to the layout's own code. Nothing is kept between calls, so two calls
// with the same layout give two separate writers. Building the objects needs the full class
// definitions, which is why all the writer headers are included here and not in the header.
std::unique_ptr<TNFSeWClass> CriarEscritorLayout(TLayOutXML layout, TNFSeW* ANFSeW) {
  switch (layout) {
    case TLayOutXML::loABRASFv1:
      return std::make_unique<TNFSeW_ABRASFv1>(ANFSeW);
    case TLayOutXML::loABRASFv2:
      return std::make_unique<TNFSeW_ABRASFv2>(ANFSeW);
    case TLayOutXML::loEGoverneISS:
      return std::make_unique<TNFSeW_EGoverneISS>(ANFSeW);
    case TLayOutXML::loLencois:
      return std::make_unique<TNFSeW_Lencois>(ANFSeW);
    case TLayOutXML::loGeisWeb:
      return std::make_unique<TNFSeW_GeisWeb>(ANFSeW);
    case TLayOutXML::loEquiplano:
      return std::make_unique<TNFSeW_Equiplano>(ANFSeW);
    // ISSDSF and Siat get classes of their own although they share one generation routine; the
    // class chosen here settles which variant runs.
    case TLayOutXML::loISSDSF:
      return std::make_unique<TNFSeW_ISSDSF>(ANFSeW);
    case TLayOutXML::loSiat:
      return std::make_unique<TNFSeW_Siat>(ANFSeW);
    case TLayOutXML::loSP:
      return std::make_unique<TNFSeW_SP>(ANFSeW);
    case TLayOutXML::loAgili:
      return std::make_unique<TNFSeW_Agili>(ANFSeW);
    case TLayOutXML::loInfisc:
      return std::make_unique<TNFSeW_Infisc>(ANFSeW);
    case TLayOutXML::loEL:
      return std::make_unique<TNFSeW_EL>(ANFSeW);
    case TLayOutXML::loCONAM:
      return std::make_unique<TNFSeW_CONAM>(ANFSeW);
    case TLayOutXML::loGoverna:
      return std::make_unique<TNFSeW_Governa>(ANFSeW);
    case TLayOutXML::loSMARAPD:
      return std::make_unique<TNFSeW_SMARAPD>(ANFSeW);
    case TLayOutXML::loIPM:
      return std::make_unique<TNFSeW_IPM>(ANFSeW);
    case TLayOutXML::loAssessorPublico:
      return std::make_unique<TNFSeW_AssesorPublico>(ANFSeW);
    case TLayOutXML::loWebFisco:
      return std::make_unique<TNFSeW_WebFisco>(ANFSeW);
    case TLayOutXML::loGiap:
      return std::make_unique<TNFSeW_Giap>(ANFSeW);
    case TLayOutXML::loSigIss:
      return std::make_unique<TNFSeW_SigISS>(ANFSeW);
    // Also catches a layout value added later without a case here: it still compiles and yields
    // the base writer, so the gap shows only when GerarXml is called.
    default:
      return std::make_unique<TNFSeWClass>(ANFSeW);
  }
}
