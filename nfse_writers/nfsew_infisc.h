#pragma once
// The Infisc RPS in its two forms: "1.00" (VersaoNFSe ve100) and "1.1"
// (ve110 and ve200). Its field sequences are generated from
// nfse_model/data/campos_infisc.tsv; this class adds what is no field.
#include "nfse_writers/nfsew.h"

class TItemServicoCollectionItem;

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
#include "nfse_writers/campos_infisc_escrita.inc"

  // The conditions (@Nome) and computed values (=Nome) of the table's rows.
  bool NaFormaV100() const;
  bool EmpreitadaGlobal() const;
  bool ComParcelas() const;
  bool ComDespesas() const;
  bool ComObservacoes() const;
  bool ComRetencoes() const;
  bool ComIncidencia() const;
  bool TomadorComCpf() const;
  bool SimplesV100() const;
  bool SimplesNacional() const;
  bool IssNormal() const;
  bool IssRetencao() const;
  bool MunicipioSemAmbiente() const;
  std::string Observacao() const;
  std::string ChaveCurta() const;
  std::string DataEmi() const;
  std::string HoraEmi() const;
  std::string NomePrestador() const;
  std::string UFPrestadorV100() const;
  std::string MunicipioTomadorV100() const;
  std::string UFTomadorV100() const;
  std::string NomeTomador() const;
  std::string NomeMunicipioObra() const;
  std::string Praca() const;
  std::string RegimeTributario() const;
  int64_t TipoFrete() const;
  double TotalBCISS() const { return FdTotBCISS; }
  double TotalISS() const { return FdTotISS; }
  void ZerarTotais();
  void SomarTotais(const TItemServicoCollectionItem& item);
  // The additional information in pieces of 250 characters, each an element
  // of its own: a text cut, not a field of the record.
  void GerarInformacoesAdicionais();
};
