// Which member reads the RPS, and which the NFS-e, of each layout. A layout
// whose readers are not here is not read: its reading gives false.
#include "nfse_readers/nfser_layouts.h"

#include "nfse_readers/nfser.h"

TLeitorDoLayout LeitorRpsDoLayout(TLayOutXML layout) {
  switch (layout) {
    case TLayOutXML::loABRASFv1: return &TNFSeR::LerRpsABRASFv1;
    case TLayOutXML::loABRASFv2: return &TNFSeR::LerRpsABRASFv2;
    case TLayOutXML::loEquiplano: return &TNFSeR::LerRpsEquiplano;
    case TLayOutXML::loISSDSF: return &TNFSeR::LerRpsISSDSF;
    case TLayOutXML::loSiat: return &TNFSeR::LerRpsSiat;
    case TLayOutXML::loSP: return &TNFSeR::LerRpsSP;
    case TLayOutXML::loEL: return &TNFSeR::LerRpsEL;
    case TLayOutXML::loGoverna: return &TNFSeR::LerRpsGoverna;
    case TLayOutXML::loSMARAPD: return &TNFSeR::LerNFSeSMARAPD;
    case TLayOutXML::loAssessorPublico: return &TNFSeR::LerRpsAssessorPublico;
    case TLayOutXML::loAgili: return &TNFSeR::LerRpsAgili;
    default: return nullptr;
  }
}

TLeitorDoLayout LeitorNFSeDoLayout(TLayOutXML layout) {
  switch (layout) {
    case TLayOutXML::loABRASFv1: return &TNFSeR::LerNFSeABRASFv1;
    case TLayOutXML::loABRASFv2: return &TNFSeR::LerNFSeABRASFv2;
    case TLayOutXML::loInfisc: return &TNFSeR::LerNFSeInfisc;
    case TLayOutXML::loEquiplano: return &TNFSeR::LerNFSeEquiplano;
    case TLayOutXML::loISSDSF: return &TNFSeR::LerNFSeISSDSF;
    case TLayOutXML::loSiat: return &TNFSeR::LerNFSeSiat;
    case TLayOutXML::loSP: return &TNFSeR::LerNFSeSP;
    case TLayOutXML::loEL: return &TNFSeR::LerNFSeEL;
    case TLayOutXML::loCONAM: return &TNFSeR::LerNFSeCONAM;
    case TLayOutXML::loGoverna: return &TNFSeR::LerNFSeGoverna;
    case TLayOutXML::loSMARAPD: return &TNFSeR::LerNFSeSMARAPD;
    case TLayOutXML::loIPM: return &TNFSeR::LerNFSeIPM;
    case TLayOutXML::loSigIss: return &TNFSeR::LerNFSeSigIss;
    case TLayOutXML::loAgili: return &TNFSeR::LerNFSeAgili;
    default: return nullptr;
  }
}

TLeitorDoLayout LeitorNFSeSMARAPD() { return &TNFSeR::LerNFSeSMARAPD; }
TLeitorDoLayout LeitorNFSeGiap() { return &TNFSeR::LerNFSeGiap; }
TLeitorDoLayout LeitorNFSeInfiscV100() { return &TNFSeR::LerNFSeInfiscV100; }
TLeitorDoLayout LeitorNFSeInfiscV11() { return &TNFSeR::LerNFSeInfiscV11; }
