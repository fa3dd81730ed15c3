// Block H: lines by period and layout version, and the parent rules.
#include <gtest/gtest.h>

#include "efd_writer/tests/bloco_0_apoio.h"

namespace {

using Bloco0Apoio::Gerar;
using Bloco0Apoio::TArquivo;
using Linhas = std::vector<std::string>;

// Nome goes into the failure text because a version and code alone do not identify a row: the same
// pair returns with another month.
struct TPeriodoH {
  const char* Nome;
  int Ano, Mes;
  TZAVaVersaoLeiauteSPEDFiscal Versao;
  const char* Codigo;
  Linhas Esperadas;
};

TEST(BlocoH, LinhasPorPeriodoEVersao) {
  // Nine fields follow the code here; the longer form adds VL_ITEM_IR as a tenth, which the
  // expected 2015 and 2022 lines show as a second 3,12.
  const char h010_9[] = "|H010|P001|UN|2,500|1,250000|3,12|0|||1.1.3.01|";
  // The 2012 rows separate period from version. MOT_INV appears in July under vlVersao104, but not
  // in June under that version nor in July under vlVersao103, so it needs both. H011 already comes
  // in July under vlVersao103, though June under vlVersao104 lacks it. June drops H011, H020 and
  // H030, which takes the H990 total from 7 to 4.
  const TPeriodoH casos[] = {
      {"2022", 2022, 1, vlVersao114, "H001", {"|H001|0|"}},
      {"2022", 2022, 1, vlVersao114, "H005", {"|H005|31122021|3,12|01|"}},
      {"2022", 2022, 1, vlVersao114, "H010", {"|H010|P001|UN|2,500|1,250000|3,12|0|||1.1.3.01|3,12|"}},
      {"2022", 2022, 1, vlVersao114, "H011", {"|H011|11444777000161|"}},
      {"2022", 2022, 1, vlVersao114, "H020", {"|H020|000|3,12|0,56|"}},
      // Four-decimal values keep the decimals their key names.
      {"2022", 2022, 1, vlVersao114, "H030", {"|H030|0,561200|1,500000|0,270000|0,030000|"}},
      {"2022", 2022, 1, vlVersao114, "H990", {"|H990|7|"}},
      {"2014: H010 sem VL_ITEM_IR", 2014, 12, vlVersao108, "H010", {h010_9}},
      {"2015: H010 com VL_ITEM_IR", 2015, 1, vlVersao109, "H010",
       {"|H010|P001|UN|2,500|1,250000|3,12|0|||1.1.3.01|3,12|"}},
      {"junho de 2012: sem MOT_INV", 2012, 6, vlVersao104, "H005", {"|H005|31122021|3,12|"}},
      {"junho de 2012: sem H011", 2012, 6, vlVersao104, "H011", {}},
      {"junho de 2012: sem H020", 2012, 6, vlVersao104, "H020", {}},
      {"junho de 2012: sem H030", 2012, 6, vlVersao104, "H030", {}},
      {"junho de 2012: H990", 2012, 6, vlVersao104, "H990", {"|H990|4|"}},
      {"julho de 2012, 005: MOT_INV", 2012, 7, vlVersao104, "H005", {"|H005|31122021|3,12|01|"}},
      {"julho de 2012, 005: H020", 2012, 7, vlVersao104, "H020", {"|H020|000|3,12|0,56|"}},
      {"julho de 2012, 005: H010", 2012, 7, vlVersao104, "H010", {h010_9}},
      {"julho de 2012, 004: sem MOT_INV", 2012, 7, vlVersao103, "H005", {"|H005|31122021|3,12|"}},
      {"julho de 2012, 004: H011", 2012, 7, vlVersao103, "H011", {"|H011|11444777000161|"}},
      {"julho de 2012, 004: sem H030", 2012, 7, vlVersao103, "H030", {}},
  };
  for (const auto& c : casos) {
    // PreencherBlocoH gives the same data for every period, which is why a 2012 file expects an
    // inventory date of 31122021.
    TArquivo a = Gerar(c.Ano, c.Mes, c.Versao, Bloco0Apoio::PreencherBlocoH);
    EXPECT_EQ(a.De(c.Codigo), c.Esperadas) << c.Nome << " " << c.Codigo;
    EXPECT_EQ(tv::testing::efd::Recontar(a.Linhas), "") << c.Nome;
  }
}

TEST(BlocoH, SemDadosEMotivoForaDaLista) {
  TArquivo vazio = Gerar(2022, 1, vlVersao114, nullptr);
  EXPECT_EQ(vazio.De("H001"), Linhas{"|H001|1|"});
  EXPECT_EQ(vazio.De("H990"), Linhas{"|H990|2|"});
  TArquivo a = Gerar(2022, 1, vlVersao114, [](TZAVaSPEDFiscal& s) {
    Bloco0Apoio::PreencherBlocoH(s);
    // A value outside the enum falls back to 01 in the line instead of stopping the file.
    s.Bloco_H()->RegistroH001()->RegistroH005()->Items(0)->MOT_INV = static_cast<TZAVaMotInv>(9);
    // This second H005 gets only its motive, so the date comes out empty and the value as 0,00.
    s.Bloco_H()->RegistroH005New()->MOT_INV = miControleMercadoriaSujeitaST;
  });
  // The extra parentheses keep the comma between the two lines from splitting the macro's
  // arguments.
  EXPECT_EQ(a.De("H005"), (Linhas{"|H005|31122021|3,12|01|", "|H005||0,00|06|"}));
}

struct TCriacaoH {
  const char* Nome;
  bool ComH005;
  std::function<void(TBloco_H&)> Criar;
  const char* Mensagem;
};

TEST(BlocoH, CriacaoSemPai) {
  const TCriacaoH casos[] = {
      {"H010", false, [](TBloco_H& b) { b.RegistroH010New(); },
       "O registro H010 deve ser filho do registro H005, e não existe nenhum H005 pai!"},
      {"H011 sem H005", false, [](TBloco_H& b) { b.RegistroH011New(); },
       "O registro H011 deve ser filho do registro H010, e não existe nenhum H010 pai!"},
      {"H020 sem H010", true, [](TBloco_H& b) { b.RegistroH020New(); },
       "O registro H020 deve ser filho do registro H010, e não existe nenhum H010 pai!"},
      {"H030 sem H010", true, [](TBloco_H& b) { b.RegistroH030New(); },
       "O registro H030 deve ser filho do registro H010, e não existe nenhum H010 pai!"},
  };
  for (const auto& c : casos) {
    TBloco_H b;
    // With only an H005 present, H020 and H030 must still be refused, since their parent is the
    // H010 below it.
    if (c.ComH005) b.RegistroH005New();
    try {
      c.Criar(b);
      // Reached only when Criar returns normally; without it a missing exception would let the row
      // pass.
      ADD_FAILURE() << c.Nome << ": nada foi levantado";
    } catch (const Exception& e) {
      EXPECT_EQ(dynamic_cast<const EZAVaSPEDException*>(&e), nullptr) << c.Nome;
      EXPECT_EQ(dynamic_cast<const EListError*>(&e), nullptr) << c.Nome;
      EXPECT_EQ(e.Message(), c.Mensagem) << c.Nome;
    }
  }
  // Under the last H005 with H010 children: the last H010.
  TBloco_H b;
  b.RegistroH005New();
  b.RegistroH010New();
  TRegistroH010* ultimo = b.RegistroH010New();
  b.RegistroH030New();
  // Both H010 records sit under one H005, and the H030 must go to the second of them.
  EXPECT_EQ(ultimo->RegistroH030()->Count(), 1);
  EXPECT_TRUE(b.RegistroH001()->RegistroH005()->Items(0)->RegistroH010()->LocalizaRegistro(""));
}

}  // namespace
