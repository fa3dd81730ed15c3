// Which class writes which layout. A layout without a writer of its own gets
// the base writer, whose GerarXml raises "não implementado".
#include "nfse_writers/nfsew.h"
#include "nfse_writers/nfsew_abrasf_v1.h"
#include "nfse_writers/nfsew_abrasf_v2.h"

std::unique_ptr<TNFSeWClass> CriarEscritorLayout(TLayOutXML layout, TNFSeW* ANFSeW) {
  switch (layout) {
    case TLayOutXML::loABRASFv1:
      return std::make_unique<TNFSeW_ABRASFv1>(ANFSeW);
    case TLayOutXML::loABRASFv2:
      return std::make_unique<TNFSeW_ABRASFv2>(ANFSeW);
    default:
      return std::make_unique<TNFSeWClass>(ANFSeW);
  }
}
