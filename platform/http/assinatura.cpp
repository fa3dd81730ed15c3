/*
 * Checks a detached signature through a row of early refusals (key path, signature, key file, key
 * type, input file) and only then lets OpenSSL judge the bytes. RSA is fed through a digest in 64
 * KiB pieces, while Ed25519 gets the whole file from memory. A refusal fills `motivo`; a true
 * result leaves it as it was.
 */
#include "platform/http/assinatura.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace tv::http {

namespace fs = std::filesystem;

bool VerificarAssinatura(const fs::path& arquivo, const std::string& assinatura,
                         const fs::path& chavePublica, std::string& motivo) {
  if (chavePublica.empty()) {
    motivo = "nenhuma chave pública configurada para verificar a atualização";
    return false;
  }
  if (assinatura.empty()) {
    motivo = "assinatura ausente";
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(chavePublica.c_str(), "rb"), std::fclose);
  if (!f) {
    motivo = "não foi possível ler a chave pública " + chavePublica.string();
    return false;
  }
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> chave(
      PEM_read_PUBKEY(f.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  ERR_clear_error();
  if (!chave) {
    motivo = "a chave pública " + chavePublica.string() + " não é válida";
    return false;
  }
  // An RSA key restricted to PSS has a base id of its own and is refused here too.
  const int tipo = EVP_PKEY_get_base_id(chave.get());
  if (tipo != EVP_PKEY_RSA && tipo != EVP_PKEY_ED25519) {
    motivo = "tipo de chave pública não aceito (use RSA ou Ed25519)";
    return false;
  }
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) {
    motivo = "não foi possível ler " + arquivo.string();
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 hashes internally, and OpenSSL wants a null digest for it.
  const EVP_MD* md = tipo == EVP_PKEY_RSA ? EVP_sha256() : nullptr;
  bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, chave.get()) == 1;
  if (ok && tipo == EVP_PKEY_RSA) {
    std::vector<char> buf(1 << 16);
    while (ok && in) {
      in.read(buf.data(), std::streamsize(buf.size()));
      // The last read usually comes up short and sets eof and fail, but its bytes still count: a
      // file of 70000 bytes gives 65536 and then 4464.
      if (in.gcount() > 0)
        ok = EVP_DigestVerifyUpdate(ctx.get(), buf.data(), size_t(in.gcount())) == 1;
    }
    // Reaching the end is no read error, so only bad() is asked. OpenSSL may answer with a
    // negative number as well as 0, hence the comparison with 1.
    ok = ok && !in.bad() &&
         EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.data()),
                               assinatura.size()) == 1;
  } else if (ok) {
    // Ed25519 signs the whole message in one step.
    std::string dados((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ok = !in.bad() &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.data()),
                          assinatura.size(), reinterpret_cast<const unsigned char*>(dados.data()),
                          dados.size()) == 1;
  }
  // The error queue belongs to the thread; entries left behind could be taken for errors of a
  // later call.
  ERR_clear_error();
  if (!ok) motivo = "a assinatura do arquivo não confere com a chave pública da instalação";
  return ok;
}

}  // namespace tv::http
