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
  // Each case written here, and on the writing thread from the second step
  // on: to the end (Concluir turns it off) or off again before the last step.
  for (const TCaso& c : casos)
    for (const int modo : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.nome) + " " + std::to_string(modo));
      tv::testing::TTempFolder pasta;
      const auto alvo = pasta.Path() / "SPED.txt";
      std::string esperado;
      {
        TSaidaEFD saida;
        saida.Abrir(alvo);
        for (size_t i = 0; i < c.passos.size(); ++i) {
          const auto& [tipo, texto] = c.passos[i];
          if (modo > 0 && i == 1) saida.AParte(true);
          if (modo == 2 && i + 1 == c.passos.size()) saida.AParte(false);
          esperado += texto;
          if (tipo == 'v') {
            saida.Escrever(std::string_view(texto));
          } else {
            std::string dono = texto;
            saida.Escrever(std::move(dono));
          }
        }
        saida.Esperar();
        saida.Concluir();
      }
      EXPECT_EQ(Ler(alvo), esperado);
    }
}

}  // namespace
