/*
 * Checks complete saves of TZAVaSPEDFiscal by reading the written file back and comparing its
 * lines. A typical test sets the period, path and file name, fills some records or write events,
 * calls SaveFileTXT, then hands the lines from LerLinhas to BlocosDe for the block order and to
 * Recontar, where an empty text is the expected result. The period decides which blocks the file
 * holds, so the same empty model gives different files for different dates. A save empties the
 * model on success and on failure alike, so the tests that save twice set the period again in
 * between.
 */
#include "efd_writer/zava_spedfiscal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "efd_writer/bloco_0.h"
#include "efd_writer/bloco_1.h"
#include "efd_writer/bloco_b.h"
#include "efd_writer/bloco_d.h"
#include "efd_writer/bloco_e.h"
#include "efd_writer/bloco_g.h"
#include "efd_writer/bloco_h.h"
#include "efd_writer/bloco_k.h"
#include "testing/builders.h"
#include "testing/efd_arquivo.h"
#include "testing/excecao.h"

using tv::testing::Dia;
using tv::testing::efd::LerLinhas;
using tv::testing::efd::Recontar;
using tv::testing::efd::TPastaTemp;

namespace {

// Expected outcome for an empty model in one period. Each further block brings an opening and a
// closing record plus a 9900 entry for both, so Linhas grows by 4 and the 9900 total by 2: 33 and
// 17 in 2010 become 37 and 19 once block G joins.
struct TPeriodo {
  int Ano, Mes;
  int Linhas;
  std::string Blocos;  // opening codes in file order, by block letter
  // The 9900 entry that counts the 9900 entries, itself included. In the 2010 case 16 other
  // records occur once each, which makes 17 entries, and 16 + 17 gives the 33 lines.
  std::string Total9900;
};

// Sets a whole calendar month as the period, which is what the initial checks of the save accept
// without a message.
void Periodo(TZAVaSPEDFiscal& ASped, int AAno, int AMes) {
  ASped.SetDT_INI(Dia(AAno, AMes, 1));
  // The last day is the first day of the next month minus one, so month lengths and leap years
  // need no table. December has to roll into the next year: for 2010-12 this is 1 January 2011
  // minus one day.
  ASped.SetDT_FIN(Dia(AMes == 12 ? AAno + 1 : AAno, AMes == 12 ? 1 : AMes + 1, 1) - 1);
}

// Reduces a file to the order of its blocks, one character per opening record, so that a missing,
// repeated or misplaced block shows up in a single comparison.
std::string BlocosDe(const std::vector<std::string>& ALinhas) {
  std::string r;
  for (auto& l : ALinhas) {
    std::string c = tv::testing::efd::CodigoDe(l);
    // Block 0 is recognised by 0000, and its 0001 is left out below, otherwise the block would
    // appear twice. The other blocks are recognised by X001, so C001 gives C and 9001 gives 9.
    if (c == "0000") r += '0';
    else if (c.size() == 4 && c[0] != '0' && c.substr(1) == "001") r += c[0];
  }
  return r;
}

}  // namespace

// The dates lie on both sides of the points where blocks G, K and B come in. B joins last but
// stands directly after block 0, so the order follows the layout and not the date of introduction.
TEST(TZAVaSPEDFiscal, EmptyModelPerPeriodFollowsBlockOrderAndGates) {
  const TPeriodo casos[] = {
      {2010, 12, 33, "0CDEH19", "|9900|9900|17|"},
      {2015, 12, 37, "0CDEGH19", "|9900|9900|19|"},
      {2018, 12, 41, "0CDEGHK19", "|9900|9900|21|"},
      {2019, 1, 45, "0BCDEGHK19", "|9900|9900|23|"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.Ano) + "-" + std::to_string(c.Mes));
    // A new folder and a new writer for each period keep one case from seeing the file or model of
    // another.
    TPastaTemp pasta;
    TZAVaSPEDFiscal sped;
    Periodo(sped, c.Ano, c.Mes);
    sped.SetPath(pasta.Texto());
    sped.SetArquivo("efd.txt");
    sped.SaveFileTXT();
    auto linhas = LerLinhas(pasta.Caminho() / "efd.txt");
    EXPECT_EQ(static_cast<int>(linhas.size()), c.Linhas);
    EXPECT_EQ(BlocosDe(linhas), c.Blocos);
    EXPECT_EQ(Recontar(linhas), "");
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), c.Total9900), linhas.end());
    // The movement indicator is 1 when a block has no data and 0 when it has.
    EXPECT_EQ(linhas[1], "|0001|1|");
    // The folder must hold the target alone, so nothing used on the way to it may stay behind.
    EXPECT_EQ(pasta.Arquivos(), std::vector<std::string>{"efd.txt"});
  }
}

// Setting IND_MOV by hand marks a block as having data although no detail record exists. Blocks C
// and E are left untouched here and must still be opened.
TEST(TZAVaSPEDFiscal, EveryBlockWithDataOpensAndClosesAndRecountMatches) {
  TPastaTemp pasta;
  TZAVaSPEDFiscal sped;
  Periodo(sped, 2020, 3);
  // The industrial activity together with the classification below is what brings record 0002 into
  // the file, expected as its third line.
  sped.Bloco_0()->Registro0000()->IND_ATIV = atIndustrial;
  sped.Bloco_0()->Registro0002()->CLAS_ESTAB_IND = "01";
  sped.Bloco_0()->Registro0001()->IND_MOV = imComDados;
  sped.Bloco_1()->Registro1001()->IND_MOV = imComDados;
  sped.Bloco_B()->RegistroB001()->IND_MOV = imComDados;
  sped.Bloco_D()->RegistroD001()->IND_MOV = imComDados;
  sped.Bloco_G()->RegistroG001()->IND_MOV = imComDados;
  sped.Bloco_H()->RegistroH001()->IND_MOV = imComDados;
  sped.Bloco_K()->RegistroK001()->IND_MOV = imComDados;
  sped.SetPath(pasta.Texto());
  sped.SetArquivo("efd.txt");
  sped.SaveFileTXT();
  auto linhas = LerLinhas(pasta.Caminho() / "efd.txt");
  EXPECT_EQ(BlocosDe(linhas), "0BCDEGHK19");
  EXPECT_EQ(Recontar(linhas), "");
  EXPECT_EQ(linhas[1], "|0001|0|");
  EXPECT_EQ(linhas[2], "|0002|01|");
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|K001|0|"), linhas.end());
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|9001|0|"), linhas.end());
  // Record 9999 counts every line of the file including itself, and it must be the last one.
  EXPECT_EQ(linhas.back(), "|9999|" + std::to_string(linhas.size()) + "|");
  // The model is cleared after writing: fixed records are new.
  EXPECT_EQ(sped.Bloco_0()->Registro0001()->IND_MOV, imSemDados);
  // The writer must be back in its unstarted state, so that the next save begins a new generation.
  EXPECT_FALSE(sped.Inicializado());
}

// Before and after events add a line of their own, while the write event edits the record's own
// text. The handlers give no closing delimiter; it is added afterwards, so "|XYZ" is read back as
// "|XYZ|".
TEST(TZAVaSPEDFiscal, LinesAddedByWriteEventsAreCountedInTheirBlockAnd9900) {
  TPastaTemp pasta;
  TZAVaSPEDFiscal sped;
  Periodo(sped, 2019, 5);
  sped.EventsBloco_0().OnBeforeWriteRegistro0000 = [](std::string& l) { l = "|XYZ"; };
  sped.EventsBloco_0().OnBeforeWriteRegistro0990 = [](std::string& l) { l = "|0460|OBS1|texto"; };
  sped.EventsBloco_0().OnWriteRegistro0000 = [](std::string& l) { l += "|EXTRA"; };
  sped.EventsBloco_E().OnBeforeWriteRegistroE990 = [](std::string& l) { l = "|E115|X|1,00"; };
  sped.EventsBloco_E().OnAfterWriteRegistroE990 = [](std::string& l) { l = "|E115|Y|2,00"; };
  // A write event that leaves the text alone must not disturb the record or its count.
  sped.EventsBloco_E().OnWriteRegistroE990 = [](std::string&) {};
  sped.SetPath(pasta.Texto());
  sped.SetArquivo("efd.txt");
  sped.SaveFileTXT();
  auto linhas = LerLinhas(pasta.Caminho() / "efd.txt");
  EXPECT_EQ(Recontar(linhas), "");
  EXPECT_EQ(linhas[0], "|XYZ|");
  EXPECT_EQ(linhas[1].substr(0, 10), "|0000|001|");
  // The text appended by the handler stands before the closing delimiter, which shows that the
  // event runs before the line is closed.
  EXPECT_EQ(linhas[1].substr(linhas[1].size() - 7), "|EXTRA|");
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|0460|OBS1|texto|"), linhas.end());
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|9900|E115|2|"), linhas.end());
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|9900|XYZ|1|"), linhas.end());
  // Block E holds E001, the E115 added before, E990 itself and the E115 added after, which makes
  // 4.
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|E990|4|"), linhas.end());
}

// The line an after event adds behind a closing record belongs to that block:
// blocks 0 and E count it in their X990 as in 9900 and 9999.
TEST(TZAVaSPEDFiscal, LineAddedAfterAClosingRecordIsCountedInItsBlock) {
  TPastaTemp pasta;
  TZAVaSPEDFiscal sped;
  Periodo(sped, 2019, 5);
  sped.EventsBloco_0().OnAfterWriteRegistro0990 = [](std::string& l) { l = "|0460|OBS2|depois"; };
  sped.EventsBloco_E().OnAfterWriteRegistroE990 = [](std::string& l) { l = "|E115|Y|2,00"; };
  sped.SetPath(pasta.Texto());
  sped.SetArquivo("efd.txt");
  sped.SaveFileTXT();
  auto linhas = LerLinhas(pasta.Caminho() / "efd.txt");
  EXPECT_EQ(Recontar(linhas), "");
  auto p0990 = std::find_if(linhas.begin(), linhas.end(), [](auto& l) { return l.rfind("|0990|", 0) == 0; });
  ASSERT_NE(p0990, linhas.end());
  // The index counts the lines ahead of 0990; adding 2 covers 0990 itself and the line behind it.
  // With 0000 and 0001 ahead, the index is 2 and the record must say 4.
  EXPECT_EQ(*p0990, "|0990|" + std::to_string(p0990 - linhas.begin() + 2) + "|");
  EXPECT_EQ(*(p0990 + 1), "|0460|OBS2|depois|");
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|9900|0460|1|"), linhas.end());
  // E001, E990 and the E115 behind it make 3, so the count in E990 already covers a line that is
  // placed after it.
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|E990|3|"), linhas.end());
}

// The old file must survive byte for byte when a handler throws in the middle of a save. The
// exception reaches the caller, and the model and started state are reset all the same.
TEST(TZAVaSPEDFiscal, FailureWhileWritingKeepsTheTargetAndLeavesNoTemporaryFile) {
  TPastaTemp pasta;
  const std::string antigo = "|0000|conteudo anterior|\r\n";
  tv::testing::WriteFile(pasta.Caminho() / "efd.txt", antigo);
  TZAVaSPEDFiscal sped;
  Periodo(sped, 2019, 1);
  // Without this the lines could still be waiting in memory when the handler throws, and the test
  // would not reach the case of a partly written output.
  sped.SetLinhasBuffer(1);  // every line goes to the output at once
  sped.Bloco_0()->Registro0000()->NOME = "EMPRESA";
  sped.EventsBloco_E().OnBeforeWriteRegistroE990 = [](std::string&) { throw Exception("falha no meio"); };
  sped.SetPath(pasta.Texto());
  sped.SetArquivo("efd.txt");
  EXPECT_THROW(sped.SaveFileTXT(), Exception);
  EXPECT_EQ(tv::testing::ReadFile(pasta.Caminho() / "efd.txt"), antigo);
  EXPECT_EQ(pasta.Arquivos(), std::vector<std::string>{"efd.txt"});
  EXPECT_EQ(sped.Bloco_0()->Registro0000()->NOME, "");
  EXPECT_FALSE(sped.Inicializado());
  // The next run writes a whole file.
  sped.EventsBloco_E().OnBeforeWriteRegistroE990 = nullptr;
  // Path and file name are not given again, so the second run relies on the ones set before the
  // failure.
  Periodo(sped, 2019, 1);
  sped.SaveFileTXT();
  EXPECT_EQ(Recontar(LerLinhas(pasta.Caminho() / "efd.txt")), "");
}

// The save checks its settings in a fixed order: start date, end date, then path and name. Each
// step below supplies just the setting that the previous message asked for, so a changed order
// shows as a different message.
TEST(TZAVaSPEDFiscal, ErrorsOfSettingsAndStart) {
  TZAVaSPEDFiscal sped;
  auto mensagem = [](auto&& f) { return tv::testing::MensagemDaExcecao<EZAVaSPEDFiscalException>(f); };
  EXPECT_EQ(mensagem([&] { sped.SetPath(""); }), "Campo não pode ser vazio!");
  EXPECT_EQ(mensagem([&] { sped.SetDelimitador(""); }), "Campo não pode ser vazio!");
  EXPECT_EQ(mensagem([&] { sped.SetCurMascara(""); }),
            "Campo não pode ser vazio! Para deixar sem mascara digite #");
  EXPECT_EQ(mensagem([&] { sped.WriteBloco_0(); }), "Métodos \"IniciaGeracao\" não foi executado");
  EXPECT_EQ(mensagem([&] { sped.SaveFileTXT(); }), "Informe a data inicial das informações contidas no arquivo!");
  sped.SetDT_INI(Dia(2019, 1, 1));
  EXPECT_EQ(mensagem([&] { sped.SaveFileTXT(); }), "Informe a data final das informações contidas no arquivo!");
  sped.SetDT_FIN(Dia(2019, 1, 31));
  // An empty file name is accepted by the setter and refused only by the save, unlike the empty
  // path above.
  sped.SetArquivo("");
  EXPECT_EQ(mensagem([&] { sped.SaveFileTXT(); }), "Caminho ou nome do arquivo não informado!");
}

// The two dates break three rules at once: 2 February is not a first day, 30 January is earlier
// than the start, and it is not the last day of its month. The messages must come in that order,
// and the file is still written.
TEST(TZAVaSPEDFiscal, PeriodChecksOnlyReportAndTheFileIsWritten) {
  TPastaTemp pasta;
  TZAVaSPEDFiscal sped;
  std::vector<std::string> erros;
  sped.SetOnError([&](const std::string& m) { erros.push_back(m); });
  sped.SetDT_INI(Dia(2019, 2, 2));
  sped.SetDT_FIN(Dia(2019, 1, 30));
  // A name with a folder in front is split into Path and Arquivo. Path keeps its trailing
  // separator, as the comparison with Texto shows.
  sped.SetArquivo(pasta.Texto() + "efd.txt");
  EXPECT_EQ(sped.Path(), pasta.Texto());
  EXPECT_EQ(sped.Arquivo(), "efd.txt");
  sped.SaveFileTXT();
  // Other checks may report through the same handler, so just the messages of the initial check
  // are compared.
  std::erase_if(erros, [](const std::string& m) { return m.rfind("CHECAGEM INICIAL", 0) != 0; });
  EXPECT_EQ(erros, (std::vector<std::string>{
                       "CHECAGEM INICIAL: A data inicial deve corresponder ao primeiro dia do mês informado!",
                       "CHECAGEM INICIAL: A data final deve se maior que a data inicial!",
                       "CHECAGEM INICIAL: A data final deve corresponder ao último dia do mês informado!"}));
  EXPECT_EQ(Recontar(LerLinhas(pasta.Caminho() / "efd.txt")), "");
}

TEST(TZAVaSPEDFiscal, SecondSaveWritesOnlyTheFixedRecords) {
  TPastaTemp pasta;
  TZAVaSPEDFiscal sped;
  Periodo(sped, 2019, 1);
  sped.SetPath(pasta.Texto());
  sped.SetArquivo("efd.txt");
  sped.Bloco_0()->Registro0000()->NOME = "PRIMEIRA";
  sped.SaveFileTXT();
  EXPECT_NE(LerLinhas(pasta.Caminho() / "efd.txt")[0].find("PRIMEIRA"), std::string::npos);
  // Only the period is set again; the name filled in before the first save must not come back.
  Periodo(sped, 2019, 1);
  sped.SaveFileTXT();
  auto linhas = LerLinhas(pasta.Caminho() / "efd.txt");
  EXPECT_EQ(linhas[0], "|0000|001|0|01012019|31012019||||||0000000|||A|0|");
  // The same 45 lines as an empty model gives for January 2019, so nothing of the first run is
  // left in the lines or the counters.
  EXPECT_EQ(linhas.size(), 45u);
}

TEST(TZAVaSPEDFiscal, Block9ListsOneEntryPerRegisterInBlockOrder) {
  TPastaTemp pasta;
  TZAVaSPEDFiscal sped;
  Periodo(sped, 2018, 6);
  // Block 0 must be marked as having data for its detail records to be expected. Records 0005 and
  // 0100 then appear once each although the test never fills them.
  sped.Bloco_0()->Registro0001()->IND_MOV = imComDados;
  for (int i = 0; i < 3; ++i) sped.Bloco_0()->Registro0150New()->COD_PART = "P" + std::to_string(i);
  for (int i = 0; i < 2; ++i) sped.Bloco_0()->Registro0190New()->UNID = "U" + std::to_string(i);
  for (int i = 0; i < 5; ++i) sped.Bloco_0()->Registro0200New()->COD_ITEM = "I" + std::to_string(i);
  sped.SetPath(pasta.Texto());
  sped.SetArquivo("efd.txt");
  sped.SaveFileTXT();
  auto linhas = LerLinhas(pasta.Caminho() / "efd.txt");
  EXPECT_EQ(Recontar(linhas), "");
  std::vector<std::string> entradas;
  for (auto& l : linhas)
    if (l.rfind("|9900|", 0) == 0) entradas.push_back(l.substr(6, l.size() - 7));
  EXPECT_EQ(entradas, (std::vector<std::string>{
                          "0000|1", "0001|1", "0005|1", "0100|1", "0150|3", "0190|2", "0200|5", "0990|1",
                          "C001|1", "C990|1", "D001|1", "D990|1", "E001|1", "E990|1", "G001|1", "G990|1",
                          "H001|1", "H990|1", "K001|1", "K990|1", "1001|1", "1990|1", "9001|1", "9900|26",
                          "9990|1", "9999|1"}));
  // Block 9 holds 26 entries of 9900 plus 9001, 9990 and 9999, which makes 29. The closing record
  // of the block thus counts the file's last line too.
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|9990|29|"), linhas.end());
}

// The folder is not created on the way, and the model is emptied although not a single line was
// written.
TEST(TZAVaSPEDFiscal, MissingFolderFailsBeforeWritingAndClearsTheModel) {
  TPastaTemp pasta;
  TZAVaSPEDFiscal sped;
  Periodo(sped, 2019, 1);
  sped.Bloco_0()->Registro0000()->NOME = "EMPRESA";
  sped.SetPath(pasta.Texto() + "nao_existe/");
  sped.SetArquivo("efd.txt");
  EXPECT_THROW(sped.SaveFileTXT(), EZAVaTXTClassErro);
  EXPECT_EQ(sped.Bloco_0()->Registro0000()->NOME, "");
  EXPECT_TRUE(pasta.Arquivos().empty());
}
