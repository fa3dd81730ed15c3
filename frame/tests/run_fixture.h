#pragma once
// A temporary ERP folder with an input EFD file, for the run's tests.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/ini/ini_file.h"

namespace fs = std::filesystem;

struct TPastaRun {
  fs::path raiz, erp, efd;
  TPastaRun() {
    static int n = 0;
    raiz = fs::temp_directory_path() /
           ("tv_run_" + std::to_string(getpid()) + "_" + std::to_string(++n));
    fs::remove_all(raiz);
    erp = raiz / "PROGRAMS";
    efd = raiz / "efd";
    fs::create_directories(erp);
    fs::create_directories(efd);
  }
  ~TPastaRun() {
    std::error_code ec;
    fs::remove_all(raiz, ec);
  }
  static void Escrever(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
  }
  static std::string Ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  fs::path Resultado() const { return erp / "Tulvo_Sped.ini"; }
  std::string Codigo() const { return TIniFile(Resultado()).ReadString("Geral", "Codigo", "<nada>"); }
  std::string Motivo() const { return TIniFile(Resultado()).ReadString("Geral", "Motivo", "<nada>"); }
  std::set<std::string> ArquivosEfd() const {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(efd)) r.insert(e.path().filename().string());
    return r;
  }
};
