// A whole file of a company of the Federal District with blocks 0, B, G and H
// filled: every record of these blocks is written and the control totals of
// block 9 agree with an independent recount of the lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "efd_writer/tests/bloco_0_apoio.h"

namespace {

TEST(Blocos0BGH, ArquivoCompletoConfereNaRecontagem) {
  Bloco0Apoio::TArquivo a = Bloco0Apoio::Gerar(2022, 3, vlVersao115, [](TZAVaSPEDFiscal& s) {
    Bloco0Apoio::PreencherBloco0(s);
    TRegistro0000& r = *s.Bloco_0()->Registro0000();
    r.UF = "DF";
    r.IE = "0734529300198";
    r.COD_MUN = 5300108;
    Bloco0Apoio::PreencherBlocoB(*s.Bloco_B());
    Bloco0Apoio::PreencherBlocoG(s);
    Bloco0Apoio::PreencherBlocoH(s);
  });
  EXPECT_EQ(tv::testing::efd::Recontar(a.Linhas), "");

  std::set<std::string> codigos;
  for (const auto& l : a.Linhas) codigos.insert(tv::testing::efd::CodigoDe(l));
  const char* todos[] = {"0000", "0001", "0002", "0005", "0015", "0100", "0150", "0175", "0190", "0200",
                         "0205", "0206", "0210", "0220", "0300", "0305", "0400", "0450", "0460", "0500",
                         "0600", "0990", "B001", "B020", "B025", "B030", "B035", "B350", "B420", "B440",
                         "B460", "B470", "B500", "B510", "B990", "G001", "G110", "G125", "G126", "G130",
                         "G140", "G990", "H001", "H005", "H010", "H011", "H020", "H030", "H990"};
  for (const char* c : todos) EXPECT_TRUE(codigos.count(c)) << c;

  const std::vector<std::string> entradas = {"|9900|0200|2|", "|9900|0990|1|", "|9900|B025|2|",
                                             "|9900|B990|1|", "|9900|G126|1|", "|9900|H030|1|"};
  for (const auto& e : entradas) EXPECT_NE(std::find(a.Linhas.begin(), a.Linhas.end(), e), a.Linhas.end()) << e;
  EXPECT_EQ(a.De("0990"), std::vector<std::string>{"|0990|25|"});
  EXPECT_EQ(a.De("B990"), std::vector<std::string>{"|B990|14|"});
  EXPECT_EQ(a.De("G990"), std::vector<std::string>{"|G990|7|"});
  EXPECT_EQ(a.De("H990"), std::vector<std::string>{"|H990|7|"});
  // The G140 item is in 0200: no report about it.
  EXPECT_EQ(std::count_if(a.Erros.begin(), a.Erros.end(),
                          [](const std::string& m) { return m.rfind("(G-G140)", 0) == 0; }),
            0);
}

}  // namespace
