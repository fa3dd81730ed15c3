/*
 * Drives TIniFile against real files in a temporary folder and TMemIniFile against lines in
 * memory. The file tests write raw bytes, act through the class and then compare the bytes on disk
 * as well as the values read back, so that damage to neighbouring lines shows up and not just a
 * wrong value. Within a test the steps build on each other: the expected text is edited along with
 * each write, so their order matters. The last test runs the same values through both forms,
 * because they must agree on quoting.
 */
#include "platform/ini/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "helpers/core_types.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture object for each test, so the folder and the file count start
// afresh and one test's files do not reach the next.
class IniFile : public ::testing::Test {
 protected:
  static std::string Ler(const fs::path& p) { return tv::testing::ReadFile(p); }
  static void Escrever(const fs::path& p, const std::string& bytes) { tv::testing::WriteFile(p, bytes); }
  // Counts the direct entries of the folder, whatever their type; a temporary file left behind by
  // a write raises the number.
  size_t Arquivos() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()));
  }
  tv::testing::TTempFolder temporaria{"platform_ini"};
  // Initialised from temporaria, and members are initialised in order of declaration, so it must
  // stay below it.
  const fs::path pasta = temporaria.Path();
};

// Windows-1252 bytes, mixed line ends, comments and blanks.
const std::string kServidor =
    "; configuração do servidor\r\n"
    "[PGSQL]\r\n"
    "Servidor = 10.0.0.1 \r\n"
    "Porta=abc\r\n"
    "Banco=\"calvex\"\r\n"
    "Usu\xE1rio=jos\xE9\r\n"
    "\r\n"
    "[Geral]\n"
    "Codigo=0\n"
    "Motivo=antigo\n"
    "; fim\n"
    "[Outra]\r\n"
    "x=1";

TEST_F(IniFile, Reads) {
  Escrever(pasta / "SERVIDOR.INI", kServidor);
  const TIniFile ini(pasta / "SERVIDOR.INI");
  EXPECT_EQ(ini.ReadString("pgsql", "SERVIDOR", ""), "10.0.0.1");
  EXPECT_EQ(ini.ReadString("PGSQL", "Banco", ""), "calvex");
  // The file holds á as the single byte E1 while the key asked for is an upper-case UTF-8 Á, so
  // the match needs both the conversion and case folding beyond ASCII.
  EXPECT_EQ(ini.ReadString("PGSQL", "USUÁRIO", ""), "josé");
  EXPECT_EQ(ini.ReadString("PGSQL", "Senha", "padrão"), "padrão");
  EXPECT_EQ(ini.ReadInteger("PGSQL", "Porta", 5432), 5432);  // not a number
  EXPECT_EQ(ini.ReadInteger("PGSQL", "Ausente", 5432), 5432);
  EXPECT_EQ(ini.ReadInteger("Outra", "x", 0), 1);
  EXPECT_TRUE(ini.ReadBool("Outra", "x", false));
  EXPECT_FALSE(ini.ReadBool("Geral", "Codigo", true));
  EXPECT_TRUE(ini.SectionExists("geral"));
  EXPECT_FALSE(ini.SectionExists("; fim"));
  EXPECT_TRUE(ini.ValueExists("Geral", "motivo"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"PGSQL", "Geral", "Outra"}));
  EXPECT_EQ(ini.ReadSection("Geral"), (std::vector<std::string>{"Codigo", "Motivo"}));
  EXPECT_EQ(ini.ReadSectionValues("Outra"), (std::vector<std::string>{"x=1"}));
  const TIniFile ausente(pasta / "nao.ini");
  EXPECT_EQ(ausente.ReadString("a", "b", "d"), "d");
  EXPECT_TRUE(ausente.ReadSections().empty());
}

TEST_F(IniFile, WriteKeepsEveryOtherByte) {
  const fs::path arquivo = pasta / "Tulvo_Sped.ini";
  Escrever(arquivo, kServidor);
  TIniFile ini(arquivo);
  ini.WriteString("geral", "CODIGO", "-1");
  ini.WriteString("Geral", "Motivo", "falha: linha1\r\nlinha2");
  std::string esperado = kServidor;
  // The key is written as CODIGO, yet the line keeps the spelling Codigo found in the file.
  esperado.replace(esperado.find("Codigo=0"), 8, "Codigo=-1");
  // CR and LF each become one blank, hence two blanks between linha1 and linha2.
  esperado.replace(esperado.find("Motivo=antigo"), 13, "Motivo=falha: linha1  linha2");
  EXPECT_EQ(Ler(arquivo), esperado);
  EXPECT_EQ(ini.ReadString("Geral", "Motivo", ""), "falha: linha1  linha2");

  // A missing key goes after the last key of its section, a missing section at the end.
  ini.WriteInteger("PGSQL", "Porta", 5433);
  ini.WriteString("Geral", "Novo", "ção");
  ini.WriteString("Nova", "k", "v");
  esperado.replace(esperado.find("Porta=abc"), 9, "Porta=5433");
  // The last key of Geral is Motivo, so the new line lands before the closing comment. It ends in
  // CR LF although the lines around it end in a bare LF.
  esperado.insert(esperado.find("; fim"), "Novo=\xE7\xE3o\r\n");
  // The text ends in x=1 without a line end, so that line is closed with CR LF first; otherwise
  // the header would be glued to the value.
  esperado += "\r\n[Nova]\r\nk=v\r\n";
  EXPECT_EQ(Ler(arquivo), esperado);
  EXPECT_EQ(ini.ReadString("Geral", "Novo", ""), "ção");
  EXPECT_EQ(Arquivos(), 1u);  // no temporary file left behind
}

// Several keys at once: the bytes of one write after the other, whatever the
// file held (the independent oracle is the one-key write).
TEST_F(IniFile, SeveralKeysAtOnceWriteWhatOneAfterTheOtherWrites) {
  // The null entry stands for no file at all, the empty string for a file of zero bytes. Two
  // entries end without a line break right where a key or the section must be added.
  const char* inicios[] = {nullptr, "", "[Geral]\r\nCodigo=0\r\nMotivo=x\r\n[Outra]\r\na=1",
                           "[geral]", "\xEF\xBB\xBF[Geral]\r\nMotivo=\xC3\xA7\r\n", "; só um comentário"};
  for (const char* inicio : inicios) {
    SCOPED_TRACE(inicio ? inicio : "(no file)");
    const fs::path juntos = pasta / "juntos.ini", separados = pasta / "separados.ini";
    // The names are reused in each round; removing both files keeps the null case a true missing
    // file wherever it stands in the list.
    fs::remove(juntos);
    fs::remove(separados);
    if (inicio) {
      Escrever(juntos, inicio);
      Escrever(separados, inicio);
    }
    TIniFile(juntos).WriteStrings("Geral", {{"Codigo", "-1"}, {"Motivo", "Execução\r\nnão concluída"}, {"Novo", "n"}});
    TIniFile um(separados);
    um.WriteString("Geral", "Codigo", "-1");
    um.WriteString("Geral", "Motivo", "Execução\r\nnão concluída");
    um.WriteString("Geral", "Novo", "n");
    EXPECT_EQ(Ler(juntos), Ler(separados));
    // A new instance has no cache yet, so the value comes from the disk.
    EXPECT_EQ(TIniFile(juntos).ReadString("Geral", "Motivo", ""), "Execução  não concluída");
  }
  EXPECT_EQ(Arquivos(), 2u);
}

TEST_F(IniFile, CreatesEraseAndDelete) {
  const fs::path arquivo = pasta / "novo.ini";
  TIniFile ini(arquivo);
  ini.WriteString("Geral", "Codigo", "1");
  ini.WriteBool("Geral", "Ativo", true);
  EXPECT_EQ(Ler(arquivo), "[Geral]\r\nCodigo=1\r\nAtivo=1\r\n");
  ini.WriteString("B", "x", "2");
  ini.DeleteKey("geral", "codigo");
  EXPECT_EQ(Ler(arquivo), "[Geral]\r\nAtivo=1\r\n[B]\r\nx=2\r\n");
  ini.EraseSection("GERAL");
  EXPECT_EQ(Ler(arquivo), "[B]\r\nx=2\r\n");
  // Deleting what does not exist must be a silent no-op that leaves the bytes alone.
  ini.DeleteKey("B", "ausente");
  ini.EraseSection("ausente");
  EXPECT_EQ(Ler(arquivo), "[B]\r\nx=2\r\n");
}

TEST_F(IniFile, SeesChangesMadeByOthersAndKeepsRights) {
  const fs::path arquivo = pasta / "a.ini";
  Escrever(arquivo, "[s]\r\nk=1\r\n");
  ::chmod(arquivo.c_str(), 0600);
  TIniFile ini(arquivo);
  EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
  // The new text is one byte longer than the old, so the two differ in size even if both writes
  // fall within the same timestamp.
  Escrever(arquivo, "[s]\r\nk=22\r\n");
  EXPECT_EQ(ini.ReadString("s", "k", ""), "22");
  ini.WriteString("s", "k", "3");
  struct stat st {};
  ASSERT_EQ(::stat(arquivo.c_str(), &st), 0);
  // A write swaps in a new file, which would get default rights unless the old mode is carried
  // over.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A folder that cannot be written: the failure is reported, the file stays.
  const fs::path ro = pasta / "ro";
  fs::create_directory(ro);
  Escrever(ro / "b.ini", "[s]\r\nk=1\r\n");
  ::chmod(ro.c_str(), 0500);
  // Root passes over folder permissions, so the write would succeed there. The checks inside are
  // EXPECT and not ASSERT, so that a failure still reaches the chmod that makes the folder
  // writable again.
  if (::geteuid() != 0) {
    TIniFile b(ro / "b.ini");
    EXPECT_THROW(b.WriteString("s", "k", "2"), Exception);
    EXPECT_EQ(Ler(ro / "b.ini"), "[s]\r\nk=1\r\n");
  }
  ::chmod(ro.c_str(), 0700);
}

TEST_F(IniFile, WritesThroughALink) {
  Escrever(pasta / "real.ini", "[s]\r\nk=1\r\n");
  fs::create_symlink("real.ini", pasta / "link.ini");
  TIniFile(pasta / "link.ini").WriteString("s", "k", "2");
  // Replacing the link's own path would turn it into a plain file and leave real.ini at k=1.
  EXPECT_TRUE(fs::is_symlink(pasta / "link.ini"));
  EXPECT_EQ(Ler(pasta / "real.ini"), "[s]\r\nk=2\r\n");
}

TEST_F(IniFile, Utf8FileWithByteOrderMarkStaysUtf8) {
  const fs::path arquivo = pasta / "u.ini";
  Escrever(arquivo, "\xEF\xBB\xBF[s]\r\nnome=ção\r\n");
  TIniFile ini(arquivo);
  EXPECT_EQ(ini.ReadString("S", "nome", ""), "ção");
  ini.WriteString("s", "outro", "é");
  // The added é must be two UTF-8 bytes here, not the single E9 of Windows-1252.
  EXPECT_EQ(Ler(arquivo), "\xEF\xBB\xBF[s]\r\nnome=ção\r\noutro=é\r\n");
}

}  // namespace

TEST(MemIniFile, QuotesKeptWhenAsked) {
  TMemIniFile ini;
  ini.SetStrings({"[S]", "A= \"x\" ", "B='y'"}, false);
  EXPECT_EQ(ini.ReadString("S", "A", ""), "\"x\"");
  EXPECT_EQ(ini.ReadString("S", "B", ""), "'y'");
  ini.SetStrings({"[S]", "A= \"x\" "});
  EXPECT_EQ(ini.ReadString("S", "A", ""), "x");
}

TEST(MemIniFile, ReadsWritesAndListsLikeTheFileForm) {
  TMemIniFile ini;
  ini.SetStrings({"; comentário", "[NFSe_SP_P]", "Usar = NFSe_SVAN_P", "[Outra]", "A=\"1\"", "b=x",
                  "[nfse_sp_p]", "Extra=2", "Usar=segunda"});
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"NFSe_SP_P", "Outra"}));
  EXPECT_TRUE(ini.SectionExists("NFSE_SP_P"));
  EXPECT_EQ(ini.ReadString("nfse_sp_p", "USAR", "?"), "NFSe_SVAN_P");  // first of a repeated key
  // The two headers differ only in case and form one section; the listing still shows the repeated
  // Usar, though reads take the first.
  EXPECT_EQ(ini.ReadSection("NFSe_SP_P"), (std::vector<std::string>{"Usar", "Extra", "Usar"}));
  EXPECT_EQ(ini.ReadInteger("Outra", "a", 0), 1);
  EXPECT_EQ(ini.ReadInteger("Outra", "b", 7), 7);
  EXPECT_FALSE(ini.ValueExists("Outra", "c"));

  ini.WriteString("Outra", "b", "linha\r\nnova ");
  ini.WriteBool("Nova", "Flag", true);
  EXPECT_EQ(ini.ReadString("Outra", "B", ""), "linha  nova ");
  EXPECT_TRUE(ini.ReadBool("nova", "flag", false));
  ini.DeleteKey("Outra", "A");
  ini.EraseSection("nfse_sp_p");
  // The value ends in a blank, so its line carries quotes. Erasing the section removed the keys
  // from both of its headers.
  EXPECT_EQ(ini.GetStrings(), (std::vector<std::string>{"[Outra]", "b=\"linha  nova \"", "[Nova]", "Flag=1"}));
}

// Values that the reader's trimming or quote stripping would change are
// written inside quotes; the rest as they are.
TEST_F(IniFile, ValuesWithEdgeBlanksOrQuotesReadBackAsWritten) {
  // Each value is paired with the text expected after the equals sign. For "a" in quotes the line
  // holds two pairs: the reader strips one and the other survives. Quotes in the middle of a value
  // need no protection.
  const struct {
    const char* valor;
    const char* linha;
  } casos[] = {{" ", "\" \""},       {"\"a\"", "\"\"a\"\""}, {"  x  ", "\"  x  \""},
               {"'b'", "\"'b'\""},   {"'", "\"'\""},         {"\tt", "\"\tt\""},
               {"a \"b\" c", "a \"b\" c"}, {"", ""},          {"plano", "plano"}};
  const fs::path arquivo = pasta / "valores.ini";
  TIniFile ini(arquivo);
  TMemIniFile mem;
  for (const auto& c : casos) {
    ini.WriteString("S", "k", c.valor);
    // The default "?" tells a missing key from the empty value, which must read back as empty.
    EXPECT_EQ(ini.ReadString("S", "k", "?"), c.valor) << c.valor;
    // The CR LF in the search pins the end of the value; without it the empty case would match any
    // line for k.
    EXPECT_NE(Ler(arquivo).find(std::string("k=") + c.linha + "\r\n"), std::string::npos) << c.valor;
    mem.WriteString("S", "k", c.valor);
    EXPECT_EQ(mem.ReadString("S", "k", "?"), c.valor) << c.valor;
    // The memory form's lines read back the same through a new instance.
    TMemIniFile outra;
    outra.SetStrings(mem.GetStrings());
    EXPECT_EQ(outra.ReadString("S", "k", "?"), c.valor) << c.valor;
  }
}
