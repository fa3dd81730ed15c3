/*
 * Drives block K both by itself and inside a complete saved file, and checks the lines, counters
 * and messages that come out. For the block alone, TAmbienteK sets the period and layout, the test
 * creates records through the New calls, and Escrever writes them so that the text or the counters
 * can be read. Records must be created parent first, since a New call attaches to the last parent
 * and throws when there is none. The final tests go through GravarArquivo, which saves a whole
 * file and reads it back, so that the totals of the file can be recounted too.
 */
#include "efd_writer/bloco_k.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "efd_writer/bloco_0.h"
#include "efd_writer/zava_spedfiscal.h"
#include "testing/builders.h"
#include "testing/efd_arquivo.h"

namespace {

using tv::testing::Dia;

// A block K on its own, with the block 0 it reads the period and layout from.
struct TAmbienteK {
  // b0 must stay declared before k: members are built in this order, and k receives the address of
  // b0.
  TBloco_0 b0;
  TBloco_K k{&b0};

  // The defaults give 1 to 31 January 2020 under vlVersao113, and the dates in the check tests are
  // chosen around those limits.
  explicit TAmbienteK(TZAVaVersaoLeiauteSPEDFiscal AVersao = vlVersao113, int AAno = 2020, int AMes = 1) {
    TDateTime ini = Dia(AAno, AMes, 1);
    // One day before the first of the next month is the last day of this one, whatever its length.
    // December rolls into the next year: 2017 and 12 give 1 January 2018 minus 1, so 31 December
    // 2017.
    TDateTime fin = Dia(AMes == 12 ? AAno + 1 : AAno, AMes == 12 ? 1 : AMes + 1, 1) - 1;
    for (TZAVaSPED* b : {static_cast<TZAVaSPED*>(&b0), static_cast<TZAVaSPED*>(&k)}) {
      b->DT_INI = ini;
      b->DT_FIN = fin;
      b->Delimitador = "|";
      b->TrimString = true;
      // The expected quantities have three or six decimals, so this two-decimal mask does not
      // decide their format.
      b->CurMascara = "#0.00";
    }
    b0.Registro0000()->COD_VER = AVersao;
    // With imSemDados the writer would skip the records and leave only K001 and K990.
    k.RegistroK001()->IND_MOV = imComDados;
  }
  // A K100 for the whole period.
  TRegistroK100* K100() {
    // Each call adds another K100, which becomes the parent of what is created next. The pointer
    // is returned so that a test can move a date out of the period.
    TRegistroK100* r = k.RegistroK100New();
    r->DT_INI = k.DT_INI;
    r->DT_FIN = k.DT_FIN;
    return r;
  }
  // K001 has to come first: it writes the records below it, and K990 closes with the total of
  // lines. The checks run during this writing, so their exceptions leave through here.
  std::vector<std::string> Escrever() {
    k.WriteRegistroK001();
    k.WriteRegistroK990();
    return k.Conteudo();
  }
};

std::string LinhaDe(const std::vector<std::string>& ALinhas, const std::string& ACodigo) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The bars around the code keep it from matching part of a longer field, and the first
  // match wins.
  for (const auto& l : ALinhas)
    if (l.rfind("|" + ACodigo + "|", 0) == 0) return l;
  return "(sem " + ACodigo + ")";
}

struct TCasoLinha {
  const char* Nome;
  TZAVaVersaoLeiauteSPEDFiscal Versao;
  int Ano, Mes;
  std::function<void(TAmbienteK&)> Preencher;
  const char* Codigo;
  const char* Linha;
};

}  // namespace

TEST(BlocoK, EachRecordIsWrittenAsItsLine) {
  const TCasoLinha casos[] = {
      {"K100", vlVersao113, 2020, 1, [](TAmbienteK& a) { a.K100(); }, "K100", "|K100|01012020|31012020|"},
      {"K200 keeps three decimals under 014", vlVersao113, 2020, 1,
       [](TAmbienteK& a) {
         // A K200 cannot be created without a K100, so each filler in this table starts with one.
         a.K100();
         auto* r = a.k.RegistroK200New();
         r->DT_EST = Dia(2020, 1, 31);
         r->COD_ITEM = "0000000012345";
         r->QTD = 12.5;
         r->IND_EST = estPropInformantePoder;
       },
       "K200", "|K200|31012020|0000000012345|12,500|0||"},
      {"K200 other party", vlVersao111, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK200New();
         r->DT_EST = Dia(2020, 1, 31);
         r->COD_ITEM = "I";
         // Zero is written as 0,000 here, while K270, K275 and K280 leave a zero quantity empty.
         r->QTD = 0;
         // This IND_EST makes COD_PART mandatory, so the row would fail to write without the P1
         // below.
         r->IND_EST = estPropTerceirosInformante;
         r->COD_PART = "P1";
       },
       "K200", "|K200|31012020|I|0,000|2|P1|"},
      {"K210", vlVersao112, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK210New();
         // The K210 checks ask for the rest once a start date or a code is given, so all three are
         // filled, with both dates inside January.
         r->DT_INI_OS = Dia(2020, 1, 2);
         r->DT_FIN_OS = Dia(2020, 1, 10);
         r->COD_DOC_OS = "OS1";
         r->COD_ITEM_ORI = "ORI";
         r->QTD_ORI = 1.5;
       },
       "K210", "|K210|02012020|10012020|OS1|ORI|1,500000|"},
      {"K215", vlVersao112, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         // A K210 left blank passes its checks, since a missing date is refused only when a
         // related field is filled.
         a.k.RegistroK210New();
         auto* r = a.k.RegistroK215New();
         r->COD_ITEM_DES = "DES";
         r->QTD_DES = 0.25;
       },
       "K215", "|K215|DES|0,250000|"},
      {"K220 before 2018 has no QTD_DEST", vlVersao111, 2017, 12,
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK220New();
         r->DT_MOV = Dia(2017, 12, 5);
         r->COD_ITEM_ORI = "A";
         r->COD_ITEM_DEST = "B";
         r->QTD = 1;
         // QTD_DEST is set in this row too, so its absence from the line comes from the December
         // 2017 period; the next row has the same version one month later.
         r->QTD_DEST = 2;
       },
       "K220", "|K220|05122017|A|B|1,000|"},
      {"K220 from 2018 has QTD_DEST", vlVersao111, 2018, 1,
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK220New();
         r->DT_MOV = Dia(2018, 1, 5);
         r->COD_ITEM_ORI = "A";
         r->COD_ITEM_DEST = "B";
         r->QTD = 1;
         r->QTD_DEST = 2;
       },
       "K220", "|K220|05012018|A|B|1,000|2,000|"},
      {"K230 under 012 has three decimals", vlVersao111, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK230New();
         r->DT_INI_OP = Dia(2020, 1, 3);
         r->COD_DOC_OP = "OP";
         r->COD_ITEM = "X";
         // The same 1.5 gives 1,500 here and 1,500000 in the next row, where only the version
         // differs.
         r->QTD_ENC = 1.5;
       },
       "K230", "|K230|03012020||OP|X|1,500|"},
      {"K230 under 013 has six decimals", vlVersao112, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK230New();
         r->DT_INI_OP = Dia(2020, 1, 3);
         r->COD_DOC_OP = "OP";
         r->COD_ITEM = "X";
         r->QTD_ENC = 1.5;
       },
       "K230", "|K230|03012020||OP|X|1,500000|"},
      {"K235", vlVersao111, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         // A zero start date leaves nothing for the K235 date to precede, and without a code or
         // end date the K230 needs no start.
         a.k.RegistroK230New()->DT_INI_OP = 0;
         auto* r = a.k.RegistroK235New();
         r->DT_SAIDA = Dia(2020, 1, 4);
         r->COD_ITEM = "INS";
         r->QTD = 3;
         r->COD_INS_SUBST = "SUB";
       },
       "K235", "|K235|04012020|INS|3,000|SUB|"},
      {"K250", vlVersao111, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK250New();
         r->DT_PROD = Dia(2020, 1, 6);
         r->COD_ITEM = "P";
         r->QTD = 0;
       },
       "K250", "|K250|06012020|P|0,000|"},
      {"K255", vlVersao111, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK250New()->DT_PROD = Dia(2020, 1, 6);
         auto* r = a.k.RegistroK255New();
         r->DT_CONS = Dia(2020, 1, 7);
         r->COD_ITEM = "C";
         r->QTD = 2.25;
       },
       "K255", "|K255|07012020|C|2,250||"},
      {"K260", vlVersao111, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK260New();
         r->COD_OP_OS = "OS";
         r->COD_ITEM = "I";
         r->DT_SAIDA = Dia(2020, 1, 8);
         r->QTD_SAIDA = 4;
         r->QTD_RET = 1;
       },
       "K260", "|K260|OS|I|08012020|4,000||1,000|"},
      {"K265", vlVersao111, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK260New();
         auto* r = a.k.RegistroK265New();
         r->COD_ITEM = "I";
         r->QTD_CONS = 0.5;
       },
       "K265", "|K265|I|0,500|0,000|"},
      {"K270 writes zero empty and keeps the sign", vlVersao112, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK270New();
         // K270 accepts dates before the file's period, here the whole of December 2019.
         r->DT_INI_AP = Dia(2019, 12, 1);
         r->DT_FIN_AP = Dia(2019, 12, 31);
         r->COD_OP_OS = "OS";
         r->COD_ITEM = "I";
         r->QTD_COR_NEG = -1.5;
         r->ORIGEM = "1";
       },
       "K270", "|K270|01122019|31122019|OS|I||-1,500000|1|"},
      {"K275", vlVersao111, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK270New();
         auto* r = a.k.RegistroK275New();
         r->COD_ITEM = "I";
         // A quantity of 2 has three decimals under vlVersao111, and the negative one, left at
         // zero, comes out empty.
         r->QTD_COR_POS = 2;
       },
       "K275", "|K275|I|2,000|||"},
      {"K280 zero is empty, three decimals under 014", vlVersao113, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK280New();
         // K280 must be dated before the K100 start, so 31 December 2019 is the latest day allowed
         // for a January period.
         r->DT_EST = Dia(2019, 12, 31);
         r->COD_ITEM = "I";
         r->QTD_COR_NEG = 2;
       },
       "K280", "|K280|31122019|I||2,000|0||"},
      {"K280 negative and fractional", vlVersao113, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK280New();
         r->DT_EST = Dia(2019, 12, 31);
         r->COD_ITEM = "I";
         r->QTD_COR_POS = 0.5;
         r->QTD_COR_NEG = -2;
         r->IND_EST = estPropInformanteTerceiros;
         r->COD_PART = "P";
       },
       "K280", "|K280|31122019|I|0,500|-2,000|1|P|"},
      {"K290", vlVersao113, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK290New();
         r->DT_INI_OP = Dia(2020, 1, 2);
         r->COD_DOC_OP = "OP";
       },
       "K290", "|K290|02012020||OP|"},
      {"K291", vlVersao113, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK290New();
         auto* r = a.k.RegistroK291New();
         r->COD_ITEM = "A";
         // Under vlVersao113 this record has six decimals, while K200 and K280 have three under
         // that same version. The quantity must also be above zero, or the writing stops.
         r->QTD = 1;
       },
       "K291", "|K291|A|1,000000|"},
      {"K292", vlVersao113, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK290New();
         auto* r = a.k.RegistroK292New();
         r->COD_ITEM = "B";
         r->QTD = 2;
       },
       "K292", "|K292|B|2,000000|"},
      {"K300", vlVersao113, 2020, 1, [](TAmbienteK& a) { a.K100(); a.k.RegistroK300New()->DT_PROD = Dia(2020, 1, 9); },
       "K300", "|K300|09012020|"},
      {"K301", vlVersao113, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK300New()->DT_PROD = Dia(2020, 1, 9);
         auto* r = a.k.RegistroK301New();
         r->COD_ITEM = "A";
         r->QTD = 1;
       },
       "K301", "|K301|A|1,000000|"},
      {"K302", vlVersao111, 2020, 1,
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK300New()->DT_PROD = Dia(2020, 1, 9);
         auto* r = a.k.RegistroK302New();
         r->COD_ITEM = "B";
         r->QTD = 2;
       },
       "K302", "|K302|B|2,000|"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    TAmbienteK a(c.Versao, c.Ano, c.Mes);
    c.Preencher(a);
    EXPECT_EQ(LinhaDe(a.Escrever(), c.Codigo), c.Linha);
  }
}

TEST(BlocoK, OpeningRecordDecidesWhatIsWrittenAndCounts) {
  {
    SCOPED_TRACE("sem dados, with K100 records in the list");
    TAmbienteK a;
    a.K100();
    // The indicator wins over the list: the K100 exists, yet it is neither written nor counted,
    // because the counters follow the written lines.
    a.k.RegistroK001()->IND_MOV = imSemDados;
    EXPECT_EQ(a.Escrever(), (std::vector<std::string>{"|K001|1|", "|K990|2|"}));
    EXPECT_EQ(a.k.RegistroK100Count(), 0);
  }
  {
    SCOPED_TRACE("com dados, empty");
    TAmbienteK a;
    // An empty list does not change the indicator, so K001 still says 0 with only two lines in the
    // block.
    EXPECT_EQ(a.Escrever(), (std::vector<std::string>{"|K001|0|", "|K990|2|"}));
  }
  {
    SCOPED_TRACE("one K100, two K200, one K280; children in layout order");
    TAmbienteK a;
    a.K100();
    // The K280 is created before the K200 records, so the order of the output cannot come from the
    // order of creation.
    a.k.RegistroK280New()->DT_EST = Dia(2019, 12, 31);
    for (const char* item : {"A", "B"}) {
      auto* r = a.k.RegistroK200New();
      r->DT_EST = Dia(2020, 1, 31);
      r->COD_ITEM = item;
    }
    auto linhas = a.Escrever();
    std::vector<std::string> codigos;
    for (auto& l : linhas) codigos.push_back(tv::testing::efd::CodigoDe(l));
    EXPECT_EQ(codigos, (std::vector<std::string>{"K001", "K100", "K200", "K200", "K280", "K990"}));
    // One K001, one K100, two K200, one K280 and the K990 itself make 6.
    EXPECT_EQ(linhas.back(), "|K990|6|");
    EXPECT_EQ(a.k.RegistroK990()->QTD_LIN_K, 6);
    EXPECT_EQ(a.k.RegistroK100Count(), 1);
    EXPECT_EQ(a.k.RegistroK200Count(), 2);
    EXPECT_EQ(a.k.RegistroK280Count(), 1);

    // Clearing also turns IND_MOV back to imSemDados, so a block that is filled again needs the
    // indicator set again before its records are written.
    a.k.LimpaRegistros();
    EXPECT_EQ(a.k.RegistroK001()->IND_MOV, imSemDados);
    EXPECT_EQ(a.k.RegistroK001()->RegistroK100()->Count(), 0);
    EXPECT_EQ(a.k.RegistroK990()->QTD_LIN_K, 0);
    EXPECT_TRUE(a.k.Conteudo().empty());
    const int contadores[] = {
        a.k.RegistroK100Count(), a.k.RegistroK200Count(), a.k.RegistroK210Count(), a.k.RegistroK215Count(),
        a.k.RegistroK220Count(), a.k.RegistroK230Count(), a.k.RegistroK235Count(), a.k.RegistroK250Count(),
        a.k.RegistroK255Count(), a.k.RegistroK260Count(), a.k.RegistroK265Count(), a.k.RegistroK270Count(),
        a.k.RegistroK275Count(), a.k.RegistroK280Count(), a.k.RegistroK290Count(), a.k.RegistroK291Count(),
        a.k.RegistroK292Count(), a.k.RegistroK300Count(), a.k.RegistroK301Count(), a.k.RegistroK302Count()};
    for (int n : contadores) EXPECT_EQ(n, 0);
  }
}

TEST(BlocoK, MissingParentNamesRecordAndParent) {
  struct TCaso {
    const char* Codigo;
    std::function<void(TBloco_K&)> Criar;
    const char* Mensagem;
  };
  const TCaso casos[] = {
      {"K200", [](TBloco_K& k) { k.RegistroK200New(); }, "O registro K200 deve ser filho do registro K100, e não existe nenhum K100 pai!"},
      {"K210", [](TBloco_K& k) { k.RegistroK210New(); }, "O registro K210 deve ser filho do registro K100, e não existe nenhum K100 pai!"},
      {"K215", [](TBloco_K& k) { k.RegistroK215New(); }, "O registro K215 deve ser filho do registro K210, e não existe nenhum K210 pai!"},
      {"K220", [](TBloco_K& k) { k.RegistroK220New(); }, "O registro K220 deve ser filho do registro K100, e não existe nenhum K100 pai!"},
      {"K230", [](TBloco_K& k) { k.RegistroK230New(); }, "O registro K230 deve ser filho do registro K100, e não existe nenhum K100 pai!"},
      {"K235", [](TBloco_K& k) { k.RegistroK235New(); }, "O registro K235 deve ser filho do registro K230, e não existe nenhum K230 pai!"},
      {"K250", [](TBloco_K& k) { k.RegistroK250New(); }, "O registro K250 deve ser filho do registro K100, e não existe nenhum K100 pai!"},
      {"K255", [](TBloco_K& k) { k.RegistroK255New(); }, "O registro K255 deve ser filho do registro K250, e não existe nenhum K250 pai!"},
      {"K260", [](TBloco_K& k) { k.RegistroK260New(); }, "O registro K260 deve ser filho do registro K100, e não existe nenhum K100 pai!"},
      {"K265", [](TBloco_K& k) { k.RegistroK265New(); }, "O registro K265 deve ser filho do registro K260, e não existe nenhum K260 pai!"},
      {"K270", [](TBloco_K& k) { k.RegistroK270New(); }, "O registro K270 deve ser filho do registro K100, e não existe nenhum K100 pai!"},
      {"K275", [](TBloco_K& k) { k.RegistroK275New(); }, "O registro K275 deve ser filho do registro K270, e não existe nenhum K270 pai!"},
      {"K280", [](TBloco_K& k) { k.RegistroK280New(); }, "O registro K280 deve ser filho do registro K100, e não existe nenhum K100 pai!"},
      {"K290", [](TBloco_K& k) { k.RegistroK290New(); }, "O registro K290 deve ser filho do registro K100, e não existe nenhum K100 pai!"},
      {"K291", [](TBloco_K& k) { k.RegistroK291New(); }, "O registro K291 deve ser filho do registro K290, e não existe nenhum K290 pai!"},
      {"K292", [](TBloco_K& k) { k.RegistroK292New(); }, "O registro K292 deve ser filho do registro K290, e não existe nenhum K290 pai!"},
      {"K300", [](TBloco_K& k) { k.RegistroK300New(); }, "O registro K300 deve ser filho do registro K100, e não existe nenhum K100 pai!"},
      {"K301", [](TBloco_K& k) { k.RegistroK301New(); }, "O registro K301 deve ser filho do registro K300, e não existe nenhum K300 pai!"},
      {"K302", [](TBloco_K& k) { k.RegistroK302New(); }, "O registro K302 deve ser filho do registro K300, e não existe nenhum K300 pai!"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Codigo);
    // No K100 at all, then (for the grandchildren) a K100 without the parent.
    for (int comK100 = 0; comK100 < 2; ++comK100) {
      // A new block for each pass, so that the K100 exists only in the second one.
      TAmbienteK a;
      if (comK100) {
        // For a record whose parent is K100 the second pass would succeed, so it is skipped; the
        // parent is read from the expected message.
        if (std::string(c.Mensagem).find("do registro K100") != std::string::npos) continue;
        a.K100();
      }
      try {
        c.Criar(a.k);
        ADD_FAILURE() << "no exception";
      } catch (const EZAVaSPEDFiscalException&) {
        // The handler for the derived type has to come before the one for Exception, which would
        // otherwise catch it and hide the wrong type.
        ADD_FAILURE() << "the base exception is expected";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.Mensagem);
      }
    }
  }
}

TEST(BlocoK, NewRecordGoesUnderTheLastParent) {
  TAmbienteK a;
  a.K100();
  a.k.RegistroK230New();
  auto* segundo = a.K100();
  // An earlier K100 with a K230 does not help the new one.
  EXPECT_THROW(a.k.RegistroK235New(), Exception);
  a.k.RegistroK230New();
  a.k.RegistroK230New();
  a.k.RegistroK235New();
  // The refused K235 left no K230 behind, so the count is just the two created after it.
  EXPECT_EQ(segundo->RegistroK230()->Count(), 2);
  EXPECT_EQ(segundo->RegistroK230()->Items(1)->RegistroK235()->Count(), 1);
  EXPECT_EQ(a.k.RegistroK001()->RegistroK100()->Items(0)->RegistroK230()->Items(0)->RegistroK235()->Count(), 0);
}

TEST(BlocoK, ChecksStopTheWritingWithTheirMessage) {
  struct TCaso {
    const char* Nome;
    std::function<void(TAmbienteK&)> Preencher;
    const char* Mensagem;
    bool Fiscal;  // EZAVaSPEDFiscalException rather than the base exception
  };
  // Apart from the mistake under test a row must be valid up to that point, as the first check
  // that fails decides the message.
  const TCaso casos[] = {
      {"K100 DT_INI", [](TAmbienteK& a) { a.K100()->DT_INI = Dia(2019, 12, 31); }, "A data inicial está fora do periodo do EFD!", false},
      {"K100 DT_FIN", [](TAmbienteK& a) { a.K100()->DT_FIN = Dia(2020, 2, 1); }, "A data final está fora do periodo do EFD!", false},
      {"K200 DT_EST",
       [](TAmbienteK& a) {
         a.K100();
         // 30 January lies inside the period, but K200 needs its exact last day.
         a.k.RegistroK200New()->DT_EST = Dia(2020, 1, 30);
       },
       "A data do estoque deve ser igual à data final do período de apuração – campo DT_FIN do Registro K100", false},
      {"K200 COD_PART of blanks",
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK200New();
         r->DT_EST = Dia(2020, 1, 31);
         r->IND_EST = estPropTerceirosInformante;
         // The field is judged without its blanks, so three of them count as nothing given.
         r->COD_PART = "   ";
       },
       "O campo COD_PART será obrigatório conforme informação do campo IND_EST", false},
      {"K210 DT_INI_OS missing",
       [](TAmbienteK& a) {
         a.K100();
         // Both dates are missing here, and the start is the one reported, so it is checked before
         // the end.
         a.k.RegistroK210New()->COD_DOC_OS = "OS";
       },
       "O campo DT_INI_OS será obrigatório quando informado o campo COD_DOC_OS ou DT_FIN_OS", true},
      {"K210 COD_DOC_OS missing",
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK210New()->DT_INI_OS = Dia(2020, 1, 2);
       },
       "O campo COD_DOC_OS será obrigatório quando informado o campo DT_INI_OS.", true},
      {"K210 DT_INI_OS after the period",
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK210New();
         r->COD_DOC_OS = "OS";
         r->DT_INI_OS = Dia(2020, 2, 1);
         // This end date is outside the period too, so the message shows that the start is
         // compared with the K100 first.
         r->DT_FIN_OS = Dia(2020, 2, 2);
       },
       "O campo DT_INI_OS deve ser menor ou igual a DT_FIN do registro K100.", true},
      {"K210 DT_FIN_OS zero fails before the order check",
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK210New();
         r->COD_DOC_OS = "OS";
         // DT_FIN_OS stays zero, which is both outside January and before 2 January; the period
         // message comes first.
         r->DT_INI_OS = Dia(2020, 1, 2);
       },
       "O campo DT_FIN_OS deve estar compreendido no período de apuração do Registro K100", true},
      {"K210 DT_INI_OS after DT_FIN_OS",
       [](TAmbienteK& a) {
         a.K100();
         auto* r = a.k.RegistroK210New();
         r->COD_DOC_OS = "OS";
         r->DT_FIN_OS = Dia(2020, 1, 10);
         // 10 and 11 January both lie in the period, so only the order of the two dates can fail.
         r->DT_INI_OS = Dia(2020, 1, 11);
       },
       "O campo DT_INI_OS não pode ser maior do que o campo DT_FIN_OS", true},
      {"K220 DT_MOV",
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK220New()->DT_MOV = Dia(2020, 2, 1);
       },
       "A data deve estar compreendida no período informado nos campos DT_INI e DT_FIN do Registro K100", false},
      {"K230 DT_INI_OP missing",
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK230New()->DT_FIN_OP = Dia(2020, 1, 5);
       },
       "O campo DT_INI_OP será obrigatório conforme informação do campo COD_DOC_OP ou DT_FIN_OP", false},
      {"K230 COD_DOC_OP missing",
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK230New()->DT_INI_OP = Dia(2020, 1, 5);
       },
       "O campo COD_DOC_OP será obrigatório conforme informação do campo DT_INI_OP ou DT_FIN_OP", false},
      {"K235 DT_SAIDA before the production",
       [](TAmbienteK& a) {
         a.K100();
         auto* op = a.k.RegistroK230New();
         op->DT_INI_OP = Dia(2020, 1, 5);
         op->COD_DOC_OP = "OP";
         // 4 January is inside the period but a day before the K230 start of 5 January.
         a.k.RegistroK235New()->DT_SAIDA = Dia(2020, 1, 4);
       },
       "A data de saída deve ser igual ou posterior ao início da produção, informado em DT_INI_OP do Registro K230", false},
      {"K250 DT_PROD",
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK250New()->DT_PROD = Dia(2019, 12, 31);
       },
       "A data deve estar compreendida no período informado nos campos DT_INI e DT_FIN do Registro K100", false},
      {"K260 DT_SAIDA",
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK260New()->DT_SAIDA = Dia(2020, 2, 1);
       },
       "A data de saída deve ser menor ou igual a DT_FIN do Registro K100", false},
      {"K280 DT_EST equal to the K100 start",
       [](TAmbienteK& a) {
         a.K100();
         // The stock date must be strictly earlier, so even the first day of the period is
         // refused.
         a.k.RegistroK280New()->DT_EST = Dia(2020, 1, 1);
       },
       "A data do estoque que está sendo corrigido deve ser anterior à data informada no campo DT_INI do Registro K100", false},
      {"K290 DT_INI_OP missing",
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK290New()->COD_DOC_OP = "OP";
       },
       "O campo DT_INI_OP será obrigatório conforme informação do campo COD_DOC_OP ou DT_FIN_OP", false},
      {"K290 COD_DOC_OP missing",
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK290New()->DT_INI_OP = Dia(2020, 1, 4);
       },
       "O campo COD_DOC_OP será obrigatório conforme informação do campo DT_INI_OP ou DT_FIN_OP", false},
      {"K291 QTD zero",
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK290New();
         // The limit is exclusive: zero is refused just like the -1 of the next row.
         a.k.RegistroK291New()->QTD = 0;
       },
       "Não é admitida quantidade negativa, valor deve ser maior que zero, informado em QTD do Registro K291", false},
      {"K292 QTD negative",
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK290New();
         a.k.RegistroK292New()->QTD = -1;
       },
       "Não é admitida quantidade negativa, valor deve ser maior que zero, informado em QTD do Registro K292", false},
      {"K300 DT_PROD",
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK300New()->DT_PROD = Dia(2020, 2, 1);
       },
       "A data deve estar compreendida no período informado nos campos DT_INI e DT_FIN do Registro K100", false},
      {"K301 QTD zero",
       [](TAmbienteK& a) {
         a.K100();
         // K300 needs a valid date, since its own check could otherwise supply the message.
         a.k.RegistroK300New()->DT_PROD = Dia(2020, 1, 2);
         a.k.RegistroK301New();
       },
       "Não é admitida quantidade negativa, valor deve ser maior que zero, informado em QTD do Registro K301", false},
      {"K302 QTD zero",
       [](TAmbienteK& a) {
         a.K100();
         a.k.RegistroK300New()->DT_PROD = Dia(2020, 1, 2);
         a.k.RegistroK302New();
       },
       "Não é admitida quantidade negativa, valor deve ser maior que zero, informado em QTD do Registro K302", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    TAmbienteK a;
    // Filling stays outside the try, so an exception while records are created fails the test
    // instead of being compared with the expected text.
    c.Preencher(a);
    try {
      a.Escrever();
      ADD_FAILURE() << "no exception";
    } catch (const EZAVaSPEDFiscalException& e) {
      // The more specific handler comes first, so each of the two proves one value of Fiscal: the
      // message alone would not tell the exception types apart.
      EXPECT_TRUE(c.Fiscal);
      EXPECT_EQ(e.Message(), c.Mensagem);
    } catch (const Exception& e) {
      EXPECT_FALSE(c.Fiscal);
      EXPECT_EQ(e.Message(), c.Mensagem);
    }
  }
}

TEST(BlocoK, ChecksAcceptTheirLimits) {
  TAmbienteK a;
  a.K100();
  auto* k200 = a.k.RegistroK200New();
  // 0.75 of a day is 18:00, so comparing the raw value with midnight of 31 January would refuse
  // it.
  k200->DT_EST = Dia(2020, 1, 31) + 0.75;  // the time of day plays no part
  k200->IND_EST = estPropInformantePoder;
  a.k.RegistroK280New()->DT_EST = Dia(2019, 12, 31);  // one day before DT_INI
  auto* k210 = a.k.RegistroK210New();
  k210->COD_DOC_OS = "OS";
  // Start and end may be the same day, and that day may be the last of the period.
  k210->DT_INI_OS = k210->DT_FIN_OS = Dia(2020, 1, 31);
  EXPECT_NO_THROW(a.Escrever());
}

namespace {

// Every record of block K, once, with valid dates and quantities.
void PreencherTudo(TBloco_K& k, TDateTime AIni, TDateTime AFin) {
  k.RegistroK001()->IND_MOV = imComDados;
  auto* k100 = k.RegistroK100New();
  k100->DT_INI = AIni;
  k100->DT_FIN = AFin;
  auto* k200 = k.RegistroK200New();
  // The K200 date must be the end of the period, while the movement dates below may be its first
  // day.
  k200->DT_EST = AFin;
  k200->COD_ITEM = "I1";
  k200->QTD = 1;
  auto* k210 = k.RegistroK210New();
  k210->COD_DOC_OS = "OS";
  k210->DT_INI_OS = k210->DT_FIN_OS = AIni;
  // Children follow directly after their parent, because a New call attaches to the last one.
  k.RegistroK215New()->QTD_DES = 1;
  k.RegistroK220New()->DT_MOV = AIni;
  auto* k230 = k.RegistroK230New();
  k230->COD_DOC_OP = "OP";
  k230->DT_INI_OP = AIni;
  k.RegistroK235New()->DT_SAIDA = AIni;
  k.RegistroK250New()->DT_PROD = AIni;
  k.RegistroK255New()->DT_CONS = AIni;
  k.RegistroK260New()->DT_SAIDA = AIni;
  k.RegistroK265New();
  k.RegistroK270New();
  k.RegistroK275New();
  // One day before the start is the nearest date that K280 accepts.
  k.RegistroK280New()->DT_EST = AIni - 1;
  auto* k290 = k.RegistroK290New();
  k290->COD_DOC_OP = "OP2";
  k290->DT_INI_OP = AIni;
  k.RegistroK291New()->QTD = 1;
  k.RegistroK292New()->QTD = 1;
  k.RegistroK300New()->DT_PROD = AIni;
  k.RegistroK301New()->QTD = 1;
  k.RegistroK302New()->QTD = 1;
}

std::vector<std::string> GravarArquivo(int AAno, int AMes, bool APreencher) {
  // The folder object lives until the function returns, so the lines are read into memory first
  // and only they leave.
  tv::testing::efd::TPastaTemp pasta;
  TZAVaSPEDFiscal sped;
  TDateTime ini = Dia(AAno, AMes, 1);
  TDateTime fin = Dia(AMes == 12 ? AAno + 1 : AAno, AMes == 12 ? 1 : AMes + 1, 1) - 1;
  sped.SetDT_INI(ini);
  sped.SetDT_FIN(fin);
  // The version is fixed, whatever the year, so callers with different periods see the effect of
  // the period alone.
  sped.Bloco_0()->Registro0000()->COD_VER = vlVersao113;
  if (APreencher) PreencherTudo(*sped.Bloco_K(), ini, fin);
  sped.SetPath(pasta.Texto());
  sped.SetArquivo("efd.txt");
  sped.SaveFileTXT();
  return tv::testing::efd::LerLinhas(pasta.Caminho() / "efd.txt");
}

}  // namespace

TEST(BlocoK, FileWithEveryRecordPassesTheRecount) {
  auto linhas = GravarArquivo(2020, 3, true);
  EXPECT_EQ(tv::testing::efd::Recontar(linhas), "");
  std::vector<std::string> k;
  // Index 1 is the first character after the opening bar. The 9900 totals that mention K records
  // start with 9 and stay out of this list.
  for (auto& l : linhas)
    if (l[1] == 'K') k.push_back(tv::testing::efd::CodigoDe(l));
  EXPECT_EQ(k, (std::vector<std::string>{"K001", "K100", "K200", "K210", "K215", "K220", "K230", "K235",
                                         "K250", "K255", "K260", "K265", "K270", "K275", "K280", "K290",
                                         "K291", "K292", "K300", "K301", "K302", "K990"}));
  // The 22 lines are the codes listed above, once each, with K990 counting itself.
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|K990|22|"), linhas.end());
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|9900|K302|1|"), linhas.end());
}

TEST(BlocoK, BlockIsLeftOutBefore2016) {
  // The two months touch, and both files are filled under the same version, so only the start of
  // 2016 can explain the difference.
  for (auto [ano, mes, temK] : {std::tuple{2015, 12, false}, std::tuple{2016, 1, true}}) {
    SCOPED_TRACE(ano);
    auto linhas = GravarArquivo(ano, mes, true);
    bool achou = false;
    // The second search looks anywhere in the line, so a leftover 9900 total for a K record is
    // found as well as the record itself.
    for (auto& l : linhas) achou = achou || l[1] == 'K' || l.find("|K") != std::string::npos;
    EXPECT_EQ(achou, temK);
    EXPECT_EQ(tv::testing::efd::Recontar(linhas), "");
  }
}
