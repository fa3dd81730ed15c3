#pragma once
// The SP RPS (providers proSP and proNotaBlu): one flat RPS element whose
// first child is the signature of a fixed-width summary of the RPS.
#include "nfse_writers/nfsew.h"

class TNFSeW_SP : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_SP"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

  // The summary that the component signs (RSA-SHA1 over its Windows-1252
  // bytes, in Base64) into NFSe.Assinatura before the RPS is written: 86
  // characters, 102 with an intermediary.
  static std::string ResumoAssinatura(const TNFSe& nfse);

 protected:
  void GerarRPS();
  void GerarChaveRPS();
  void GerarIdentificacaoRPS();
  void GerarValores();
  void GerarTomador();
  void GerarIntermediario();
  void GerarServico();
  void GerarConstrucaoCivil();
  std::string TextoAliquota() const;
};
