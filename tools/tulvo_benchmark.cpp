// Times TulvoSped end to end on generated retailer files: for each size, the
// file is generated once, copied with cp (the floor: reading and writing the
// same bytes) and copied again with its sync (the floor of a program that, like
// TulvoSped, has its new file on the disk before it replaces the old one), then
// rewritten by the built program in a throw-away ERP installation (block K
// from a loopback PostgreSQL), pinned to one CPU (taskset) and with every CPU.
// Prints a Markdown table, a row per size, build and way of running: wall
// time, its ratios to cp's and to the synced copy's, MB/s, CPU time (user +
// system), peak resident memory of the child and its ratio to the input, and
// the time of each stage as the program's status lines mark them (import,
// block K, load into the writer, write), with the machine's load average
// before and after.
//
//   tulvo_benchmark [--pasta DIR (new or empty)] [--tamanhos 10,100,1024] [--repeticoes N] [--etapas]
//                   [--prefixo "valgrind --tool=callgrind --callgrind-out-file=/tmp/cg.out"]
//                   [--programa OTHER_BUILD/TulvoSped]   (another build measured the same way)
//                   [--comparar OTHER_BUILD/TulvoSped]   (rows of another build too, runs interleaved)
//                   [--modos 1,n]   (1: pinned to one CPU, n: every CPU; default both)
//
// Sizes are in MiB as the generator takes them; MB in the table are 10^6 bytes.
// With several repetitions the median run is shown (and cp's median time), so
// that a machine shared with other work gives a typical figure rather than a
// lucky one. Every run of a size (each build, each way) comes right after
// a cp of its own, so that the rows of one size compare under the same load.
// --etapas also prints every status line with its duration.
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/ambiente_erp.h"

extern char** environ;

namespace fs = std::filesystem;
using tv::tools::TResultadoExecucao;

namespace {

struct TEtapas {
  double importacao = 0, blocoK = 0, carga = 0, gravacao = 0;
};

// The stage of a status text (the texts are the importer's, the loaders' and the run's).
double* Etapa(TEtapas& e, const std::string& texto) {
  auto tem = [&](const char* s) { return texto.find(s) != std::string::npos; };
  if (tem("Bloco K para o banco de dados")) return &e.blocoK;
  if (tem("Criando SPED") || tem("para o banco de dados")) return &e.importacao;
  if (tem("Conectando com banco de dados") || tem("para o arquivo")) return &e.carga;
  if (tem("Fazendo backup") || tem("Exportando arquivo")) return &e.gravacao;
  return &e.importacao;  // before the import: start-up
}

TEtapas Etapas(const TResultadoExecucao& r, bool mostrar) {
  TEtapas e;
  for (size_t i = 0; i < r.Status.size(); ++i) {
    const double fim = i + 1 < r.Status.size() ? r.Status[i + 1].Segundos : r.Segundos;
    const double d = fim - r.Status[i].Segundos;
    *Etapa(e, r.Status[i].Texto) += d;
    if (mostrar) std::fprintf(stderr, "    %8.3f s  %s\n", d, r.Status[i].Texto.c_str());
  }
  // Start-up before the first line counts as import; what follows the last
  // line (the renames, the result file, freeing the tree and the writer's
  // model) as writing.
  if (!r.Status.empty()) e.importacao += r.Status.front().Segundos;
  return e;
}

double Segundos(const std::vector<std::string>& argv) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  tv::tools::TOpcoesRodar opcoes;
  opcoes.RespeitarPermissoes = false;
  auto r = tv::tools::Executar(argv, env, opcoes);
  if (r.Saida != 0) throw std::runtime_error(argv[0] + " failed: " + r.Erro);
  return r.Segundos;
}

// The 1, 5 and 15 minute load averages.
std::string Carga() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

std::string Cpu() {
  std::ifstream in("/proc/cpuinfo");
  std::string l;
  while (std::getline(in, l))
    if (l.rfind("model name", 0) == 0) return l.substr(l.find(':') + 2);
  return "?";
}

// The CPU a pinned run is given: the one this process runs on now.
std::string UmaCpu() {
  const int c = sched_getcpu();
  return std::to_string(c < 0 ? 0 : c);
}

// One row of the table: a build run one way.
struct TVariante {
  std::string build;  // as shown
  fs::path executavel;
  bool umaCpu;
  std::vector<double> tempoCp;
  std::vector<double> tempoCpSync;
  std::vector<TResultadoExecucao> execucoes;
};

}  // namespace

int main(int argc, char** argv) {
  fs::path pasta = fs::temp_directory_path() / ("tulvo_benchmark_" + std::to_string(getpid()));
  std::vector<double> tamanhos = {10, 100, 1024};
  int repeticoes = 0;  // 0: 5 runs up to 100 MiB, 3 above
  bool mostrarEtapas = false;
  std::vector<std::string> prefixo;
  fs::path programa, comparar;
  std::string modos = "1,n";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--pasta" && i + 1 < argc) {
      pasta = argv[++i];
    } else if (a == "--tamanhos" && i + 1 < argc) {
      tamanhos.clear();
      std::stringstream ss(argv[++i]);
      std::string t;
      while (std::getline(ss, t, ',')) tamanhos.push_back(std::atof(t.c_str()));
    } else if (a == "--repeticoes" && i + 1 < argc) {
      repeticoes = std::atoi(argv[++i]);
    } else if (a == "--prefixo" && i + 1 < argc) {
      std::stringstream ss(argv[++i]);
      std::string t;
      while (ss >> t) prefixo.push_back(t);
    } else if (a == "--programa" && i + 1 < argc) {
      programa = argv[++i];
    } else if (a == "--comparar" && i + 1 < argc) {
      comparar = argv[++i];
    } else if (a == "--modos" && i + 1 < argc) {
      modos = argv[++i];
    } else if (a == "--etapas") {
      mostrarEtapas = true;
    } else {
      std::fprintf(stderr,
                   "uso: tulvo_benchmark [--pasta DIR] [--tamanhos 10,100,1024] [--repeticoes N] [--etapas] "
                   "[--prefixo CMD] [--programa EXE] [--comparar EXE] [--modos 1,n]\n");
      return 2;
    }
  }
  const bool modoUm = modos.find('1') != std::string::npos, modoTodas = modos.find('n') != std::string::npos;
  if (!modoUm && !modoTodas) {
    std::fprintf(stderr, "--modos: 1, n or 1,n\n");
    return 2;
  }
  std::string motivo;
  if (!tv::tools::TAmbienteErp::Disponivel(&motivo)) {
    std::fprintf(stderr, "PostgreSQL de teste indisponivel: %s\n", motivo.c_str());
    return 1;
  }

  try {
    tv::tools::TAmbienteErp amb(pasta);
    const fs::path efd = pasta / "efd";
    fs::create_directories(efd);
    const std::string cargaAntes = Carga();
    std::printf("| Input (MB) | build | CPUs | cp (s) | cp + sync (s) | TulvoSped (s) | x cp | x cp + sync | MB/s "
                "| CPU (s) | Peak RSS (MB) | RSS / input | import (s) | block K (s) | load (s) | write (s) |\n");
    std::printf("|---:|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    std::fflush(stdout);
    bool todosOk = true;
    for (double mib : tamanhos) {
      const fs::path modelo = efd / ("gerado_" + std::to_string(static_cast<int>(mib)) + ".txt");
      Segundos({TV_EFD_GERADOR_EXE, std::to_string(mib), modelo.string(), "20240131"});
      const double mb = static_cast<double>(fs::file_size(modelo)) / 1e6;
      const int n = repeticoes > 0 ? repeticoes : (mib <= 100 ? 5 : 3);
      std::vector<TVariante> variantes;
      for (int b = 0; b < (comparar.empty() ? 1 : 2); ++b) {
        const fs::path& exe = b == 0 ? programa : comparar;
        const std::string nome = b == 0 ? "this" : "compared";
        if (modoUm) variantes.push_back({nome, exe, true, {}, {}, {}});
        if (modoTodas) variantes.push_back({nome, exe, false, {}, {}, {}});
      }
      const fs::path entrada = efd / "SPED.txt";
      bool ok = true;
      for (int k = 0; k < n && ok; ++k) {
        for (TVariante& v : variantes) {
          fs::remove(efd / "SPED.old");
          fs::remove(entrada);
          // The floor of a rewrite that syncs its new file: a copy and its sync,
          // removed before the run so that its pages do not weigh on it.
          const fs::path copiaSync = efd / "copia_sync.txt";
          v.tempoCpSync.push_back(Segundos({"/bin/cp", modelo.string(), copiaSync.string()}) +
                                  Segundos({"/bin/sync", copiaSync.string()}));
          fs::remove(copiaSync);
          // The floor: the same bytes read and written once.
          v.tempoCp.push_back(Segundos({"/bin/cp", modelo.string(), entrada.string()}));
          amb.ApagarResultado();
          tv::tools::TOpcoesRodar opcoes;
          opcoes.Executavel = v.executavel;
          if (v.umaCpu) opcoes.Prefixo = {"taskset", "-c", UmaCpu()};
          opcoes.Prefixo.insert(opcoes.Prefixo.end(), prefixo.begin(), prefixo.end());
          TResultadoExecucao r = amb.RodarTulvoSped({"1", "2024-01-31", entrada.string()}, opcoes);
          const std::string codigo = amb.Codigo(), mot = amb.Motivo();
          if (r.Saida != 0 || codigo != "-1" || !mot.empty()) {
            std::fprintf(stderr, "%.0f MiB: the run failed (exit %d, Codigo=%s, Motivo=%s)\n%s", mib, r.Saida,
                         codigo.c_str(), mot.c_str(), r.Erro.c_str());
            todosOk = ok = false;
            break;
          }
          v.execucoes.push_back(std::move(r));
        }
      }
      for (TVariante& v : variantes) {
        if (!ok) break;
        std::sort(v.tempoCp.begin(), v.tempoCp.end());
        std::sort(v.tempoCpSync.begin(), v.tempoCpSync.end());
        std::sort(v.execucoes.begin(), v.execucoes.end(),
                  [](const TResultadoExecucao& a, const TResultadoExecucao& b) { return a.Segundos < b.Segundos; });
        const double medianaCp = v.tempoCp[v.tempoCp.size() / 2];
        const double medianaCpSync = v.tempoCpSync[v.tempoCpSync.size() / 2];
        const TResultadoExecucao& melhor = v.execucoes[v.execucoes.size() / 2];
        const TEtapas e = Etapas(melhor, false);
        const double picoMb = static_cast<double>(melhor.PicoMemoriaKb) * 1024 / 1e6;
        std::printf("| %.1f | %s | %s | %.3f | %.3f | %.3f | %.1f | %.1f | %.0f | %.3f | %.0f | %.2f | %.3f | %.3f "
                    "| %.3f | %.3f |\n",
                    mb, v.build.c_str(), v.umaCpu ? "1" : "all", medianaCp, medianaCpSync, melhor.Segundos,
                    melhor.Segundos / medianaCp, melhor.Segundos / medianaCpSync, mb / melhor.Segundos, melhor.CpuSegundos, picoMb, picoMb / mb,
                    e.importacao, e.blocoK, e.carga, e.gravacao);
        std::fflush(stdout);
        if (mostrarEtapas) {
          std::fprintf(stderr, "  %.0f MiB, %s build, %s, status lines of the median run:\n", mib, v.build.c_str(),
                       v.umaCpu ? "one CPU" : "every CPU");
          Etapas(melhor, true);
        }
      }
      fs::remove(efd / "SPED.old");
      fs::remove(entrada);
      fs::remove(modelo);
    }
    utsname u{};
    uname(&u);
    std::printf("\nMachine: %s, %ld CPUs online, Linux %s.\n", Cpu().c_str(),
                sysconf(_SC_NPROCESSORS_ONLN), u.release);
    std::printf("Load average (1, 5, 15 min): %s before, %s after; median of %s runs per size and row.\n",
                cargaAntes.c_str(), Carga().c_str(), repeticoes > 0 ? std::to_string(repeticoes).c_str() : "5 (3 above 100 MiB)");
    return todosOk ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tulvo_benchmark: %s\n", e.what());
    return 1;
  }
}
