#pragma once
// The RPS writer of the SMARAPD layout: tbnfd holding one flat nfd element
// with the instalment and service lists.
#include "nfse_writers/nfsew.h"

class TNFSeW_SMARAPD : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_SMARAPD"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 private:
  void GerarNfd();
  void GerarIdentificacao();
  void GerarTomador();
  void GerarFaturas();
  void GerarServicos();
  void GerarTransportadora();
  void GerarTributos();
  void GerarDeducoes();
};
