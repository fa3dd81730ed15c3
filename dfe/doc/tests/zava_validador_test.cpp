/*
 * Pins the document validator's behaviour through both of its faces: the one-call Erro functions,
 * which answer an empty text for a valid number, and the TZAVaValidador object with its options,
 * callback and exception. Except in the state registration table, message texts are compared in
 * full, so a changed accent or full stop breaks a test. The last test drives the digit calculator
 * directly.
 */
#include <gtest/gtest.h>

#include "dfe/doc/zava_validador.h"
#include "helpers/core_types.h"

using namespace ZAVaValidador;

TEST(ValidadorTest, CpfAndCnpj) {
  // One signature fits both functions, so a single table mixes them. The " ./- " row loses its
  // separators and then its spaces, and so counts as empty. 99999999999 satisfies its own check
  // digits, so only the rule against repeated digits rejects it.
  struct Case {
    std::string (*fn)(const std::string&);
    const char* doc;
    const char* msg;
  } cases[] = {
      {ErroCPF, "111.444.777-35", ""},
      {ErroCPF, "11144477735", ""},
      {ErroCPF, "111.444.777-36", "CPF inválido."},
      {ErroCPF, "00000000000", "CPF inválido !"},
      {ErroCPF, "99999999999", "CPF inválido !"},
      {ErroCPF, "1114447773A", "CPF deve ter 11 dígitos. (Apenas números)"},
      {ErroCPF, "11.222.333/0001-81", "CPF deve ter 11 dígitos. (Apenas números)"},
      {ErroCPF, " ./- ", "CPF não pode ser vazio."},
      {ErroCNPJ, "11.222.333/0001-81", ""},
      {ErroCNPJ, "11.222.333/0001-82", "CNPJ inválido."},
      {ErroCNPJ, "00000000000000", "CNPJ inválido."},
      {ErroCNPJ, "11111111111111", "CNPJ inválido."},
      {ErroCNPJ, "1122233300018", "CNPJ deve ter 14 dígitos. (Apenas números)"},
      {ErroCNPJ, "11144477735", "CNPJ deve ter 14 dígitos. (Apenas números)"},
      {ErroCNPJ, "", "CNPJ não pode ser vazio."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.doc), c.msg) << c.doc;
}

TEST(ValidadorTest, ComputedDigitsAreShownOnRequest) {
  TZAVaValidador v;
  v.TipoDocto = TZAVaValTipoDocto::docCNPJ;
  v.ExibeDigitoCorreto = true;
  v.SetDocumento("11111111111111");
  // SetDocumento drops the earlier result, and this text stands in until Validar runs.
  EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
  EXPECT_FALSE(v.Validar());
  // Twelve ones sum to 58, remainder 3, digit 8; with the 8 appended the sum is 78, remainder 1,
  // digit 0.
  EXPECT_EQ(v.MsgErro(), "CNPJ inválido... Digito calculado: 80");
  v.TipoDocto = TZAVaValTipoDocto::docCPF;
  v.SetDocumento("111.444.777-36");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CPF inválido... Dígito calculado: 35");
}

TEST(ValidadorTest, FailureReportsAndRaisesOnRequest) {
  TZAVaValidador v;
  std::string recebida;
  v.OnMsgErro = [&](const std::string& m) { recebida = m; };
  v.TipoDocto = TZAVaValTipoDocto::docCNPJ;
  v.SetDocumento("11.222.333/0001-81");
  EXPECT_TRUE(v.Validar());
  // The callback runs only on failure, so success leaves the text untouched.
  EXPECT_EQ(recebida, "");
  EXPECT_EQ(v.DoctoValidado(), "11222333000181");
  v.SetDocumento("1122233300018");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(recebida, "CNPJ deve ter 14 dígitos. (Apenas números)");
  v.RaiseExcept = true;
  v.SetDocumento(" ./- ");
  try {
    v.Validar();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "CNPJ não pode ser vazio.");
  }
  EXPECT_EQ(recebida, "CNPJ não pode ser vazio.");
  // The document is still " ./- ": options are read at each Validar, so it need not be set again.
  v.PermiteVazio = true;
  EXPECT_TRUE(v.Validar());
  v.AjustarTamanho = true;
  v.SetDocumento("1222333000181");  // padded to 01222333000181, check digits then fail
  EXPECT_THROW(v.Validar(), Exception);
  // Sum 97 leaves 9, digit 2; with the 2 appended, sum 102 leaves 3, digit 8.
  EXPECT_EQ(v.DigitoCalculado(), "28");
}

TEST(ValidadorTest, StateCodeRegistrationAndCep) {
  EXPECT_EQ(ErroUF("SP"), "");
  EXPECT_EQ(ErroUF("XX"), "UF inválido.");
  EXPECT_EQ(ErroUF(""), "UF não pode ser vazio.");
  // MG is held to its length alone, ISENTO skips the digit rules, and XX fails before the number
  // is looked at.
  struct Case {
    const char* ie;
    const char* uf;
    bool ok;
  } ies[] = {
      {"110.042.490.114", "SP", true}, {"110042490115", "SP", false}, {"224/3658792", "RS", true},
      {"2243658793", "RS", false},     {"123.45678-50", "PR", true},  {"1234567851", "PR", false},
      {"ISENTO", "MG", true},          {"12345", "MG", false},        {"1234567890123", "MG", true},
      {"110042490114", "XX", false},
  };
  for (const Case& c : ies) EXPECT_EQ(ErroIE(c.ie, c.uf).empty(), c.ok) << c.ie << " " << c.uf;
  EXPECT_EQ(ErroCEP("01310-100", "SP"), "");
  // 01310 reads as 1310, inside the SP range 1000 to 19999 and outside that of RJ.
  EXPECT_EQ(ErroCEP("01310-100", "RJ"), "CEP inválido.");
  EXPECT_EQ(ErroCEP("70040-010", "DF"), "");
  EXPECT_EQ(ErroCEP("7004001", "DF"), "CEP deve ter 8 dígitos. (Apenas números)");
}

TEST(CalcDigitoTest, RemaindersZeroAndOneGiveZero) {
  TZAVaCalcDigito c;
  c.Documento = "0";
  c.Calcular();
  EXPECT_EQ(c.ModuloFinal, 0);
  EXPECT_EQ(c.DigitoFinal, 0);
  c.FormulaDigito = TZAVaCalcDigFormula::frModulo10;
  c.Calcular();
  EXPECT_EQ(c.DigitoFinal, 0);
  c.FormulaDigito = TZAVaCalcDigFormula::frModulo11;
  c.Documento = "5";  // 5*2 = 10, remainder 10 -> digit 1
  c.Calcular();
  EXPECT_EQ(c.DigitoFinal, 1);
}
