// The driver: file checks, progress texts, the block K hook, and the tree
// freed after a failure.
#include <gtest/gtest.h>

#include <filesystem>

#include "efd_import/leitor/tests/efd_import_test_util.h"
#include "testing/temp_folder.h"

using namespace EFDImportTeste;

// FAIL() returns from the test without throwing, so the handler sees only the importer's own
// exception. The empty name is refused before any lookup on disk, with a message of its own.
TEST(EfdImportDriver, FileChecks) {
  TTulvoSpedFiscalImportar imp;
  try {
    imp.Importar(1, 45322);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Nome do arquivo de importação não foi informado.");
  }
  imp.Arquivo = "/nao/existe.txt";
  try {
    imp.Importar(1, 45322);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Arquivo informado não existe: /nao/existe.txt");
  }
}

TEST(EfdImportDriver, ProgressAndBlockK) {
  const tv::testing::TTempFolder pasta("efd_import_driver");
  const auto caminho = pasta / "efd.txt";
  // Block C opens and a block 0 record follows it, so the block changes back; the last line has no
  // break and must still be read.
  tv::testing::WriteFile(caminho, "|0000|016|0|01012024|31012024|X|11222333000181||SP|||||A|1|\r\n|0001|0|\r\n|0190|UN|U|\r\n|C001|1|\r\n|0990|3|\r\n|9999|4|");
  TTulvoSpedFiscalImportar imp;
  imp.Arquivo = caminho.string();
  std::vector<std::string> textos;
  int chamadas = 0;
  imp.Progresso = [&](std::string_view t) { textos.emplace_back(t); };
  // The hook runs on the finished tree, while the importer still owns it: the 0190 read from the
  // file is already there.
  imp.BlocoK = [&](Tsped_fiscal& raiz) {
    ++chamadas;
    EXPECT_EQ(&raiz, imp.sped_fiscal());
    EXPECT_EQ(raiz.spedf_reg0001List[0]->spedf_reg0190List.Count(), 1u);
  };
  imp.Importar(7, 45322.5);
  EXPECT_EQ(chamadas, 1);
  // A text comes when the block changes, not for every line: 0001 and 0190 add none, but 0990
  // after C001 announces block 0 again. Block K is announced although the file has no K line, and
  // 9999 brings no text.
  EXPECT_EQ(textos, (std::vector<std::string>{"Criando SPED: 31/01/2024", "Processando Bloco 0 para o banco de dados",
                                              "Processando Bloco C para o banco de dados",
                                              "Processando Bloco 0 para o banco de dados",
                                              "Processando Bloco K para o banco de dados",
                                              "Gravando SPED no banco de dados"}));
  // Liberar hands the tree over, so the importer's own pointer is null from here on.
  auto raiz = imp.Liberar();
  ASSERT_TRUE(raiz);
  EXPECT_EQ(raiz->filial, 7);
  EXPECT_EQ(imp.sped_fiscal(), nullptr);
}

// The failing line comes after others were already read, so there is a partly built tree to free.
// The same importer is then used again, which shows that a failure leaves it usable.
TEST(EfdImportDriver, FailuresFreeTheTree) {
  TTulvoSpedFiscalImportar imp;
  EXPECT_THROW(imp.ImportarTexto("|0001|0|\r\n|0150|x|\r\n|0001|A|", 1, 45322), Exception);
  EXPECT_EQ(imp.sped_fiscal(), nullptr);
  // A failure of the block K builder keeps its own message.
  imp.BlocoK = [](Tsped_fiscal&) { throw Exception("Matrícula Não Encontrada 0000000099999"); };
  try {
    imp.ImportarTexto("|0001|0|", 1, 45322);
    FAIL();
  } catch (const Exception& e) {
    // The exact comparison also proves that no line number or line text is put around the hook's
    // message.
    EXPECT_STREQ(e.what(), "Matrícula Não Encontrada 0000000099999");
  }
  EXPECT_EQ(imp.sped_fiscal(), nullptr);
}

// Lines without a delimiter are skipped rather than refused, and the hook still runs once, on a
// tree with no records.
TEST(EfdImportDriver, NoDelimiterAnywhereGivesAnEmptyTree) {
  int chamadas = 0;
  TTulvoSpedFiscalImportar imp;
  imp.BlocoK = [&](Tsped_fiscal&) { ++chamadas; };
  imp.ImportarTexto("nada\r\naqui\r\n", 1, 45322);
  EXPECT_EQ(chamadas, 1);
  EXPECT_EQ(TulvoEFDDump::Arvore(*imp.sped_fiscal()), "");
}

// A file of several parts: a 0000 line right after a 9999 (blank lines
// between them aside) opens the next part, read as the first; what follows
// the last part's 9999 is left out as before.
TEST(EfdImportDriver, FileOfSeveralPartsReadsEveryPart) {
  const tv::testing::TTempFolder pasta("efd_import_partes");
  const std::string parte1 = "|0000|016|0|01012024|31012024|X|11222333000181||SP|||||A|1|\r\n|0001|0|\r\n"
                             "|0190|UN|U|\r\n|0990|3|\r\n|9999|4|\r\n";
  // Period, name and unit differ from the first part's, so the checks below can tell which part a
  // value came from.
  const std::string parte2 = "|0000|016|0|01022024|29022024|Y|11222333000181||SP|||||A|1|\r\n|0001|0|\r\n"
                             "|0190|KG|Q|\r\n|0990|3|\r\n|9999|4|\r\n";
  // The first line has text before its delimiter, so it doesn't open a third part, and the 0190
  // under it must stay out of the tree.
  const std::string resto = "SBRCAAEPDR|0000|016|\r\n|0190|CX|C|\r\n";
  const struct {
    std::string texto;
    bool depoisDoFim;  // something left out after the last 9999
  } casos[] = {{parte1 + parte2, false}, {parte1 + "\r\n  \r\n" + parte2, false}, {parte1 + parte2 + resto, true}};
  // All three cases must give the same tree; only the notice about content after the end differs.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const auto caminho = pasta / "efd.txt";
    tv::testing::WriteFile(caminho, c.texto);
    TTulvoSpedFiscalImportar imp;
    imp.Arquivo = caminho.string();
    bool dito = false;
    // Progress is reported many times, so the flag keeps its value once the notice has been seen.
    imp.Progresso = [&](std::string_view t) { dito = dito || t.find("após o registro 9999") != std::string_view::npos; };
    imp.Importar(1, 45322);
    const auto raiz = imp.Liberar();
    ASSERT_EQ(raiz->spedf_reg0000List.Count(), 1u);
    EXPECT_EQ(raiz->spedf_reg0000List[0]->nome.view(), "Y");  // the tree's own record: the last part's
    const auto& r0190 = raiz->spedf_reg0001List[0]->spedf_reg0190List;
    // The parts' records gather in file order under the first 0001, whereas the 0000 is replaced.
    // A count of 2 also shows that CX was left out.
    ASSERT_EQ(r0190.Count(), 2u);
    EXPECT_EQ(r0190[0]->unid.view(), "UN");
    EXPECT_EQ(r0190[1]->unid.view(), "KG");
    EXPECT_EQ(dito, c.depoisDoFim);
  }
  // A failing line of the second part is counted in the whole file.
  const std::string f = Falha(parte1 + "\r\n" + parte2.substr(0, parte2.find("|0001|")) + "|0001|A|\r\n");
  // Five lines of the first part, one blank line and the second part's 0000 come before it, which
  // makes 8: blank lines count, and numbering doesn't restart with a part.
  EXPECT_NE(f.find("linha numero: 8, texto: |0001|A|"), std::string::npos) << f;
}
