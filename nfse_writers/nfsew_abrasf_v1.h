#pragma once
// The RPS writer of the ABRASF national model, version 1, with the variants
// of the providers that speak it.
#include "nfse_writers/nfsew.h"

class TNFSeW_ABRASFv1 : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_ABRASFv1"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 protected:
  void GerarInfRps();
  void GerarIdentificacaoRps();
  void GerarRpsSubstituido();
  void GerarServico();
  void GerarPrestador();
  void GerarTomador();
  void GerarIntermediarioServico();
  void GerarConstrucaoCivil();
  void GerarCondicaoPagamento();
  void GerarParcelasPagamento();
};
