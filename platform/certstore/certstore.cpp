/*
 * Keeps certificates and private keys as PEM files in a folder and reads PKCS#12 data. Importing
 * decodes the PFX and writes certificate, key and chain to one file named by the serial number.
 * Loading lists the folder in name order, takes the first certificate with the wanted serial and
 * only then reads its key, from the same file or from a .key file beside it. Both ways refuse a
 * folder that group or others may write to, and a key is not loaded from a file they have any
 * access right to.
 */
#include "platform/certstore/certstore.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "helpers/core_types.h"
#include "helpers/segredo.h"
#include "platform/files/file_replacement.h"

namespace tv::certstore {

namespace fs = std::filesystem;

void TLiberaX509::operator()(X509* x) const { X509_free(x); }
void TLiberaChave::operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }

namespace {

struct TLiberaBio {
  void operator()(BIO* b) const { BIO_free_all(b); }
};
using BioPtr = std::unique_ptr<BIO, TLiberaBio>;

// The file's bytes in memory that is wiped afterwards (it may hold a key).
std::vector<char, ZAVaUtil::TAlocadorLimpo<char>> LerArquivo(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) throw Exception("Não foi possível ler o arquivo de certificado: " + p.string());
  // The vector grows while reading, and the blocks it outgrows are also released through the
  // wiping allocator. An empty file gives an empty vector, not an error.
  std::vector<char, ZAVaUtil::TAlocadorLimpo<char>> dados((std::istreambuf_iterator<char>(f)),
                                                           std::istreambuf_iterator<char>());
  return dados;
}

// The mark is the common end of the PEM labels, so it finds "BEGIN PRIVATE KEY-----" as well as
// the RSA, EC and ENCRYPTED forms.
template <class V>
bool ContemChave(const V& dados) {
  static constexpr std::string_view marca = "PRIVATE KEY-----";
  return std::search(dados.begin(), dados.end(), marca.begin(), marca.end()) != dados.end();
}

void RecusarSeLegivel(const fs::path& p) {
  if (LegivelPorOutros(p))
    throw Exception("O arquivo " + p.string() +
                    " guarda uma chave privada e pode ser lido por outros usuários; "
                    "restrinja o acesso (chmod 600) antes de usá-lo");
}

// Certificates of a PEM file, in order.
std::vector<X509Ptr> LerCertificadosPem(const fs::path& p) {
  auto dados = LerArquivo(p);
  // The BIO reads these bytes in place, without a copy, so dados must outlive it.
  BioPtr bio(BIO_new_mem_buf(dados.data(), int(dados.size())));
  std::vector<X509Ptr> certs;
  while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) certs.emplace_back(x);
  // The loop ends through a failed read, which leaves an entry in OpenSSL's error queue even at a
  // normal end of file. A damaged certificate ends it too, keeping those before it.
  ERR_clear_error();
  return certs;
}

ChavePtr LerChavePem(const fs::path& p) {
  auto dados = LerArquivo(p);
  // Comes before the check of the rights: a file with certificates only may be readable by
  // everyone, and null tells the caller to look for the key elsewhere.
  if (!ContemChave(dados)) return nullptr;
  RecusarSeLegivel(p);
  BioPtr bio(BIO_new_mem_buf(dados.data(), int(dados.size())));
  // An empty passphrase: store keys are protected by the file mode, and a
  // prompt must never appear inside a library.
  ChavePtr k(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>("")));
  ERR_clear_error();
  // A key that is present but unreadable, such as one under a passphrase, is an error and not
  // null, so it is not mistaken for a missing key.
  if (!k) throw Exception("A chave privada do arquivo " + p.string() + " não pôde ser lida");
  return k;
}

// Brings a serial number to one form: no blanks or colons, upper case, no leading zero bytes.
// "00:0a:1b" becomes "000A1B" and then "0A1B". Zeros go in pairs and the last two digits stay, so
// "0000" gives "00".
std::string SemZerosIniciais(std::string_view s) {
  std::string t;
  for (char c : s)
    if (c != ' ' && c != ':') t += char(std::toupper(static_cast<unsigned char>(c)));
  size_t i = 0;
  while (t.size() - i > 2 && t.compare(i, 2, "00") == 0) i += 2;
  return t.substr(i);
}

}  // namespace

namespace {

// default + legacy, for reading old PKCS#12 data only.
OSSL_LIB_CTX* ContextoLegado() {
  // Built once, on first use, and kept until the process ends. It is null if creation fails, and
  // LerPFX then reads in the current context.
  static OSSL_LIB_CTX* ctx = [] {
    OSSL_LIB_CTX* c = OSSL_LIB_CTX_new();
    if (c) {
      // Loaded by name because OpenSSL no longer brings in the default provider by itself once
      // another one is loaded.
      OSSL_PROVIDER_load(c, "default");
      OSSL_PROVIDER_load(c, "legacy");  // absent: only current algorithms
      ERR_clear_error();
    }
    return c;
  }();
  return ctx;
}

// The objects moved into the process's default context through their DER.
X509Ptr CopiarCertificado(const X509* x) {
  unsigned char* der = nullptr;
  int n = i2d_X509(x, &der);
  if (n <= 0) return nullptr;
  // d2i_X509 moves the pointer it is given forward, so it gets a copy and der still marks the
  // start for the release.
  const unsigned char* p = der;
  X509Ptr copia(d2i_X509(nullptr, &p, n));
  OPENSSL_free(der);
  return copia;
}

ChavePtr CopiarChave(EVP_PKEY* k) {
  unsigned char* der = nullptr;
  int n = i2d_PrivateKey(k, &der);
  if (n <= 0) return nullptr;
  const unsigned char* p = der;
  ChavePtr copia(d2i_AutoPrivateKey(nullptr, &p, n));
  // This buffer held the private key in the clear, hence the release that wipes it first.
  OPENSSL_clear_free(der, size_t(n));
  return copia;
}

TLeituraPFX LerPFXNoContexto(std::string_view dados, const char* senha, TConteudoPFX& conteudo) {
  BioPtr bio(BIO_new_mem_buf(dados.data(), int(dados.size())));
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12_bio(bio.get(), nullptr), &PKCS12_free);
  if (!p12) return TLeituraPFX::Invalido;
  const char* s = senha ? senha : "";
  // The MAC check tells a wrong password from damaged data. PKCS#12 files encode an empty password
  // either as an empty string or as none at all, so an empty senha is tried both ways. Data
  // without a MAC goes straight to PKCS12_parse.
  if (PKCS12_mac_present(p12.get()) && PKCS12_verify_mac(p12.get(), s, -1) != 1 &&
      !(*s == '\0' && PKCS12_verify_mac(p12.get(), nullptr, 0) == 1))
    return TLeituraPFX::SenhaErrada;
  EVP_PKEY* k = nullptr;
  X509* x = nullptr;
  STACK_OF(X509)* ca = nullptr;
  const int ok = PKCS12_parse(p12.get(), s, &k, &x, &ca);
  // Owned from here on, so every later return frees them; the stack ca has no owner and is
  // released by hand after the copies.
  ChavePtr chave(k);
  X509Ptr cert(x);
  for (int i = 0; ca && i < sk_X509_num(ca); ++i)
    if (X509Ptr c = CopiarCertificado(sk_X509_value(ca, i))) conteudo.Cadeia.push_back(std::move(c));
  sk_X509_pop_free(ca, X509_free);
  if (ok != 1 || !cert) return TLeituraPFX::SenhaErrada;
  conteudo.Certificado = CopiarCertificado(cert.get());
  if (chave) conteudo.Chave = CopiarChave(chave.get());
  if (!conteudo.Certificado) return TLeituraPFX::Invalido;
  // With SemChave the certificate and chain in conteudo are still filled in.
  return conteudo.Chave ? TLeituraPFX::Ok : TLeituraPFX::SemChave;
}

}  // namespace

TLeituraPFX LerPFX(std::string_view dados, const char* senha, TConteudoPFX& conteudo) {
  conteudo = {};
  OSSL_LIB_CTX* legado = ContextoLegado();
  // The thread's default context for the duration of this reading only.
  OSSL_LIB_CTX* anterior = legado ? OSSL_LIB_CTX_set0_default(legado) : nullptr;
  TLeituraPFX r = LerPFXNoContexto(dados, senha, conteudo);
  if (legado) OSSL_LIB_CTX_set0_default(anterior);
  ERR_clear_error();
  return r;
}

// The first variable names the folder itself, while the other two are bases to which subfolders
// are added. A variable that is set but empty counts as unset, and without HOME the path is
// relative to the working folder.
fs::path PastaDoStore() {
  if (const char* s = std::getenv("POMERIX_CERT_STORE"); s && *s) return s;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
    return fs::path(x) / "Pomerix" / "certificados";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local" / "share" / "Pomerix" / "certificados";
}

// Any right of group or others counts, not reading alone: mode 0640 gives true, 0600 false. A file
// that stat cannot reach gives false; LerChavePem asks only after it has read the file.
bool LegivelPorOutros(const fs::path& arquivo) {
  struct stat st {};
  if (::stat(arquivo.c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

// Two digits for each byte, highest byte first: the bytes 01 F4 give "01F4". The same text is the
// file name in ImportarPFX.
std::string NumeroSerieHex(const X509* x) {
  const ASN1_INTEGER* s = X509_get0_serialNumber(x);
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < s->length; ++i) {
    out += hex[s->data[i] >> 4];
    out += hex[s->data[i] & 15];
  }
  return out;
}

// "01:f4" and "0001F4" agree. An empty number matches nothing, not even another empty one.
bool NumeroSerieConfere(std::string_view a, std::string_view b) {
  std::string x = SemZerosIniciais(a), y = SemZerosIniciais(b);
  return !x.empty() && x == y;
}

namespace {

// Whoever may write in the folder may put a certificate and key of their own
// there: such a folder is refused, as a key readable by others is.
void ExigirPastaPrivada(const fs::path& pasta) {
  // Only the write bits matter: a folder of mode 0755 passes, one of 0775 is refused.
  struct stat st {};
  if (::stat(pasta.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    throw Exception("A pasta de certificados " + pasta.string() +
                    " pode ser alterada por outros usuários; permita a escrita somente ao dono");
}

}  // namespace

std::vector<TCertificadoStore> ListarCertificados(const fs::path& pasta) {
  std::error_code ec;
  if (!fs::is_directory(pasta, ec)) throw Exception("Pasta de certificados não encontrada: " + pasta.string());
  ExigirPastaPrivada(pasta);
  std::vector<fs::path> arquivos;
  for (const auto& e : fs::directory_iterator(pasta, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext == ".pem" || ext == ".crt") arquivos.push_back(e.path());
  }
  // Directory order is unspecified; sorting makes the choice stable when two files hold the same
  // serial number.
  std::sort(arquivos.begin(), arquivos.end());
  std::vector<TCertificadoStore> lista;
  for (const auto& p : arquivos) {
    auto certs = LerCertificadosPem(p);
    if (certs.empty()) continue;  // a key file or something else
    TCertificadoStore c;
    c.Arquivo = p;
    // The first certificate in a file is taken as the owner's and the rest as its chain, the order
    // in which ImportarPFX writes them.
    c.Certificado = std::move(certs.front());
    for (size_t i = 1; i < certs.size(); ++i) c.Cadeia.push_back(std::move(certs[i]));
    lista.push_back(std::move(c));
  }
  return lista;
}

std::optional<TCertificadoStore> CarregarPorNumeroSerie(const fs::path& pasta,
                                                        std::string_view numeroSerie) {
  for (auto& c : ListarCertificados(pasta)) {
    if (!NumeroSerieConfere(NumeroSerieHex(c.Certificado.get()), numeroSerie)) continue;
    c.Chave = LerChavePem(c.Arquivo);
    // For "a.crt" the key is then sought in "a.key". If neither holds one, the certificate is
    // still returned with a null Chave; nullopt means that no certificate matched.
    if (!c.Chave) {
      fs::path irmao = c.Arquivo;
      irmao.replace_extension(".key");
      std::error_code ec;
      if (fs::exists(irmao, ec)) c.Chave = LerChavePem(irmao);
    }
    // Compares the public halves, which catches a .key file left over from another certificate.
    if (c.Chave && X509_check_private_key(c.Certificado.get(), c.Chave.get()) != 1) {
      ERR_clear_error();
      throw Exception("A chave privada guardada não corresponde ao certificado do arquivo " +
                      c.Arquivo.string());
    }
    return std::move(c);
  }
  return std::nullopt;
}

fs::path ImportarPFX(const fs::path& pasta, std::string_view pfx, const char* senha) {
  TConteudoPFX c;
  switch (LerPFX(pfx, senha, c)) {
    case TLeituraPFX::Ok: break;
    case TLeituraPFX::Invalido: throw Exception("Os dados informados não são um arquivo PFX válido");
    case TLeituraPFX::SenhaErrada: throw Exception("Senha do certificado PFX está errada");
    case TLeituraPFX::SemChave:
      throw Exception("O arquivo PFX não contém um certificado com a chave privada");
  }
  const X509Ptr& cert = c.Certificado;
  const ChavePtr& chave = c.Chave;

  BioPtr pem(BIO_new(BIO_s_mem()));
  // The certificate goes first because ListarCertificados relies on that order. The key is written
  // without a cipher, so the file mode is its protection.
  if (PEM_write_bio_X509(pem.get(), cert.get()) != 1 ||
      PEM_write_bio_PrivateKey(pem.get(), chave.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw Exception("Falha ao converter o certificado PFX");
  for (const auto& x : c.Cadeia) PEM_write_bio_X509(pem.get(), x.get());

  std::error_code ec;
  if (!fs::exists(pasta, ec)) {
    fs::create_directories(pasta, ec);
    if (ec) throw Exception("Não foi possível criar a pasta de certificados " + pasta.string());
    // Only a folder created here gets its rights set; an existing one keeps its own and has to
    // pass the check that follows.
    fs::permissions(pasta, fs::perms::owner_all, ec);
  }
  ExigirPastaPrivada(pasta);
  // Importing a certificate with the same serial number again replaces the earlier file.
  fs::path destino = pasta / (NumeroSerieHex(cert.get()) + ".pem");
  char* pemDados = nullptr;
  // Points into the BIO's own buffer, so it is valid only while pem lives, and wiping it clears
  // the key there.
  const long pemTamanho = BIO_get_mem_data(pem.get(), &pemDados);
  try {
    // Private to the owner whatever the umask or an earlier file's rights.
    tv::files::ReplaceFile(destino, std::string_view(pemDados, size_t(pemTamanho)),
                           {.Mode = 0600, .ExactMode = true, .KeepTargetMode = false});
  } catch (const tv::files::EFileReplacement& e) {
    // The throw below skips the wipe at the end, so the failure path needs its own.
    ZAVaUtil::LimparMemoria(pemDados, size_t(pemTamanho));
    throw Exception(std::string("Falha ao gravar o certificado: ") + e.code().message());
  }
  // The PEM buffer held the key: wipe it before it is freed.
  ZAVaUtil::LimparMemoria(pemDados, size_t(pemTamanho));
  return destino;
}

}  // namespace tv::certstore
