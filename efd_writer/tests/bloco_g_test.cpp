// Block G: lines by layout version, the item check and the parent rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "efd_writer/tests/bloco_0_apoio.h"

namespace {

using Bloco0Apoio::Gerar;
using Bloco0Apoio::TArquivo;
using Linhas = std::vector<std::string>;

const char kChave[] = "35210111444777000161550010000123451000123456";

// One row generates a file under Versao and compares every line of record Codigo; an empty
// Esperadas means that no such line may appear.
struct TVersaoG {
  TZAVaVersaoLeiauteSPEDFiscal Versao;
  const char* Codigo;
  Linhas Esperadas;
};

TEST(BlocoG, LinhasPorVersao) {
  // A std::string is needed because the rows join it to literals with +, which two character
  // arrays do not support.
  const std::string chave = kChave;
  // The rows share one filler, so a difference between them comes from the version alone. The G990
  // totals include the block's opening and closing lines: vlVersao113 writes G001, G110, G125,
  // G126, G130, G140 and G990, so 7, and vlVersao102 loses G126, so 6.
  const TVersaoG casos[] = {
      {vlVersao113, "G001", {"|G001|0|"}},
      {vlVersao113, "G110", {"|G110|01012021|31012021|1000,00|50,25|8000,00|10000,00|0,80000000|40,20|0,00|"}},
      {vlVersao113, "G125", {"|G125|BEM01|10012021|IM|1206,00|0,00|0,00|0,00|007|25,12|"}},
      {vlVersao113, "G126", {"|G126|01012021|31012021|007|25,13|8000,00|10000,00|0,80000000|20,10|"}},
      {vlVersao113, "G130", {"|G130|1|C001|55|1|12345|" + chave + "|05012021||"}},
      {vlVersao113, "G140", {"|G140|001|P001|1,00|UN|1206,00|0,00|0,00|0,00|"}},
      {vlVersao113, "G990", {"|G990|7|"}},
      // "003": G110 and G125 carry their two older fields, there is no G126.
      {vlVersao102, "G110",
       {"|G110|01012021|31012021|C|1000,00|949,75|50,25|8000,00|10000,00|0,80000000|40,20|0,00|"}},
      {vlVersao102, "G125", {"|G125|BEM01|10012021|IM|1206,00|0,00|0,00|0,00|007|25,12|20,10|"}},
      {vlVersao102, "G126", {}},
      {vlVersao102, "G130", {"|G130|1|C001|55|1|12345|" + chave + "|05012021|"}},
      {vlVersao102, "G140", {"|G140|001|P001|"}},
      {vlVersao102, "G990", {"|G990|6|"}},
      // "004" already has G126; the document number and item values come with "014".
      {vlVersao103, "G126", {"|G126|01012021|31012021|007|25,13|8000,00|10000,00|0,80000000|20,10|"}},
      {vlVersao112, "G130", {"|G130|1|C001|55|1|12345|" + chave + "|05012021|"}},
      // "001": no G110/G125 line, and none is counted.
      {vlVersao100, "G110", {}},
      {vlVersao100, "G125", {}},
      {vlVersao100, "G140", {"|G140|001|P001|"}},
      {vlVersao100, "G990", {"|G990|4|"}},
  };
  for (const auto& c : casos) {
    TArquivo a = Gerar(2021, 1, c.Versao, Bloco0Apoio::PreencherBlocoG);
    // Adding one turns the enum value into the layout number for the failure text.
    EXPECT_EQ(a.De(c.Codigo), c.Esperadas) << c.Codigo << " leiaute " << static_cast<int>(c.Versao) + 1;
    EXPECT_EQ(tv::testing::efd::Recontar(a.Linhas), "");
  }
}

// Without a filler the block still opens and closes, with indicator 1 and a total of 2.
TEST(BlocoG, SemDadosEAntesDe2011) {
  TArquivo a = Gerar(2021, 1, vlVersao113, nullptr);
  EXPECT_EQ(a.Codigos('G'), "G001 G990");
  EXPECT_EQ(a.De("G001"), Linhas{"|G001|1|"});
  EXPECT_EQ(a.De("G990"), Linhas{"|G990|2|"});
  // The block is filled here and vlVersao103 does write G lines for 2021, so it is the December
  // 2010 period that keeps the block out.
  TArquivo antes = Gerar(2010, 12, vlVersao103, Bloco0Apoio::PreencherBlocoG);
  EXPECT_EQ(antes.Codigos('G'), "");
  EXPECT_EQ(tv::testing::efd::Recontar(antes.Linhas), "");
}

TEST(BlocoG, ItemAusenteDo0200EInformadoMasEscrito) {
  const std::string msg = "(G-G140) ITENS: O código do item \"P001\" não existe no registro 0200!";
  TArquivo sem = Gerar(2021, 1, vlVersao113, Bloco0Apoio::PreencherBlocoG);
  // One G140 with an unknown item gives exactly one report, and its line is still written.
  EXPECT_EQ(std::count(sem.Erros.begin(), sem.Erros.end(), msg), 1);
  EXPECT_EQ(sem.De("G140").size(), 1u);
  // The 0200 is created after the block G records, so the item check cannot depend on the order in
  // which the records are created.
  TArquivo com = Gerar(2021, 1, vlVersao113, [](TZAVaSPEDFiscal& s) {
    Bloco0Apoio::PreencherBlocoG(s);
    s.Bloco_0()->Registro0200New()->COD_ITEM = "P001";
  });
  EXPECT_EQ(std::count(com.Erros.begin(), com.Erros.end(), msg), 0);
}

struct TCriacaoG {
  const char* Nome;
  std::function<void(TBloco_G&)> Preparar;
  std::function<void(TBloco_G&)> Criar;
  const char* Mensagem;
};

TEST(BlocoG, CriacaoSemPai) {
  auto nada = [](TBloco_G&) {};
  auto g110 = [](TBloco_G& b) { b.RegistroG110New(); };
  auto g125 = [](TBloco_G& b) { b.RegistroG110New(); b.RegistroG125New(); };
  // The message names the direct parent, even when a higher level is missing too: G126 in an empty
  // block asks for G125, not G110.
  const TCriacaoG casos[] = {
      {"G125", nada, [](TBloco_G& b) { b.RegistroG125New(); },
       "O registro G125 deve ser filho do registro G110, e não existe nenhum G110 pai!"},
      {"G126 sem G110", nada, [](TBloco_G& b) { b.RegistroG126New(); },
       "O registro G126 deve ser filho do registro G125, e não existe nenhum G125 pai!"},
      {"G126 sem G125", g110, [](TBloco_G& b) { b.RegistroG126New(); },
       "O registro G126 deve ser filho do registro G125, e não existe nenhum G125 pai!"},
      {"G130 sem G125", g110, [](TBloco_G& b) { b.RegistroG130New(); },
       "O registro G130 deve ser filho do registro G125, e não existe nenhum G125 pai!"},
      {"G140 sem G110", nada, [](TBloco_G& b) { b.RegistroG140New(); },
       "O registro G140 deve ser filho do registro G130, e não existe nenhum G130 pai!"},
      {"G140 sem G130", g125, [](TBloco_G& b) { b.RegistroG140New(); },
       "O registro G140 deve ser filho do registro G130, e não existe nenhum G130 pai!"},
  };
  for (const auto& c : casos) {
    TBloco_G b;
    c.Preparar(b);
    try {
      c.Criar(b);
      ADD_FAILURE() << c.Nome << ": nada foi levantado";
    } catch (const Exception& e) {
      // A plain exception, not the writer's own.
      EXPECT_EQ(dynamic_cast<const EZAVaSPEDException*>(&e), nullptr) << c.Nome;
      // The handler also takes derived types, so a list index error would get this far; the cast
      // rules it out.
      EXPECT_EQ(dynamic_cast<const EListError*>(&e), nullptr) << c.Nome;
      EXPECT_EQ(e.Message(), c.Mensagem) << c.Nome;
    }
  }
}

TEST(BlocoG, FilhosVaoParaOUltimoPai) {
  TBloco_G b;
  TRegistroG110* a = b.RegistroG110New();
  b.RegistroG125New();
  TRegistroG110* z = b.RegistroG110New();
  b.RegistroG125New();
  b.RegistroG130New();
  b.RegistroG140New();
  // The first G110 has its own G125, so this zero shows that the G130 went elsewhere, not that
  // there was no place for it.
  EXPECT_EQ(a->RegistroG125()->Items(0)->RegistroG130()->Count(), 0);
  EXPECT_EQ(z->RegistroG125()->Items(0)->RegistroG130()->Items(0)->RegistroG140()->Count(), 1);
}

}  // namespace
