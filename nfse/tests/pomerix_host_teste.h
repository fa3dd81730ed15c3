#pragma once
// The library as a host meets it: a folder holding a copy of the C host
// program and of libPomerix.so (copied, not linked, since the library finds
// its files beside the host's executable), the calls run through it.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "helpers/win1252.h"
#include "testing/temp_folder.h"

namespace pomerix_teste {

inline std::string Rodar(const std::string& comando) {
  std::string saida;
  FILE* p = popen(comando.c_str(), "r");
  if (!p) return saida;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) saida.append(buf, n);
  pclose(p);
  return saida;
}

inline std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> l;
  std::istringstream in(texto);
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

struct THost {
  tv::testing::TTempFolder pasta{"pomerix_host"};
  THost() {
    std::filesystem::copy_file(POMERIX_HOST, pasta / "host");
    std::filesystem::copy_file(POMERIX_SO, pasta / "libPomerix.so");
  }
  void Copiar(const char* nome) { std::filesystem::copy_file(std::filesystem::path(NFSE_DADOS_TESTE) / nome, pasta / nome); }
  // The result and the output buffers, Windows-1252 turned into UTF-8.
  std::vector<std::string> Chamar(const std::string& chamada, const std::string& entrada = "x.ini") {
    const std::string exe = (pasta / "host").string();
    return Linhas(tv::Win1252ToUtf8(Rodar("'" + exe + "' '" + (pasta / "libPomerix.so").string() + "' " +
                                          chamada + " '" + entrada + "'")));
  }
  std::string Log() {
    return std::filesystem::exists(pasta / "Pomerix.log") ? tv::testing::ReadFile(pasta / "Pomerix.log") : "";
  }
};

}  // namespace pomerix_teste
