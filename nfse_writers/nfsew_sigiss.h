#pragma once
// The RPS writer of the SigISS layout: GerarNota with the issuer's access
// data and the RPS description.
#include "nfse_writers/nfsew.h"

class TNFSeW_SigISS : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_SigISS"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 private:
  void GerarNota();
  void GerarDadosPrestador();
  void GerarDescricaoRps();
};
