// The markup search against the plain one: every needle of a small alphabet
// in texts long enough to cross the sixteen-byte blocks, at every start.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "helpers/busca_texto.h"
#include "helpers/utf8.h"

namespace {

TEST(BuscaTexto, GivesWhatAPlainSearchGives) {
  // '@' and '`' differ from 'A' and 'a' only in the bits that the case
  // folding looks at; "é" brings bytes above 0x7F.
  const std::string alfabeto[] = {"<", ">", "/", "A", "a", "@", "`", "b", "é", " "};
  std::string texto;
  for (int i = 0; i < 70; ++i) texto += alfabeto[(i * 7 + i / 3) % 10];
  const std::string maiusculo = tv::UpperAscii(texto);
  for (size_t de = 0; de <= texto.size(); de += 3) {
    for (size_t n = 1; n <= 5; ++n) {
      for (size_t p = 0; p + n <= texto.size(); p += 5) {
        const std::string agulha = texto.substr(p, n);
        EXPECT_EQ(tv::BuscarTexto(texto, agulha, de), texto.find(agulha, de)) << agulha << " " << de;
        const std::string maior = tv::UpperAscii(agulha);
        EXPECT_EQ(tv::BuscarTextoSemCaixa(texto, maior, de), maiusculo.find(maior, de)) << maior << " " << de;
      }
    }
  }
  EXPECT_EQ(tv::BuscarTexto(texto, "", 0), std::string_view::npos);
  EXPECT_EQ(tv::BuscarTexto("<a>", "<a>", 4), std::string_view::npos);
  EXPECT_EQ(tv::BuscarTextoSemCaixa("xx</numero>", "</NUMERO>"), 2u);
}

}  // namespace
