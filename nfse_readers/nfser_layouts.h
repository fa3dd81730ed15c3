#pragma once
// Which reader reads the RPS, and which the NFS-e, of each layout; the reader
// front asks here, so that it names no layout reader itself.
#include "nfse_model/nfse_tipos.h"

class TNFSeR;

// The reader of the RPS, or of the NFS-e, of a layout; nullptr for a layout
// without one.
using TLeitorDoLayout = bool (*)(TNFSeR&);
TLeitorDoLayout LeitorRpsDoLayout(TLayOutXML layout);
TLeitorDoLayout LeitorNFSeDoLayout(TLayOutXML layout);
// The readers that the front calls by a marker or a version of their own.
TLeitorDoLayout LeitorNFSeSMARAPD();     // "<nfdok"
TLeitorDoLayout LeitorNFSeGiap();        // "<notaFiscal"
TLeitorDoLayout LeitorNFSeInfiscV100();  // Infisc, form 1.00
TLeitorDoLayout LeitorNFSeInfiscV11();   // Infisc, form 1.1
