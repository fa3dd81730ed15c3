#pragma once
// The RPS writer of the ABRASF national model, version 2, with the variants
// of the providers that speak it.
#include "nfse_writers/nfsew.h"

class TNFSeW_ABRASFv2 : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_ABRASFv2"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 protected:
  void GerarInfDeclaracaoPrestacaoServico();
  void GerarIdentificacaoRps();
  void GerarRpsSubstituido();
  void GerarCompetencia();
  void GerarPrestador();
  void GerarTomador();
  void GerarEnderecoExterior();
  void GerarIntermediario();
  void GerarConstrucaoCivil();
  void GerarServico();
  void GerarListaItensServico();
  void GerarListaServicos();
  void GerarValoresServico();

 private:
  // profintelISS outside 3136702 writes the service as a list of items.
  bool ServicoEmLista() const;
  void GerarDiscriminacao(std::string_view texto);
  void GerarCodigoTributacaoMunicipio(bool digitos, int16_t ocorrencias);
  // The identifier attribute, or nothing while Identificador is empty.
  std::string AtributoIdentificador(std::string_view valor) const;
};
