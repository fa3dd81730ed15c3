#pragma once
// The Agili RPS, versions 1 (VersaoNFSe ve100) and 2 (any other value).
#include <string_view>

#include "nfse_writers/nfsew.h"

class TNFSeW_Agili : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_Agili"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

  // Seven digits laid out as 99.9.9-9.99; any other count as the bare digits.
  static std::string FormatarCodigoCnae(std::string_view codigo);

 protected:
  void GerarInfDeclaracaoPrestacaoServico();
  void GerarRps();
  void GerarIdentificacaoRps();
  void GerarIdentificacaoPrestador();
  void GerarTomador();
  void GerarIntermediario();
  void GerarConstrucaoCivil();
  void GerarRegimeEspecialTributacao();
  void GerarResponsavelRetencao();
  void GerarExigibilidadeISS();
  void GerarValores();
  void GerarListaServico();

 private:
  bool V1() const { return VersaoNFSe == TVersaoNFSe::ve100; }
  void GerarCpfCnpjAgili(std::string_view id, std::string_view documento);
};

// The layout's own codes of version 1; a value without one gives "".
namespace NFSeAgili {
std::string TipoRPSParaCodigoAgili(TnfseTipoRPS valor);
std::string RegimeEspecialTributacaoParaCodigoAgili(TnfseRegimeEspecialTributacao valor);
std::string ExigibilidadeISSParaCodigoAgili(TnfseExigibilidadeISS valor);
std::string ResponsavelRetencaoParaCodigoAgili(TnfseResponsavelRetencao valor);
std::string SimNaoParaCodigoAgili(TnfseSimNao valor);
}  // namespace NFSeAgili
