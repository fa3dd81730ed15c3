#pragma once
// Checks of Brazilian document numbers: CPF, CNPJ, state code (UF), state
// registration for a state, CEP for a state. Each unit-level check answers an
// empty text when the number is valid, otherwise the validator's message.
#include <functional>
#include <string>

namespace ZAVaValidador {

enum class TZAVaValTipoDocto {
  docCPF, docCNPJ, docUF, docInscEst, docNumCheque, docPIS, docCEP, docCartaoCredito,
  docSuframa, docGTIN, docRenavam, docEmail, docCNH, docPrefixoGTIN, docCAEPF, docPlacaMercosul
};

enum class TZAVaCalcDigFormula { frModulo11, frModulo10PIS, frModulo10 };

// Weighted-sum check digit calculator.
class TZAVaCalcDigito {
 public:
  std::string Documento;
  int MultiplicadorInicial = 2;
  int MultiplicadorFinal = 9;
  int MultiplicadorAtual = 0;
  TZAVaCalcDigFormula FormulaDigito = TZAVaCalcDigFormula::frModulo11;
  int DigitoFinal = 0;
  int SomaDigitos = 0;
  int ModuloFinal = 0;

  void CalculoPadrao();
  void Calcular();
};

class TZAVaValidador {
 public:
  TZAVaValTipoDocto TipoDocto = TZAVaValTipoDocto::docCPF;
  bool ExibeDigitoCorreto = false;
  std::string IgnorarChar = "./-";
  bool AjustarTamanho = false;
  bool PermiteVazio = false;
  // A failed check raises Exception with its message.
  bool RaiseExcept = false;
  // Called with the message of a failed check (before it is raised).
  std::function<void(const std::string& Mensagem)> OnMsgErro;

  const std::string& Documento() const { return FDocumento; }
  void SetDocumento(const std::string& value);
  std::string Complemento;

  bool Validar();
  const std::string& DoctoValidado() const { return FDoctoValidado; }
  const std::string& MsgErro() const { return FMsgErro; }
  const std::string& DigitoCalculado() const { return FDigitoCalculado; }
  TZAVaCalcDigito& Modulo() { return FModulo; }

 private:
  std::string Limpar() const;
  void ChecarCPF();
  void ChecarCNPJ();
  void ChecarUF();
  void ChecarIE();
  void ChecarCEP();

  std::string FDocumento;
  std::string FDoctoValidado;
  std::string FMsgErro;
  std::string FDigitoCalculado;
  TZAVaCalcDigito FModulo;
};

std::string ErroDocumento(TZAVaValTipoDocto tipo, const std::string& documento,
                          const std::string& complemento);
std::string ErroCPF(const std::string& documento);
std::string ErroCNPJ(const std::string& documento);
// State code, state registration for a state, CEP for a state.
std::string ErroUF(const std::string& uf);
std::string ErroIE(const std::string& ie, const std::string& uf);
std::string ErroCEP(const std::string& cep, const std::string& uf);

}  // namespace ZAVaValidador
