/*
 * Exercises the certificate store end to end: serial comparison, folder lookup, PKCS#12 import,
 * listing, loading by serial and reading older encryption. The fixture gives each store test its
 * own temporary folder, and the certificates come from a shared test set. Expected serials are
 * obtained through the openssl tool, so the store's own formatting is checked against an
 * independent source. Tests that import first read the PFX bytes, then look at the resulting file,
 * its mode and what loads back from it.
 */
#include "platform/certstore/certstore.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include "helpers/core_types.h"
#include "testing/certs/certificados_teste.h"

namespace fs = std::filesystem;
using namespace tv::certstore;
using tv::testing::TCertificadosIcp;

namespace {

// pasta is initialised from temp, so temp must stay declared before it.
struct TStoreTeste : ::testing::Test {
  tv::testing::TTempFolder temp{"tv_store"};
  const fs::path pasta = temp.Path();
  static std::string Pfx() { return tv::testing::ReadFile(TCertificadosIcp::Obter().Empresa.Pfx); }
};

std::string SerialDoOpenSsl(const fs::path& crt) {
  return tv::testing::ValorOpenSsl(tv::testing::SaidaOpenSsl({"x509", "-in", crt.string(), "-noout", "-serial"}));
}

}  // namespace

// Blanks, case and leading "00" bytes are dropped on both sides: "00 8a 1b 2c" becomes 8A1B2C. An
// all-zero serial still equals itself, while two empty texts do not match.
TEST(CertStore, NumeroSerieToleraZerosIniciaisEspacosECaixa) {
  EXPECT_TRUE(NumeroSerieConfere("8A1B2C", "008A1B2C"));
  EXPECT_TRUE(NumeroSerieConfere("00 8a 1b 2c", "8A1B2C"));
  EXPECT_TRUE(NumeroSerieConfere("00", "00"));
  EXPECT_FALSE(NumeroSerieConfere("8A1B2C", "8A1B2D"));
  EXPECT_FALSE(NumeroSerieConfere("", ""));
}

TEST(CertStore, PastaVemDoAmbiente) {
  const char* antigo = getenv("POMERIX_CERT_STORE");
  // Copied because setenv and unsetenv may invalidate the pointer that getenv returned.
  std::string salvo = antigo ? antigo : "";
  setenv("POMERIX_CERT_STORE", "/tmp/store-x", 1);
  EXPECT_EQ(PastaDoStore(), fs::path("/tmp/store-x"));
  // The store variable takes precedence, so it has to be gone before the XDG fallback can be seen.
  unsetenv("POMERIX_CERT_STORE");
  setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(PastaDoStore(), fs::path("/tmp/xdg/Pomerix/certificados"));
  if (antigo) setenv("POMERIX_CERT_STORE", salvo.c_str(), 1);
}

TEST_F(TStoreTeste, ImportarPfxGravaArquivoPrivadoQueCarregaPelaSerie) {
  const auto& icp = TCertificadosIcp::Obter();
  // "novo" does not exist yet, so this also covers creation of the folder.
  fs::path arq = ImportarPFX(pasta / "novo", Pfx(), icp.Empresa.Senha.c_str());
  const std::string serial = SerialDoOpenSsl(icp.Empresa.Crt);
  EXPECT_EQ(arq.filename().string(), serial + ".pem");
  struct stat st {};
  ASSERT_EQ(stat(arq.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(LegivelPorOutros(arq));

  auto lista = ListarCertificados(pasta / "novo");
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(NumeroSerieHex(lista[0].Certificado.get()), serial);
  // Listing leaves the key out even though this file contains one; only loading by serial fills
  // it.
  EXPECT_FALSE(lista[0].Chave);
  EXPECT_EQ(lista[0].Cadeia.size(), 1u);  // the CA came along

  // The serial as another store writes it, with the sign byte.
  auto c = CarregarPorNumeroSerie(pasta / "novo", "00" + serial);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->Chave);
  EXPECT_FALSE(CarregarPorNumeroSerie(pasta / "novo", "0102"));

  // Importing again over a file that others could read leaves it private.
  fs::permissions(arq, fs::perms(0644));
  ImportarPFX(pasta / "novo", Pfx(), icp.Empresa.Senha.c_str());
  ASSERT_EQ(stat(arq.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // One entry means the second import replaced the first file and left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta / "novo"), fs::directory_iterator()), 1);
}

TEST_F(TStoreTeste, ErrosDeImportacao) {
  EXPECT_THROW(ImportarPFX(pasta, "isto não é PFX", "x"), Exception);
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { ImportarPFX(pasta, Pfx(), "errada"); }),
            "Senha do certificado PFX está errada");
  // Neither failed import may leave anything in the folder, not even a partial file.
  EXPECT_TRUE(fs::is_empty(pasta));
  EXPECT_THROW(ListarCertificados(pasta / "nao-existe"), Exception);
}

TEST_F(TStoreTeste, ChaveLegivelPorOutrosERecusadaChaveIrmaServe) {
  const auto& icp = TCertificadosIcp::Obter();
  const std::string serial = SerialDoOpenSsl(icp.Empresa.Crt);
  // This PEM gets its key from the sibling "empresa.key", found by the shared base name.
  fs::copy_file(icp.Empresa.Crt, pasta / "empresa.pem");
  fs::copy_file(icp.Empresa.Key, pasta / "empresa.key");
  fs::permissions(pasta / "empresa.key", fs::perms(0644));
  // The refusal has to tell the user the remedy, hence the search for the command in the message.
  EXPECT_NE(tv::testing::MensagemDaExcecao([&] { CarregarPorNumeroSerie(pasta, serial); }).find("chmod 600"),
            std::string::npos);
  fs::permissions(pasta / "empresa.key", fs::perms(0600));
  auto c = CarregarPorNumeroSerie(pasta, serial);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->Chave);

  // A key of another certificate next to it is an error, not a silent mismatch.
  fs::copy_file(icp.Pessoa.Key, pasta / "empresa.key", fs::copy_options::overwrite_existing);
  EXPECT_THROW(CarregarPorNumeroSerie(pasta, serial), Exception);
}

TEST_F(TStoreTeste, PfxComAlgoritmosAntigosTambemELido) {
  const auto& icp = TCertificadosIcp::Obter();
  const fs::path legado = pasta / "legado.pfx";
  // RC2-40 and 3DES, as older Windows exports write them.
  tv::testing::ExecutarOpenSsl({"pkcs12", "-export", "-legacy", "-in", icp.Empresa.Crt.string(), "-inkey",
                              icp.Empresa.Key.string(), "-certfile", icp.Ca.string(), "-out",
                              legado.string(), "-passout", "pass:antiga"});
  const std::string dados = tv::testing::ReadFile(legado);
  TConteudoPFX c;
  ASSERT_EQ(LerPFX(dados, "antiga", c), TLeituraPFX::Ok);
  EXPECT_EQ(NumeroSerieHex(c.Certificado.get()), SerialDoOpenSsl(icp.Empresa.Crt));
  EXPECT_EQ(X509_check_private_key(c.Certificado.get(), c.Chave.get()), 1);
  EXPECT_EQ(c.Cadeia.size(), 1u);
  // Well-formed data with a wrong password and data that is not PKCS#12 must stay distinguishable.
  EXPECT_EQ(LerPFX(dados, "outra", c), TLeituraPFX::SenhaErrada);
  EXPECT_EQ(LerPFX("lixo", "antiga", c), TLeituraPFX::Invalido);
  // The legacy algorithms stay out of the process's default context.
  EVP_CIPHER* rc2 = EVP_CIPHER_fetch(nullptr, "RC2-40-CBC", nullptr);
  // A null context means the default one, where the fetch must fail if the legacy provider stayed
  // private.
  EXPECT_EQ(rc2, nullptr);
  EVP_CIPHER_free(rc2);
  // The expected fetch failure leaves entries in OpenSSL's error queue, which later checks could
  // mistake for their own.
  ERR_clear_error();
  EXPECT_TRUE(fs::exists(ImportarPFX(pasta / "store", dados, "antiga")));
}
