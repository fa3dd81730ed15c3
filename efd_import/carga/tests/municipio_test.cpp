// The municipality lookup in the ERP's "TabelasGerais.xml".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "efd_import/carga/municipio.h"
#include "helpers/win1252.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test writes the same small table into a temporary folder and looks up cities in it, either
// through the static query on the ERP folder or through an object given the file's path. The
// folder is per test, but the ERP folder setting belongs to no object, so a test that sets it must
// clear it.
class MunicipioTest : public ::testing::Test {
 protected:
  fs::path Gravar(const std::string& nome, const std::string& bytes) {
    fs::path p = FPasta / nome;
    tv::testing::WriteFile(p, bytes);
    return p;
  }

  const tv::testing::TTempFolder FTemp{"tv_municipio"};
  // Initialised from FTemp, so it must stay declared after it.
  const fs::path FPasta = FTemp.Path();
};

// UTF-8 text of the table; the tests write it in each encoding.
const std::string kTabela =
    "<?xml version=\"1.0\"?>\r\n"
    "<ESTADO SIGLA=\"SP\" NOME=\"SÃO PAULO\"/>\r\n"
    "  <CIDADE CODIGO=\"1234567\" SIGLA=\"SP\" NOME=\"NOVA CIDADE\"/>\r\n"
    "  <CIDADE CODIGO=\"7654321\" SIGLA=\"RJ\" NOME=\"NOVA CIDADE\"/>\n"
    "  <CIDADE CODIGO=\"1111111\" SIGLA=\"SP\" NOME=\"NOVA CIDADE\"/>\r"
    "  <CIDADE CODIGO=\"3550308\" SIGLA=\"SP\" NOME=\"SÃO PAULO\"/>\r\n"
    "  <CIDADE CODIGO=\"5300108\" SIGLA=\"DF\" NOME=\"BRASÍLIA\">\r\n"
    "  <CIDADE CODIGO=\"ABCDEFG\" SIGLA=\"PR\" NOME=\"SEM CODIGO\"/>\r\n";

// Goes through Windows-1252 to get one byte per character, so the text may hold only characters of
// that code page. "Ã" is byte C3, code point U+00C3, and comes out as C3 00, low byte first after
// the FF FE mark.
std::string Utf16LE(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (unsigned char c : tv::Utf8ToWin1252(utf8)) {
    char32_t cp = tv::Win1252ToCodePoint(c);  // every character here is in the BMP
    out.push_back(static_cast<char>(cp & 0xFF));
    out.push_back(static_cast<char>(cp >> 8));
  }
  return out;
}

TEST_F(MunicipioTest, FindsByStateAndExactNameInEveryEncoding) {
  const struct {
    const char* arquivo;
    // A std::string because the UTF-16 form is full of zero bytes, which would end a C string
    // early.
    std::string bytes;
  } arquivos[] = {
      {"ansi.xml", tv::Utf8ToWin1252(kTabela)},
      {"utf8.xml", "\xEF\xBB\xBF" + kTabela},
      {"utf16.xml", Utf16LE(kTabela)},
  };
  const struct {
    const char* nome;
    const char* uf;
    // Zero stands for no match.
    int32_t codigo;
  } casos[] = {
      {"NOVA CIDADE", "SP", 1234567},  // the first of two equal lines wins
      {"NOVA CIDADE", "RJ", 7654321},  // the state tells equal names apart
      {"Nova Cidade", "SP", 0},        // case-sensitive
      {"NOVA CIDADE", "MG", 0},
      {"SÃO PAULO", "SP", 3550308},    // not the state line: it lacks the marker
      {"BRASÍLIA", "DF", 5300108},     // closed by '>' alone
      {"NOVA", "SP", 0},               // whole names only
  };
  for (const auto& a : arquivos) {
    TTabelasGeraisXML::DefinirPastaErp(FPasta);
    fs::path p = Gravar(a.arquivo, a.bytes);
    // The lookup goes by the fixed file name, so each round's table replaces the one before.
    fs::rename(p, FPasta / TTabelasGeraisXML::kArquivo);
    for (const auto& c : casos)
      EXPECT_EQ(TTabelasGeraisXML::ConsultaIBGE(c.nome, c.uf), c.codigo) << a.arquivo << ": " << c.nome << "/" << c.uf;
  }
  // Otherwise the setting would still name this test's folder when later tests run.
  TTabelasGeraisXML::DefinirPastaErp({});
}

TEST_F(MunicipioTest, MatchFillsThePropertiesAndAMissKeepsThem) {
  TTabelasGeraisXML t(Gravar("t.xml", tv::Utf8ToWin1252(kTabela)));
  // The argument is UTF-8 and the file Windows-1252, so a match also proves the conversion.
  t.ConsultaCidade("SÃO PAULO", "SP");
  EXPECT_EQ(t.codigo_ibge, 3550308);
  EXPECT_EQ(t.uf, "SP");
  EXPECT_EQ(t.descricao, "SÃO PAULO");
  // Absent from the table: the call must return without throwing.
  t.ConsultaCidade("CAMPINAS", "SP");
  EXPECT_EQ(t.codigo_ibge, 3550308);
  EXPECT_EQ(t.descricao, "SÃO PAULO");
}

TEST_F(MunicipioTest, UnreadableFileOrCodeWithoutDigitsFails) {
  // Outside the try: constructing with a missing path must not throw, only the query does.
  TTabelasGeraisXML ausente(FPasta / "nao_existe.xml");
  try {
    ausente.ConsultaCidade("NOVA CIDADE", "SP");
    FAIL() << "no failure";
  } catch (const Exception& e) {
    // Where it was looked for.
    EXPECT_EQ(std::string(e.what()), "Não foi possível encontrar CIDADE em Tabelas Gerais.xml: o arquivo " +
                                         (FPasta / "nao_existe.xml").string() + " não existe.");
  }
  TTabelasGeraisXML t(Gravar("t.xml", kTabela));
  // Name and state match here, but "ABCDEFG" is no code: an exception, unlike a plain miss.
  EXPECT_THROW(t.ConsultaCidade("SEM CODIGO", "PR"), Exception);
}

}  // namespace
