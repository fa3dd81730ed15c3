// "SERVIDOR.INI" enciphered with the program's own text cipher and the
// installation's key (the frame's TTulvoUtil and TulvoConfig).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "frame/tulvo_util.h"
#include "sped_model/banco/dm_calvex.h"
#include "testing/erp/erp_conexao.h"

namespace {
// A throw-away key of 68 characters.
const std::string kChave = "TesteChaveDescartavel-0123456789-abcdefghijklmnopqrstuvwxyz-ABCDEFGH";

std::string Decifrar(std::string_view s) { return TTulvoUtil::Criptografia("D", s); }
}  // namespace

TEST(ServidorIniCifra, UserAndPasswordAreDecipheredWithTheInstallationKey) {
  ASSERT_EQ(kChave.size(), 68u);
  tv::testing::erp::TPastaTemp tmp;
  const auto cfg = tmp.Pasta() / "TulvoSped.cfg";
  tv::testing::erp::Gravar(cfg, "[Seguranca]\r\nChaveCriptografia=" + kChave + "\r\n");
  chmod(cfg.c_str(), 0600);
  const char* antes = std::getenv("TULVOSPED_CFG");
  const std::string guardado = antes ? antes : "";
  setenv("TULVOSPED_CFG", cfg.c_str(), 1);

  tv::testing::erp::Gravar(tmp.Pasta() / "SERVIDOR.INI",
                     "[PGSQL]\r\nServer=db\r\nDatabase=calvex\r\nUser=" + TTulvoUtil::Criptografia("C", "erp_user", kChave) +
                         "\r\nPassword=" + TTulvoUtil::Criptografia("C", "s3nh@ forte", kChave) + "\r\n");
  {
    TDMCalvex dm(tmp.Pasta(), Decifrar);
    EXPECT_EQ(dm.Connection.Param("User_Name"), "erp_user");
    EXPECT_EQ(dm.Connection.Param("Password"), "s3nh@ forte");
    EXPECT_EQ(dm.Connection.Param("Port"), "5432");
  }

  // A key file others can read is refused, and the message holds no secret.
  chmod(cfg.c_str(), 0644);
  try {
    TDMCalvex dm(tmp.Pasta(), Decifrar);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("chmod 600"), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find(kChave), std::string::npos);
    EXPECT_EQ(e.Message().find("s3nh@"), std::string::npos);
  }
  if (antes) setenv("TULVOSPED_CFG", guardado.c_str(), 1);
  else unsetenv("TULVOSPED_CFG");
}

