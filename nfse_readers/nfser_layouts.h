#pragma once
// Which reader reads the RPS, and which the NFS-e, of each layout; the reader
// front asks here, so that it names no layout reader itself.
#include "nfse_model/nfse_tipos.h"

class TNFSeRBase;

// The reader of the RPS, or of the NFS-e, of a layout; nullptr for a layout
// without one.
using TLeitorDoLayout = bool (*)(TNFSeRBase&);
TLeitorDoLayout LeitorRpsDoLayout(TLayOutXML layout);
TLeitorDoLayout LeitorNFSeDoLayout(TLayOutXML layout);
// The readers that the front calls by a marker or a version of their own.
TLeitorDoLayout LeitorNFSeSMARAPD();     // "<nfdok"
TLeitorDoLayout LeitorNFSeGiap();        // "<notaFiscal"
