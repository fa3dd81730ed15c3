/*
 * Pins down the text of a single field and the handling of whole lines in the line buffer. Linha
 * starts a line with its register code, the field methods of TLinhaTXT append one field each and
 * can be chained, and GravaLinha or Add closes the line and puts it into the buffer. The buffer
 * goes to the file in portions or through WriteBuffer. Field lengths and failed checks are only
 * reported through OnError, while a missing file name throws.
 */
#include "efd_writer/zava_txt_class.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/builders.h"
#include "testing/efd_arquivo.h"

namespace {

// A line buffer with the settings under which the program writes its files.
struct TBuffer : TZAVaTXTClass {
  TBuffer() {
    Delimitador = "|";
    TrimString = true;
    CurMascara = "#0.00";
  }
};

// One field call and its expected text. Chave only names the case in a failure message; Campo must
// append exactly one field, because the comparison expects a single field after the register code.
struct TCaso {
  const char* Chave;
  std::function<void(TLinhaTXT&)> Campo;
  const char* Esperado;  // the field text
};

}  // namespace

// Text fields drop the delimiter, turn each control character into a blank and are then trimmed,
// so CR LF leaves two blanks inside the text. A width fills with zeros on the left, counts
// characters and not bytes, never cuts, and leaves an empty text empty.
TEST(TLinhaTXT, EveryFieldKey) {
  // Raw amounts are in ten-thousandths, so these are 2.345 and 2.355. Both are exact ties at two
  // decimals, and D rounds them to the even neighbour: 2,34 and 2,36. D(2) gives a double the same
  // result because it is first brought to four decimals.
  const Currency c2345 = Currency::FromRaw(23450), c2355 = Currency::FromRaw(23550);
  // DF, and D with three or more decimals, round ties away from zero instead: raw 12345 is 1.2345
  // and gives 1,235. The optional flag tests the value and not its text, so with the usual mask
  // 0.001 is written as 0,00 while 0.0 leaves the field empty. A result that rounds to zero loses
  // its minus sign. The 18-digit amounts must come out exact, which a detour through double could
  // not give.
  const TCaso casos[] = {
      {"T", [](TLinhaTXT& l) { l.T("  ABC "); }, "ABC"},
      {"T empty", [](TLinhaTXT& l) { l.T(""); }, ""},
      {"T delimiter and controls", [](TLinhaTXT& l) { l.T("A|B\r\nC\tD\x01"); }, "AB  C D"},
      {"T(n) fill", [](TLinhaTXT& l) { l.T("5", 2); }, "05"},
      {"T(n) empty stays empty", [](TLinhaTXT& l) { l.T("", 2); }, ""},
      {"T(n)? blanks only", [](TLinhaTXT& l) { l.T("   ", 3, true); }, ""},
      {"T(n) counts characters", [](TLinhaTXT& l) { l.T("ÇÃ", 3); }, "0ÇÃ"},
      {"T(n) longer is kept whole", [](TLinhaTXT& l) { l.T("5.102", 4); }, "5.102"},
      {"N zero", [](TLinhaTXT& l) { l.N(0); }, "0"},
      {"N(n)", [](TLinhaTXT& l) { l.N(7, 2); }, "07"},
      {"N(7)", [](TLinhaTXT& l) { l.N(3550308, 7); }, "3550308"},
      {"N(1) longer is kept whole", [](TLinhaTXT& l) { l.N(10, 1); }, "10"},
      {"N? zero", [](TLinhaTXT& l) { l.N(0, 0, true); }, ""},
      {"N(n)? non-zero", [](TLinhaTXT& l) { l.N(5, 2, true); }, "05"},
      {"D(2) double half to even down", [](TLinhaTXT& l) { l.D(2.345, 2); }, "2,34"},
      {"D(2) double half to even up", [](TLinhaTXT& l) { l.D(2.355, 2); }, "2,36"},
      {"D(2) Currency half to even down", [&](TLinhaTXT& l) { l.D(c2345, 2); }, "2,34"},
      {"D(2) Currency half to even up", [&](TLinhaTXT& l) { l.D(c2355, 2); }, "2,36"},
      {"D(2) zero", [](TLinhaTXT& l) { l.D(0.0, 2); }, "0,00"},
      {"D(2) negative", [](TLinhaTXT& l) { l.D(-1234.5, 2); }, "-1234,50"},
      {"D(2) rounds to zero without sign", [](TLinhaTXT& l) { l.D(-0.004, 2); }, "0,00"},
      {"D(2)? zero", [](TLinhaTXT& l) { l.D(0.0, 2, true); }, ""},
      {"D(2)? tiny", [](TLinhaTXT& l) { l.D(0.001, 2, true); }, "0,00"},
      {"D(n,d)", [](TLinhaTXT& l) { l.D(12.5, 2, false, 5); }, "12,50"},
      {"D(5) more than two decimals", [](TLinhaTXT& l) { l.D(12.5, 5); }, "12,50000"},
      {"D(6) more than two decimals", [](TLinhaTXT& l) { l.D(1.23456789, 6); }, "1,234568"},
      {"D(3) Currency", [](TLinhaTXT& l) { l.D(Currency::FromRaw(12345), 3); }, "1,235"},
      {"D(6)? zero", [](TLinhaTXT& l) { l.D(0.0, 6, true); }, ""},
      {"D(d,mask)", [](TLinhaTXT& l) { l.DM(12.5, "#0.000"); }, "12,500"},
      {"D(d,mask) five decimals", [](TLinhaTXT& l) { l.DM(2.5, "#0.00000"); }, "2,50000"},
      {"D(d,mask)? zero", [](TLinhaTXT& l) { l.DM(0.0, "#0.000", true); }, ""},
      {"DF(3)", [](TLinhaTXT& l) { l.DF(12.5, 3); }, "12,500"},
      {"DF(2) tie away from zero", [](TLinhaTXT& l) { l.DF(0.125, 2); }, "0,13"},
      {"DF(2) near tie", [](TLinhaTXT& l) { l.DF(2.675, 2); }, "2,68"},
      {"DF(6) tie", [](TLinhaTXT& l) { l.DF(1.0000005, 6); }, "1,000001"},
      {"DF(2) negative tie", [](TLinhaTXT& l) { l.DF(-0.125, 2); }, "-0,13"},
      {"DF(2) negative to zero", [](TLinhaTXT& l) { l.DF(-0.001, 2); }, "0,00"},
      {"DF(0)", [](TLinhaTXT& l) { l.DF(2.5, 0); }, "3"},
      {"DF(2) carry", [](TLinhaTXT& l) { l.DF(9.999, 2); }, "10,00"},
      {"DF(2) large", [](TLinhaTXT& l) { l.DF(123456789012.345, 2); }, "123456789012,35"},
      {"DF(4) small", [](TLinhaTXT& l) { l.DF(0.00005, 4); }, "0,0001"},
      {"DF(2)? zero", [](TLinhaTXT& l) { l.DF(0.0, 2, true); }, ""},
      {"DF(4) Currency exact", [](TLinhaTXT& l) { l.DF(Currency::FromRaw(123456789012345678), 4); },
       "12345678901234,5678"},
      {"D(2) Currency large exact", [](TLinhaTXT& l) { l.D(Currency::FromRaw(123456789012345678), 2); },
       "12345678901234,57"},
      {"DT?", [](TLinhaTXT& l) { l.DT(tv::testing::Dia(2020, 1, 31)); }, "31012020"},
      {"DT with time", [](TLinhaTXT& l) { l.DT(tv::testing::Dia(2020, 1, 31) + 0.75); }, "31012020"},
      {"DT? zero", [](TLinhaTXT& l) { l.DT(0); }, ""},
      {"DT zero", [](TLinhaTXT& l) { l.DT(0, false); }, ""},
      {"DT leap day", [](TLinhaTXT& l) { l.DT(tv::testing::Dia(2016, 2, 29)); }, "29022016"},
      {"VL none", [](TLinhaTXT& l) { l.VL(std::nullopt, 0, 2); }, ""},
      {"VL number", [](TLinhaTXT& l) { l.VL(2.5, 0, 2); }, "2,50"},
      {"VL(6,2)", [](TLinhaTXT& l) { l.VL(2.555, 6, 2); }, "2,56"},
      {"C enum", [](TLinhaTXT& l) { l.C(sdCancelado); }, "02"},
      {"C enum none", [](TLinhaTXT& l) { l.C(pfNenhum); }, ""},
      {"C text", [](TLinhaTXT& l) { l.C("A"); }, "A"},
      {"empty field", [](TLinhaTXT& l) { l.Vazio(); }, ""},
  };
  TBuffer b;
  for (const auto& c : casos) {
    // Starting a new line discards the one of the previous case, which was never stored, so the
    // cases do not affect each other.
    TLinhaTXT& l = b.Linha("X");
    c.Campo(l);
    // A line under construction has no closing delimiter yet; that is added when it is stored.
    EXPECT_EQ(l.Texto(), std::string("|X|") + c.Esperado) << c.Chave;
  }
}

// A decimal read from a file is written as read whatever its key, an empty
// one empty even where the key writes zero; a value the program sets takes
// the key's own format.
TEST(TLinhaTXT, DecimalsAsReadIgnoreTheKey) {
  // Lido takes the digits as an integer and the number of decimals read: 1250 with 2 stands for
  // 12,50, and 896000380 with 6 for 896,000380. The trailing zero is part of the text to be kept.
  const TDecimal seis = TDecimal::Lido(896000380, 6), dois = TDecimal::Lido(1250, 2),
                 zero = TDecimal::Lido(0, 6), vazio = TDecimal::Nenhum();
  // A zero that was read is written as 0,000000 even with the optional flag, whereas a zero set by
  // the program leaves the field empty. A program value also takes the decimals asked for, so raw
  // 12345 with 6 gives 1,234500.
  const TCaso casos[] = {
      {"D(6) six as read", [&](TLinhaTXT& l) { l.D(seis, 6); }, "896,000380"},
      {"D(2) six as read", [&](TLinhaTXT& l) { l.D(seis, 2, false, 6); }, "896,000380"},
      {"D(3) two as read", [&](TLinhaTXT& l) { l.D(dois, 3); }, "12,50"},
      {"DF(6)? zero as read", [&](TLinhaTXT& l) { l.DF(zero, 6, true); }, "0,000000"},
      {"DM mask two as read", [&](TLinhaTXT& l) { l.DM(dois, "#0.000"); }, "12,50"},
      {"VL(6,2) six as read", [&](TLinhaTXT& l) { l.VL(seis, 6, 2); }, "896,000380"},
      {"D(2) empty stays empty", [&](TLinhaTXT& l) { l.D(vazio, 2); }, ""},
      {"VL empty", [&](TLinhaTXT& l) { l.VL(vazio, 6, 2); }, ""},
      {"D(6) Currency set by the program", [](TLinhaTXT& l) { l.D(TDecimal(Currency::FromRaw(12345)), 6); },
       "1,234500"},
      {"D(3) Currency set by the program", [](TLinhaTXT& l) { l.D(TDecimal(Currency::FromRaw(125000)), 3); },
       "12,500"},
      {"D(2)? zero set by the program", [](TLinhaTXT& l) { l.D(TDecimal(), 2, true); }, ""},
      {"VL(6,2) double set by the program", [](TLinhaTXT& l) { l.VL(TDecimal(2.555), 6, 2); }, "2,56"},
  };
  TBuffer b;
  for (const auto& c : casos) {
    TLinhaTXT& l = b.Linha("X");
    c.Campo(l);
    EXPECT_EQ(l.Texto(), std::string("|X|") + c.Esperado) << c.Chave;
  }
}

// Records carried over from a file keep their texts below a fixed width; an
// over-long one is still reported.
TEST(TLinhaTXT, CarriedTextsKeepTheirForm) {
  TBuffer b;
  std::vector<std::string> erros;
  b.OnError = [&](const std::string& m) { erros.push_back(m); };
  // Turns off the zero fill but not the length check.
  b.ManterForma = true;
  TLinhaTXT& l = b.Linha("C600");
  l.T("1", 4).T("ÇÃ", 3).T("", 3).T("12345", 4);
  EXPECT_EQ(l.Texto(), "|C600|1|ÇÃ||12345");
  // Only "12345" exceeds its width of 4; the shorter texts and the empty one raise no message.
  EXPECT_EQ(erros.size(), 1u);
  b.ManterForma = false;
  // With the setting off again the same call fills to the full width, so the switch acts on the
  // fields written after it.
  EXPECT_EQ(b.Linha("C600").T("1", 4).Texto(), "|C600|0001");
}

// With the mask "#" the decimals stay in the number and only the separator is missing: 1234.567 is
// rounded to 1234.57 and written as 123457.
TEST(TLinhaTXT, MaskWithoutSeparatorWritesTheDigits) {
  TBuffer b;
  b.CurMascara = "#";
  EXPECT_EQ(b.Linha("X").D(1234.567, 2).Texto(), "|X|123457");
  // Here an optional amount that rounds to zero leaves the field empty, while the mask "#0.00"
  // writes 0,00 for the same call.
  EXPECT_EQ(b.Linha("X").D(0.001, 2, true).Texto(), "|X|");
  // LFill returns the field with its leading delimiter and fills the digits with zeros to the
  // width of 8.
  EXPECT_EQ(b.LFill(1234.567, 8, 2, true), "|00123457");
  EXPECT_EQ(b.LFill(0.001, 8, 2, true), "|");
}

TEST(TLinhaTXT, OverLongValuesAreReportedWithRegisterAndField) {
  TBuffer b;
  std::vector<std::string> erros;
  b.OnError = [&](const std::string& m) { erros.push_back(m); };
  // The register code counts as field 1, so "ok" is field 2 and the two long values are fields 3
  // and 4. The last text has three characters in five bytes and fits its width of 3, so it raises
  // no message.
  b.Linha("C100").T("ok").T("12345", 3).N(1234, 2).T("ÇÃO", 3);
  // The long values are still written whole; the check reports them and cuts nothing.
  EXPECT_EQ(b.LinhaAtual().Texto(), "|C100|ok|12345|1234|ÇÃO");
  EXPECT_EQ(erros, (std::vector<std::string>{
                       "Registro C100, campo 3: o valor \"12345\" excede o tamanho de 3 caracteres.",
                       "Registro C100, campo 4: o valor \"1234\" excede o tamanho de 2 caracteres."}));
}

// Add returns the index of the stored line, or -1 when nothing but blanks was given. Lines are
// counted under the code in their first field, also when they come from an event.
TEST(TZAVaTXTClass, AddTrimsSkipsEmptyAndCountsByRegister) {
  TBuffer b;
  EXPECT_EQ(b.Add(""), -1);
  EXPECT_EQ(b.Add(" \t "), -1);
  EXPECT_EQ(b.Add("|C100|A"), 0);
  EXPECT_EQ(b.Add("  |C170|B  "), 1);
  EXPECT_EQ(b.Add("|C170|C"), 2);
  // Passing false stores the text without a closing delimiter, and the line still counts under its
  // register.
  EXPECT_EQ(b.Add("|C100|D", false), 3);
  EXPECT_EQ(b.Conteudo(), (std::vector<std::string>{"|C100|A|", "|C170|B|", "|C170|C|", "|C100|D"}));
  EXPECT_EQ(b.Contagem("C100"), 2);
  EXPECT_EQ(b.Contagem("C170"), 2);
  EXPECT_EQ(b.Contagem("C190"), 0);
  EXPECT_EQ(b.LinhasGravadas(), 4);
  b.Linha("C190").T("x");
  // The handler sees the line before it is closed, so the added field ends up inside the final
  // delimiter.
  b.GravaLinha([](std::string& l) { l += "|y"; });
  EXPECT_EQ(b.Conteudo().back(), "|C190|x|y|");
  // A handler that leaves its text empty adds no line, so an event without output changes neither
  // the content nor the counts.
  b.EventoLinha([](std::string&) {});
  b.EventoLinha([](std::string& l) { l = "|Z"; });
  EXPECT_EQ(b.Contagem("Z"), 1);
  // Four lines from Add, one from GravaLinha and one from the second event make 6.
  EXPECT_EQ(b.LinhasGravadas(), 6);
}

// The buffer size of 1000 is a threshold: 999 lines stay in memory and no file exists, and the
// next line writes the whole portion. WriteBuffer then appends the remainder to the same file.
TEST(TZAVaTXTClass, PortionsReachTheFileAsWindows1252WithCRLF) {
  tv::testing::efd::TPastaTemp pasta;
  TBuffer b;
  b.SetNomeArquivo((pasta.Caminho() / "a.txt").string());
  b.SetLinhasBuffer(1000);
  for (int i = 0; i < 999; ++i) b.Add("|0200|ç" + std::to_string(i));
  EXPECT_FALSE(std::filesystem::exists(pasta.Caminho() / "a.txt"));
  b.Add("|0200|última");
  EXPECT_EQ(b.LinhasPendentes(), 0);
  b.Add("|0990|1001");
  b.WriteBuffer();
  std::string bytes = tv::testing::ReadFile(pasta.Caminho() / "a.txt");
  // The letter takes two bytes in the source text and one byte, E7, in the file. The literal is
  // split because the following 0 would otherwise be read as part of the hexadecimal escape.
  EXPECT_EQ(bytes.substr(0, 10), "|0200|\xE7" "0|\r");
  EXPECT_EQ(bytes.substr(bytes.size() - 13), "|0990|1001|\r\n");  // no BOM above, CR LF at the end
  auto linhas = tv::testing::efd::LerLinhas(pasta.Caminho() / "a.txt");
  ASSERT_EQ(linhas.size(), 1001u);
  // The last line of the first portion and the first one after it must follow each other without a
  // gap or repetition.
  EXPECT_EQ(linhas[999], "|0200|última|");
  EXPECT_EQ(linhas[1000], "|0990|1001|");
}

// The failed write must not lose the lines, so they can still be written once a name is set.
TEST(TZAVaTXTClass, WriteBufferWithoutNameKeepsTheLines) {
  TBuffer b;
  b.Add("|0000|X");
  try {
    b.WriteBuffer();
    // Reached only when nothing was thrown; FAIL leaves the test function, so the later steps do
    // not run after it.
    FAIL();
  } catch (const EZAVaTXTClassErro& e) {
    EXPECT_EQ(e.Message(), "\"NomeArquivo\" não especificado");
  }
  EXPECT_EQ(b.Conteudo(), std::vector<std::string>{"|0000|X|"});
  try {
    b.LoadFromFile();
    FAIL();
  } catch (const EZAVaTXTClassErro& e) {
    EXPECT_EQ(e.Message(), "\"Nome do Arquivo\" não especificado");
  }
}

// Without a handler a failed check has no effect, and a condition that holds reports nothing.
// Placeholders are replaced in order by the arguments given; with no arguments the text passes
// through with its %s intact.
TEST(TZAVaTXTClass, CheckFormatsAndOnlyReports) {
  TBuffer b;
  std::vector<std::string> erros;
  b.Check(false, "sem handler");
  b.OnError = [&](const std::string& m) { erros.push_back(m); };
  b.Check(true, "nunca");
  b.Check(false, "Item %s do registro %s");
  b.Check(false, "Item %s do registro %s", {"0001", "C425"});
  EXPECT_EQ(erros, (std::vector<std::string>{"Item %s do registro %s", "Item 0001 do registro C425"}));
}
