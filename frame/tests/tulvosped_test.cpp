// The built program, run in a temporary ERP folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "frame/tests/run_fixture.h"
#include "frame/tulvo_util.h"
#include "platform/process/process.h"
#include "sped_model/banco/dm_calvex.h"
#include "testing/erp/erp_fixture.h"
#include "testing/pgtest.h"

namespace {

using tv::testing::TPgTestServer;

std::string Linhas(std::initializer_list<const char*> linhas) {
  std::string r;
  for (const char* l : linhas) r += std::string(l) + "\r\n";
  return r;
}

// A small EFD file of February 2024 without movement; its own block K is
// replaced by the one built from the ERP.
const std::string kEntrada = Linhas({
    "|0000|016|0|01022024|29022024|EMPRESA MODELO LTDA|12345678000195||SC|254000111|4209102|||A|1|",
    "|0001|0|",
    "|0005|EMPRESA MODELO|89201000|RUA DO COMERCIO|100||CENTRO|4733330000|||",
    "|0100|JOSE CONTADOR|12345678909|SC012345O5||89201000|RUA DO CONTADOR|1||CENTRO|4733330001||"
    "contador@exemplo.com.br|4209102|",
    "|0990|5|",
    "|B001|1|",
    "|B990|2|",
    "|C001|1|",
    "|C990|2|",
    "|D001|1|",
    "|D990|2|",
    "|E001|0|",
    "|E100|01022024|29022024|",
    "|E110|0|0|0|0|0|0|0|0|0|0|0|0|0|0|",
    "|E990|4|",
    "|G001|1|",
    "|G990|2|",
    "|H001|1|",
    "|H990|2|",
    "|K001|0|",
    "|K100|01022024|29022024|",
    "|K990|3|",
    "|1001|1|",
    "|1990|2|",
    "|9001|0|",
    "|9900|0000|1|",
    "|9990|4|",
    "|9999|28|",
});

constexpr std::string_view kChave = "ChaveDeTesteDoProgramaTulvo-0123456789-abcdefghijklmnopqrstuvwxyz-AB";
static_assert(kChave.size() == 68);

// The ERP fixture database with branch 1, which does not keep block K.
const std::string& BancoErp() {
  static const std::string banco = [] {
    TPgTestServer& pg = TPgTestServer::Shared();
    std::string db = tv::testing::erp::CriarBanco(pg);
    pg.Exec("INSERT INTO cadfil (filial, descricao, escriturar_k200) VALUES (1, 'MATRIZ', 'N')", db);
    return db;
  }();
  return banco;
}

// The program copied into the temporary folder, so that its restart marker
// and settings file are this test's own.
struct Programa : ::testing::Test {
  TPastaRun d;
  fs::path exe;
  void SetUp() override {
    exe = d.raiz / "TulvoSped";
    fs::copy_file(TV_TULVOSPED_EXE, exe);
    TPastaRun::Escrever(d.efd / "SPED.txt", kEntrada);
    // Settings that load (the data module reads them at start-up); the
    // database behind them is reached only by the runs that call ConfigurarErp.
    const fs::path cfg = d.raiz / "TulvoSped.cfg";
    TPastaRun::Escrever(cfg, "[Seguranca]\r\nChaveCriptografia=" + std::string(kChave) + "\r\n");
    fs::permissions(cfg, fs::perms::owner_read | fs::perms::owner_write);
    TPastaRun::Escrever(d.erp / TDMCalvex::kServidorIni,
                        "[PGSQL]\r\nServer=127.0.0.1\r\nPort=1\r\nDatabase=nenhum\r\nUser=" +
                            TTulvoUtil::Criptografia("C", "usuario", kChave) +
                            "\r\nPassword=" + TTulvoUtil::Criptografia("C", "senha", kChave) + "\r\n");
  }
  // For the runs that reach block K: the installation's cipher key and the
  // ERP's "SERVIDOR.INI" for the test server, user and password enciphered
  // as the program deciphers them.
  void ConfigurarErp() {
    const fs::path cfg = d.raiz / "TulvoSped.cfg";
    TPastaRun::Escrever(cfg, "[Seguranca]\r\nChaveCriptografia=" + std::string(kChave) + "\r\n");
    fs::permissions(cfg, fs::perms::owner_read | fs::perms::owner_write);
    TPgTestServer& pg = TPgTestServer::Shared();
    TPastaRun::Escrever(d.erp / TDMCalvex::kServidorIni,
                        "[PGSQL]\r\nServer=" + pg.Host() + "\r\nPort=" + std::to_string(pg.Port()) +
                            "\r\nDatabase=" + BancoErp() +
                            "\r\nUser=" + TTulvoUtil::Criptografia("C", pg.User(), kChave) +
                            "\r\nPassword=" + TTulvoUtil::Criptografia("C", "senha-de-teste", kChave) + "\r\n");
  }
  int Rodar(std::vector<std::string> args, const char* falha = nullptr) {
    setenv("CALVEX_PROGRAMS_DIR", d.erp.c_str(), 1);
    setenv("TULVOSPED_CFG", (d.raiz / "TulvoSped.cfg").c_str(), 1);
    if (falha) setenv("TULVOSPED_TESTE_FALHA", falha, 1);
    args.insert(args.begin(), exe.string());
    int rc = tv::process::ExecutarEEsperar(args, {.SemConsole = true});
    unsetenv("TULVOSPED_TESTE_FALHA");
    unsetenv("TULVOSPED_CFG");
    unsetenv("CALVEX_PROGRAMS_DIR");
    return rc;
  }
  std::string Sped() const { return (d.efd / "SPED.txt").string(); }
};

}  // namespace

TEST_F(Programa, ArgumentChecks) {
  struct {
    std::vector<std::string> args;
    std::string motivo;
  } casos[] = {
      {{}, "Filial nao informada"},
      {{"0", "2024-02-10", Sped()}, "Filial (0) informada, nao e valida"},
      {{"100", "2024-02-10", Sped()}, "Filial (100) informada, nao e valida"},
      {{"abc"}, "'abc' is not a valid integer value"},
      {{"1"}, "Data nao informada"},
      {{"99", "10/02/2024", Sped()}, "'10/02/2024' is not a valid date"},
      {{"1", "2024-02-10"}, "Arquivo nao informado"},
      {{"1", "2024-02-10", (d.efd / "falta.txt").string()},
       "O arquivo (" + (d.efd / "falta.txt").string() + ") nao exite"},
      {{"1", "2024-02-10", d.efd.string()}, "O arquivo (" + d.efd.string() + ") e uma pasta, nao um arquivo"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(Rodar(c.args), 2);
    EXPECT_EQ(d.Codigo(), "1") << c.motivo;
    EXPECT_EQ(d.Motivo(), c.motivo);
  }
  EXPECT_EQ(TPastaRun::Ler(Sped()), kEntrada);
}

TEST_F(Programa, CompletedRun) {
  if (std::string porque; !TPgTestServer::Available(&porque)) GTEST_SKIP() << porque;
  ConfigurarErp();
  TPastaRun::Escrever(d.Resultado(), "[ERP]\r\nX=1\r\n");
  EXPECT_EQ(Rodar({"1", "2024-02-10", Sped(), "ignorado"}), 0);
  EXPECT_EQ(d.Codigo(), "-1");
  EXPECT_EQ(d.Motivo(), "");
  EXPECT_EQ(TIniFile(d.Resultado()).ReadString("ERP", "X", ""), "1");
  EXPECT_EQ(TPastaRun::Ler(d.efd / "SPED.old"), kEntrada);
  // The file rewritten for February 2024: the input's records, and block K
  // from the ERP, where the branch does not keep it.
  const std::string novo = TPastaRun::Ler(Sped());
  EXPECT_EQ(novo.rfind("|0000|", 0), 0u);
  EXPECT_NE(novo.find("|01022024|29022024|EMPRESA MODELO LTDA|"), std::string::npos);
  EXPECT_NE(novo.find("\r\n|0100|JOSE CONTADOR|"), std::string::npos);
  EXPECT_NE(novo.find("\r\n|K001|1|\r\n|K990|2|\r\n"), std::string::npos);
  EXPECT_NE(novo.find("\r\n|9999|"), std::string::npos);
  EXPECT_EQ(d.ArquivosEfd(), (std::set<std::string>{"SPED.old", "SPED.txt"}));
}

TEST_F(Programa, FailureAfterTheNewFileWasStarted) {
  if (std::string porque; !TPgTestServer::Available(&porque)) GTEST_SKIP() << porque;
  ConfigurarErp();
  fs::copy_file(TV_TULVOSPED_FALHAS_EXE, exe, fs::copy_options::overwrite_existing);
  struct {
    const char* falha;
    std::string codigo, motivo;
  } casos[] = {
      {"7|Falha ao gravar\r\no bloco C\nno disco\r", "7",
       "Exportando arquivo: SPED.txt: Falha ao gravar o bloco C no disco"},
      {"0|Sem número", "-1", "Exportando arquivo: SPED.txt: Sem numero"},
      {"std", "-1", "Exportando arquivo: SPED.txt: falha da biblioteca"},
      {"alloc", "-1", "Exportando arquivo: SPED.txt: std::bad_alloc"},
      {"desconhecida", "-1", "Exportando arquivo: SPED.txt: Erro desconhecido"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(Rodar({"1", "2024-02-10", Sped()}, c.falha), 3);
    EXPECT_EQ(d.Codigo(), c.codigo);
    EXPECT_EQ(d.Motivo(), c.motivo);
    EXPECT_EQ(TPastaRun::Ler(Sped()), kEntrada);
    EXPECT_EQ(d.ArquivosEfd(), std::set<std::string>{"SPED.txt"});  // no ".old", no leftovers
  }
}

// Server settings that do not load end the run at start-up, before the
// input is touched, with the loader's own message.
TEST_F(Programa, BadServerSettingsEndTheRunAtStartUp) {
  const fs::path ini = d.erp / TDMCalvex::kServidorIni;
  TPastaRun::Escrever(ini, "[PGSQL]\r\nServer=   \r\nDatabase=x\r\n");
  EXPECT_EQ(Rodar({"1", "2024-02-10", Sped()}), 3);
  EXPECT_EQ(d.Codigo(), "-1");
  EXPECT_EQ(d.Motivo(), "Server invalido no arquivo (" + ini.string() + "), ajuste antes de continuar.");
  EXPECT_EQ(TPastaRun::Ler(Sped()), kEntrada);
  EXPECT_EQ(d.ArquivosEfd(), std::set<std::string>{"SPED.txt"});
}

TEST_F(Programa, RestartMarker) {
  TPastaRun::Escrever(d.raiz / "Atualiza.bat", "marcador");
  TPastaRun::Escrever(d.Resultado(), "[Geral]\r\nCodigo=-2\r\nMotivo=Aplicativo atualzado\r\n");
  const std::string antes = TPastaRun::Ler(d.Resultado());
  EXPECT_EQ(Rodar({}), 0);
  EXPECT_FALSE(fs::exists(d.raiz / "Atualiza.bat"));
  EXPECT_EQ(TPastaRun::Ler(d.Resultado()), antes);  // nothing written
  EXPECT_EQ(TPastaRun::Ler(Sped()), kEntrada);
}

TEST_F(Programa, UnwritableResultFolderFailsLoudly) {
  fs::remove_all(d.erp);
  EXPECT_EQ(Rodar({}), 1);
}
