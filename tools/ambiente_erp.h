#pragma once
// A throw-away installation in which the built TulvoSped runs as the ERP
// starts it: a PostgreSQL server on loopback holding the ERP fixture data
// (the data module's tables and the block K tables of the example company),
// an ERP program folder with "SERVIDOR.INI" (user and password enciphered
// with the program's cipher), "TabelasGerais.xml", and an installation
// settings file "TulvoSped.cfg" (mode 0600) holding a made-up cipher key.
// The program is started with an argument vector; its peak resident memory,
// times and status lines (with the moment each appeared) are collected.
//
//   tv::tools::TAmbienteErp amb("/tmp/x");            // starts the server once per process
//   auto r = amb.RodarTulvoSped({"1", "2024-01-31", "/tmp/x/efd/SPED.txt"});
//   amb.Codigo(); amb.Motivo();                        // "Tulvo_Sped.ini", section "Geral"
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tv::tools {

struct TOpcoesRodar {
  // RLIMIT_FSIZE of the child in bytes (SIGXFSZ ignored, so a write past it
  // fails with EFBIG, as on a full disk); 0: no limit.
  uint64_t LimiteArquivo = 0;
  // Running as root: the child loses the right to bypass file permissions
  // (through setpriv), so that a read-only folder is read-only for it too.
  bool RespeitarPermissoes = true;
  // Put in front of the program's argument vector (e.g. a profiler and its options).
  std::vector<std::string> Prefixo;
  // Another build of the program to run instead of this one's (empty: this one's).
  std::filesystem::path Executavel;
  // Extra environment entries ("NAME", "value"); an empty value removes NAME.
  std::vector<std::pair<std::string, std::string>> Ambiente;
};

struct TStatus {
  double Segundos = 0;  // since the start
  std::string Texto;    // the status text without the "TulvoSped: " prefix
};

struct TResultadoExecucao {
  int Saida = -1;               // exit status (128 + signal number after a signal)
  double Segundos = 0;          // wall time
  double CpuSegundos = 0;       // user + system time of the child
  long PicoMemoriaKb = 0;       // peak resident memory of the child (ru_maxrss)
  std::string Erro;             // standard error, whole
  std::vector<TStatus> Status;  // status lines in order
};

// Starts argv (argv[0] a path) with `ambiente` as its whole environment and
// waits, collecting standard error; standard input and output are /dev/null.
TResultadoExecucao Executar(const std::vector<std::string>& argv, const std::vector<std::string>& ambiente,
                            const TOpcoesRodar& opcoes = {});

// The project's built program (set at build time).
std::filesystem::path ExecutavelTulvoSped();
// The project's source folder (set at build time).
std::filesystem::path PastaFontes();

class TAmbienteErp {
 public:
  // `raiz` (new or empty, removed with the instance) receives "PROGRAMS/"
  // (the ERP folder) and "TulvoSped.cfg". The server and the fixture database
  // are made once per process and shared by every instance.
  explicit TAmbienteErp(const std::filesystem::path& raiz);
  ~TAmbienteErp();
  TAmbienteErp(const TAmbienteErp&) = delete;
  TAmbienteErp& operator=(const TAmbienteErp&) = delete;

  // Whether the throw-away server can run here; the reason when not.
  static bool Disponivel(std::string* motivo = nullptr);

  const std::filesystem::path& Raiz() const { return FRaiz; }
  const std::filesystem::path& PastaErp() const { return FPastaErp; }
  const std::filesystem::path& Configuracao() const { return FCfg; }
  std::filesystem::path Resultado() const { return FPastaErp / "Tulvo_Sped.ini"; }

  // Runs the program with CALVEX_PROGRAMS_DIR and TULVOSPED_CFG set to this installation's.
  TResultadoExecucao RodarTulvoSped(const std::vector<std::string>& argumentos, const TOpcoesRodar& opcoes = {}) const;
  // Runs an SQL file on the fixture database (shared by every instance).
  void ExecutarSql(const std::filesystem::path& arquivo) const;

  // Keys "Codigo" and "Motivo" of section "Geral" of the result file ("<nada>" when missing).
  std::string Codigo() const;
  std::string Motivo() const;
  void ApagarResultado() const;

 private:
  std::filesystem::path FRaiz, FPastaErp, FCfg;
};

}  // namespace tv::tools
