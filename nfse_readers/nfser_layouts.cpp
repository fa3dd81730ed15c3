// Which reader reads the RPS, and which the NFS-e, of each layout. A layout
// whose readers are not here is not read: its reading gives false.
//
// A layout's readers are functions over the reader's shared state
// (TNFSeRBase), one namespace per layout, defined in nfser_<layout>.cpp and
// declared here, the one place that calls them: a layout's source includes no
// header of its own, and adding or changing a reader rebuilds that source and
// this one only.
#include "nfse_readers/nfser_layouts.h"

#include <type_traits>

#include "nfse_readers/nfser.h"

namespace NFSeRAgili {
bool LerRps(TNFSeRBase& r);
bool LerNFSe(TNFSeRBase& r);
}  // namespace NFSeRAgili
namespace NFSeRCONAM {
bool LerNFSe(TNFSeRBase& r);  // the RPS and the NFS-e share its form
}  // namespace NFSeRCONAM

namespace {

// A layout's reader as the front calls it: a function over the shared state,
// or a member of one of TNFSeR's remaining parts.
template <auto Ler>
bool Chamada(TNFSeR& r) {
  if constexpr (std::is_member_function_pointer_v<decltype(Ler)>)
    return (r.*Ler)();
  else
    return Ler(r);
}

}  // namespace

TLeitorDoLayout LeitorRpsDoLayout(TLayOutXML layout) {
  switch (layout) {
    case TLayOutXML::loABRASFv1: return &Chamada<&TNFSeR::LerRpsABRASFv1>;
    case TLayOutXML::loABRASFv2: return &Chamada<&TNFSeR::LerRpsABRASFv2>;
    case TLayOutXML::loEquiplano: return &Chamada<&TNFSeR::LerRpsEquiplano>;
    case TLayOutXML::loISSDSF: return &Chamada<&TNFSeR::LerRpsISSDSF>;
    case TLayOutXML::loSiat: return &Chamada<&TNFSeR::LerRpsSiat>;
    case TLayOutXML::loSP: return &Chamada<&TNFSeR::LerRpsSP>;
    case TLayOutXML::loEL: return &Chamada<&TNFSeR::LerRpsEL>;
    case TLayOutXML::loGoverna: return &Chamada<&TNFSeR::LerRpsGoverna>;
    case TLayOutXML::loSMARAPD: return &Chamada<&TNFSeR::LerNFSeSMARAPD>;
    case TLayOutXML::loAssessorPublico: return &Chamada<&TNFSeR::LerRpsAssessorPublico>;
    case TLayOutXML::loAgili: return &Chamada<NFSeRAgili::LerRps>;
    default: return nullptr;
  }
}

TLeitorDoLayout LeitorNFSeDoLayout(TLayOutXML layout) {
  switch (layout) {
    case TLayOutXML::loABRASFv1: return &Chamada<&TNFSeR::LerNFSeABRASFv1>;
    case TLayOutXML::loABRASFv2: return &Chamada<&TNFSeR::LerNFSeABRASFv2>;
    case TLayOutXML::loInfisc: return &Chamada<&TNFSeR::LerNFSeInfisc>;
    case TLayOutXML::loEquiplano: return &Chamada<&TNFSeR::LerNFSeEquiplano>;
    case TLayOutXML::loISSDSF: return &Chamada<&TNFSeR::LerNFSeISSDSF>;
    case TLayOutXML::loSiat: return &Chamada<&TNFSeR::LerNFSeSiat>;
    case TLayOutXML::loSP: return &Chamada<&TNFSeR::LerNFSeSP>;
    case TLayOutXML::loEL: return &Chamada<&TNFSeR::LerNFSeEL>;
    case TLayOutXML::loCONAM: return &Chamada<NFSeRCONAM::LerNFSe>;
    case TLayOutXML::loGoverna: return &Chamada<&TNFSeR::LerNFSeGoverna>;
    case TLayOutXML::loSMARAPD: return &Chamada<&TNFSeR::LerNFSeSMARAPD>;
    case TLayOutXML::loIPM: return &Chamada<&TNFSeR::LerNFSeIPM>;
    case TLayOutXML::loSigIss: return &Chamada<&TNFSeR::LerNFSeSigIss>;
    case TLayOutXML::loAgili: return &Chamada<NFSeRAgili::LerNFSe>;
    default: return nullptr;
  }
}

TLeitorDoLayout LeitorNFSeSMARAPD() { return &Chamada<&TNFSeR::LerNFSeSMARAPD>; }
TLeitorDoLayout LeitorNFSeGiap() { return &Chamada<&TNFSeR::LerNFSeGiap>; }
TLeitorDoLayout LeitorNFSeInfiscV100() { return &Chamada<&TNFSeR::LerNFSeInfiscV100>; }
TLeitorDoLayout LeitorNFSeInfiscV11() { return &Chamada<&TNFSeR::LerNFSeInfiscV11>; }
