// Service-list descriptions: the compiled keys against the published list,
// the published rows byte for byte in Windows-1252, and the lookup's cases.
#include "nfse_model/nfse_servicos.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse_model/tests/dados_teste.h"

namespace {

using NFSeConversao::ItemListaServicoParaDescricao;
using NFSeModelTeste::LerTabela;

// Hands out the raw Windows-1252 bytes, so the comparisons in these tests are byte by byte and an
// accented letter is one byte.
std::string Descricao(std::string_view codigo) { return ItemListaServicoParaDescricao(codigo).bytes; }

// Every row, found by asking for every key of four digits or fewer.
std::map<int, std::string> Linhas() {
  // The keys are asked for without leading zeros, from "0" to "9999". The map is built anew on
  // each call and holds the rows in ascending key order.
  std::map<int, std::string> m;
  for (int chave = 0; chave <= 9999; ++chave) {
    std::string d = Descricao(std::to_string(chave));
    if (!d.empty()) m.emplace(chave, std::move(d));
  }
  return m;
}

TEST(ListaServicos, KeysAreThePublishedList) {
  std::vector<int> esperadas;
  std::ifstream f(NFSeModelTeste::Dados("servicos_chaves.txt"));
  // Reading ends at the first thing that is not a number. A missing file gives an empty list,
  // which the size check below reports.
  for (int chave; f >> chave;) esperadas.push_back(chave);
  ASSERT_EQ(esperadas.size(), 208u);
  std::vector<int> compiladas;
  for (const auto& [chave, texto] : Linhas()) compiladas.push_back(chave);
  // Vectors compare position by position, so the key file has to be in ascending order like the
  // map.
  EXPECT_EQ(compiladas, esperadas);
}

TEST(ListaServicos, PublishedRowsByteForByte) {
  // The sample file holds UTF-8, so the expected text is converted before the bytes are compared.
  for (const auto& r : LerTabela("servicos_amostras.tsv"))
    EXPECT_EQ(Descricao(r[0]), tv::Utf8ToWin1252(r[1])) << r[0];
  // The accented rows in the ANSI code page's own bytes.
  EXPECT_EQ(Descricao("1520"), "Engenharia, agronomia, arquitetura, urbanismo e cong\xEAneres.");
  // Each \x escape takes in as many hex digits as follow it. The letters after these escapes are
  // not hex digits, so each one stays a single byte.
  EXPECT_EQ(Descricao("2798"),
            "Licenciamento ou cess\xE3o de direito de uso de programas de computa\xE7\xE3o, "
            "inclusive distribui\xE7\xE3o.");
  // Only the beginning and the end of this long row are compared here; the comparison with 1705
  // further down covers its full wording.
  const std::string d6491 = Descricao("6491");
  EXPECT_TRUE(d6491.starts_with("Fornecimento de m\xE3o-de-obra, mesmo em car\xE1ter tempor\xE1rio,"))
      << d6491;
  EXPECT_TRUE(d6491.ends_with("contratados pelo prestador de servi\xE7o.")) << d6491;
}

TEST(ListaServicos, FormOfTheRows) {
  for (const auto& [chave, texto] : Linhas()) {
    const bool acentuada = chave == 1520 || chave == 2798 || chave == 6491;
    bool ascii = true;
    // The range leaves out control characters as well as accented bytes, so a stray tab or line
    // end in a row also fails.
    for (unsigned char ch : texto) ascii = ascii && ch >= 0x20 && ch < 0x7F;
    // An equality, not an implication: the three listed rows must hold a byte outside the range,
    // and the others must not.
    EXPECT_EQ(ascii, !acentuada) << chave;
    const bool semPonto = chave == 1102 || chave == 4030 || texto == "(VETADO)";
    // Likewise both ways: a full stop added to 1102, 4030 or a vetoed row fails just as a missing
    // one does elsewhere.
    EXPECT_EQ(texto.ends_with("."), !semPonto) << chave;
  }
  for (const char* vetado : {"301", "714", "715", "1301", "1707"})
    EXPECT_EQ(Descricao(vetado), "(VETADO)") << vetado;
  // Two different keys may carry the same text, so a description does not identify its key.
  EXPECT_EQ(Descricao("418"), Descricao("504"));
  EXPECT_EQ(Descricao("420"), Descricao("506"));
  EXPECT_NE(Descricao("303").find("stands,quadras"), std::string::npos);
  EXPECT_NE(Descricao("901").find("apartservice condominiais, flat , apart-hoteis"), std::string::npos);
  EXPECT_NE(Descricao("901").find("residence-service , suite service , hotelaria"), std::string::npos);
  // 17.05 has the words of row 6491 without the accents.
  EXPECT_EQ(Descricao("1705"), ZAVaUtil::RemoverAcentos(tv::Win1252ToUtf8(Descricao("6491"))));
}

TEST(ListaServicos, Lookup) {
  // The code is read as an integer: zeros and blanks in front are accepted, but a trailing blank
  // or a point is not. This differs from the lookup in "TabServicos.txt", where "1.02" does find a
  // row. Text that fails to convert gives an empty description, not an exception.
  const struct {
    const char* codigo;
    const char* descricao;
    const char* porque;
  } casos[] = {
      {"101", "Analise e desenvolvimento de sistemas.", "first key"},
      {"0101", "Analise e desenvolvimento de sistemas.", "leading zero"},
      {" 101", "Analise e desenvolvimento de sistemas.", "leading blank"},
      {"1707", "(VETADO)", "vetoed"},
      {"4030", "Medicina e biomedicina", "no full stop"},
      {"1519", "", "no row"},
      {"14.01", "", "the point between item and sub-item: no integer"},
      {"1.01", "", "no integer"},
      {"", "", "empty"},
      {"abc", "", "no integer"},
      {"101 ", "", "trailing blank: no integer"},
      {"0", "", "a failed conversion's 0 has no row"},
      {"-101", "", "negative"},
      {"4294967397", "", "2^32 + 101 must not wrap onto 101"},
  };
  for (const auto& c : casos) EXPECT_EQ(Descricao(c.codigo), c.descricao) << c.porque;
}

}  // namespace
