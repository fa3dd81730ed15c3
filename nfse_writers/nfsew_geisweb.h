#pragma once
// The GeisWeb RPS: one Rps element with the service, the parties and five
// federal taxes.
#include "nfse_writers/nfsew.h"

class TNFSeW_GeisWeb : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_GeisWeb"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 protected:
  void GerarRPS();
  void GerarServico();
  void GerarValores();
  void GerarPrestador();
  void GerarTomador();
};
