#pragma once
// The RPS writer of the WebFisco layout: the EnvNfe parameter list of the
// provider's remote call, every parameter typed as a string.
#include <string>

#include "nfse_writers/nfsew.h"

class TIniFile;

// One set of the provider's test credentials.
struct TCredencialTesteWebFisco {
  std::string Usuario;
  std::string Senha;
  std::string CNPJPrefeitura;
  std::string CNPJ;
};

class TNFSeW_WebFisco : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_WebFisco"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

  // The provider's published test credentials, for issuers in the Simples
  // Nacional and for the others. Settings, never built in: the caller reads
  // them from the provider's settings file (LerCredenciaisTeste); they are
  // used only while Ambiente is taHomologacao.
  TCredencialTesteWebFisco TesteSimplesNacional;
  TCredencialTesteWebFisco TesteDemais;

  // Fills both sets from the sections "TesteSimplesNacional" and
  // "TesteDemais" (keys Usuario, Senha, CNPJPrefeitura, CNPJ) of the
  // provider's settings file; a missing key gives an empty value.
  void LerCredenciaisTeste(const TIniFile& provedor);

 private:
  void GerarEnvNfe();
};
