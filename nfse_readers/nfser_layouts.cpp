// Which reader reads the RPS, and which the NFS-e, of each layout. A layout
// whose readers are not here is not read: its reading gives false.
//
// A layout's readers are functions over the reader's shared state
// (TNFSeRBase), one namespace per layout, defined in nfser_<layout>.cpp and
// declared here, the one place that calls them: a layout's source includes no
// header of its own, and adding or changing a reader rebuilds that source and
// this one only.
#include "nfse_readers/nfser_layouts.h"

namespace NFSeRABRASFv1 {
bool LerRps(TNFSeRBase& r);
bool LerNFSe(TNFSeRBase& r);
}  // namespace NFSeRABRASFv1
namespace NFSeRABRASFv2 {
bool LerRps(TNFSeRBase& r);
bool LerNFSe(TNFSeRBase& r);
}  // namespace NFSeRABRASFv2
namespace NFSeRAgili {
bool LerRps(TNFSeRBase& r);
bool LerNFSe(TNFSeRBase& r);
}  // namespace NFSeRAgili
namespace NFSeRAssessorPublico {
bool LerRps(TNFSeRBase& r);  // the note the service returns, carrying an RPS element
}  // namespace NFSeRAssessorPublico
namespace NFSeRCONAM {
bool LerNFSe(TNFSeRBase& r);  // the RPS and the NFS-e share its form
}  // namespace NFSeRCONAM
namespace NFSeREL {
bool LerRps(TNFSeRBase& r);
bool LerNFSe(TNFSeRBase& r);
}  // namespace NFSeREL
namespace NFSeREquiplano {
bool LerRps(TNFSeRBase& r);
bool LerNFSe(TNFSeRBase& r);
}  // namespace NFSeREquiplano
namespace NFSeRGiap {
bool LerNFSe(TNFSeRBase& r);  // "<notaFiscal", RPS and NFS-e alike
}  // namespace NFSeRGiap
namespace NFSeRGoverna {
bool LerRps(TNFSeRBase& r);
bool LerNFSe(TNFSeRBase& r);
}  // namespace NFSeRGoverna
namespace NFSeRInfisc {
bool LerNFSeV100(TNFSeRBase& r);  // form 1.00
bool LerNFSeV11(TNFSeRBase& r);   // form 1.1
bool LerNFSe(TNFSeRBase& r);      // either form, by the provider's version
}  // namespace NFSeRInfisc
namespace NFSeRIPM {
bool LerNFSe(TNFSeRBase& r);
}  // namespace NFSeRIPM
namespace NFSeRISSDSF {
bool LerRps(TNFSeRBase& r);
bool LerNFSe(TNFSeRBase& r);
bool LerRpsSiat(TNFSeRBase& r);
bool LerNFSeSiat(TNFSeRBase& r);
}  // namespace NFSeRISSDSF
namespace NFSeRSigIss {
bool LerNFSe(TNFSeRBase& r);
}  // namespace NFSeRSigIss
namespace NFSeRSMARAPD {
bool LerNFSe(TNFSeRBase& r);  // "<nfdok", RPS and NFS-e alike
}  // namespace NFSeRSMARAPD
namespace NFSeRSP {
bool LerRps(TNFSeRBase& r);
bool LerNFSe(TNFSeRBase& r);
}  // namespace NFSeRSP

TLeitorDoLayout LeitorRpsDoLayout(TLayOutXML layout) {
  switch (layout) {
    case TLayOutXML::loABRASFv1: return &NFSeRABRASFv1::LerRps;
    case TLayOutXML::loABRASFv2: return &NFSeRABRASFv2::LerRps;
    case TLayOutXML::loEquiplano: return &NFSeREquiplano::LerRps;
    case TLayOutXML::loISSDSF: return &NFSeRISSDSF::LerRps;
    case TLayOutXML::loSiat: return &NFSeRISSDSF::LerRpsSiat;
    case TLayOutXML::loSP: return &NFSeRSP::LerRps;
    case TLayOutXML::loEL: return &NFSeREL::LerRps;
    case TLayOutXML::loGoverna: return &NFSeRGoverna::LerRps;
    case TLayOutXML::loSMARAPD: return &NFSeRSMARAPD::LerNFSe;
    case TLayOutXML::loAssessorPublico: return &NFSeRAssessorPublico::LerRps;
    case TLayOutXML::loAgili: return &NFSeRAgili::LerRps;
    default: return nullptr;
  }
}

TLeitorDoLayout LeitorNFSeDoLayout(TLayOutXML layout) {
  switch (layout) {
    case TLayOutXML::loABRASFv1: return &NFSeRABRASFv1::LerNFSe;
    case TLayOutXML::loABRASFv2: return &NFSeRABRASFv2::LerNFSe;
    case TLayOutXML::loInfisc: return &NFSeRInfisc::LerNFSe;
    case TLayOutXML::loEquiplano: return &NFSeREquiplano::LerNFSe;
    case TLayOutXML::loISSDSF: return &NFSeRISSDSF::LerNFSe;
    case TLayOutXML::loSiat: return &NFSeRISSDSF::LerNFSeSiat;
    case TLayOutXML::loSP: return &NFSeRSP::LerNFSe;
    case TLayOutXML::loEL: return &NFSeREL::LerNFSe;
    case TLayOutXML::loCONAM: return &NFSeRCONAM::LerNFSe;
    case TLayOutXML::loGoverna: return &NFSeRGoverna::LerNFSe;
    case TLayOutXML::loSMARAPD: return &NFSeRSMARAPD::LerNFSe;
    case TLayOutXML::loIPM: return &NFSeRIPM::LerNFSe;
    case TLayOutXML::loSigIss: return &NFSeRSigIss::LerNFSe;
    case TLayOutXML::loAgili: return &NFSeRAgili::LerNFSe;
    default: return nullptr;
  }
}

TLeitorDoLayout LeitorNFSeSMARAPD() { return &NFSeRSMARAPD::LerNFSe; }
TLeitorDoLayout LeitorNFSeGiap() { return &NFSeRGiap::LerNFSe; }
