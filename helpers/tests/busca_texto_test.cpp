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

// A plain replace-all: left to right, the replacements never read again.
std::string TrocarTodas(std::string t, std::string_view de, std::string_view para) {
  for (size_t p = t.find(de); p != std::string::npos; p = t.find(de, p + para.size()))
    t.replace(p, de.size(), para);
  return t;
}

TEST(BuscaTexto, InPlaceReplacementGivesWhatAPlainReplaceAllGives) {
  struct Caso {
    std::string texto, de, para;
  };
  const Caso casos[] = {
      {"&lt;a&gt;x&lt;/a&gt;", "&lt;", "<"}, {"aaaaa", "aa", "a"},        {"aaaa", "aa", ""},
      {"sem nada", "&lt;", "<"},            {"", "x", ""},              {"xyx", "x", "z"},
      {"&lt;&lt;&lt;", "&lt;", "<"},        {"<b>lt;gt;</b>", "lt;", "<"}};
  for (const Caso& c : casos) {
    std::string t = c.texto;
    tv::TrocarNoLugar(t, c.de, c.para);
    EXPECT_EQ(t, TrocarTodas(c.texto, c.de, c.para)) << c.texto << " " << c.de;
  }
  std::string longo;
  for (int i = 0; i < 500; ++i) longo += i % 7 ? "ab&amp;" : "&amp;&amp;";
  std::string t = longo;
  tv::TrocarNoLugar(t, "&amp;", "&");
  EXPECT_EQ(t, TrocarTodas(longo, "&amp;", "&"));
}

}  // namespace
