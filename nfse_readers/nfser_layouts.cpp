// Which member reads the RPS, and which the NFS-e, of each layout. A layout
// whose readers are not here is not read: its reading gives false.
#include "nfse_readers/nfser.h"

TLeitorDoLayout LeitorRpsDoLayout(TLayOutXML layout) {
  switch (layout) {
    case TLayOutXML::loABRASFv1: return &TNFSeR::LerRpsABRASFv1;
    case TLayOutXML::loABRASFv2: return &TNFSeR::LerRpsABRASFv2;
    default: return nullptr;
  }
}

TLeitorDoLayout LeitorNFSeDoLayout(TLayOutXML layout) {
  switch (layout) {
    case TLayOutXML::loABRASFv1: return &TNFSeR::LerNFSeABRASFv1;
    case TLayOutXML::loABRASFv2: return &TNFSeR::LerNFSeABRASFv2;
    case TLayOutXML::loInfisc: return &TNFSeR::LerNFSeInfisc;
    default: return nullptr;
  }
}

TLeitorDoLayout LeitorNFSeSMARAPD() { return nullptr; }
TLeitorDoLayout LeitorNFSeGiap() { return nullptr; }
TLeitorDoLayout LeitorNFSeInfiscV100() { return nullptr; }
TLeitorDoLayout LeitorNFSeInfiscV11() { return nullptr; }
