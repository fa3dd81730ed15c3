/*
 * Builds a fresh folder tree for each test and reads back the result file and the folder contents
 * that a run leaves there.
 */
#pragma once
// A temporary ERP folder with an input EFD file, for the run's tests.
#include <filesystem>
#include <set>
#include <string>

#include "platform/ini/ini_file.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

struct TPastaRun {
  // Must stay the first member: raiz, erp and efd are initialized after it, in order of
  // declaration, and depend on its path.
  tv::testing::TTempFolder temporaria{"tv_run"};
  fs::path raiz = temporaria.Path(), erp = raiz / "PROGRAMS", efd = raiz / "efd";
  TPastaRun() {
    fs::create_directories(erp);
    fs::create_directories(efd);
  }
  static void Escrever(const fs::path& p, const std::string& s) { tv::testing::WriteFile(p, s); }
  static std::string Ler(const fs::path& p) { return tv::testing::ReadFile(p); }
  fs::path Resultado() const { return erp / "Tulvo_Sped.ini"; }
  // The default "<nada>" tells a missing key apart from one with an empty value.
  std::string Codigo() const { return TIniFile(Resultado()).ReadString("Geral", "Codigo", "<nada>"); }
  std::string Motivo() const { return TIniFile(Resultado()).ReadString("Geral", "Motivo", "<nada>"); }
  std::set<std::string> ArquivosEfd() const {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(efd)) r.insert(e.path().filename().string());
    return r;
  }
};
