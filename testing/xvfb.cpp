/*
 * Runs Xvfb as a child process and learns through a pipe which display it took. Iniciar then
 * stores the process id and points DISPLAY of the whole process at the new server; the destructor
 * puts the old value back before it stops the server. A failed start leaves the fields as they
 * were, so the destructor then has nothing to undo.
 */
#include "testing/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace tv::testing {

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

}  // namespace

bool TXvfb::Iniciar(std::string* motivo) {
  auto falha = [&](const std::string& m) {
    if (motivo) *motivo = m;
    return false;
  };
  // A repeated call keeps the running server, so the saved DISPLAY is not overwritten with this
  // server's own.
  if (FPid > 0) return true;
  if (access(kXvfb, X_OK) != 0) return falha(std::string(kXvfb) + " not installed (Debian's xvfb)");
  int tubo[2];
  if (pipe(tubo) != 0) return falha(std::string("pipe: ") + std::strerror(errno));
  fcntl(tubo[0], F_SETFD, FD_CLOEXEC);
  // The write end becomes descriptor 3 of the server, where it reports its display number.
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, tubo[1], 3);
  // -terminate: the server ends with its last client, so that a test
  // process that dies leaves no server behind once it has connected.
  std::vector<std::string> args = {kXvfb, "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                                    "-terminate"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, kXvfb, &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // While the parent held this end open, a server that died early would not show up as end of file
  // below.
  close(tubo[1]);
  if (rc != 0) {
    close(tubo[0]);
    return falha(std::string("cannot start Xvfb: ") + std::strerror(rc));
  }
  // The number and a line feed once it accepts connections.
  std::string numero;
  for (;;) {
    pollfd p{tubo[0], POLLIN, 0};
    // The 20 seconds apply to one wait and begin again after a byte or a signal; a timeout ends
    // the loop.
    const int n = poll(&p, 1, 20000);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char c;
    const ssize_t lidos = read(tubo[0], &c, 1);
    if (lidos < 0 && errno == EINTR) continue;
    // The bytes "9", "9" and a line feed leave "99", which becomes display ":99".
    if (lidos <= 0 || c == '\n') break;
    numero += c;
  }
  close(tubo[0]);
  if (numero.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return falha("Xvfb reported no display");
  }
  FPid = pid;
  FDisplay = ":" + numero;
  const char* antes = std::getenv("DISPLAY");
  // Tells an unset DISPLAY from an empty one, since the destructor removes the former and restores
  // the latter.
  FHaviaDisplay = antes != nullptr;
  if (antes) FDisplayAnterior = antes;
  setenv("DISPLAY", FDisplay.c_str(), 1);
  return true;
}

TXvfb::~TXvfb() {
  if (FPid <= 0) return;
  if (FHaviaDisplay) setenv("DISPLAY", FDisplayAnterior.c_str(), 1);
  else unsetenv("DISPLAY");
  kill(FPid, SIGTERM);
  // Collects the ended child so that no zombie stays; a signal during the wait only repeats it.
  while (waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace tv::testing
