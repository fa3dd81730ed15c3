// The EFD output keeps the order of what it is given, whether bytes to copy
// or strings it takes whole, across its chunk size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "efd_writer/zava_saida_efd.h"
#include "testing/temp_folder.h"

namespace {

std::string Ler(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(SaidaEFD, BytesAndTakenStringsInTheirOrder) {
  const std::string mega(1 << 20, 'm');
  const std::string meio((1 << 19) + 7, 'h');
  // 'v': bytes copied, 'p': a string taken; each a text of its own size.
  struct TCaso {
    const char* nome;
    std::vector<std::pair<char, std::string>> passos;
  };
  const std::vector<TCaso> casos = {
      {"small pieces only", {{'p', "a"}, {'p', "b"}, {'p', ""}, {'p', "c"}}},
      {"bytes, pieces, bytes", {{'v', "1"}, {'p', "2"}, {'v', "3"}, {'v', ""}, {'p', "4"}, {'v', "5"}}},
      {"pieces over a chunk", {{'v', "x"}, {'p', meio}, {'p', meio}, {'v', "y"}, {'p', meio}}},
      {"large bytes after a piece", {{'p', "a"}, {'v', mega}, {'v', "b"}, {'p', mega}, {'v', "c"}}},
      {"a chunk of bytes, then pieces", {{'v', mega}, {'p', "q"}, {'v', meio}, {'v', meio}, {'p', "r"}}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    tv::testing::TTempFolder pasta;
    const auto alvo = pasta.Path() / "SPED.txt";
    std::string esperado;
    {
      TSaidaEFD saida;
      saida.Abrir(alvo);
      for (const auto& [tipo, texto] : c.passos) {
        esperado += texto;
        if (tipo == 'v') {
          saida.Escrever(std::string_view(texto));
        } else {
          std::string dono = texto;
          saida.Escrever(std::move(dono));
        }
      }
      saida.Concluir();
    }
    EXPECT_EQ(Ler(alvo), esperado);
  }
}

}  // namespace
