#pragma once
// The Infisc RPS in its two forms: "1.00" (VersaoNFSe ve100) and "1.1"
// (ve110 and ve200).
#include "nfse_writers/nfsew.h"

class TNFSeW_Infisc : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_Infisc"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

  // The items' ISS base and value, summed while the items are written.
  double FdTotBCISS = 0;
  double FdTotISS = 0;

 protected:
  void GerarXmlV100();
  void GerarIdV100();
  void GerarEmitV100();
  void GerarTomSV100();
  void GerarDetV100();
  void GerarTotalV100();
  void GerarCobrV100();

  void GerarXmlV11();
  void GerarIdV11();
  void GerarPrestV11();
  void GerarTomSV11();
  void GerarDetV11();
  void GerarDespesas();
  void GerarTotalV11();
  void GerarFaturasV11();

  void GerarDadosDaObra();
  void GerarTransportadora();
};
