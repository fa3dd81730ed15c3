/*
 * Asks systemd about services and passes it start and stop requests by running systemctl, and lets
 * a service program install or remove itself by running it with a switch. State queries wait for
 * systemctl's output and translate it to the helper numbers; requests only launch a process, so
 * true means launched, not done. Service names are checked before they reach a command line. A
 * slot guarded by a mutex holds the manager in use, which can be swapped at run time.
 */
#include "platform/process/service_manager.h"

#include <unistd.h>

#include <mutex>
#include <regex>

#include "platform/process/process.h"

namespace tv::process {

bool NomeServicoValido(std::string_view nome) {
  static const std::regex padrao("^[A-Za-z0-9_.@-]+$");
  return !nome.empty() && std::regex_match(nome.begin(), nome.end(), padrao);
}

namespace {

std::string Systemctl() {
  for (const char* p : {"/usr/bin/systemctl", "/bin/systemctl"})
    if (access(p, X_OK) == 0) return p;
  return {};
}

// A free function, so that Iniciar below means the process starter; inside TGerenciadorSystemd the
// name would find the member.
bool Pedir(const char* verbo, std::string_view servico) {
  std::string prog = Systemctl();
  if (prog.empty() || !NomeServicoValido(servico)) return false;
  try {
    // "--" keeps a name that starts with '-' from being read as an option.
    Iniciar({prog, verbo, "--no-ask-password", "--", std::string(servico)},
            {.Desanexar = false, .ProcurarNoPath = false, .SemConsole = true});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool Autoinstalacao(const std::string& exe, const char* acao, bool silencioso) {
  if (exe.empty()) return false;
  std::vector<std::string> argv{exe, acao};
  if (silencioso) argv.push_back("/silent");
  try {
    Iniciar(argv, {.Desanexar = false, .ProcurarNoPath = false, .SemConsole = true});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

int TGerenciadorSystemd::EstadoDe(std::string_view load, std::string_view active) {
  // The load state decides first, because a missing or masked unit can still carry an active
  // state: not-found with inactive is -1, not 1.
  if (load == "not-found" || load == "masked") return -1;
  if (load != "loaded") return 0;
  if (active == "active" || active == "reloading" || active == "refreshing") return 4;
  if (active == "inactive" || active == "failed") return 1;
  if (active == "activating") return 2;
  if (active == "deactivating") return 3;
  return 0;
}

int TGerenciadorSystemd::Estado(std::string_view servico) {
  if (!NomeServicoValido(servico)) return -1;
  std::string prog = Systemctl();
  if (prog.empty()) return -2;
  std::string saida;
  int rc;
  try {
    rc = ExecutarCapturando({prog, "show", "--property=LoadState", "--property=ActiveState", "--",
                             std::string(servico)},
                            saida, {.Desanexar = false, .ProcurarNoPath = false, .SemConsole = true});
  } catch (const std::exception&) {
    return -2;
  }
  // A manager that does not answer (no systemd running) exits non-zero.
  if (rc != 0) return -2;
  std::string load, active;
  size_t i = 0;
  // With LoadState=loaded as the first line, the newline is at 16, substr(10) yields "loaded" and
  // the next line starts at 17. The two properties may come in either order, and a last line
  // without a newline is still read.
  while (i < saida.size()) {
    size_t fim = saida.find('\n', i);
    if (fim == std::string::npos) fim = saida.size();
    std::string_view linha(saida.data() + i, fim - i);
    if (linha.starts_with("LoadState=")) load = linha.substr(10);
    if (linha.starts_with("ActiveState=")) active = linha.substr(12);
    i = fim + 1;
  }
  return EstadoDe(load, active);
}

bool TGerenciadorSystemd::Iniciar(std::string_view servico) { return Pedir("start", servico); }
bool TGerenciadorSystemd::Parar(std::string_view servico) { return Pedir("stop", servico); }
bool TGerenciadorSystemd::Instalar(const std::string& exe, bool silencioso) {
  return Autoinstalacao(exe, "/install", silencioso);
}
bool TGerenciadorSystemd::Desinstalar(const std::string& exe, bool silencioso) {
  return Autoinstalacao(exe, "/uninstall", silencioso);
}

namespace {
std::mutex gMutex;
std::shared_ptr<IGerenciadorServicos>& Slot() {
  static std::shared_ptr<IGerenciadorServicos> g = std::make_shared<TGerenciadorSystemd>();
  return g;
}
}  // namespace

// The lock covers reading the slot only. The reference does not own the manager, so whoever
// replaces it must keep the returned pointer while the old one may still be in use.
IGerenciadorServicos& GerenciadorServicos() {
  std::lock_guard l(gMutex);
  return *Slot();
}

std::shared_ptr<IGerenciadorServicos> InstalarGerenciadorServicos(
    std::shared_ptr<IGerenciadorServicos> g) {
  std::lock_guard l(gMutex);
  auto antigo = Slot();
  // Null puts a fresh systemd manager back, so the slot is never empty.
  Slot() = g ? std::move(g) : std::make_shared<TGerenciadorSystemd>();
  return antigo;
}

}  // namespace tv::process
