#pragma once
// The Lencois RPS: one Nota element in the provider's namespace.
#include "nfse_writers/nfsew.h"

class TNFSeW_Lencois : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_Lencois"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 protected:
  void GerarConteudo();
  void GerarTomador();
  void GerarValores();
};
