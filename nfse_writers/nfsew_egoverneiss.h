#pragma once
// The EGoverneISS RPS: one flat NotaFiscal with the provider's fixed prefixes.
#include "nfse_writers/nfsew.h"

class TNFSeW_EGoverneISS : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_EGoverneISS"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 protected:
  void GerarNotaFiscal();
  void GerarPrestacaoServico();
  void GerarTomador();
  void GerarValores();
};
