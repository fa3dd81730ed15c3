#pragma once
// The figures of the tables as published, read from tests/data/ (tab-separated,
// a header line first). They are kept apart from the generator's input in
// data/, so that the tests check the compiled tables against them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/source_folder.h"

namespace NFSeModelTeste {

using Linha = std::vector<std::string>;

inline std::filesystem::path Dados(const std::string& nome) {
  return tv::testing::SourcePath("nfse_model/tests/data") / nome;
}

// The rows after the header, each split at the tabs; fails the test when the
// file is missing or a row has another number of fields than the header.
inline std::vector<Linha> LerTabela(const std::string& nome) {
  std::ifstream f(Dados(nome), std::ios::binary);
  EXPECT_TRUE(f.is_open()) << Dados(nome);
  std::vector<Linha> linhas;
  std::string texto;
  size_t campos = 0;
  for (bool cabecalho = true; std::getline(f, texto); cabecalho = false) {
    Linha linha;
    std::stringstream ss(texto);
    for (std::string campo; std::getline(ss, campo, '\t');) linha.push_back(campo);
    if (cabecalho) {
      campos = linha.size();
      continue;
    }
    EXPECT_EQ(linha.size(), campos) << nome << ": " << texto;
    linhas.push_back(std::move(linha));
  }
  EXPECT_FALSE(linhas.empty()) << nome;
  return linhas;
}

}  // namespace NFSeModelTeste
