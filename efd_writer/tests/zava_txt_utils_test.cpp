/*
 * Runs the document, code and padding helpers against fixed answers. The first test gathers
 * verdicts in a table beside the expected ones and compares them in one loop; the second compares
 * padded strings directly. The rows also pin edge answers, such as an empty CNPJ or CPF being
 * accepted.
 */
#include "efd_writer/zava_txt_utils.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ZAVaTXTUtils;

TEST(ZAVaTXTUtils, DocumentAndCodeChecks) {
  // Resultado is computed while the table is filled, before the first comparison, so a check that
  // throws ends the test without printing a case name.
  struct TCaso {
    const char* Nome;
    bool Resultado;
    bool Esperado;
  };
  // Worked check digit for 3550308: weights 1 2 1 2 1 2 give 3, 10 (reduced to 1), 5, 0, 3 and 0,
  // which sum to 12, so the last digit must be 8; 3550309 therefore fails.
  const TCaso casos[] = {
      {"CNPJ empty", ConferirCNPJ(""), true},
      {"CNPJ valid", ConferirCNPJ("11.222.333/0001-81"), true},
      {"CNPJ digits only", ConferirCNPJ("11222333000181"), true},
      {"CNPJ wrong digit", ConferirCNPJ("11.222.333/0001-82"), false},
      {"CNPJ short", ConferirCNPJ("1122233300018"), false},
      {"CPF empty", ConferirCPF(""), true},
      {"CPF valid", ConferirCPF("111.444.777-35"), true},
      {"CPF wrong digit", ConferirCPF("111.444.777-36"), false},
      {"UF SP", ConferirUF("SP"), true},
      {"UF XX", ConferirUF("XX"), false},
      {"CEP of SP", ConferirCEP("01310-100", "SP"), true},
      {"CEP outside RJ", ConferirCEP("01310-100", "RJ"), false},
      {"municipality 0", ConferirCodMunicipio(0), false},
      {"abroad", ConferirCodMunicipio(9999999), true},
      {"Sao Paulo", ConferirCodMunicipio(3550308), true},
      {"wrong check digit", ConferirCodMunicipio(3550309), false},
      {"listed exception to the digit rule", ConferirCodMunicipio(5203939), true},
      {"newer code above its state's range", ConferirCodMunicipio(4220000), true},
      {"below the first range", ConferirCodMunicipio(1100007), false},
      {"genre 00", ConferirCodGenero("00"), true},
      {"genre 99", ConferirCodGenero("99"), true},
      {"genre 5", ConferirCodGenero("5"), false},
      {"genre 100", ConferirCodGenero("100"), false},
      {"genre a1", ConferirCodGenero("a1"), false},
      {"consumption 06/01", ConferirCodConsumo("06", "01"), true},
      {"consumption 28/08", ConferirCodConsumo("28", "08"), true},
      {"consumption 06/00", ConferirCodConsumo("06", "00"), false},
      {"consumption 29/00", ConferirCodConsumo("29", "00"), true},
      {"consumption 29/27", ConferirCodConsumo("29", "27"), true},
      {"consumption 29/80", ConferirCodConsumo("29", "80"), true},
      {"consumption 29/97", ConferirCodConsumo("29", "97"), true},
      {"consumption 29/99", ConferirCodConsumo("29", "99"), true},
      {"consumption 29/08", ConferirCodConsumo("29", "08"), false},
      {"consumption 29/81", ConferirCodConsumo("29", "81"), false},
      {"consumption 55", ConferirCodConsumo("55", "01"), false},
  };
  // A mismatch does not stop the loop, and Nome tells which row failed.
  for (const auto& c : casos) EXPECT_EQ(c.Resultado, c.Esperado) << c.Nome;
}

TEST(ZAVaTXTUtils, ZerosAEsquerda) {
  EXPECT_EQ(ZerosAEsquerda("5", 2), "05");
  // The width is a minimum: longer text comes back uncut.
  EXPECT_EQ(ZerosAEsquerda("123", 2), "123");
  EXPECT_EQ(ZerosAEsquerda("", 2), "00");
  // In UTF-8 this letter takes two bytes, so a width counted in bytes would add no zero.
  EXPECT_EQ(ZerosAEsquerda("Ç", 2), "0Ç");
}
