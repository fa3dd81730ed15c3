#pragma once
// The RPS writer of the EL layout: one Rps element with flat, fully
// spelled-out groups.
#include "nfse_writers/nfsew.h"

class TEndereco;

class TNFSeW_EL : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_EL"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 private:
  void GerarDadosRps();
  void GerarIdentificacaoRps();
  void GerarPrestador();
  void GerarTomador();
  void GerarIntermediarioServico();
  void GerarServicos();
  void GerarValores();
  void GerarRpsSubstituido();
  // The nine address fields of the provider and the taker, from `primeiroId`.
  void GerarEndereco(const TEndereco& e, int primeiroId);
};
