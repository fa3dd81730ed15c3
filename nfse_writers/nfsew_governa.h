#pragma once
// The RPS writer of the Governa layout: a LoteRps of one RPS with short flat
// fields and the list of service items.
#include "nfse_writers/nfsew.h"

class TNFSeW_Governa : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_Governa"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 private:
  void GerarRps();
  void GerarTomador();
  void GerarServicoValores();
  void GerarItens();
};
