#pragma once
// The ABRASF version 2 writer with the routines generated from a copy of its
// field table that holds one row more (see CMakeLists.txt).
#include "nfse_writers/nfsew_abrasf_v2.h"

class TEscritorLinhaExtra : public TNFSeW_ABRASFv2 {
 public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  // The provider group alone, by the copy's routine.
  std::string Prestador() {
    IniciarDocumento();
    GerarPrestador();
    return Gerador.ArquivoFormatoXML;
  }

 protected:
#include "campos_linha_extra_escrita.inc"
};
