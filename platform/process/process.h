#pragma once
// Starting and ending processes. Programs are started with an argument
// vector through posix_spawn, never through a shell or a command-line text.
// Failures to start raise Exception with the system's reason.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tv::process {

struct TOpcoesInicio {
  // A new session, so that the child outlives this process's terminal.
  bool Desanexar = false;
  // argv[0] without a '/' is looked up in PATH (otherwise it is a path).
  bool ProcurarNoPath = false;
  // Standard input, output and error go to /dev/null.
  bool SemConsole = false;
};

// Starts argv[0] with the arguments and returns at once. The child is reaped
// in the background, so it never lingers as a zombie.
pid_t Iniciar(const std::vector<std::string>& argv, const TOpcoesInicio& opcoes = {});
// Starts and waits; the exit status (128 + signal number after a signal).
int ExecutarEEsperar(const std::vector<std::string>& argv, const TOpcoesInicio& opcoes = {});
// Starts, collects standard output (at most `limite` bytes kept) and waits;
// the exit status as above.
int ExecutarCapturando(const std::vector<std::string>& argv, std::string& saida,
                       const TOpcoesInicio& opcoes = {}, size_t limite = 1 << 20);

// Ends (SIGTERM) every process of the calling user whose executable is the
// file `executavel` (an absolute path; compared as the same file on disk).
// Other users' processes, this process itself and processes that merely share
// the name are never touched. Returns how many were signalled; a relative or
// empty path ends nothing.
int FinalizarPorExecutavel(const std::filesystem::path& executavel);
// True when a process of the calling user runs an executable whose file name
// equals `nome` ignoring letter case.
bool ExecutavelEmExecucao(std::string_view nome);

}  // namespace tv::process
