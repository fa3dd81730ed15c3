// The README's commands for running TulvoSped by hand, run as they stand
// there: in a folder that looks like the project's (its files linked in,
// "build/release" being this build), against the loopback PostgreSQL server,
// the password given on standard input as a user would type it. The README
// cannot drift from what works.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ini/ini_file.h"
#include "testing/leia_me.h"
#include "testing/pgtest.h"
#include "testing/temp_folder.h"
#include "tools/ambiente_erp.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tv::testing::ReadFile;

TEST(LeiaMe, TulvoSpedAMaoNoExemplo) {
  if (std::string porque; !tv::tools::TAmbienteErp::Disponivel(&porque)) GTEST_SKIP() << porque;
  const fs::path fontes = tv::tools::PastaFontes();
  const std::string comandos = tv::testing::ComandosDoLeiaMe(ReadFile(fontes / "README.md"), "tulvosped-a-mao");
  ASSERT_NE(comandos.find("TulvoSped 1 2022-03-31"), std::string::npos) << comandos;

  tv::testing::TTempFolder pasta("leia_me");
  for (const auto& e : fs::directory_iterator(fontes)) {
    const std::string nome = e.path().filename().string();
    if (nome != "build" && nome != ".git") fs::create_directory_symlink(e.path(), pasta / nome);
  }
  fs::create_directories(pasta / "build");
  fs::create_directory_symlink(tv::tools::ExecutavelTulvoSped().parent_path().parent_path(),
                               pasta / "build" / "release");
  tv::testing::WriteFile(pasta / "passos.sh", "set -euo pipefail\n" + comandos);
  tv::testing::WriteFile(pasta / "senha", "senha-do-exemplo\n");

  auto& pg = tv::testing::TPgTestServer::Shared();
  std::vector<std::string> ambiente;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    const std::string nome = s.substr(0, s.find('='));
    if (nome.rfind("PG", 0) != 0 && nome != "TULVOSPED_CFG" && nome != "CALVEX_PROGRAMS_DIR") ambiente.push_back(s);
  }
  ambiente.push_back("PGHOST=" + pg.Host());
  ambiente.push_back("PGPORT=" + std::to_string(pg.Port()));
  ambiente.push_back("PGUSER=" + pg.User());
  tv::tools::TOpcoesRodar opcoes;
  opcoes.RespeitarPermissoes = false;
  const auto r = tv::tools::Executar({"/bin/bash", "-c", "cd \"$1\" && exec bash passos.sh <senha", "passos",
                                      pasta.Path().string()},
                                     ambiente, opcoes);
  ASSERT_EQ(r.Saida, 0) << comandos << r.Erro;

  const fs::path exemplo = pasta / "exemplo";
  const TIniFile resultado(exemplo / "PROGRAMS" / "Tulvo_Sped.ini");
  EXPECT_EQ(resultado.ReadString("Geral", "Codigo", "<nada>"), "-1");
  EXPECT_EQ(resultado.ReadString("Geral", "Motivo", "<nada>"), "") << r.Erro;
  const std::string entrada = ReadFile(fontes / "examples" / "efd_exemplo.txt");
  EXPECT_EQ(ReadFile(exemplo / "efd_exemplo.old"), entrada);
  // Block K and the inventory came from the database the commands filled.
  const std::string novo = ReadFile(exemplo / "efd_exemplo.txt");
  EXPECT_NE(novo.find("\r\n|K280|"), std::string::npos);
  EXPECT_NE(novo.find("\r\n|H010|"), std::string::npos);
  // The user and the password only enciphered.
  const std::string servidor = ReadFile(exemplo / "PROGRAMS" / "SERVIDOR.INI");
  EXPECT_EQ(servidor.find("senha-do-exemplo"), std::string::npos);
  EXPECT_EQ(servidor.find("User=" + pg.User() + "\r"), std::string::npos);
}

}  // namespace
