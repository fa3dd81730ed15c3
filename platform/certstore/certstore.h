#pragma once
// The certificate store: a folder of PEM files, one certificate per file
// ("*.pem" or "*.crt"), its private key in the same file or in the sibling
// ".key" file. A file that holds a key must not be readable by group or
// others; such a file is refused. Failures raise Exception with the reason.
#include <openssl/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::certstore {

struct TLiberaX509 {
  void operator()(X509* x) const;
};
struct TLiberaChave {
  void operator()(EVP_PKEY* k) const;
};
using X509Ptr = std::unique_ptr<X509, TLiberaX509>;
using ChavePtr = std::unique_ptr<EVP_PKEY, TLiberaChave>;

struct TCertificadoStore {
  std::filesystem::path Arquivo;  // the PEM file of the certificate
  X509Ptr Certificado;
  ChavePtr Chave;                 // only after CarregarPorNumeroSerie; may be empty
  std::vector<X509Ptr> Cadeia;    // further certificates of the same file
};

// How reading PKCS#12 data ended.
enum class TLeituraPFX { Ok, Invalido, SenhaErrada, SemChave };
struct TConteudoPFX {
  X509Ptr Certificado;
  ChavePtr Chave;
  std::vector<X509Ptr> Cadeia;
};
// Reads PKCS#12 data with the password (empty and absent passwords both
// tried when it is empty). Data protected with the older algorithms that
// Windows exports still use (RC2, 3DES) is read through a private library
// context with OpenSSL's legacy provider; nothing else sees that provider.
// SemChave: the certificate came out without a key (kept in `conteudo`).
TLeituraPFX LerPFX(std::string_view dados, const char* senha, TConteudoPFX& conteudo);

// POMERIX_CERT_STORE, else $XDG_DATA_HOME/Pomerix/certificados, else
// ~/.local/share/Pomerix/certificados.
std::filesystem::path PastaDoStore();

// The serial number as upper-case hex, most significant byte first.
std::string NumeroSerieHex(const X509* x);
// Equal serial texts, blanks and case ignored, with any leading "00" bytes
// dropped on both sides (other stores keep the sign byte that OpenSSL drops).
bool NumeroSerieConfere(std::string_view a, std::string_view b);

// Every certificate of the folder, in file-name order, without keys. A
// missing folder raises, and so does one that group or others may write in
// (as does importing into it).
std::vector<TCertificadoStore> ListarCertificados(const std::filesystem::path& pasta);
// The first certificate whose serial number matches, with its key when the
// store holds one; nothing when no certificate matches.
std::optional<TCertificadoStore> CarregarPorNumeroSerie(const std::filesystem::path& pasta,
                                                        std::string_view numeroSerie);

// Writes the certificate, its key and chain of the PKCS#12 data into the
// folder as "<serial>.pem" (mode 0600, through a temporary file renamed into
// place; the folder is created 0700 when missing). Returns the file.
std::filesystem::path ImportarPFX(const std::filesystem::path& pasta, std::string_view pfx,
                                  const char* senha);

// True when the file can be read by group or others.
bool LegivelPorOutros(const std::filesystem::path& arquivo);

}  // namespace tv::certstore
