#pragma once
// The ISSDSF and Siat RPS: one flat RPS element with a SHA-1 signature of
// its key fields, municipalities by their SIAFI codes, deductions and items.
// The two writers differ only in three fields.
#include "nfse_writers/nfsew.h"

class TNFSeW_ISSDSF : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_ISSDSF"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

  // Of the last generation: "N" or "C", and "A", "R" or empty.
  std::string Situacao;
  std::string TipoRecolhimento;
};

class TNFSeW_Siat : public TNFSeWClass {
 public:
  using TNFSeWClass::TNFSeWClass;
  std::string ClassName() const override { return "TNFSeW_Siat"; }
  std::string ObterNomeArquivo() override { return NomeArquivoPeloInfID(); }
  bool GerarXml() override;

  std::string Situacao;
  std::string TipoRecolhimento;
};

class TNFSe;
namespace NFSeEscrita {
// The text whose SHA-1 is the RPS's Assinatura (94 characters as a rule).
std::string TextoAssinaturaDSF(const TNFSe& nfse, std::string_view situacao);
}  // namespace NFSeEscrita
