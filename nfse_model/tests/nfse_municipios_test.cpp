// Municipality names by IBGE code: the whole code space recounted against the
// published figures, the form of every name, and the lookup's edge cases.
#include "nfse_model/nfse_municipios.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "nfse_model/tests/dados_teste.h"

namespace {

using NFSeConversao::CodIBGEParaNomeMunicipio;
using NFSeModelTeste::LerTabela;

// Every entry, found by asking for every code of seven digits or fewer; no
// entry can hide from this, whatever the table's layout.
const std::map<int32_t, std::string>& Entradas() {
  // Built on first use and then shared by the tests, because the scan makes ten million lookups.
  // The result is a constant reference to the one map.
  static const std::map<int32_t, std::string> entradas = [] {
    std::map<int32_t, std::string> m;
    for (int32_t c = 0; c <= 9'999'999; ++c) {
      std::string t = CodIBGEParaNomeMunicipio(c);
      // An empty text means that the code has no entry. The map keeps the codes in ascending
      // order, which the checks on lowest and highest codes rely on.
      if (!t.empty()) m.emplace(c, std::move(t));
    }
    return m;
  }();
  return entradas;
}

// 1100015 is the lowest code of RO, the first state; whatever lies below it is counted as legacy.
bool IsLegado(int32_t codigo) { return codigo < 1'100'015; }

// The IBGE check digit: the first six digits weighted 1, 2, 1, 2, 1, 2, each
// product above 9 less 9; the digit is 10 less the sum modulo 10, 0 for 10.
bool DigitoConfere(int32_t codigo) {
  // The code must have seven digits, since s[6] is read below; callers leave out the legacy codes
  // first. For 1100015 the weighted digits are 1, 2, 0, 0, 0 and 2, the sum is 5, and 10 - 5 = 5
  // matches the last digit.
  const std::string s = std::to_string(codigo);
  int soma = 0;
  for (int i = 0; i < 6; ++i) {
    // The weight is 1 at even positions and 2 at odd ones. A 7 at an odd position gives 14, which
    // counts as 5.
    int p = (s[i] - '0') * (i % 2 == 0 ? 1 : 2);
    soma += p > 9 ? p - 9 : p;
  }
  // The outer modulo turns 10 into 0 when the sum is a multiple of 10.
  return (10 - soma % 10) % 10 == s[6] - '0';
}

TEST(NomesMunicipios, CountsRangesAndCapitalsPerState) {
  const auto& entradas = Entradas();
  int ibge = 0;
  for (const auto& [codigo, texto] : entradas) ibge += !IsLegado(codigo);
  // The total is the 5566 IBGE entries plus four legacy ones: 25300, 28800, 33800 and 530020.
  EXPECT_EQ(entradas.size(), 5570u);
  EXPECT_EQ(ibge, 5566);

  int soma = 0;
  // Columns as used here: state number, state letters, lowest code, highest code, number of codes,
  // then one code with its expected name.
  for (const auto& e : LerTabela("nomes_por_estado.tsv")) {
    const int estado = std::stoi(e[0]);
    const std::string sufixo = "/" + e[1];
    std::vector<int32_t> codigos;
    // The first two of the seven digits are the state: 1100205 / 100000 = 11. Legacy codes are
    // excluded first, as their digits do not follow this form.
    for (const auto& [codigo, texto] : entradas)
      if (!IsLegado(codigo) && codigo / 100000 == estado) {
        codigos.push_back(codigo);
        EXPECT_TRUE(texto.ends_with(sufixo)) << codigo << " " << texto;
      }
    // Must stop the test here, because front() and back() below are undefined on an empty list.
    ASSERT_FALSE(codigos.empty()) << e[1];
    EXPECT_EQ(codigos.front(), std::stoi(e[2])) << e[1];
    EXPECT_EQ(codigos.back(), std::stoi(e[3])) << e[1];
    EXPECT_EQ(codigos.size(), std::stoul(e[4])) << e[1];
    EXPECT_EQ(CodIBGEParaNomeMunicipio(std::stoi(e[5])), e[6]) << e[1];
    soma += codigos.size();
  }
  // An entry whose state number has no row in the file would be counted by no state and leave this
  // sum short.
  EXPECT_EQ(soma, 5566);
  for (const auto& a : LerTabela("nomes_amostras.tsv"))
    EXPECT_EQ(CodIBGEParaNomeMunicipio(std::stoi(a[0])), a[1]) << a[0];
}

TEST(NomesMunicipios, MissingCodesAndCheckDigitExceptions) {
  std::set<int32_t> semEntrada, digito;
  // Rows marked "sem_entrada" are codes that must have no name; a row with another mark is an
  // entry whose check digit breaks the rule.
  for (const auto& e : LerTabela("nomes_excecoes.tsv")) {
    (e[1] == "sem_entrada" ? semEntrada : digito).insert(std::stoi(e[0]));
  }
  ASSERT_EQ(semEntrada.size(), 4u);
  ASSERT_EQ(digito.size(), 9u);
  for (int32_t c : semEntrada) EXPECT_EQ(CodIBGEParaNomeMunicipio(c), "") << c;
  // Exactly the nine listed entries fail the rule, which also catches a
  // mistyped code anywhere in the table.
  std::set<int32_t> falham;
  // Legacy codes are skipped before the digit test, which needs seven digits.
  for (const auto& [codigo, texto] : Entradas())
    if (!IsLegado(codigo) && !DigitoConfere(codigo)) falham.insert(codigo);
  // Comparing whole sets catches both cases: an unlisted entry that fails the rule and a listed
  // one that unexpectedly meets it.
  EXPECT_EQ(falham, digito);
}

TEST(NomesMunicipios, EveryNameHasTheTableForm) {
  std::set<std::string> vistos;
  // The start values lose against the first real entry: 99 characters for the shortest, empty for
  // the longest. The comparisons below are strict, so among names of equal length the one with the
  // lowest code is kept.
  std::string menor(99, 'x'), maior;
  for (const auto& [codigo, texto] : Entradas()) {
    // Legacy names do not keep this form: they may hold accents and a lower-case "de", and
    // "Trindade/GO" would appear twice.
    if (IsLegado(codigo)) continue;
    if (texto.size() < menor.size()) menor = texto;
    if (texto.size() > maior.size()) maior = texto;
    EXPECT_TRUE(vistos.insert(texto).second) << "twice: " << texto;
    const size_t barra = texto.find('/');
    // The first slash must be third from the end, leaving two characters for the state. A text
    // without a slash fails here too, before substr uses the position.
    ASSERT_EQ(barra, texto.size() - 3) << texto;
    const std::string nome = texto.substr(0, barra);
    EXPECT_NE(nome.front(), ' ') << texto;
    EXPECT_NE(nome.back(), ' ') << texto;
    // Words are runs of letters: a capital first, lower case after.
    bool inicioPalavra = true;
    for (char ch : nome) {
      const bool letra = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
      ASSERT_TRUE(letra || ch == ' ' || ch == '-') << texto;
      if (letra) {
        // Checked both ways: a capital in mid-word fails just like a small letter at the start. In
        // "Guajara-Mirim" the hyphen ends a word, so the M must be a capital.
        EXPECT_EQ(ch >= 'A' && ch <= 'Z', inicioPalavra) << texto;
      }
      inicioPalavra = !letra;
    }
    // The one entry with two blanks in a row is one of the two apostrophe
    // exceptions.
    EXPECT_EQ(nome.find("  ") != std::string::npos, codigo == 4317103) << texto;
  }
  EXPECT_EQ(menor, "Ico/CE");
  EXPECT_EQ(maior, "Vila Bela Da Santissima Trindade/MT");
  EXPECT_EQ(maior.size(), 35u);
}

TEST(NomesMunicipios, Lookup) {
  // Adding 2^32 leaves the low 32 bits unchanged, so a lookup that narrowed its argument would
  // take k2p32 + 1100205 for 1100205 and return a name.
  constexpr int64_t k2p32 = int64_t{1} << 32;
  // Neighbours of valid codes are included because a code within a state's range is no proof of an
  // entry. The legacy code 28800 and 5221403 share one text, so a name does not lead back to a
  // single code.
  const struct {
    int64_t codigo;
    const char* texto;
    const char* porque;
  } casos[] = {
      {0, "", "legacy span, no entry"},
      {-1, "", "negative"},
      {1100014, "", "last code of the legacy span"},
      {1100015, "Alta Floresta D Oeste/RO", "first code of RO"},
      {1100016, "", "inside RO's range, no entry"},
      {1101807, "Vale Do Paraiso/RO", "last code of RO"},
      {1101808, "", "between RO and AC"},
      {1200012, "", "between RO and AC"},
      {25300, "Goi\u00e2nia/GO", "legacy, UTF-8 inside"},
      {28800, "Trindade/GO", "legacy, same text as 5221403"},
      {5221403, "Trindade/GO", "the IBGE entry of that name"},
      {33800, "Aparecida de Goi\u00e2nia/GO", "legacy, accent and lower-case particle"},
      {530020, "Brazlandia/DF", "legacy"},
      {25301, "", "next to a legacy code"},
      {5300108, "Brasilia/DF", "the Federal District, outside every state range"},
      {5300109, "", "next to the Federal District"},
      {5300107, "", "next to the Federal District"},
      {5222303, "", "above GO's last code"},
      {9999999, "", "above every range"},
      {2201919, "Bom Principio Do Piaui/PI", "check digits are not tested"},
      {4317103, "Sant  Ana Do Livramento/RS", "two blanks kept"},
      {1100130, "Machadinho Doeste/RO", "no blank at the apostrophe"},
      {1100106, "Guajara-Mirim/RO", "hyphen"},
      {std::numeric_limits<int32_t>::min(), "", "lowest 32-bit value"},
      {k2p32 + 1100205, "", "must not wrap onto Porto Velho"},
      {k2p32 + 25300, "", "must not wrap onto a legacy code"},
      {-k2p32 + 5300108, "", "must not wrap onto the Federal District"},
      {std::numeric_limits<int64_t>::min(), "", "lowest 64-bit value"},
      {std::numeric_limits<int64_t>::max(), "", "highest 64-bit value"},
  };
  for (const auto& c : casos) EXPECT_EQ(CodIBGEParaNomeMunicipio(c.codigo), c.texto) << c.porque;
}

}  // namespace
