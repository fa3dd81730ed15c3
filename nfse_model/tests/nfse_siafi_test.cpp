// IBGE and SIAFI codes: both directions recounted against the published
// figures, the reverse checked as the exact inverse, and the conversions'
// edge cases with their results and error texts.
#include "nfse_model/nfse_siafi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "helpers/core_types.h"
#include "nfse_model/nfse_municipios.h"
#include "nfse_model/tests/dados_teste.h"

namespace {

using NFSeConversao::CodIBGEParaCodSIAFI;
using NFSeConversao::CodSIAFIParaCodIBGE;
using NFSeModelTeste::LerTabela;

// Every IBGE code with a SIAFI code. Codes up to 9999 come back as their own
// text and no municipality has one, so the scan starts above them.
const std::map<int32_t, std::string>& Linhas() {
  // Built once on first use, as the scan asks for almost ten million codes, and shared by the
  // tests through a constant reference.
  static const std::map<int32_t, std::string> linhas = [] {
    std::map<int32_t, std::string> m;
    for (int32_t c = 10'000; c <= 9'999'999; ++c) {
      std::string s = CodIBGEParaCodSIAFI(c);
      if (!s.empty()) m.emplace(c, std::move(s));
    }
    return m;
  }();
  return linhas;
}

// Every SIAFI code 0..9997 with its IBGE code, -1 where it has none.
std::map<int, int32_t> Reversa() {
  std::map<int, int32_t> m;
  // Every number gets an entry, including those that yield -1, so at() below works for the whole
  // range. The codes are passed unpadded, "3" and not "0003".
  for (int s = 0; s <= 9997; ++s) m[s] = std::stoi(CodSIAFIParaCodIBGE(std::to_string(s)));
  return m;
}

std::string Erro(std::string_view texto) {
  try {
    CodSIAFIParaCodIBGE(texto);
  } catch (const EConvertError& e) {
    // Only this exception type is caught; another one leaves the function and fails the test. A
    // conversion that succeeds returns the text at the end, which can match no expected message.
    return e.Message();
  }
  return "no exception";
}

TEST(TabelaIBGEParaSIAFI, RowsAndTextsAsPublished) {
  const auto& linhas = Linhas();
  // One less than the 5566 IBGE names, the difference being 4314548, checked below.
  EXPECT_EQ(linhas.size(), 5565u);
  std::set<std::string> valores;
  int zero = 0, doisZeros = 0, tresZeros = 0;
  for (const auto& [ibge, siafi] : linhas) {
    EXPECT_TRUE(valores.insert(siafi).second) << "twice: " << siafi;
    // Later steps compare these texts as strings and convert them to numbers, which needs the
    // fixed width and digits only.
    ASSERT_EQ(siafi.size(), 4u) << ibge;
    EXPECT_EQ(siafi.find_first_not_of("0123456789"), std::string::npos) << ibge;
    EXPECT_NE(siafi, "0000") << ibge;
    // The three counts overlap: "0003" adds to each of them, "0033" to the first two. They guard
    // against leading zeros lost by storing the codes as numbers.
    zero += siafi.starts_with("0");
    doisZeros += siafi.starts_with("00");
    tresZeros += siafi.starts_with("000");
    // The codes are those of the name table.
    EXPECT_NE(NFSeConversao::CodIBGEParaNomeMunicipio(ibge), "") << ibge;
  }
  EXPECT_EQ(zero, 998);
  EXPECT_EQ(doisZeros, 99);
  EXPECT_EQ(tresZeros, 9);
  // The one named municipality without a SIAFI code.
  EXPECT_EQ(NFSeConversao::CodIBGEParaNomeMunicipio(4314548), "Pinto Bandeira/RS");
  EXPECT_EQ(linhas.count(4314548), 0u);
  for (const auto& a : LerTabela("siafi_amostras.tsv"))
    EXPECT_EQ(CodIBGEParaCodSIAFI(std::stoi(a[0])), a[1]) << a[0];
}

TEST(TabelaIBGEParaSIAFI, FiguresPerState) {
  // Barrocas (2903276, BA) has 1110 in the municipality registry; the
  // published figure gives 1112, Luis Eduardo Magalhaes, as BA's lowest.
  const std::map<std::string, std::string> menorDoRegistro = {{"BA", "1110"}};
  const auto& linhas = Linhas();
  const auto reversa = Reversa();
  int soma = 0;
  for (const auto& e : LerTabela("siafi_por_estado.tsv")) {
    const int estado = std::stoi(e[0]);
    std::vector<int32_t> codigos;
    // Start values at the two ends of the four-digit range. Comparing texts gives the numeric
    // order only because all codes are four digits wide.
    std::string menor = "9999", maior = "0000";
    for (const auto& [ibge, siafi] : linhas)
      if (ibge / 100000 == estado) {
        codigos.push_back(ibge);
        // Both ends are taken over the whole state, since ascending IBGE codes need not have
        // ascending SIAFI codes.
        menor = std::min(menor, siafi);
        maior = std::max(maior, siafi);
      }
    ASSERT_FALSE(codigos.empty()) << e[1];
    EXPECT_EQ(codigos.front(), std::stoi(e[2])) << e[1];
    EXPECT_EQ(codigos.back(), std::stoi(e[3])) << e[1];
    EXPECT_EQ(codigos.size(), std::stoul(e[4])) << e[1];
    const auto registro = menorDoRegistro.find(e[1]);
    // A state listed in the map above is compared with the registry's value, the others with the
    // file's own column.
    EXPECT_EQ(menor, registro != menorDoRegistro.end() ? registro->second : e[6]) << e[1];
    EXPECT_EQ(maior, e[7]) << e[1];
    // Read back, the state has as many SIAFI codes as it has rows.
    size_t deVolta = 0;
    // SIAFI codes without a municipality hold -1, and -1 / 100000 is 0, so they count for no
    // state.
    for (const auto& [siafi, ibge] : reversa) deVolta += ibge / 100000 == estado;
    EXPECT_EQ(deVolta, codigos.size()) << e[1];
    soma += codigos.size();
  }
  // Rows of a state that the file does not list would be missing from this sum.
  EXPECT_EQ(soma, 5565);
}

TEST(TabelaSIAFIParaIBGE, IsTheInverseOfTheRows) {
  const auto& linhas = Linhas();
  const auto reversa = Reversa();
  int comCodigo = 0;
  std::set<int32_t> vistos;
  for (const auto& [siafi, ibge] : reversa) {
    if (ibge == -1) continue;
    ++comCodigo;
    EXPECT_TRUE(vistos.insert(ibge).second) << "twice: " << ibge;
    const auto linha = linhas.find(ibge);
    // Stops the test before the iterator is used; an IBGE code absent from the forward table would
    // leave it at end().
    ASSERT_NE(linha, linhas.end()) << siafi;
    // The conversion drops the padding, so "0033" read forward equals the number 33 used as the
    // key here.
    EXPECT_EQ(std::stoi(linha->second), siafi) << ibge;
  }
  // Each reverse entry was found among the forward rows, with no IBGE code twice. As the forward
  // table has 5565 rows too, no row is left without its way back.
  EXPECT_EQ(comCodigo, 5565);
  EXPECT_EQ(reversa.at(0), -1);
  // The highest code of the scan has an entry, which shows that the range ends on a used code.
  EXPECT_EQ(reversa.at(9997), 5003157);
  EXPECT_EQ(reversa.at(1), 1100106);
  EXPECT_EQ(reversa.at(2), 1100379);
  EXPECT_EQ(reversa.at(33), 1100015);
  EXPECT_EQ(reversa.at(9701), 5300108);
  // A gap inside the range, as opposed to the unused 0 at its start.
  EXPECT_EQ(reversa.at(319), -1);
}

// The pairs that a reverse table of its own would read back wrongly or not at
// all: each SIAFI code names the municipality it is written for.
TEST(TabelaSIAFIParaIBGE, ReadsBackTheMunicipalityWrittenFor) {
  const struct {
    int32_t ibge;
    const char* siafi;
  } pares[] = {{5218102, "9557"}, {5218052, "1060"}, {5003900, "1178"}, {5104526, "1184"},
               {5104542, "1186"}, {2200954, "1188"}, {2605459, "3001"}};
  for (const auto& p : pares) {
    // Both directions are checked for each pair, so an error in one cannot be hidden by the other.
    EXPECT_EQ(CodIBGEParaCodSIAFI(p.ibge), p.siafi) << p.ibge;
    EXPECT_EQ(CodSIAFIParaCodIBGE(p.siafi), std::to_string(p.ibge)) << p.siafi;
  }
}

TEST(CodIBGEParaCodSIAFI, EdgeCases) {
  // Codes up to 9999, negative ones included, come back as their own decimal text, so 33 gives
  // "33" while the municipality 1100015 gives the padded "0033". Above that limit a code without a
  // row gives an empty text.
  const struct {
    int32_t codigo;
    const char* siafi;
    const char* porque;
  } casos[] = {
      {1100205, "0003", "leading zeros stay"},
      {1100015, "0033", "first code of RO"},
      {1101807, "0979", "last code of RO"},
      {1100016, "", "inside RO's range, no row"},
      {1101808, "", "between RO and AC"},
      {3550308, "7107", "a state of the north to south-east"},
      {4106902, "7535", "a state from PR on"},
      {5208707, "9373", "GO"},
      {5222302, "1068", "last code of GO"},
      {5222303, "", "above GO"},
      {4100104, "", "inside PR's range, no row"},
      {4314548, "", "named, but without a SIAFI code"},
      {5300108, "9701", "the Federal District's lookup"},
      {5300107, "", "next to the Federal District"},
      {5300109, "", "next to the Federal District"},
      {1504752, "", "no name, no SIAFI code"},
      {2206720, "", "no name, no SIAFI code"},
      {25300, "", "legacy code"},
      {28800, "", "legacy code"},
      {33800, "", "legacy code"},
      {530020, "", "legacy code"},
      {12345, "", "legacy span above 9999"},
      {1100014, "", "last code of the legacy span"},
      {10000, "", "first code above the passthrough"},
      {0, "0", "passthrough"},
      {33, "33", "passthrough, not padded"},
      {9701, "9701", "passthrough, even where it is a SIAFI code"},
      {9999, "9999", "last passthrough"},
      {-1, "-1", "negative codes pass through"},
      {std::numeric_limits<int32_t>::min(), "-2147483648", "lowest 32-bit value"},
      {std::numeric_limits<int32_t>::max(), "", "highest 32-bit value"},
  };
  for (const auto& c : casos) EXPECT_EQ(CodIBGEParaCodSIAFI(c.codigo), c.siafi) << c.porque;
}

TEST(CodIBGEParaCodSIAFI, EachLookupChangesTheTextOnlyOnAHit) {
  // "x" is a text that no lookup produces, so it tells an untouched argument from one that was set
  // to empty.
  std::string t = "x";
  NFSeConversao::CodIBGEParaCodSIAFIPorUF(11, 1100205, t);
  EXPECT_EQ(t, "0003");
  t = "x";
  NFSeConversao::CodIBGEParaCodSIAFIPorUF(11, 1100016, t);
  EXPECT_EQ(t, "x") << "no row";
  // The code is valid but belongs to state 11. The lookup must respect the state it is given and
  // not find the row by code alone.
  NFSeConversao::CodIBGEParaCodSIAFIPorUF(12, 1100205, t);
  EXPECT_EQ(t, "x") << "another state's row";
  NFSeConversao::CodIBGEParaCodSIAFIPorUF(53, 5300108, t);
  EXPECT_EQ(t, "x") << "the Federal District has no state lookup";
  // The text is still "x" from the misses above, so the new value can only come from this call.
  NFSeConversao::CodIBGEParaCodSIAFIPorUF(52, 5222302, t);
  EXPECT_EQ(t, "1068");
  t = "x";
  NFSeConversao::CodIBGEParaCodSIAFIDF(5300107, t);
  EXPECT_EQ(t, "x");
  NFSeConversao::CodIBGEParaCodSIAFIDF(5300108, t);
  EXPECT_EQ(t, "9701");
  t = "x";
  NFSeConversao::CodIBGEParaCodSIAFILegado(12345, t);
  EXPECT_EQ(t, "x");
  // A hit that writes an empty text, unlike the miss on 12345, which leaves "x" in place. This
  // keeps "known, but without a code" apart from "not known".
  NFSeConversao::CodIBGEParaCodSIAFILegado(530020, t);
  EXPECT_EQ(t, "") << "a legacy code has no SIAFI code";
}

TEST(CodSIAFIParaCodIBGE, EdgeCases) {
  // All are spellings of 9701: hexadecimal 25E5 is 2 * 4096 + 5 * 256 + 14 * 16 + 5. Blanks, one
  // plus sign and zeros may come first, the hex mark may be "$", "x" or "0x" in either case, and
  // zeros in front do not count towards overflow.
  for (const char* texto : {"9701", "09701", "  9701", "+9701", "$25E5", "x25E5", "X25E5", "0x25E5",
                            "0X25E5", "$25e5", "  +$25E5", "$00000000000000000025E5"})
    EXPECT_EQ(CodSIAFIParaCodIBGE(texto), "5300108") << texto;
  EXPECT_EQ(CodSIAFIParaCodIBGE("1"), "1100106");
  // Padded and unpadded forms are the same number and must give the same municipality.
  EXPECT_EQ(CodSIAFIParaCodIBGE("0033"), "1100015");
  EXPECT_EQ(CodSIAFIParaCodIBGE("33"), "1100015");
  EXPECT_EQ(CodSIAFIParaCodIBGE("9997"), "5003157");
  // These are valid integers without a municipality, so the result is "-1" and no exception. The
  // sixteen-digit hex values still fit 64 bits, with $FFFFFFFFFFFFFFFF read as -1, and "-$25E5" is
  // -9701.
  for (const char* texto : {"0", "0000", "-0", "0319", "9998", "-1", "-9997", "10000",
                            "9223372036854775807", "-9223372036854775808", "$FFFFFFFFFFFFFFFF",
                            "$8000000000000000", "-$25E5"})
    EXPECT_EQ(CodSIAFIParaCodIBGE(texto), "-1") << texto;
}

TEST(CodSIAFIParaCodIBGE, TextThatIsNoIntegerRaisesWithTheTextUnchanged) {
  // The first values beyond 64 bits fail here, while the limits themselves convert above. Only
  // blanks may lead: a tab or a no-break space is an error, as is anything after the digits. The
  // last literal is split because the \xa0 escape would otherwise take in the digits 9701.
  for (const char* texto : {"9701 ", "+ 9701", "97.01", "\t9701", "9701\n", "", "   ", "$", "x",
                            "0x", "-", "+", "--1", "+-1", "- 1", "9223372036854775808",
                            "-9223372036854775809", "$10000000000000000", "$G", "0x 1", "97O1",
                            "1e3", "0b1", "\xc2\xa0" "9701"})
    EXPECT_EQ(Erro(texto), "'" + std::string(texto) + "' is not a valid integer value") << texto;
  EXPECT_EQ(Erro(""), "'' is not a valid integer value");
  // The message quotes the text with its trailing blank, so the reason for the failure stays
  // visible.
  EXPECT_EQ(Erro("9701 "), "'9701 ' is not a valid integer value");
}

}  // namespace
