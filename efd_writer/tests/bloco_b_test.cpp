// Block B: the line of every record, the Federal District rule, the lists
// freed by writing and the creation rules.
#include <gtest/gtest.h>

#include "efd_writer/tests/bloco_0_apoio.h"

namespace {

using Bloco0Apoio::Gerar;
using Bloco0Apoio::TArquivo;
using Linhas = std::vector<std::string>;

// Sets only the state in record 0000. The cases below show that this one field decides whether the
// records of block B reach the file.
void Contribuinte(TZAVaSPEDFiscal& s, const char* AUF) { s.Bloco_0()->Registro0000()->UF = AUF; }

// The amounts in the expected lines tie up across records: the two B025 lines give 600,00 at 5% =
// 30,00 and 400,00 at 5% = 20,00, which sum to the 1000,00 and 50,00 of B020. B990 is 14 because
// the 13 lines before it are counted together with B990 itself.
TEST(BlocoB, CadaRegistroCheioDaSuaLinha) {
  TArquivo a = Gerar(2022, 3, vlVersao115, [](TZAVaSPEDFiscal& s) {
    Contribuinte(s, "DF");
    Bloco0Apoio::PreencherBlocoB(*s.Bloco_B());
  });
  const struct {
    const char* Codigo;
    Linhas Esperadas;
  } casos[] = {
      {"B001", {"|B001|0|"}},
      {"B020", {"|B020|1|0|C001|03|00|A|101||10032022|5300108|1000,00|0,00|0,00|0,00|0,00|1000,00|0,00|0,00|50,00||"}},
      {"B025", {"|B025|600,00|600,00|5,00|30,00|0,00|1401|", "|B025|400,00|400,00|5,00|20,00|0,00|1402|"}},
      // Zero amounts of B030 are written empty, those of B020 as "0,00".
      {"B030", {"|B030|03|B|1|50|31032022|2,00|150,00||150,00|7,50||"}},
      {"B035", {"|B035|150,00|150,00|5,00|7,50|0,00|1401|"}},
      {"B350", {"|B350|7.1.1|ISS01|00000123|3,00|1501|300,00|300,00|2,00|6,00||"}},
      {"B420", {"|B420|1450,00|1450,00|5,00|0,00|72,50|1401|"}},
      {"B440", {"|B440|0|F001|200,00|200,00|10,00|"}},
      {"B460", {"|B460|9|5,00|123/2022|1|MANDADO||2|"}},
      {"B470", {"|B470|1450,00|0,00|0,00|0,00|0,00|0,00|1450,00|0,00|72,50|0,00|5,00|67,50|0,00|0,00|"}},
      {"B500", {"|B500|20000,00|2,00|360,00|"}},
      {"B510", {"|B510|0|0|1|52998224725|MARIA|"}},
      {"B990", {"|B990|14|"}},
  };
  // The whole list of lines for a code is compared, so a surplus line fails just as a wrong one
  // does.
  for (const auto& c : casos) EXPECT_EQ(a.De(c.Codigo), c.Esperadas) << c.Codigo;
  EXPECT_EQ(a.Codigos('B'), "B001 B020 B025 B025 B030 B035 B350 B420 B440 B460 B470 B500 B510 B990");
  EXPECT_EQ(tv::testing::efd::Recontar(a.Linhas), "");
}

// The third case sets imComDados but creates nothing, and B001 must still say 1: the indicator in
// the line follows the records that exist, not only what the caller set. B990 is 2 in each case,
// for B001 and itself.
TEST(BlocoB, SoODistritoFederalTemDados) {
  struct {
    const char* Nome;
    const char* UF;
    bool ComDados;
    bool Preencher;
    const char* Codigos;
    const char* B001;
    const char* B990;
  } casos[] = {
      {"bloco como criado", "SP", false, false, "B001 B990", "|B001|1|", "|B990|2|"},
      // Outside the Federal District the records are left out, and B001 says so.
      {"SP com registros", "SP", true, true, "B001 B990", "|B001|1|", "|B990|2|"},
      {"DF com dados mas nenhum registro", "DF", true, false, "B001 B990", "|B001|1|", "|B990|2|"},
  };
  for (const auto& c : casos) {
    TArquivo a = Gerar(2022, 3, vlVersao115, [&](TZAVaSPEDFiscal& s) {
      Contribuinte(s, c.UF);
      if (c.ComDados) s.Bloco_B()->RegistroB001New()->IND_MOV = imComDados;
      if (c.Preencher) Bloco0Apoio::PreencherBlocoB(*s.Bloco_B());
    });
    EXPECT_EQ(a.Codigos('B'), c.Codigos) << c.Nome;
    EXPECT_EQ(a.De("B001"), Linhas{c.B001}) << c.Nome;
    EXPECT_EQ(a.De("B990"), Linhas{c.B990}) << c.Nome;
    EXPECT_EQ(tv::testing::efd::Recontar(a.Linhas), "") << c.Nome;
  }
  // For December 2018 with vlVersao112 the block is absent altogether, without even B001 and B990,
  // although the state is DF and the records are filled.
  TArquivo antes = Gerar(2018, 12, vlVersao112, [](TZAVaSPEDFiscal& s) {
    Contribuinte(s, "DF");
    Bloco0Apoio::PreencherBlocoB(*s.Bloco_B());
  });
  EXPECT_EQ(antes.Codigos('B'), "");
}


// Runs TBloco_B without the component, so the test itself supplies the block 0 that holds the
// state, the delimiter and the amount mask before writing. Writing empties the B020 and B030 lists
// but keeps B350.
TEST(BlocoB, EscritaLiberaDocumentosEContaPorCodigo) {
  TBloco_0 b0;
  b0.Registro0000()->UF = "DF";
  TBloco_B b(&b0);
  b.Delimitador = "|";
  b.CurMascara = "#0.00";
  b.SetLinhasBuffer(0);
  Bloco0Apoio::PreencherBlocoB(b);
  b.WriteRegistroB001();
  const TRegistroB001& b001 = *b.RegistroB001();
  EXPECT_EQ(b001.RegistroB020()->Count(), 0);
  EXPECT_EQ(b001.RegistroB030()->Count(), 0);
  EXPECT_EQ(b001.RegistroB350()->Count(), 1);
  EXPECT_EQ(b.RegistroB025Count(), 2);
  EXPECT_EQ(b.RegistroB035Count(), 1);
  EXPECT_EQ(b.RegistroB350Count(), 1);
  // A second call writes neither B001 again nor the freed documents.
  b.WriteRegistroB001();
  EXPECT_EQ(b.Contagem("B001"), 1);
  EXPECT_EQ(b.RegistroB020Count(), 1);
  // B350 is still in its list, so the second call counts it again, from 1 to 2. B020 stays at 1
  // because the counters outlive the freed records.
  EXPECT_EQ(b.RegistroB350Count(), 2);

  TBloco_0 sp;
  sp.Registro0000()->UF = "SP";
  TBloco_B fora(&sp);
  fora.Delimitador = "|";
  fora.SetLinhasBuffer(0);
  Bloco0Apoio::PreencherBlocoB(fora);
  fora.WriteRegistroB001();
  // Writing also changes the record itself, so the caller finds imSemDados there afterwards.
  EXPECT_EQ(fora.RegistroB001()->IND_MOV, imSemDados);
  EXPECT_EQ(fora.Conteudo(), Linhas{"|B001|1|"});
}

TEST(BlocoB, FilhosSemPaiDaoErroDeIndice) {
  const struct {
    const char* Nome;
    std::function<void(TBloco_B&)> Criar;
  } casos[] = {
      {"B025", [](TBloco_B& b) { b.RegistroB025New(); }},
      {"B035", [](TBloco_B& b) { b.RegistroB035New(); }},
      {"B510", [](TBloco_B& b) { b.RegistroB510New(); }},
  };
  for (const auto& c : casos) {
    TBloco_B b;
    EXPECT_THROW(c.Criar(b), EListError) << c.Nome;
  }
  // With two B020 records, the new B025 must go under the second and leave the first with none.
  TBloco_B b;
  b.RegistroB020New();
  TRegistroB020* ultimo = b.RegistroB020New();
  b.RegistroB025New();
  EXPECT_EQ(b.RegistroB001()->RegistroB020()->Items(0)->RegistroB025()->Count(), 0);
  EXPECT_EQ(ultimo->RegistroB025()->Count(), 1);
}

}  // namespace
