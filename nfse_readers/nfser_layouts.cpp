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
    case TLayOutXML::loEquiplano: return &Chamada<NFSeREquiplano::LerRps>;
    case TLayOutXML::loISSDSF: return &Chamada<NFSeRISSDSF::LerRps>;
    case TLayOutXML::loSiat: return &Chamada<NFSeRISSDSF::LerRpsSiat>;
    case TLayOutXML::loSP: return &Chamada<NFSeRSP::LerRps>;
    case TLayOutXML::loEL: return &Chamada<NFSeREL::LerRps>;
    case TLayOutXML::loGoverna: return &Chamada<NFSeRGoverna::LerRps>;
    case TLayOutXML::loSMARAPD: return &Chamada<NFSeRSMARAPD::LerNFSe>;
    case TLayOutXML::loAssessorPublico: return &Chamada<NFSeRAssessorPublico::LerRps>;
    case TLayOutXML::loAgili: return &Chamada<NFSeRAgili::LerRps>;
    default: return nullptr;
  }
}

TLeitorDoLayout LeitorNFSeDoLayout(TLayOutXML layout) {
  switch (layout) {
    case TLayOutXML::loABRASFv1: return &Chamada<&TNFSeR::LerNFSeABRASFv1>;
    case TLayOutXML::loABRASFv2: return &Chamada<&TNFSeR::LerNFSeABRASFv2>;
    case TLayOutXML::loInfisc: return &Chamada<&TNFSeR::LerNFSeInfisc>;
    case TLayOutXML::loEquiplano: return &Chamada<NFSeREquiplano::LerNFSe>;
    case TLayOutXML::loISSDSF: return &Chamada<NFSeRISSDSF::LerNFSe>;
    case TLayOutXML::loSiat: return &Chamada<NFSeRISSDSF::LerNFSeSiat>;
    case TLayOutXML::loSP: return &Chamada<NFSeRSP::LerNFSe>;
    case TLayOutXML::loEL: return &Chamada<NFSeREL::LerNFSe>;
    case TLayOutXML::loCONAM: return &Chamada<NFSeRCONAM::LerNFSe>;
    case TLayOutXML::loGoverna: return &Chamada<NFSeRGoverna::LerNFSe>;
    case TLayOutXML::loSMARAPD: return &Chamada<NFSeRSMARAPD::LerNFSe>;
    case TLayOutXML::loIPM: return &Chamada<NFSeRIPM::LerNFSe>;
    case TLayOutXML::loSigIss: return &Chamada<NFSeRSigIss::LerNFSe>;
    case TLayOutXML::loAgili: return &Chamada<NFSeRAgili::LerNFSe>;
    default: return nullptr;
  }
}

TLeitorDoLayout LeitorNFSeSMARAPD() { return &Chamada<NFSeRSMARAPD::LerNFSe>; }
TLeitorDoLayout LeitorNFSeGiap() { return &Chamada<NFSeRGiap::LerNFSe>; }
TLeitorDoLayout LeitorNFSeInfiscV100() { return &Chamada<&TNFSeR::LerNFSeInfiscV100>; }
TLeitorDoLayout LeitorNFSeInfiscV11() { return &Chamada<&TNFSeR::LerNFSeInfiscV11>; }
