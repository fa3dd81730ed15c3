// The administrator's writer of "SERVIDOR.INI": what it writes deciphers to
// what was given, under the installation's key, and what it refuses leaves
// the file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/tulvo_util.h"
#include "platform/ini/ini_file.h"
#include "testing/temp_folder.h"
#include "tools/ambiente_erp.h"

namespace {

namespace fs = std::filesystem;
using tv::testing::ReadFile;
using tv::testing::WriteFile;

// Each test gets its own temporary folder with a settings file that holds the key and a place for
// the INI file. Rodar hands the password to the tool on standard input and returns its exit status
// and error text. The tests then read the INI file back, through TIniFile and as raw text. One
// test follows a successful write; the other runs a table of refusals and compares the file with
// its earlier content.
const std::string kChave = "ChaveDoTesteDoServidorIni-0123456789-abcdefghijklmnopqrstuvwxyzABCDE";

struct ServidorIni : ::testing::Test {
  tv::testing::TTempFolder pasta{"servidor_ini"};
  fs::path cfg = pasta / "TulvoSped.cfg";
  fs::path ini = pasta / "SERVIDOR.INI";

  void SetUp() override {
    // A fatal failure here keeps the test body from running, so a key edited to another length
    // shows up here and not as a puzzling decipher error.
    ASSERT_EQ(kChave.size(), 68u);
    WriteFile(cfg, "[Seguranca]\r\nChaveCriptografia=" + kChave + "\r\n");
    ::chmod(cfg.c_str(), 0600);
  }
  // The tool with `senha` as its standard input.
  tv::tools::TResultadoExecucao Rodar(std::vector<std::string> args, const std::string& senha) {
    WriteFile(pasta / "senha", senha);
    // Bash takes the first argument after the script as $0, here the tool, and the rest as "$@",
    // so values with spaces or line breaks arrive whole. SENHA carries only the path of the
    // password file, never the password.
    std::vector<std::string> argv = {"/bin/bash", "-c", "exec \"$0\" \"$@\" <\"$SENHA\"", TV_SERVIDOR_INI_EXE,
                                     "--cfg", cfg.string(), "--pasta", pasta.Path().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    tv::tools::TOpcoesRodar o;
    o.RespeitarPermissoes = false;
    return tv::tools::Executar(argv, {"SENHA=" + (pasta / "senha").string()}, o);
  }
};

TEST_F(ServidorIni, GravaCifradoEMantemOResto) {
  // Server is there to be replaced; Extra and the section Outra are there to survive the write.
  WriteFile(ini, "[Outra]\r\nChave=1\r\n[PGSQL]\r\nServer=antigo\r\nExtra=x\r\n");
  const auto r = Rodar({"--server", "db.local", "--port", "5433", "--database", "erp", "--user", "calvex"},
                       "s3nha com espaço\r\n");
  ASSERT_EQ(r.Saida, 0) << r.Erro;
  const TIniFile f(ini);
  EXPECT_EQ(f.ReadString("PGSQL", "Server", ""), "db.local");
  EXPECT_EQ(f.ReadString("PGSQL", "Port", ""), "5433");
  EXPECT_EQ(f.ReadString("PGSQL", "Database", ""), "erp");
  EXPECT_EQ(TTulvoUtil::Criptografia("D", f.ReadString("PGSQL", "User", ""), kChave), "calvex");
  // The line break that ended the password on standard input is not part of it, while the inner
  // spaces and the non-ASCII letter are.
  EXPECT_EQ(TTulvoUtil::Criptografia("D", f.ReadString("PGSQL", "Password", ""), kChave), "s3nha com espaço");
  EXPECT_EQ(f.ReadString("PGSQL", "Extra", ""), "x");
  EXPECT_EQ(f.ReadString("Outra", "Chave", ""), "1");
  // The raw text is searched as well, because a plain copy under some other key would escape the
  // reads above.
  const std::string texto = ReadFile(ini);
  EXPECT_EQ(texto.find("calvex"), std::string::npos);
  EXPECT_EQ(texto.find("s3nha"), std::string::npos);
  EXPECT_EQ(r.Erro.find("s3nha"), std::string::npos);
}

TEST_F(ServidorIni, RecusaSemGravar) {
  const std::vector<std::string> base = {"--server", "h", "--database", "d", "--user", "u"};
  struct {
    const char* nome;
    std::vector<std::string> args;
    std::string senha;
    // 1 when the password or the settings file stops the run, 2 when the arguments themselves are
    // refused.
    int saida;
    mode_t modoCfg;
    const char* motivo;
  } casos[] = {
      {"no password", base, "", 1, 0600, "senha"},
      {"settings readable by others", base, "s\n", 1, 0644, "chmod 600"},
      {"a line break in a value", {"--server", "h\r\nUser=x", "--database", "d", "--user", "u"}, "s\n", 2, 0600,
       "controle"},
      {"a port that is no port", {"--server", "h", "--port", "99999", "--database", "d", "--user", "u"}, "s\n", 2,
       0600, "porta"},
      {"no user", {"--server", "h", "--database", "d"}, "s\n", 2, 0600, "uso:"},
      {"an unknown option", {"--senha", "s", "--server", "h", "--database", "d", "--user", "u"}, "s\n", 2, 0600,
       "uso:"},
  };
  const std::string antes = "[PGSQL]\r\nServer=antigo\r\n";
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // File and mode are set again for each case, so the 0644 of one case cannot cause the refusal
    // of the next.
    WriteFile(ini, antes);
    ::chmod(cfg.c_str(), c.modoCfg);
    const auto r = Rodar(c.args, c.senha);
    EXPECT_EQ(r.Saida, c.saida) << r.Erro;
    EXPECT_NE(r.Erro.find(c.motivo), std::string::npos) << r.Erro;
    EXPECT_EQ(ReadFile(ini), antes);
  }
}

}  // namespace
