/*
 * Checks the process functions and the service manager, using real programs from /bin and
 * temporary copies of one of them. The process tests start a child, then judge it by its exit
 * status, its captured output or whether its pid still exists. The service tests need no running
 * systemd, since refused names and the state table are settled without asking it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "helpers/core_types.h"
#include "platform/process/process.h"
#include "platform/process/service_manager.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using namespace tv::process;

namespace {
// Signal 0 delivers nothing and only tests that the pid exists. A dead child still counts until it
// is reaped, so a true result from EsperarFim also shows that the reaping happened.
bool Vivo(pid_t pid) { return kill(pid, 0) == 0; }
bool EsperarFim(pid_t pid) {
  // At most 100 pauses of 20 ms, about 2 seconds.
  for (int i = 0; i < 100 && Vivo(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !Vivo(pid);
}
}  // namespace

TEST(Process, ArgumentsReachTheChildUnchangedAndStatusComesBack) {
  std::string saida;
  // Shell metacharacters in an argument stay plain text.
  EXPECT_EQ(ExecutarCapturando({"/bin/echo", "a b", "$(id)", ";", "&"}, saida), 0);
  EXPECT_EQ(saida, "a b $(id) ; &\n");
  EXPECT_EQ(ExecutarEEsperar({"/bin/sh", "-c", "exit 7"}), 7);
  // The name has no slash, so this start depends on ProcurarNoPath.
  EXPECT_EQ(ExecutarEEsperar({"false"}, {.ProcurarNoPath = true}), 1);
}

TEST(Process, FailedStartRaisesWithTheReason) {
  try {
    ExecutarEEsperar({"/nao/existe/prog"});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("/nao/existe/prog"), std::string::npos);
  }
  EXPECT_THROW(Iniciar({}), Exception);
}

TEST(Process, StartReturnsBeforeTheChildEnds) {
  auto t0 = std::chrono::steady_clock::now();
  // The child sleeps for 30 seconds, so returning within 2 shows that Iniciar did not wait for it.
  pid_t pid = Iniciar({"/bin/sleep", "30"}, {.Desanexar = true});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_TRUE(Vivo(pid));
  kill(pid, SIGKILL);
  EXPECT_TRUE(EsperarFim(pid));  // reaped in the background
}

TEST(Process, EndsOnlyProcessesOfThatExactExecutable) {
  const tv::testing::TTempFolder pasta("tv_proc");
  const fs::path dir = pasta.Path();
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  // Both copies have the same name and content but separate inodes, which is what the match goes
  // by.
  fs::copy_file("/bin/sleep", dir / "a" / "sleep", fs::copy_options::overwrite_existing);
  fs::copy_file("/bin/sleep", dir / "b" / "sleep", fs::copy_options::overwrite_existing);
  pid_t a = Iniciar({(dir / "a" / "sleep").string(), "30"});
  pid_t b = Iniciar({(dir / "b" / "sleep").string(), "30"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  EXPECT_TRUE(ExecutavelEmExecucao("SLEEP"));
  EXPECT_EQ(FinalizarPorExecutavel("sleep"), 0);  // a bare name ends nothing
  // A path with no file behind it fails the stat, so nothing is signalled.
  EXPECT_EQ(FinalizarPorExecutavel(dir / "nada"), 0);
  EXPECT_EQ(FinalizarPorExecutavel(dir / "a" / "sleep"), 1);
  EXPECT_TRUE(EsperarFim(a));
  EXPECT_TRUE(Vivo(b));  // same name, other file
  kill(b, SIGKILL);
  EsperarFim(b);
}

TEST(ServiceManager, NamesAreCheckedBeforeAnythingRuns) {
  struct {
    const char* nome;
    bool ok;
  } casos[] = {{"postgresql", true}, {"getty@tty1.service", true}, {"a_b-c.d", true},
               {"", false},          {"a b", false},                {"x;reboot", false},
               {"$(id)", false},     {"a/b", false}};
  for (const auto& c : casos) EXPECT_EQ(NomeServicoValido(c.nome), c.ok) << c.nome;
  TGerenciadorSystemd m;
  EXPECT_EQ(m.Estado("x;reboot"), -1);
  EXPECT_FALSE(m.Parar("x;reboot"));
}

// The rows with an empty active state check that incomplete output maps to 0 and not to stopped.
TEST(ServiceManager, SystemdStatesMapToTheHelperNumbers) {
  struct {
    const char* load;
    const char* active;
    int estado;
  } casos[] = {{"loaded", "active", 4},       {"loaded", "reloading", 4},
               {"loaded", "inactive", 1},     {"loaded", "failed", 1},
               {"loaded", "activating", 2},   {"loaded", "deactivating", 3},
               {"not-found", "inactive", -1}, {"masked", "inactive", -1},
               {"loaded", "", 0},             {"", "", 0}};
  for (const auto& c : casos)
    EXPECT_EQ(TGerenciadorSystemd::EstadoDe(c.load, c.active), c.estado) << c.load << "/" << c.active;
}
