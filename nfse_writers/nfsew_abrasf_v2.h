#pragma once
// The RPS writer of the ABRASF national model, version 2, with the variants
// of the providers that speak it. Its field sequences are generated from
// nfse_model/data/campos_abrasf_v2.tsv; this class adds what is no field: the
// root, the identifier and the conditions and values the table names.
#include "nfse_writers/nfsew.h"

class TNFSeW_ABRASFv2 : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_ABRASFv2"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 protected:
#include "nfse_writers/campos_abrasf_v2_escrita.inc"

  // The conditions (@Nome) and computed values (=Nome) of the table's rows.
  // (those shared with other layouts are TNFSeWClass's).
  // profintelISS outside 3136702 writes the service as a list of items.
  bool ServicoEmLista() const;
  bool NoMunicipioFintel() const;
  bool RpsComTipo() const;
  bool IssRetidoNaoNormal() const;
  // "TomadorServico" or "Tomador", by provider, data version and municipality.
  std::string GrupoTomador() const;
  // An identification to write, in a state the provider accepts.
  bool IdentificacaoTomadorEscrita() const;
  bool TomadorNoExterior() const;
  bool TomadorMunicipioExterior() const;
  bool IntermediarioComCnpj() const;
  bool IntermediarioComMunicipio() const;
  // The service item without its leading zero.
  std::string ItemSemZeroInicial() const;
};
