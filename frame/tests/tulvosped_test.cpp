// The built program, run in a temporary ERP folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "frame/tests/run_fixture.h"
#include "platform/process/process.h"

namespace {

const std::string kEntrada = "|0000|entrada|\r\n|9999|2|\r\n";

// The program copied into the temporary folder, so that its restart marker
// and settings file are this test's own.
struct Programa : ::testing::Test {
  TPastaRun d;
  fs::path exe;
  void SetUp() override {
    exe = d.raiz / "TulvoSped";
    fs::copy_file(TV_TULVOSPED_EXE, exe);
    TPastaRun::Escrever(d.efd / "SPED.txt", kEntrada);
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
      {{"1", "2024-02-10", d.efd.string()}, "O arquivo (" + d.efd.string() + ") nao exite"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(Rodar(c.args), 0);
    EXPECT_EQ(d.Codigo(), "1") << c.motivo;
    EXPECT_EQ(d.Motivo(), c.motivo);
  }
  EXPECT_EQ(TPastaRun::Ler(Sped()), kEntrada);
}

TEST_F(Programa, CompletedRun) {
  TPastaRun::Escrever(d.Resultado(), "[ERP]\r\nX=1\r\n");
  EXPECT_EQ(Rodar({"1", "2024-02-10", Sped(), "ignorado"}), 0);
  EXPECT_EQ(d.Codigo(), "-1");
  EXPECT_EQ(d.Motivo(), "");
  EXPECT_EQ(TIniFile(d.Resultado()).ReadString("ERP", "X", ""), "1");
  EXPECT_EQ(TPastaRun::Ler(d.efd / "SPED.old"), kEntrada);
  // The writer's minimal file for February 2024.
  const std::string novo = TPastaRun::Ler(Sped());
  EXPECT_EQ(novo.rfind("|0000|", 0), 0u);
  EXPECT_NE(novo.find("|01022024|29022024|"), std::string::npos);
  EXPECT_NE(novo.find("\r\n|9999|"), std::string::npos);
  EXPECT_EQ(d.ArquivosEfd(), (std::set<std::string>{"SPED.old", "SPED.txt"}));
}

#ifdef TV_INJECAO_FALHAS
TEST_F(Programa, FailureAfterTheNewFileWasStarted) {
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
    EXPECT_EQ(Rodar({"1", "2024-02-10", Sped()}, c.falha), 0);
    EXPECT_EQ(d.Codigo(), c.codigo);
    EXPECT_EQ(d.Motivo(), c.motivo);
    EXPECT_EQ(TPastaRun::Ler(Sped()), kEntrada);
    EXPECT_EQ(d.ArquivosEfd(), std::set<std::string>{"SPED.txt"});  // no ".old", no leftovers
  }
}
#endif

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
