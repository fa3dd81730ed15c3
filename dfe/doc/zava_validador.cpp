/*
 * Validates document numbers by cleaning the text, checking its form and recomputing its check
 * digits or looking up its state. SetDocumento stores the text and resets the result; Validar
 * cleans it again, picks the check for TipoDocto and reports a failure through the message, the
 * callback and, on request, an exception. The checks answer only through FMsgErro, where empty
 * means valid. CPF and CNPJ use the validator's own FModulo calculator, while state registrations
 * use a fresh one for each digit. The Erro functions wrap all this in a temporary validator, so
 * calls share no state.
 */
#include "dfe/doc/zava_validador.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "helpers/core_types.h"

namespace ZAVaValidador {

namespace {

// Indexed by the enum's value, so the names must stay in the order of TZAVaValTipoDocto, one for
// each of its members.
const char* NomeTipo(TZAVaValTipoDocto t) {
  static const char* const nomes[] = {
      "CPF", "CNPJ", "UF", "Inscrição Estadual", "Número de Cheque", "PIS", "CEP", "Número de Cartão",
      "SUFRAMA", "GTIN", "Renavam", "E-Mail", "Carteira Nacional de Habilitação", "Prefixo do Código GTIN",
      "CAEPF", "Placa"};
  return nomes[static_cast<int>(t)];
}

// An empty text is not a number here. Callers rely on this check before they subtract '0' from
// characters or call stoi.
bool SoDigitos(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Touches only a to z, so the bytes of accented UTF-8 letters pass through unchanged.
std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Drops spaces and control bytes at both ends. The unsigned cast matters: where char is signed,
// the bytes of accented letters would be negative and would be trimmed too.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

// Standard modulo-11 digit: weights 2..final from the right, cycling.
int Dv11(const std::string& digits, int final = 9) {
  TZAVaCalcDigito c;
  c.CalculoPadrao();
  c.MultiplicadorFinal = final;
  c.Documento = digits;
  c.Calcular();
  return c.DigitoFinal;
}

const std::array<const char*, 27> kUFs = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                          "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                          "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

// Exact, case-sensitive match; callers pass text that is already trimmed and in upper case.
bool UFValida(const std::string& uf) {
  return std::any_of(kUFs.begin(), kUFs.end(), [&](const char* u) { return uf == u; });
}

// CEP ranges (first five digits) of each state.
struct FaixaCep {
  const char* uf;
  int de, ate;
};
// Both bounds are inclusive. AM, DF and GO have two rows each because other states' ranges lie
// between them, so a lookup must go on past a state's first row.
const FaixaCep kFaixasCep[] = {
    {"SP", 1000, 19999}, {"RJ", 20000, 28999}, {"ES", 29000, 29999}, {"MG", 30000, 39999},
    {"BA", 40000, 48999}, {"SE", 49000, 49999}, {"PE", 50000, 56999}, {"AL", 57000, 57999},
    {"PB", 58000, 58999}, {"RN", 59000, 59999}, {"CE", 60000, 63999}, {"PI", 64000, 64999},
    {"MA", 65000, 65999}, {"PA", 66000, 68899}, {"AP", 68900, 68999}, {"AM", 69000, 69299},
    {"RR", 69300, 69399}, {"AM", 69400, 69899}, {"AC", 69900, 69999}, {"DF", 70000, 72799},
    {"GO", 72800, 72999}, {"DF", 73000, 73699}, {"GO", 73700, 76799}, {"RO", 76800, 76999},
    {"TO", 77000, 77999}, {"MT", 78000, 78899}, {"MS", 79000, 79999}, {"PR", 80000, 87999},
    {"SC", 88000, 89999}, {"RS", 90000, 99999}};

// State registration: accepted lengths and how the check digits are found.
enum class RegraIE { SoTamanho, Dv11Ultimo, Dv11Ultimo7, Dv11DoisUltimos, Dv11DoisUltimos7, SP };
struct IEUF {
  const char* uf;
  std::vector<size_t> tamanhos;
  RegraIE regra;
};
// Must hold a row for each state in kUFs: ChecarIE uses the row it finds without testing for a
// missing one.
const IEUF kRegrasIE[] = {
    {"AC", {13}, RegraIE::Dv11DoisUltimos}, {"AL", {9}, RegraIE::SoTamanho},
    {"AP", {9}, RegraIE::SoTamanho},        {"AM", {9}, RegraIE::SoTamanho},
    {"BA", {8, 9}, RegraIE::SoTamanho},     {"CE", {9}, RegraIE::Dv11Ultimo},
    {"DF", {13}, RegraIE::Dv11DoisUltimos}, {"ES", {9}, RegraIE::Dv11Ultimo},
    {"GO", {9}, RegraIE::SoTamanho},        {"MA", {9}, RegraIE::Dv11Ultimo},
    {"MT", {11}, RegraIE::Dv11Ultimo},      {"MS", {9}, RegraIE::Dv11Ultimo},
    {"MG", {13}, RegraIE::SoTamanho},       {"PA", {9}, RegraIE::Dv11Ultimo},
    {"PB", {9}, RegraIE::Dv11Ultimo},       {"PR", {10}, RegraIE::Dv11DoisUltimos7},
    {"PE", {9, 14}, RegraIE::SoTamanho},    {"PI", {9}, RegraIE::Dv11Ultimo},
    {"RJ", {8}, RegraIE::Dv11Ultimo7},      {"RN", {9, 10}, RegraIE::SoTamanho},
    {"RS", {10}, RegraIE::Dv11Ultimo},      {"RO", {9, 14}, RegraIE::SoTamanho},
    {"RR", {9}, RegraIE::SoTamanho},        {"SC", {9}, RegraIE::Dv11Ultimo},
    {"SP", {12}, RegraIE::SP},              {"SE", {9}, RegraIE::Dv11Ultimo},
    {"TO", {9, 11}, RegraIE::SoTamanho}};

// Expects digits only and a length already matched against the state's row, since it indexes from
// both ends of the text. RS example: 224365879 gives sum 207, remainder 9, digit 2, so 2243658792
// passes.
bool IEDigitosConferem(const std::string& ie, RegraIE regra, const std::string& uf) {
  auto d = [&](size_t i) { return ie[i] - '0'; };
  const size_t n = ie.size();
  switch (regra) {
    case RegraIE::SoTamanho: return true;
    case RegraIE::Dv11Ultimo: return Dv11(ie.substr(0, n - 1)) == d(n - 1);
    case RegraIE::Dv11Ultimo7: return Dv11(ie.substr(0, n - 1), 7) == d(n - 1);
    case RegraIE::Dv11DoisUltimos:
      // The last digit is computed over a text that includes the one before it, which the left
      // side of the && has just confirmed.
      return Dv11(ie.substr(0, n - 2)) == d(n - 2) && Dv11(ie.substr(0, n - 1)) == d(n - 1);
    case RegraIE::Dv11DoisUltimos7:
      return Dv11(ie.substr(0, n - 2), 7) == d(n - 2) && Dv11(ie.substr(0, n - 1), 7) == d(n - 1);
    // Two fixed weight rows instead of cycling weights; the check digits stand at positions 9 and
    // 12. A remainder of 10 becomes 0 through the second modulo. For 110042490114 the first sum is
    // 164, remainder 10, digit 0; the second is 125, remainder 4, digit 4.
    case RegraIE::SP: {
      static const int p1[] = {1, 3, 4, 5, 6, 7, 8, 10};
      static const int p2[] = {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2};
      int s = 0;
      for (int i = 0; i < 8; ++i) s += d(i) * p1[i];
      if ((s % 11) % 10 != d(8)) return false;
      s = 0;
      // The second sum runs over the first eleven digits, the check digit at position 9 included.
      for (int i = 0; i < 11; ++i) s += d(i) * p2[i];
      return (s % 11) % 10 == d(11);
    }
  }
  (void)uf;
  return true;
}

}  // namespace

void TZAVaCalcDigito::CalculoPadrao() {
  MultiplicadorInicial = 2;
  MultiplicadorFinal = 9;
  MultiplicadorAtual = 0;
  FormulaDigito = TZAVaCalcDigFormula::frModulo11;
}

// Walks Documento from right to left, multiplying each digit by a weight that moves from
// MultiplicadorInicial to MultiplicadorFinal and then starts again. The settings are left
// unchanged, so a second call with another Documento starts at the same weight.
void TZAVaCalcDigito::Calcular() {
  SomaDigitos = 0;
  DigitoFinal = 0;
  ModuloFinal = 0;
  // MultiplicadorAtual sets the first weight only when it lies between the two limits; its default
  // 0 lies below the default range, so counting starts at MultiplicadorInicial.
  int peso = (MultiplicadorInicial <= MultiplicadorAtual && MultiplicadorAtual <= MultiplicadorFinal)
                 ? MultiplicadorAtual
                 : MultiplicadorInicial;
  for (size_t i = Documento.size(); i-- > 0;) {
    char ch = Documento[i];
    // A character that is not a digit adds nothing but still uses up a weight, so separators left
    // in the text would shift the weights of the digits before them.
    int produto = (ch >= '0' && ch <= '9' ? ch - '0' : 0) * peso;
    // Modulo 10 adds the digits of a two-digit product: 8 times 2 is 16 and counts as 7.
    if (FormulaDigito == TZAVaCalcDigFormula::frModulo10 && produto > 9) {
      std::string t = std::to_string(produto);
      produto = (t[0] - '0') + (t[1] - '0');
    }
    SomaDigitos += produto;
    // With the final weight below the initial one the weights count down instead of up.
    if (MultiplicadorFinal >= MultiplicadorInicial) {
      if (++peso > MultiplicadorFinal) peso = MultiplicadorInicial;
    } else {
      if (--peso < MultiplicadorFinal) peso = MultiplicadorInicial;
    }
  }
  switch (FormulaDigito) {
    case TZAVaCalcDigFormula::frModulo11:
      ModuloFinal = SomaDigitos % 11;
      // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
      DigitoFinal = ModuloFinal <= 1 ? 0 : 11 - ModuloFinal;
      break;
    case TZAVaCalcDigFormula::frModulo10PIS:
      // The remainder is taken by 11 here too; results of 10 and 11 become 0.
      ModuloFinal = SomaDigitos % 11;
      DigitoFinal = 11 - ModuloFinal;
      if (DigitoFinal >= 10) DigitoFinal = 0;
      break;
    case TZAVaCalcDigFormula::frModulo10:
      ModuloFinal = SomaDigitos % 10;
      DigitoFinal = 10 - ModuloFinal;
      if (DigitoFinal >= 10) DigitoFinal = 0;
      break;
  }
}

// Ignored characters go first and spaces last, so spaces uncovered by a removed separator are
// trimmed as well. Spaces between digits stay and make the digit check fail. An e-mail keeps its
// separators and its letter case.
std::string TZAVaValidador::Limpar() const {
  if (TipoDocto == TZAVaValTipoDocto::docEmail) return Trim(FDocumento);
  std::string out;
  for (char c : FDocumento)
    if (IgnorarChar.find(c) == std::string::npos) out += c;
  return Trim(UpperAscii(out));
}

void TZAVaValidador::SetDocumento(const std::string& value) {
  // Setting the same text again keeps the last result and message.
  if (value == FDocumento) return;
  FDocumento = value;
  FMsgErro = "Função Validar não foi chamada";
  FDigitoCalculado.clear();
  FDoctoValidado = Limpar();
}

bool TZAVaValidador::Validar() {
  FMsgErro.clear();
  // Cleaned again because IgnorarChar or TipoDocto may have changed since SetDocumento.
  FDoctoValidado = Limpar();
  FDigitoCalculado.clear();
  if (FDoctoValidado.empty()) {
    // An allowed empty document passes before the type is looked at, so no callback runs, even for
    // a type without a check.
    if (PermiteVazio) return true;
    FMsgErro = std::string(NomeTipo(TipoDocto)) + " não pode ser vazio.";
  }
  if (FMsgErro.empty()) {
    switch (TipoDocto) {
      case TZAVaValTipoDocto::docCPF: ChecarCPF(); break;
      case TZAVaValTipoDocto::docCNPJ: ChecarCNPJ(); break;
      case TZAVaValTipoDocto::docUF: ChecarUF(); break;
      case TZAVaValTipoDocto::docInscEst: ChecarIE(); break;
      case TZAVaValTipoDocto::docCEP: ChecarCEP(); break;
      default: FMsgErro = "Tipo de documento não suportado."; break;
    }
  }
  if (FMsgErro.empty()) return true;
  // The callback comes before the throw, so a listener gets the message in either mode.
  if (OnMsgErro) OnMsgErro(FMsgErro);
  if (RaiseExcept) throw Exception(FMsgErro);
  return false;
}

// Pads with zeros on the left, but cuts a longer text down to its first n characters.
static std::string PadLeft(const std::string& s, size_t n) {
  if (s.size() >= n) return s.substr(0, n);
  return std::string(n - s.size(), '0') + s;
}

void TZAVaValidador::ChecarCNPJ() {
  // Padding works on a copy; DoctoValidado keeps the text as it was cleaned.
  std::string n = AjustarTamanho ? PadLeft(FDoctoValidado, 14) : FDoctoValidado;
  if (n.size() != 14 || !SoDigitos(n)) {
    FMsgErro = "CNPJ deve ter 14 dígitos. (Apenas números)";
    return;
  }
  // Fourteen zeros sum to 0 and give check digits 00, so the arithmetic alone would accept them.
  if (n == std::string(14, '0')) {
    FMsgErro = "CNPJ inválido.";
    return;
  }
  FModulo.CalculoPadrao();
  FModulo.Documento = n.substr(0, 12);
  FModulo.Calcular();
  int d1 = FModulo.DigitoFinal;
  // The second digit builds on the computed first digit, not the typed one, so DigitoCalculado is
  // the right pair for these twelve digits. For 112223330001 the sums are 102 and 120, which give
  // 8 and 1.
  FModulo.Documento = n.substr(0, 12) + std::to_string(d1);
  FModulo.Calcular();
  int d2 = FModulo.DigitoFinal;
  FDigitoCalculado = std::to_string(d1) + std::to_string(d2);
  if (n[12] - '0' != d1 || n[13] - '0' != d2) {
    FMsgErro = "CNPJ inválido.";
    if (ExibeDigitoCorreto) FMsgErro += ".. Digito calculado: " + FDigitoCalculado;
  }
}

void TZAVaValidador::ChecarCPF() {
  std::string n = AjustarTamanho ? PadLeft(FDoctoValidado, 11) : FDoctoValidado;
  if (n.size() != 11 || !SoDigitos(n)) {
    FMsgErro = "CPF deve ter 11 dígitos. (Apenas números)";
    return;
  }
  // A repeated digit yields itself as both check digits (nine nines sum to 486, remainder 2, digit
  // 9), so these numbers need a rule of their own. The length check above makes n[0] safe to read.
  if (n == std::string(11, n[0])) {
    FMsgErro = "CPF inválido !";
    return;
  }
  // A CPF has no cycle: weights run from 2 to 11 without starting again. FModulo keeps its
  // settings between calls, and a CNPJ check leaves the top weight at 9. For 111444777 the sums
  // are 162 and 204, which give 3 and 5.
  FModulo.MultiplicadorInicial = 2;
  FModulo.MultiplicadorFinal = 11;
  FModulo.FormulaDigito = TZAVaCalcDigFormula::frModulo11;
  FModulo.Documento = n.substr(0, 9);
  FModulo.Calcular();
  int d1 = FModulo.DigitoFinal;
  FModulo.Documento = n.substr(0, 9) + std::to_string(d1);
  FModulo.Calcular();
  int d2 = FModulo.DigitoFinal;
  FDigitoCalculado = std::to_string(d1) + std::to_string(d2);
  if (n[9] - '0' != d1 || n[10] - '0' != d2) {
    FMsgErro = "CPF inválido.";
    if (ExibeDigitoCorreto) FMsgErro += ".. Dígito calculado: " + FDigitoCalculado;
  }
}

void TZAVaValidador::ChecarUF() {
  if (!UFValida(FDoctoValidado)) FMsgErro = "UF inválido.";
}

void TZAVaValidador::ChecarIE() {
  // Limpar does not touch Complemento, so it is trimmed and put in upper case here. The state is
  // mandatory: an empty one fails.
  const std::string uf = UpperAscii(Trim(Complemento));
  if (!UFValida(uf)) {
    FMsgErro = "UF inválido.";
    return;
  }
  // The exempt marker needs a valid state but no digits; lower case works too, since Limpar has
  // raised it.
  if (FDoctoValidado == "ISENTO") return;
  const IEUF* regra = nullptr;
  for (const IEUF& r : kRegrasIE)
    if (uf == r.uf) regra = &r;
  const std::string& ie = FDoctoValidado;
  // The order matters: digits, then length, then check digits, because the last test indexes the
  // text on the strength of the first two.
  if (!SoDigitos(ie) || std::find(regra->tamanhos.begin(), regra->tamanhos.end(), ie.size()) == regra->tamanhos.end() ||
      !IEDigitosConferem(ie, regra->regra, uf))
    FMsgErro = "Inscrição Estadual inválida.";
}

void TZAVaValidador::ChecarCEP() {
  const std::string uf = UpperAscii(Trim(Complemento));
  if (FDoctoValidado.size() != 8 || !SoDigitos(FDoctoValidado)) {
    FMsgErro = "CEP deve ter 8 dígitos. (Apenas números)";
    return;
  }
  // Without a state only the form of the CEP is checked.
  if (uf.empty()) return;
  if (!UFValida(uf)) {
    FMsgErro = "UF inválido.";
    return;
  }
  const int prefixo = std::stoi(FDoctoValidado.substr(0, 5));
  for (const FaixaCep& f : kFaixasCep)
    if (uf == f.uf && prefixo >= f.de && prefixo <= f.ate) return;
  FMsgErro = "CEP inválido.";
}

// The state goes in before Validar, since the IE and CEP checks read it there.
std::string ErroDocumento(TZAVaValTipoDocto tipo, const std::string& documento, const std::string& complemento) {
  TZAVaValidador v;
  v.RaiseExcept = false;
  v.PermiteVazio = false;
  v.TipoDocto = tipo;
  v.SetDocumento(documento);
  v.Complemento = complemento;
  return v.Validar() ? std::string() : v.MsgErro();
}

std::string ErroCPF(const std::string& documento) { return ErroDocumento(TZAVaValTipoDocto::docCPF, documento, ""); }
std::string ErroCNPJ(const std::string& documento) { return ErroDocumento(TZAVaValTipoDocto::docCNPJ, documento, ""); }
std::string ErroUF(const std::string& uf) { return ErroDocumento(TZAVaValTipoDocto::docUF, uf, ""); }
std::string ErroIE(const std::string& ie, const std::string& uf) {
  return ErroDocumento(TZAVaValTipoDocto::docInscEst, ie, uf);
}
std::string ErroCEP(const std::string& cep, const std::string& uf) {
  return ErroDocumento(TZAVaValTipoDocto::docCEP, cep, uf);
}

}  // namespace ZAVaValidador
