// The README's command blocks for Pomerix, run as they stand there: the
// installation of the library into a host's folder (in a folder that looks
// like the project's, "build/release" holding this build's libraries), and
// a company's PFX put into the certificate store with openssl, the password
// typed on standard input. The README cannot drift from what works.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/certstore/certstore.h"
#include "testing/certs/certificados_teste.h"
#include "testing/leia_me.h"
#include "testing/source_folder.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using tv::testing::ReadFile;
using tv::testing::WriteFile;

namespace {

std::string Bloco(const char* marca) {
  return tv::testing::ComandosDoLeiaMe(ReadFile(tv::testing::SourcePath("README.md")), marca);
}

// The block run by bash in `pasta`, standard input from `entrada`.
int Rodar(const fs::path& pasta, const std::string& comandos, const std::string& ambiente,
          const std::string& entrada, std::string& saida) {
  WriteFile(pasta / "passos.sh", "set -euo pipefail\n" + ambiente + comandos);
  WriteFile(pasta / "entrada", entrada);
  return tv::testing::ExecutarPrograma(
      {"bash", "-c", "cd \"$1\" && exec bash passos.sh <entrada 2>&1", "passos", pasta.string()}, saida);
}

mode_t Modo(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(PomerixLeiaMe, InstalarNaPastaDoHost) {
  const std::string comandos = Bloco("pomerix-instalar");
  ASSERT_NE(comandos.find("libPomerix.so"), std::string::npos) << comandos;
  tv::testing::TTempFolder pasta("pomerix_leia_me");
  fs::create_directories(pasta / "nfse");
  fs::create_symlink(tv::testing::SourcePath("nfse/pomerix.h"), pasta / "nfse" / "pomerix.h");
  const fs::path release = pasta / "build" / "release" / "nfse";
  fs::create_directories(release);
  const fs::path so = POMERIX_SO;
  fs::create_symlink(so, release / "libPomerix.so");
  fs::create_symlink(so.parent_path() / "libPomerixJanelas.so", release / "libPomerixJanelas.so");

  std::string saida;
  ASSERT_EQ(Rodar(pasta.Path(), comandos, "", "", saida), 0) << comandos << saida;
  const fs::path host = pasta / "host";
  EXPECT_EQ(Modo(host / "libPomerix.so"), 0755u);
  EXPECT_EQ(Modo(host / "libPomerixJanelas.so"), 0755u);
  EXPECT_EQ(ReadFile(host / "include" / "pomerix.h"), ReadFile(tv::testing::SourcePath("nfse/pomerix.h")));
  // What a host binds, by name, from the installed copy.
  void* lib = ::dlopen((host / "libPomerix.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  for (const char* nome : {"EnviarSincrono", "CancelarNFSe", "ConsultarNFSePorRPS", "SelecionarCertificado"})
    EXPECT_NE(::dlsym(lib, nome), nullptr) << nome;
  ::dlclose(lib);
}

TEST(PomerixLeiaMe, PfxNaLojaDeCertificados) {
  const std::string comandos = Bloco("pomerix-pfx");
  ASSERT_NE(comandos.find("openssl pkcs12"), std::string::npos) << comandos;
  const auto& icp = tv::testing::TCertificadosIcp::Obter();
  tv::testing::TTempFolder pasta("pomerix_leia_me_pfx");
  fs::copy_file(icp.Empresa.Pfx, pasta / "empresa.pfx");
  const fs::path loja = pasta / "loja";

  std::string saida;
  ASSERT_EQ(Rodar(pasta.Path(), comandos, "export POMERIX_CERT_STORE='" + loja.string() + "'\n",
                  icp.Empresa.Senha + "\n", saida),
            0)
      << comandos << saida;
  EXPECT_EQ(Modo(loja), 0700u);
  EXPECT_EQ(Modo(loja / "empresa.pem"), 0600u);
  ASSERT_EQ(tv::certstore::ListarCertificados(loja).size(), 1u);
  const std::string serial = tv::testing::ValorOpenSsl(
      tv::testing::SaidaOpenSsl({"x509", "-in", icp.Empresa.Crt.string(), "-noout", "-serial"}));
  const auto carregado = tv::certstore::CarregarPorNumeroSerie(loja, serial);
  ASSERT_TRUE(carregado);
  EXPECT_TRUE(carregado->Chave);  // the key came along, as the calls need it
}
