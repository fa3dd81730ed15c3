// Differential check of two builds of TulvoSped: every input (the files
// named, and files generated for each size and seed) is rewritten by both in
// the same throw-away installation (block K from a loopback PostgreSQL); the
// result codes, the reasons and the rewritten files must be the same, byte
// for byte. Prints one line per input; the exit status is 1 when any differs.
//
//   tulvo_diferencial --referencia EXE [--pasta DIR (new or empty)] [--tamanhos 1,20]
//                     [--sementes 1,2,3] [--data 2024-01-31] [file...]
//
// Sizes are in MiB as the generator takes them. The reference is typically a
// build of the main branch; the other side is this build's TulvoSped.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "tools/ambiente_erp.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lista(const std::string& texto) {
  std::vector<std::string> r;
  std::stringstream ss(texto);
  for (std::string item; std::getline(ss, item, ',');)
    if (!item.empty()) r.push_back(item);
  return r;
}

struct TSaida {
  std::string codigo, motivo, arquivo;
};

// One rewrite of `entrada` by `exe` (empty: this build's) in a folder of its own.
TSaida Rodar(const tv::tools::TAmbienteErp& amb, const fs::path& exe, const std::string& entrada,
             const fs::path& pasta, const std::string& data) {
  fs::remove_all(pasta);
  fs::create_directories(pasta);
  const fs::path arquivo = pasta / "SPED.txt";
  tv::testing::WriteFile(arquivo, entrada);
  fs::remove(amb.Resultado());
  tv::tools::TOpcoesRodar opcoes;
  opcoes.RespeitarPermissoes = false;
  opcoes.Executavel = exe;
  const auto r = amb.RodarTulvoSped({"1", data, arquivo.string()}, opcoes);
  // A failed run (status 2 or 3) is an outcome to compare; an older build reports it with 0.
  if (r.Saida != 0 && r.Saida != 2 && r.Saida != 3)
    throw std::runtime_error("TulvoSped ended with status " + std::to_string(r.Saida) + ": " + r.Erro);
  return {amb.Codigo(), amb.Motivo(), tv::testing::ReadFile(arquivo)};
}

// The first line where two files differ, for the report.
std::string PrimeiraDiferenca(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const size_t ini = a.rfind('\n', i == 0 ? 0 : i - 1);
  const size_t p = ini == std::string::npos ? 0 : ini + 1;
  auto linha = [&](const std::string& s) { return s.substr(p, s.find('\r', p) - p); };
  return "byte " + std::to_string(i) + ": \"" + linha(a) + "\" / \"" + linha(b) + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  fs::path referencia, pasta = fs::temp_directory_path() / "tulvo_diferencial";
  std::vector<std::string> tamanhos, sementes = {"1"}, arquivos;
  std::string data = "2024-01-31";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--referencia" && i + 1 < argc) referencia = argv[++i];
    else if (a == "--pasta" && i + 1 < argc) pasta = argv[++i];
    else if (a == "--tamanhos" && i + 1 < argc) tamanhos = Lista(argv[++i]);
    else if (a == "--sementes" && i + 1 < argc) sementes = Lista(argv[++i]);
    else if (a == "--data" && i + 1 < argc) data = argv[++i];
    else if (!a.empty() && a[0] != '-') arquivos.push_back(a);
    else {
      std::fprintf(stderr,
                   "uso: tulvo_diferencial --referencia EXE [--pasta DIR] [--tamanhos 1,20] [--sementes 1,2] "
                   "[--data AAAA-MM-DD] [arquivo...]\n");
      return 2;
    }
  }
  if (referencia.empty()) {
    std::fprintf(stderr, "tulvo_diferencial: --referencia is required\n");
    return 2;
  }
  std::string motivo;
  if (!tv::tools::TAmbienteErp::Disponivel(&motivo)) {
    std::fprintf(stderr, "tulvo_diferencial: %s\n", motivo.c_str());
    return 2;
  }
  try {
    tv::tools::TAmbienteErp amb(pasta);
    struct TEntrada {
      std::string nome, bytes;
    };
    std::vector<TEntrada> entradas;
    for (const std::string& a : arquivos) entradas.push_back({a, tv::testing::ReadFile(a)});
    for (const std::string& t : tamanhos) {
      for (const std::string& s : sementes) {
        const fs::path gerado = pasta / "gerado.txt";
        const std::vector<std::string> cmd = {TV_EFD_GERADOR_EXE, t, gerado.string(), s};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        tv::tools::TOpcoesRodar o;
        o.RespeitarPermissoes = false;
        if (tv::tools::Executar(cmd, env, o).Saida != 0) throw std::runtime_error("efd_gerador failed");
        entradas.push_back({"gerado " + t + " MiB, semente " + s, tv::testing::ReadFile(gerado)});
      }
    }
    int diferentes = 0;
    for (const TEntrada& e : entradas) {
      const TSaida a = Rodar(amb, referencia, e.bytes, pasta / "a", data);
      const TSaida b = Rodar(amb, {}, e.bytes, pasta / "b", data);
      std::string problema;
      if (a.codigo != b.codigo) problema = "code " + a.codigo + " / " + b.codigo;
      else if (a.motivo != b.motivo) problema = "reason \"" + a.motivo + "\" / \"" + b.motivo + "\"";
      else if (a.arquivo != b.arquivo) problema = PrimeiraDiferenca(a.arquivo, b.arquivo);
      std::printf("%-40s %10zu bytes  code %-3s %s%s\n", e.nome.c_str(), e.bytes.size(), a.codigo.c_str(),
                  a.arquivo == e.bytes ? "(unchanged) " : "",
                  problema.empty() ? "same" : ("DIFFERENT: " + problema).c_str());
      diferentes += !problema.empty();
    }
    return diferentes == 0 ? 0 : 1;
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "tulvo_diferencial: %s\n", ex.what());
    return 2;
  }
}
