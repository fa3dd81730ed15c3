#pragma once
// The library as a host meets it: a folder holding a copy of the C host
// program and of libPomerix.so (copied, not linked, since the library finds
// its files beside the host's executable), the calls run through it.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/win1252.h"
#include "testing/temp_folder.h"

namespace PomerixTeste {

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
  tv::testing::TTempFolder erros{"pomerix_host_erros"};  // the host's standard error, outside its folder
  THost() {
    std::filesystem::copy_file(POMERIX_HOST, pasta / "host");
    std::filesystem::copy_file(POMERIX_SO, pasta / "libPomerix.so");
  }
  void Copiar(const char* nome) { std::filesystem::copy_file(std::filesystem::path(NFSE_DADOS_TESTE) / nome, pasta / nome); }
  // The result and the output buffers, Windows-1252 turned into UTF-8; the
  // host runs with AddressSanitizer preloaded where the build has it, and
  // any report of it fails the test. `extra`: the host's fourth argument.
  std::vector<std::string> Chamar(const std::string& chamada, const std::string& entrada = "x.ini",
                                  const std::string& extra = "") {
    const std::string exe = (pasta / "host").string();
    const std::string asan = POMERIX_ASAN;
    const std::string preload =
        asan.empty() ? "" : "LD_PRELOAD='" + asan + "' ASAN_OPTIONS=detect_leaks=0:exitcode=99 ";
    const std::string saida = Rodar(preload + "'" + exe + "' '" + (pasta / "libPomerix.so").string() + "' " + chamada +
                                    " '" + entrada + "' " + extra + " 2>'" + (erros / "host.err").string() + "'");
    const std::string relato = tv::testing::ReadFile(erros / "host.err");
    EXPECT_EQ(relato.find("AddressSanitizer"), std::string::npos) << relato;
    return Linhas(tv::Win1252ToUtf8(saida));
  }
  std::string Log() {
    return std::filesystem::exists(pasta / "Pomerix.log") ? tv::testing::ReadFile(pasta / "Pomerix.log") : "";
  }
};

}  // namespace PomerixTeste
