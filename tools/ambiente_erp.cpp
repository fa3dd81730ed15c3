/*
 * Builds a disposable ERP installation on disk and measures program runs inside it. The
 * constructor writes the settings, the enciphered credentials and the table file around the shared
 * database server. RodarTulvoSped composes the environment and the argument vector and passes them
 * to Executar, which spawns the child, reads its standard error to the end and then collects exit
 * status and resource use. Codigo and Motivo read the result file in the instance's ERP folder.
 * The folders belong to one instance but the database is common, so changes made through
 * ExecutarSql reach the other instances too.
 */
#include "tools/ambiente_erp.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "frame/tulvo_util.h"
#include "platform/files/file_replacement.h"
#include "platform/ini/ini_file.h"
#include "testing/erp/erp_fixture.h"
#include "testing/pgtest.h"
#include "testing/temp_folder.h"

extern char** environ;

namespace tv::tools {

namespace fs = std::filesystem;

namespace {

// Made up for these throw-away installations only (68 characters).
const std::string kChave = "ChaveDeTesteDaInstalacaoDescartavel-0123456789-abcdefghijklmnopqrstu";
constexpr const char* kSetpriv = "/usr/bin/setpriv";

// Created with its rights: a key file is never readable by others, not even briefly.
void Gravar(const fs::path& p, const std::string& texto, mode_t modo = 0644) {
  tv::files::ReplaceFile(p, texto, {.Mode = modo, .ExactMode = true, .KeepTargetMode = false});
}

fs::path PastaBlocoK() { return PastaFontes() / "efd_import" / "carga" / "tests" / "fixtures" / "erp_k"; }

// The fixture database, made once per process on the shared server.
const std::string& BancoErp() {
  static std::once_flag feito;
  static std::string banco;
  // If a step throws, call_once does not count as done and the next caller starts again; banco is
  // assigned last, so it does not name a half-filled database.
  std::call_once(feito, [] {
    auto& pg = tv::testing::TPgTestServer::Shared();
    std::string db = tv::testing::erp::CriarBanco(pg, {"sped_fiscal", "spedf_regh001", "spedf_regh005"});
    pg.Exec(tv::testing::ReadFile(PastaBlocoK() / "10_tabelas.sql"), db);
    pg.Exec(tv::testing::ReadFile(PastaBlocoK() / "20_dados.sql"), db);
    banco = db;
  });
  return banco;
}

double Agora() {
  using namespace std::chrono;
  // The steady clock is not moved by changes to the system time, so differences between two
  // readings are true durations.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Keeps RLIMIT_FSIZE and SIGXFSZ of this process changed while the child is
// spawned (the child inherits both); the parent writes nothing meanwhile.
class TLimiteTemporario {
 public:
  explicit TLimiteTemporario(uint64_t limite) : FAtivo(limite > 0) {
    if (!FAtivo) return;
    getrlimit(RLIMIT_FSIZE, &FAntes);
    rlimit novo = FAntes;
    novo.rlim_cur = static_cast<rlim_t>(limite);
    // A soft limit above the hard one would make setrlimit fail and leave the child unlimited.
    // With a hard limit of 1000 bytes, a request for 5000 becomes 1000.
    if (FAntes.rlim_max != RLIM_INFINITY && novo.rlim_cur > FAntes.rlim_max) novo.rlim_cur = FAntes.rlim_max;
    struct sigaction ign {};
    // An ignored signal stays ignored across exec, whereas a handler function would be reset to
    // the default action.
    ign.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ign, &FSinalAntes);
    setrlimit(RLIMIT_FSIZE, &novo);
  }
  ~TLimiteTemporario() {
    if (!FAtivo) return;
    // Only the soft limit was changed, so raising it again needs no privilege.
    setrlimit(RLIMIT_FSIZE, &FAntes);
    sigaction(SIGXFSZ, &FSinalAntes, nullptr);
  }

 private:
  bool FAtivo;
  rlimit FAntes{};
  struct sigaction FSinalAntes {};
};

}  // namespace

fs::path ExecutavelTulvoSped() { return TV_TULVOSPED_EXE; }
fs::path PastaFontes() { return TV_PASTA_FONTES; }

TResultadoExecucao Executar(const std::vector<std::string>& argvIn, const std::vector<std::string>& ambiente,
                            const TOpcoesRodar& opcoes) {
  std::vector<std::string> args;
  if (opcoes.RespeitarPermissoes && geteuid() == 0 && access(kSetpriv, X_OK) == 0) {
    // Root would write into any folder; without these rights it meets the modes as a user does.
    args = {kSetpriv, "--bounding-set=-dac_override,-dac_read_search,-fowner", "--"};
  }
  args.insert(args.end(), argvIn.begin(), argvIn.end());
  // These arrays point into the strings of args and amb, so neither vector may change before the
  // spawn.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> amb = ambiente;
  for (auto& e : amb) envp.push_back(e.data());
  envp.push_back(nullptr);

  int tubo[2];
  // Both ends close on exec; the copy made on descriptor 2 does not, so the child holds the pipe
  // only as its standard error.
  if (pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, tubo[1], 2);

  TResultadoExecucao r;
  const double inicio = Agora();
  pid_t pid = -1;
  int rc;
  {
    // The inner scope restores this process's own limit and signal action as soon as the spawn
    // returns, even when it failed.
    TLimiteTemporario limite(opcoes.LimiteArquivo);
    rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  }
  posix_spawn_file_actions_destroy(&fa);
  // With this end still open in the parent, the read loop would not get end of file after the
  // child ends.
  close(tubo[1]);
  if (rc != 0) {
    close(tubo[0]);
    throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
  }

  std::string pendente;
  char buf[65536];
  // The pipe is drained before the wait: a child that fills it would block on writing while the
  // parent waited for its exit.
  for (;;) {
    ssize_t n = read(tubo[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // One time for the whole block read, so lines that arrive together carry the same moment.
    const double t = Agora() - inicio;
    r.Erro.append(buf, static_cast<size_t>(n));
    pendente.append(buf, static_cast<size_t>(n));
    size_t fim;
    // A read may stop in mid-line, so pendente keeps the rest. "TulvoSped: ab" followed by "c" and
    // a line feed gives one status "abc", timed at the second read. A last line without a line
    // feed goes to Erro but not to Status.
    while ((fim = pendente.find('\n')) != std::string::npos) {
      std::string linha = pendente.substr(0, fim);
      pendente.erase(0, fim + 1);
      static const std::string kPrefixo = "TulvoSped: ";
      if (linha.rfind(kPrefixo, 0) == 0) r.Status.push_back({t, linha.substr(kPrefixo.size())});
    }
  }
  close(tubo[0]);

  int status = 0;
  rusage uso{};
  // wait4 also returns the resource use of this one child, which waitpid does not.
  while (wait4(pid, &status, 0, &uso) < 0 && errno == EINTR) {
  }
  r.Segundos = Agora() - inicio;
  // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
  r.Saida = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.PicoMemoriaKb = uso.ru_maxrss;
  r.CpuSegundos = static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
                  static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
  return r;
}

bool TAmbienteErp::Disponivel(std::string* motivo) { return tv::testing::TPgTestServer::Available(motivo); }

TAmbienteErp::TAmbienteErp(const fs::path& raiz) : FRaiz(raiz), FPastaErp(raiz / "PROGRAMS"), FCfg(raiz / "TulvoSped.cfg") {
  // Never someone else's folder: it is removed with the installation.
  std::error_code ec;
  // A missing folder is accepted as well. Throwing from the constructor means the destructor does
  // not run, so the refused folder keeps its content.
  if (fs::exists(FRaiz, ec) && !fs::is_empty(FRaiz, ec))
    throw std::runtime_error("the installation's folder must be new or empty: " + FRaiz.string());
  fs::create_directories(FPastaErp);
  auto& pg = tv::testing::TPgTestServer::Shared();
  const std::string& banco = BancoErp();
  // The same key enciphers the user and password in SERVIDOR.INI below; the two files only work as
  // a pair.
  Gravar(FCfg, "[Seguranca]\r\nChaveCriptografia=" + kChave + "\r\n", 0600);
  Gravar(FPastaErp / "SERVIDOR.INI",
         "[PGSQL]\r\nServer=" + pg.Host() + "\r\nPort=" + std::to_string(pg.Port()) + "\r\nDatabase=" + banco +
             "\r\nUser=" + TTulvoUtil::Criptografia("C", pg.User(), kChave) +
             "\r\nPassword=" + TTulvoUtil::Criptografia("C", "senha-descartavel", kChave) + "\r\n");
  fs::copy_file(PastaBlocoK() / "TabelasGerais.xml", FPastaErp / "TabelasGerais.xml",
                fs::copy_options::overwrite_existing);
}

// A test may leave a read-only folder behind.
TAmbienteErp::~TAmbienteErp() { tv::testing::RemoveTree(FRaiz); }

TResultadoExecucao TAmbienteErp::RodarTulvoSped(const std::vector<std::string>& argumentos,
                                                const TOpcoesRodar& opcoes) const {
  std::vector<std::pair<std::string, std::string>> extra = {
      {"CALVEX_PROGRAMS_DIR", FPastaErp.string()},
      {"TULVOSPED_CFG", FCfg.string()},
  };
  // The caller's entries come after the installation's own, so a non-empty value given in the
  // options replaces the default.
  extra.insert(extra.end(), opcoes.Ambiente.begin(), opcoes.Ambiente.end());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    const std::string nome = s.substr(0, s.find('='));
    bool trocado = false;
    for (const auto& [n, v] : extra) trocado = trocado || n == nome;
    // An inherited variable named in extra is dropped here, so an entry with an empty value,
    // skipped below, does not let it through.
    if (!trocado) env.push_back(s);
  }
  for (const auto& [n, v] : extra) {
    if (v.empty()) continue;
    // The last entry for a name wins.
    std::erase_if(env, [&](const std::string& s) { return s.rfind(n + "=", 0) == 0; });
    env.push_back(n + "=" + v);
  }
  // With a prefix, argv[0] is the prefix's program, which must be a path because posix_spawn does
  // not search PATH.
  std::vector<std::string> argv = opcoes.Prefixo;
  argv.push_back((opcoes.Executavel.empty() ? ExecutavelTulvoSped() : opcoes.Executavel).string());
  argv.insert(argv.end(), argumentos.begin(), argumentos.end());
  return Executar(argv, env, opcoes);
}

void TAmbienteErp::ExecutarSql(const fs::path& arquivo) const {
  tv::testing::TPgTestServer::Shared().Exec(tv::testing::ReadFile(arquivo), BancoErp());
}

std::string TAmbienteErp::Codigo() const {
  // The file is opened anew for this call, so a result left by an earlier run is read as if it
  // were current unless ApagarResultado ran in between.
  return TIniFile(Resultado()).ReadString("Geral", "Codigo", "<nada>");
}
std::string TAmbienteErp::Motivo() const {
  return TIniFile(Resultado()).ReadString("Geral", "Motivo", "<nada>");
}
void TAmbienteErp::ApagarResultado() const {
  std::error_code ec;
  // A result that does not exist is no error, so this can be called before the first run.
  fs::remove(Resultado(), ec);
}

}  // namespace tv::tools
