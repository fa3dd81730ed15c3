#pragma once
// What the acceptance tests share: one throw-away installation per test, a
// generated retailer file of the period January 2024, and the folder in
// which the program meets its input.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "tools/ambiente_erp.h"

namespace Aceitacao {

namespace fs = std::filesystem;

using tv::testing::ReadFile;
using tv::testing::WriteFile;

inline std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> r;
  size_t ini = 0;
  while (ini < texto.size()) {
    size_t fim = texto.find("\r\n", ini);
    if (fim == std::string::npos) fim = texto.size();
    r.push_back(texto.substr(ini, fim - ini));
    ini = fim + 2;
  }
  return r;
}

// A file of about `mib` MiB written by the generator (cached per size and seed).
inline const std::string& Gerado(double mib, int semente) {
  static std::map<std::pair<double, int>, std::string> cache;
  auto& s = cache[{mib, semente}];
  if (s.empty()) {
    const tv::testing::TTempFolder pasta("tv_aceitacao_gerado");
    const fs::path p = pasta / "gerado.txt";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    tv::tools::TOpcoesRodar o;
    o.RespeitarPermissoes = false;
    auto r = tv::tools::Executar({TV_EFD_GERADOR_EXE, std::to_string(mib), p.string(), std::to_string(semente)},
                                 env, o);
    if (r.Saida != 0) throw std::runtime_error("efd_gerador: " + r.Erro);
    s = ReadFile(p);
  }
  return s;
}

class TInstalacao : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string motivo;
    if (!tv::tools::TAmbienteErp::Disponivel(&motivo)) GTEST_SKIP() << motivo;
    FAmb = std::make_unique<tv::tools::TAmbienteErp>(FRaiz.Path());
    FPastaEfd = FAmb->Raiz() / "efd";
    fs::create_directories(FPastaEfd);
  }
  void TearDown() override { FAmb.reset(); }

  fs::path Entrada() const { return FPastaEfd / "SPED.txt"; }
  // Writes the input and runs the program for January 2024 and the branch:
  // in the ERP fixture branch 1 keeps block K, branch 2 does not.
  tv::tools::TResultadoExecucao Rodar(const std::string& conteudo, const tv::tools::TOpcoesRodar& o = {},
                                      int filial = 1) {
    WriteFile(Entrada(), conteudo);
    return FAmb->RodarTulvoSped({std::to_string(filial), "2024-01-31", Entrada().string()}, o);
  }
  std::set<std::string> ArquivosEfd() const {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(FPastaEfd)) r.insert(e.path().filename().string());
    return r;
  }

  // A fresh folder of its own: a name from the process number can meet a
  // folder an earlier run left behind.
  tv::testing::TTempFolder FRaiz{"tv_aceitacao"};
  std::unique_ptr<tv::tools::TAmbienteErp> FAmb;
  fs::path FPastaEfd;
};

}  // namespace Aceitacao
