#pragma once
// The RPS writer of the AssessorPublico layout: one flat NOTA element with
// upper-case names and the list of services.
#include "nfse_writers/nfsew.h"

class TNFSeW_AssesorPublico : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_AssesorPublico"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 private:
  void GerarNota();
  void GerarServicos();
};
