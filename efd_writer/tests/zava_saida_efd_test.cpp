// The EFD output keeps the order of what it is given, whether bytes to copy
// or strings it takes whole, across its chunk size.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "efd_writer/zava_efd_blocos.h"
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

// A file-size limit makes the writes past it fail (EFBIG) while it is set.
class TLimiteTamanho {
 public:
  explicit TLimiteTamanho(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FAntes);
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ign, &FSinal);
    rlimit novo = FAntes;
    novo.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &novo);
  }
  ~TLimiteTamanho() {
    setrlimit(RLIMIT_FSIZE, &FAntes);
    sigaction(SIGXFSZ, &FSinal, nullptr);
  }

 private:
  rlimit FAntes{};
  struct sigaction FSinal {};
};

TEST(SaidaEFD, AFailedChunkWrittenBesideComesOutAndTheTargetStays) {
  // Where the failure comes out: the next chunk handed over, Esperar, or
  // Concluir after the writing thread was turned off.
  for (const int onde : {0, 1, 2}) {
    SCOPED_TRACE(onde);
    tv::testing::TTempFolder pasta;
    const auto alvo = pasta.Path() / "SPED.txt";
    {
      std::ofstream(alvo) << "antigo";
    }
    const std::string meio((1 << 19) + 7, 'h');
    TSaidaEFD saida;
    saida.Abrir(alvo);
    std::string mensagem;
    {
      TLimiteTamanho limite(1 << 20);
      saida.AParte(true);
      try {
        for (int i = 0; i < 3; ++i) saida.Escrever(std::string(meio));  // the first chunk fails beside
        if (onde == 0) {
          for (int i = 0; i < 3; ++i) saida.Escrever(std::string(meio));
        } else if (onde == 1) {
          saida.Esperar();
        } else {
          saida.AParte(false);
          saida.Concluir();
        }
      } catch (const EZAVaTXTClassErro& e) {
        mensagem = e.what();
      }
    }
    EXPECT_EQ(mensagem.rfind("Não foi possível gravar o arquivo", 0), 0u) << mensagem;
    // Nothing is put in place after it.
    EXPECT_THROW(saida.Concluir(), EZAVaTXTClassErro);
    saida.Descartar();
    EXPECT_EQ(Ler(alvo), "antigo");
  }
}

}  // namespace
