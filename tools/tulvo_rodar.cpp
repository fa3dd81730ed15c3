// Runs a TulvoSped on one EFD file as the ERP starts it, in a throw-away
// installation (tools/ambiente_erp.h: a loopback PostgreSQL with the ERP
// fixture, "SERVIDOR.INI" enciphered with the program's own cipher), and
// keeps what the run leaves: the rewritten file, its ".old" backup and the
// result file "Tulvo_Sped.ini", copied into the output folder. The program's
// standard error is passed on.
//
//   tulvo_rodar [--programa EXE] [--sql FILE]... --saida DIR <filial> <data> <arquivo EFD>
//
// --programa runs another build's TulvoSped (to compare outputs); --sql adds
// data to the fixture database first. Exit status: the program's.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "tools/ambiente_erp.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  fs::path programa, saida;
  std::vector<fs::path> sqls;
  std::vector<std::string> posicionais;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--programa" && i + 1 < argc) programa = argv[++i];
    else if (a == "--sql" && i + 1 < argc) sqls.emplace_back(argv[++i]);
    else if (a == "--saida" && i + 1 < argc) saida = argv[++i];
    else posicionais.push_back(a);
  }
  if (posicionais.size() != 3 || saida.empty()) {
    std::fprintf(stderr, "uso: tulvo_rodar [--programa EXE] [--sql ARQUIVO]... --saida PASTA <filial> <data> <arquivo>\n");
    return 2;
  }
  try {
    std::string motivo;
    if (!tv::tools::TAmbienteErp::Disponivel(&motivo)) throw std::runtime_error(motivo);
    tv::testing::TTempFolder pasta("tulvo_rodar");
    tv::tools::TAmbienteErp amb(pasta / "instalacao");
    for (const auto& sql : sqls) amb.ExecutarSql(sql);
    const fs::path efd = pasta / "efd";
    fs::create_directories(efd);
    const fs::path entrada = efd / fs::path(posicionais[2]).filename();
    fs::copy_file(posicionais[2], entrada);
    tv::tools::TOpcoesRodar opcoes;
    opcoes.RespeitarPermissoes = false;
    opcoes.Executavel = programa;
    const auto r = amb.RodarTulvoSped({posicionais[0], posicionais[1], entrada.string()}, opcoes);
    std::cerr << r.Erro;
    fs::create_directories(saida);
    fs::path old = entrada;
    old.replace_extension(".old");
    for (const fs::path& p : {entrada, old, amb.Resultado()})
      if (fs::exists(p)) fs::copy_file(p, saida / p.filename(), fs::copy_options::overwrite_existing);
    return r.Saida;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tulvo_rodar: %s\n", e.what());
    return 1;
  }
}
