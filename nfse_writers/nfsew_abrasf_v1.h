#pragma once
// The RPS writer of the ABRASF national model, version 1, with the variants
// of the providers that speak it. Its field sequences are generated from
// nfse_model/data/campos_abrasf_v1.tsv; this class adds what is no field: the
// root, the identifier and the conditions and values the table names.
#include "nfse_writers/nfsew.h"

class TNFSeW_ABRASFv1 : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_ABRASFv1"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

 protected:
#include "nfse_writers/campos_abrasf_v1_escrita.inc"

  // The conditions (@Nome) and computed values (=Nome) of the table's rows.
  // (those shared with other layouts are TNFSeWClass's).
  // The rate divided by 100, for the providers that want it as a fraction.
  double AliquotaCentesimo() const;
  // The service item without its leading zero.
  std::string ItemSemZeroInicial() const;
  // One municipality's providers take the description with its accents and
  // blanks as typed: it is escaped here, since no other treatment applies.
  bool DiscriminacaoTextoLivre() const;
  std::string DiscriminacaoEscapada() const;
  // The alert of a list longer than the schema's ten items.
  void AlertarItensServico();
  bool IdentificacaoTomadorEscrita() const;
  bool EnderecoTomadorInformado() const;
  bool ComParcelas() const;
  // The ABRASF 1.00 schema's ContrucaoCivil, unless the provider's types mend it.
  std::string GrupoConstrucaoCivil() const;
};
