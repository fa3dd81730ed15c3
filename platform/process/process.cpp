/*
 * Starts child processes through posix_spawn and finds or ends running ones through /proc. The
 * three starting functions share Spawn, which sets up signals and descriptors and raises when the
 * start fails, and Esperar, which reaps the child and turns its wait status into one number. They
 * differ in who waits: a detached thread, the caller at once, or the caller after draining the
 * child's output pipe. The two searching functions look only at processes of the effective user,
 * one comparing file identity, the other just the file name.
 */
#include "platform/process/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "helpers/core_types.h"

extern char** environ;

namespace tv::process {

namespace {

std::string Motivo(int erro) { return std::strerror(erro); }

// The spawn attributes and file actions of one start, freed on every path.
struct TSpawn {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t acoes;
  TSpawn() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&acoes);
  }
  ~TSpawn() {
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&attr);
  }
};

pid_t Spawn(const std::vector<std::string>& argv, const TOpcoesInicio& opcoes, int saidaFd,
            int fecharFd) {
  if (argv.empty() || argv[0].empty())
    throw Exception("Nenhum programa informado para iniciar");
  TSpawn s;
  // A child inherits the caller's blocked signals, and ignored ones stay ignored across exec, so
  // the mask is emptied and SIGPIPE and SIGCHLD go back to their defaults.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (opcoes.Desanexar) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&s.attr, flags);
  sigset_t vazio, padrao;
  sigemptyset(&vazio);
  posix_spawnattr_setsigmask(&s.attr, &vazio);
  sigemptyset(&padrao);
  sigaddset(&padrao, SIGPIPE);
  sigaddset(&padrao, SIGCHLD);
  posix_spawnattr_setsigdefault(&s.attr, &padrao);
  if (opcoes.SemConsole) {
    // File actions run in the order they are added. With a pipe, descriptor 1 is left out here
    // because the dup2 below fills it; the copy that dup2 makes does not keep close-on-exec.
    posix_spawn_file_actions_addopen(&s.acoes, 0, "/dev/null", O_RDONLY, 0);
    if (saidaFd < 0) posix_spawn_file_actions_addopen(&s.acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&s.acoes, 2, "/dev/null", O_WRONLY, 0);
  }
  if (saidaFd >= 0) posix_spawn_file_actions_adddup2(&s.acoes, saidaFd, 1);
  if (fecharFd >= 0) posix_spawn_file_actions_addclose(&s.acoes, fecharFd);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow the strings of argv, which outlive the call; the list must end with a null
  // pointer.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int r = opcoes.ProcurarNoPath
              ? posix_spawnp(&pid, args[0], &s.acoes, &s.attr, args.data(), environ)
              : posix_spawn(&pid, args[0], &s.acoes, &s.attr, args.data(), environ);
  if (r != 0)
    throw Exception("Não foi possível iniciar " + argv[0] + ": " + Motivo(r));
  return pid;
}

// Blocks until the child ends, retrying when a signal interrupts the wait. Exit 7 gives 7, death
// by SIGKILL (9) gives 128 + 9 = 137, and a failed wait gives -1.
int Esperar(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

pid_t Iniciar(const std::vector<std::string>& argv, const TOpcoesInicio& opcoes) {
  pid_t pid = Spawn(argv, opcoes, -1, -1);
  std::thread([pid] { Esperar(pid); }).detach();
  return pid;
}

int ExecutarEEsperar(const std::vector<std::string>& argv, const TOpcoesInicio& opcoes) {
  return Esperar(Spawn(argv, opcoes, -1, -1));
}

int ExecutarCapturando(const std::vector<std::string>& argv, std::string& saida,
                       const TOpcoesInicio& opcoes, size_t limite) {
  saida.clear();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    throw Exception("Não foi possível iniciar " + (argv.empty() ? std::string() : argv[0]) + ": " +
                    Motivo(errno));
  pid_t pid;
  try {
    pid = Spawn(argv, opcoes, fds[1], fds[0]);
  } catch (...) {
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  // The parent must drop its own write end first, or read would never report end of file.
  close(fds[1]);
  char buf[4096];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Past the limit the loop still reads and discards, so the child does not block on a full
    // pipe. With limite 5000, two full reads keep 4096 and then 904 bytes.
    size_t cabe = saida.size() < limite ? std::min(limite - saida.size(), size_t(n)) : 0;
    saida.append(buf, cabe);
  }
  close(fds[0]);
  return Esperar(pid);
}

namespace {

// Calls f(pid) for every numeric entry of /proc.
template <class F>
void ParaCadaProcesso(F f) {
  DIR* d = opendir("/proc");
  if (!d) return;
  while (dirent* e = readdir(d)) {
    char* fim = nullptr;
    long pid = std::strtol(e->d_name, &fim, 10);
    // "self" parses to 0 and "12ab" leaves a rest, so both are skipped.
    if (pid <= 0 || *fim != '\0') continue;
    f(static_cast<pid_t>(pid));
  }
  closedir(d);
}

bool DoUsuario(pid_t pid) {
  struct stat st;
  std::string dir = "/proc/" + std::to_string(pid);
  return stat(dir.c_str(), &st) == 0 && st.st_uid == geteuid();
}

}  // namespace

int FinalizarPorExecutavel(const std::filesystem::path& executavel) {
  if (executavel.empty() || !executavel.is_absolute()) return 0;
  struct stat alvo;
  if (stat(executavel.c_str(), &alvo) != 0 || !S_ISREG(alvo.st_mode)) return 0;
  int finalizados = 0;
  const pid_t eu = getpid();
  ParaCadaProcesso([&](pid_t pid) {
    if (pid == eu || !DoUsuario(pid)) return;
    struct stat st;
    std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    if (stat(exe.c_str(), &st) != 0) return;
    // Device and inode identify the file, so a link to it matches and a copy of it does not.
    if (st.st_dev != alvo.st_dev || st.st_ino != alvo.st_ino) return;
    if (kill(pid, SIGTERM) == 0) ++finalizados;
  });
  return finalizados;
}

bool ExecutavelEmExecucao(std::string_view nome) {
  if (nome.empty()) return false;
  auto igual = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      unsigned char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x += 32;
      if (y >= 'A' && y <= 'Z') y += 32;
      if (x != y) return false;
    }
    return true;
  };
  bool achou = false;
  ParaCadaProcesso([&](pid_t pid) {
    if (achou || !DoUsuario(pid)) return;
    std::error_code ec;
    auto destino = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (!ec && igual(destino.filename().string(), nome)) achou = true;
  });
  return achou;
}

}  // namespace tv::process
