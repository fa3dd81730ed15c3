#pragma once
// The RPS writer of the IPM layout: one nfse document that also carries a
// cancellation.
#include "nfse_writers/nfsew.h"

class TNFSeW_IPM : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_IPM"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 private:
  void GerarNFSe();
  void GerarTeste();
  void GerarRps();
  void GerarNF();
  void GerarPrestador();
  void GerarTomador();
  void GerarItens();
  void GerarFormaPagamento();
};
