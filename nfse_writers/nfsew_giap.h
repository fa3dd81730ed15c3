#pragma once
// The RPS writer of the Giap layout: notaFiscal with the issuer, the place of
// service, the taker and the service detail.
#include "nfse_writers/nfsew.h"

class TNFSeW_Giap : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_Giap"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 private:
  void GerarNotaFiscal();
  void GerarPrestador();
  void GerarTomador();
  void GerarDetalheServico();
  void GerarItem();
};
