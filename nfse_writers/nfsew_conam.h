#pragma once
// The RPS writer of the CONAM layout: one Reg20Item of short flat fields,
// with a Reg30 group of the federal retentions.
#include "nfse_writers/nfsew.h"

class TNFSeW_CONAM : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_CONAM"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

  // What the last generation's Reg30 group held: its items and the sum of
  // their tax values; both zero when it wrote none.
  int QtdReg30 = 0;
  double ValReg30 = 0;

 private:
  void GerarNota();
  void GerarReg20Item();
  void GerarReg30();
};
