#pragma once
// The Equiplano RPS: one rps element with the taker, the service list, the
// totals and the retentions.
#include <string_view>

#include "nfse_writers/nfsew.h"

class TNFSeW_Equiplano : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_Equiplano"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 protected:
  void GerarRps();
  void GerarIdentificacaoRps();
  void GerarTomador();
  void GerarListaServicos();
  void GerarValores();
  // Item and subitem of a service-list code; a code without two digits
  // raises EConvertError naming the field.
  void SepararCodigoServico(std::string_view campo, std::string_view codigo);

  int FServicoItem = 0;
  int FServicoSubItem = 0;
};
