/*
 * Loads a digital certificate with its key and chain, describes it as text and dates, and digests,
 * signs and verifies streams through OpenSSL. The DFeOpenSSLUtil functions turn an X509 into the
 * fields of TDadosCertificado, and both classes fill their data through them. TDFeOpenSSL reads
 * PFX bytes or a Base64 public certificate; TDFeWinCrypt adds a certificate folder, selection by
 * callback and PFX export. FCert, FPrivKey and FCadeia are the shared state: the accessors load
 * them on demand and lend raw pointers, which a later load or unload can invalidate.
 */
#include "dfe/ssl/dfe_ssl_openssl.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "dfe/base/zava_dfe_exception.h"
#include "dfe/ssl/dfe_ssl.h"
#include "helpers/base64.h"
#include "helpers/date_time.h"
#include "helpers/segredo.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"

using enum TSSLDgst;
using enum TSSLTipoCertificado;

namespace {

struct TLiberaBio {
  void operator()(BIO* b) const { BIO_free_all(b); }
};
using BioPtr = std::unique_ptr<BIO, TLiberaBio>;
struct TLiberaMdCtx {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct TLiberaMd {
  void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};

// BIO_read returns zero or less once the memory BIO is drained, which ends the loop.
std::string LerBio(BIO* bio) {
  std::string out;
  char buf[1024];
  int n;
  while ((n = BIO_read(bio, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  return out;
}

std::string NomeParaTexto(const X509_NAME* nome) {
  if (!nome) return {};
  BioPtr bio(BIO_new(BIO_s_mem()));
  // RDNs separated by ", ", multi-valued parts by " + ", strings as UTF-8
  // without escaping.
  X509_NAME_print_ex(bio.get(), nome, 0, XN_FLAG_SEP_CPLUS_SPC | ASN1_STRFLGS_UTF8_CONVERT);
  return LerBio(bio.get());
}

// The certificate time is UTC, so timegm reads it as such before the conversion to local time;
// mktime would apply the local offset too early. An absent or unreadable time gives 0.
TDateTime TempoLocal(const ASN1_TIME* t) {
  if (!t) return 0;
  struct tm tm {};
  if (ASN1_TIME_to_tm(t, &tm) != 1) return 0;  // RFC 5280 century rule inside
  return tv::UnixToDateTimeLocal(int64_t(timegm(&tm)));
}

// Length-prefixed value after the pattern; the ASN.1 string inside (OCTET
// STRING, PrintableString, UTF8String, IA5String or BMPString) is unwrapped
// to its text, so that character positions count characters, not headers.
std::string GetTaggedValue(const unsigned char* p, size_t n) {
  if (n == 0) return {};
  // With the bytes 10 04 0E and 14 characters (hex), the outer length is 16, the inner tag is 04
  // and the inner length 14, so the 14 characters come back without either header.
  size_t len = p[0], ini = 1;
  if (len == 0x81 && n > 1) {  // long form for values of 128 bytes or more
    len = p[1];
    ini = 2;
  }
  // A declared length that runs past the extension is cut to the bytes left, so the copy below
  // stays inside the buffer.
  if (ini + len > n) len = n - ini;
  std::string v(reinterpret_cast<const char*>(p + ini), len);
  constexpr unsigned char kOctet = 0x04, kUtf8 = 0x0C, kPrintable = 0x13, kIa5 = 0x16, kBmp = 0x1E;
  const unsigned char tag = v.empty() ? 0 : uint8_t(v[0]);
  // A value too short to hold a header, or with another tag, is returned as it stands.
  if (v.size() < 2 || (tag != kOctet && tag != kUtf8 && tag != kPrintable && tag != kIa5 && tag != kBmp)) return v;
  size_t l = uint8_t(v[1]), dados = 2;
  if (l == 0x81 && v.size() > 2) {
    l = uint8_t(v[2]);
    dados = 3;
  }
  v = v.substr(dados, std::min(l, v.size() - dados));
  if (tag != kBmp) return v;
  // UCS-2, big-endian.
  std::string utf8;
  // Each pair of bytes is one character: 00 41 gives "A". An odd last byte is dropped.
  for (size_t i = 0; i + 1 < v.size(); i += 2)
    tv::AppendCodePoint(utf8, char32_t(uint8_t(v[i]) << 8 | uint8_t(v[i + 1])));
  return utf8;
}

// Searches the raw bytes of each extension instead of parsing its structure. The first match wins,
// and the byte after the four of the pattern must be the length that GetTaggedValue expects.
// X509_get_ext returns null past the last extension, which ends the search.
std::string FindX509ExtensionValue(const X509* x, const unsigned char (&padrao)[4]) {
  for (int i = 0;; ++i) {
    X509_EXTENSION* ext = X509_get_ext(x, i);
    if (!ext) return {};
    const ASN1_OCTET_STRING* d = X509_EXTENSION_get_data(ext);
    const unsigned char* ini = ASN1_STRING_get0_data(d);
    const unsigned char* fim = ini + ASN1_STRING_length(d);
    const unsigned char* achado = std::search(ini, fim, std::begin(padrao), std::end(padrao));
    if (achado != fim) return GetTaggedValue(achado + 4, size_t(fim - achado - 4));
  }
}

// Trimmed of blanks and control characters.
std::string Aparado(const std::string& s) { return std::string(tv::Trim(s)); }

// The fetched digest belongs to the caller, who must free it with EVP_MD_free; CalcHash and
// ValidarHash hold it in a unique_ptr for that.
EVP_MD* BuscarDigest(TSSLDgst digest) {
  const std::string nome = DFeOpenSSLUtil::NomeDigest(digest);
  EVP_MD* md = EVP_MD_fetch(nullptr, nome.c_str(), nullptr);
  if (!md) {
    ERR_clear_error();
    throw EZAVaDFeException("Erro ao carregar Digest: " + nome);
  }
  return md;
}

// Feeds the stream, from its start, to `update` in blocks of 32 KiB.
template <class F>
void LerEmBlocos(std::istream& stream, F&& update) {
  // A stream already read to its end carries the fail bit, and seekg would do nothing until it is
  // cleared.
  stream.clear();
  stream.seekg(0);
  std::string buf(32768, '\0');
  while (stream) {
    stream.read(buf.data(), std::streamsize(buf.size()));
    // The last short block also sets the fail bit, yet gcount still tells how much arrived: 40000
    // bytes come as 32768 and then 7232.
    std::streamsize n = stream.gcount();
    if (n <= 0) break;
    update(buf.data(), size_t(n));
  }
}

[[noreturn]] void FalhaOpenSsl(const std::string& etapa) {
  // Takes the oldest error in this thread's queue and then drops the rest, so a later failure does
  // not report a leftover.
  unsigned long e = ERR_get_error();
  ERR_clear_error();
  std::string msg = "Falha em " + etapa;
  if (e) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    msg += ": " + std::string(buf);
  }
  throw EZAVaDFeException(msg);
}

}  // namespace

namespace DFeOpenSSLUtil {

std::string GetX509SerialHex(const X509* x) { return x ? tv::certstore::NumeroSerieHex(x) : ""; }

std::string GetX509ThumbPrint(const X509* x) {
  if (!x) return {};
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // SHA-1 over the whole DER certificate serves here as its identifier, whatever digest its
  // signature uses.
  if (X509_digest(x, EVP_sha1(), md, &n) != 1) FalhaOpenSsl("X509_digest");
  return ZAVaUtil::BytesParaHexa(AnsiString(std::string(reinterpret_cast<char*>(md), n)));
}

std::string GetX509SubjectName(const X509* x) { return x ? NomeParaTexto(X509_get_subject_name(x)) : ""; }
std::string GetX509IssuerName(const X509* x) { return x ? NomeParaTexto(X509_get_issuer_name(x)) : ""; }
TDateTime GetX509NotAfterLocal(const X509* x) { return x ? TempoLocal(X509_get0_notAfter(x)) : 0; }
TDateTime GetX509NotBeforeLocal(const X509* x) { return x ? TempoLocal(X509_get0_notBefore(x)) : 0; }

std::string GetX509DERBase64(const X509* x) {
  if (!x) return {};
  unsigned char* der = nullptr;
  // With a null output pointer, i2d_X509 allocates the buffer itself, hence the OPENSSL_free once
  // the Base64 text is made.
  int n = i2d_X509(x, &der);
  if (n <= 0) FalhaOpenSsl("i2d_X509");
  std::string b64 = ZAVaUtil::CodificarBase64(std::string_view(reinterpret_cast<char*>(der), size_t(n)));
  OPENSSL_free(der);
  return b64;
}

std::string GetX509CNPJFromAltName(const X509* x) {
  static constexpr unsigned char kCNPJ[4] = {0x01, 0x03, 0x03, 0xA0};
  static constexpr unsigned char kTitular[4] = {0x01, 0x03, 0x01, 0xA0};
  std::string v = Aparado(FindX509ExtensionValue(x, kCNPJ));
  // The value under the first pattern has priority and is cut to 14 characters. When it is empty,
  // the second pattern supplies characters 9 to 19 of its value, and a value of 8 characters or
  // fewer gives an empty result.
  if (!v.empty()) return v.substr(0, 14);
  v = Aparado(FindX509ExtensionValue(x, kTitular));
  // Birth date (8 digits), then the CPF.
  return v.size() > 8 ? v.substr(8, 11) : std::string();
}

void PreencherDadosCertificado(TDadosCertificado& dados, const X509* x, TSSLTipoCertificado tipo) {
  dados.Clear();
  dados.NumeroSerie = GetX509SerialHex(x);
  dados.ThumbPrint = GetX509ThumbPrint(x);
  dados.SetSubjectName(GetX509SubjectName(x));
  // SetSubjectName has just derived the CNPJ from the subject, so the extensions are searched when
  // that gave nothing. Moving this line above it would let the subject overwrite the result.
  if (dados.CNPJ.empty()) dados.CNPJ = GetX509CNPJFromAltName(x);
  dados.DataVenc = GetX509NotAfterLocal(x);
  dados.DataInicio = GetX509NotBeforeLocal(x);
  dados.SetIssuerName(GetX509IssuerName(x));
  dados.DERBase64 = GetX509DERBase64(x);
  dados.Tipo = tipo;
}

std::string VersaoDoNumero(unsigned long numero) {
  char hex[32];
  std::snprintf(hex, sizeof hex, "%09lX", numero);
  const std::string h = hex;
  return h.substr(0, 2) + "." + h.substr(2, 2) + "." + h.substr(4, 2) + "." + h.substr(6);
}

bool VersaoAntiga(const std::string& versao) { return ZAVaUtil::CompararVersoes(versao, "1.1.0", '.') < 0; }

// These names go to EVP_MD_fetch, so one that the loaded providers lack makes BuscarDigest raise.
// A value outside the enumeration falls back to "sha1".
std::string NomeDigest(TSSLDgst digest) {
  switch (digest) {
    case dgstMD2: return "md2";
    case dgstMD4: return "md4";
    case dgstMD5: return "md5";
    case dgstRMD160: return "rmd160";
    case dgstSHA: return "sha";
    case dgstSHA1: return "sha1";
    case dgstSHA256: return "sha256";
    case dgstSHA512: return "sha512";
  }
  return "sha1";
}

}  // namespace DFeOpenSSLUtil

// ---- TDFeOpenSSL -------------------------------------------------------------

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL& ssl) : TDFeSSLCryptClass(ssl) { Clear(); }

// The part of a derived object is already destroyed here, so the qualified call releases what this
// class and its base hold.
TDFeOpenSSL::~TDFeOpenSSL() { TDFeOpenSSL::DescarregarCertificado(); }

// The pointer is lent: a caller that keeps it beyond the next load or unload must take its own
// reference, as the HTTPS back-end does.
X509* TDFeOpenSSL::CertificadoX509() {
  CarregarCertificadoSeNecessario();
  return FCert.get();
}

EVP_PKEY* TDFeOpenSSL::ChavePrivada() {
  CarregarCertificadoSeNecessario();
  return FPrivKey.get();
}

std::vector<X509*> TDFeOpenSSL::CadeiaX509() {
  CarregarCertificadoSeNecessario();
  std::vector<X509*> v;
  for (const auto& c : FCadeia) v.push_back(c.get());
  return v;
}

// Releases the current credential before reading, so a failed read does not bring the former one
// back. Whatever the read produced is moved in for every result, which lets the callers treat
// SemChave in their own way; the descriptive data are filled here for Ok alone.
TDFeOpenSSL::TLeituraPFX TDFeOpenSSL::LerDadosPFX(const std::string& dadosPFX) {
  LiberarChavePrivada();
  LiberarCertificado();
  tv::certstore::TConteudoPFX c;
  const TLeituraPFX r = tv::certstore::LerPFX(dadosPFX, FpDFeSSL.Senha().c_str(), c);
  FCert = std::move(c.Certificado);
  FPrivKey = std::move(c.Chave);
  FCadeia = std::move(c.Cadeia);
  if (r == TLeituraPFX::Ok)
    DFeOpenSSLUtil::PreencherDadosCertificado(*FDadosCertificado, FCert.get(), tpcA1);
  return r;
}

void TDFeOpenSSL::CarregarCertificadoDeDadosPFX() {
  TLeituraPFX r = LerDadosPFX(FpDFeSSL.DadosPFX());
  if (r == TLeituraPFX::SemChave) {
    // A certificate without its key is still a certificate here.
    DFeOpenSSLUtil::PreencherDadosCertificado(*FDadosCertificado, FCert.get(), tpcA1);
    return;
  }
  if (r != TLeituraPFX::Ok)
    throw EZAVaDFeException("Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
}

void TDFeOpenSSL::Clear() {
  TDFeSSLCryptClass::Clear();
  FVersion.clear();
  FOldVersion = false;
}

bool TDFeOpenSSL::OpenSSLOldVersion() {
  // An empty FVersion marks the version as not yet worked out. Clear empties it, and the next call
  // computes both fields again.
  if (FVersion.empty()) {
    unsigned long n = OpenSSL_version_num();
    if (n > 0) {
      FVersion = DFeOpenSSLUtil::VersaoDoNumero(n);
    } else {
      // Fallback for a zero version number: the second word of the text, so "OpenSSL a.b.c d"
      // gives "a.b.c".
      std::string t = OpenSSL_version(OPENSSL_VERSION);
      size_t a = t.find(' ');
      if (a != std::string::npos) {
        size_t b = t.find(' ', a + 1);
        FVersion = std::string(tv::Trim(t.substr(a, b == std::string::npos ? std::string::npos : b - a)));
      }
    }
    FOldVersion = DFeOpenSSLUtil::VersaoAntiga(FVersion);
  }
  return FOldVersion;
}

std::string TDFeOpenSSL::OpenSSLVersion() {
  OpenSSLOldVersion();
  return OpenSSL_version(OPENSSL_VERSION);
}

std::string TDFeOpenSSL::Versao() { return OpenSSLVersion(); }

std::string TDFeOpenSSL::CalcHash(std::istream& stream, TSSLDgst digest, bool assina) {
  // A plain digest needs no certificate, so loading is attempted just for signing and when no key
  // is held.
  if (assina && !FPrivKey) CarregarCertificado();
  std::unique_ptr<EVP_MD, TLiberaMd> md(BuscarDigest(digest));
  std::unique_ptr<EVP_MD_CTX, TLiberaMdCtx> ctx(EVP_MD_CTX_new());
  if (!ctx) FalhaOpenSsl("EVP_MD_CTX_new");
  std::string out;
  if (assina) {
    if (!FPrivKey) throw EZAVaDFeExceptionNoPrivateKey("Certificado não possui Chave Privada");
    if (EVP_DigestSignInit(ctx.get(), nullptr, md.get(), nullptr, FPrivKey.get()) != 1)
      FalhaOpenSsl("EVP_DigestSignInit");
    // The block reader cannot be stopped from the callback, so a failed update is remembered here,
    // later updates are skipped and the error is raised at the final step.
    bool ok = true;
    LerEmBlocos(stream, [&](const char* p, size_t n) {
      ok = ok && EVP_DigestSignUpdate(ctx.get(), p, n) == 1;
    });
    // The first call, with a null buffer, asks for the largest possible signature size; the second
    // one signs.
    size_t len = 0;
    if (!ok || EVP_DigestSignFinal(ctx.get(), nullptr, &len) != 1 || len == 0)
      FalhaOpenSsl("EVP_DigestSignFinal");
    out.resize(len);
    if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len) != 1 ||
        len == 0)
      FalhaOpenSsl("EVP_DigestSignFinal");
    // The actual signature can be shorter than that maximum, as with ECDSA, so the unused tail is
    // cut off.
    out.resize(len);
  } else {
    if (EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) != 1) FalhaOpenSsl("EVP_DigestInit");
    bool ok = true;
    LerEmBlocos(stream, [&](const char* p, size_t n) {
      ok = ok && EVP_DigestUpdate(ctx.get(), p, n) == 1;
    });
    unsigned char buf[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), buf, &len) != 1 || len == 0)
      FalhaOpenSsl("EVP_DigestFinal");
    out.assign(reinterpret_cast<char*>(buf), len);
  }
  return out;
}

// The hash is compared as raw bytes, not as hexadecimal or Base64 text. Without assinado the
// digest is computed again; with it, the public key of the loaded certificate checks the
// signature, so no private key is needed.
bool TDFeOpenSSL::ValidarHash(std::istream& stream, TSSLDgst digest, const std::string& hash,
                              bool assinado) {
  if (assinado && !FCert) CarregarCertificado();
  if (!assinado) {
    const std::string calculado = CalcHash(stream, digest, false);
    // Equal lengths, compared in constant time.
    return calculado.size() == hash.size() &&
           CRYPTO_memcmp(calculado.data(), hash.data(), hash.size()) == 0;
  }
  std::unique_ptr<EVP_MD, TLiberaMd> md(BuscarDigest(digest));
  std::unique_ptr<EVP_MD_CTX, TLiberaMdCtx> ctx(EVP_MD_CTX_new());
  EVP_PKEY* pub = FCert ? X509_get0_pubkey(FCert.get()) : nullptr;
  if (!ctx || !pub) FalhaOpenSsl("X509_get_pubkey");
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, md.get(), nullptr, pub) != 1)
    FalhaOpenSsl("EVP_DigestVerifyInit");
  bool ok = true;
  LerEmBlocos(stream, [&](const char* p, size_t n) {
    ok = ok && EVP_DigestVerifyUpdate(ctx.get(), p, n) == 1;
  });
  // The result is 1 for a match, 0 for a mismatch and may be negative on an error. All but 1
  // become false, and the queue is cleared so that a rejected signature leaves no error behind.
  int r = ok ? EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(hash.data()),
                                     hash.size())
             : 0;
  ERR_clear_error();
  return r == 1;
}

void TDFeOpenSSL::DescarregarCertificado() {
  LiberarChavePrivada();
  LiberarCertificado();
  TDFeSSLCryptClass::DescarregarCertificado();
}

bool TDFeOpenSSL::CarregarCertificadoPublico(const std::string& dadosX509Base64) {
  // Unloading comes before decoding, so a false return does not mean that the former certificate
  // is still in use.
  DescarregarCertificado();
  std::string der;
  if (!ZAVaUtil::DecodificarBase64(dadosX509Base64, der)) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  // d2i_X509 advances the pointer it is given, hence the separate variable p. Malformed bytes give
  // null, reported as false and not as an exception.
  FCert.reset(d2i_X509(nullptr, &p, long(der.size())));
  ERR_clear_error();
  if (!FCert) return false;
  DFeOpenSSLUtil::PreencherDadosCertificado(*FDadosCertificado, FCert.get(), TipoCertificadoPublico());
  // A certificate that parses but has no subject text also returns false, although FCert stays
  // set.
  return !FDadosCertificado->SubjectName().empty();
}

// ---- TDFeWinCrypt ------------------------------------------------------------

std::filesystem::path TDFeWinCrypt::AbrirStore() {
  std::filesystem::path pasta = tv::certstore::PastaDoStore();
  std::error_code ec;
  // The error_code form does not throw, so a missing or unreadable folder ends in the message
  // below instead of a filesystem exception.
  if (!std::filesystem::is_directory(pasta, ec))
    throw EZAVaDFeException("TDFeWinCrypt. Erro ao abrir StoreName: " + FpDFeSSL.StoreName +
                            " Location: " + std::to_string(int(FpDFeSSL.StoreLocation)));
  return pasta;
}

// Answers from the cached copy first, then from the PFX bytes given to the facade, and otherwise
// builds a PFX from the loaded key, certificate and chain under the facade's password. The cache
// lasts until DescarregarCertificado.
std::string TDFeWinCrypt::CertPFXData() {
  if (!FpPFXData.empty()) return FpPFXData;
  CarregarCertificadoSeNecessario();
  if (!FpDFeSSL.DadosPFX().empty()) {
    FpPFXData = FpDFeSSL.DadosPFX();
    return FpPFXData;
  }
  if (!FPrivKey) throw EZAVaDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");
  STACK_OF(X509)* cadeia = sk_X509_new_null();
  for (const auto& c : FCadeia) sk_X509_push(cadeia, c.get());
  PKCS12* p12 = PKCS12_create(FpDFeSSL.Senha().c_str(), nullptr, FPrivKey.get(), FCert.get(), cadeia,
                              0, 0, 0, 0, 0);
  sk_X509_free(cadeia);  // the certificates stay with FCadeia
  unsigned char* der = nullptr;
  // A failed creation counts as zero bytes, so both failures meet in the check after PKCS12_free,
  // which accepts null.
  const int n = p12 ? i2d_PKCS12(p12, &der) : 0;
  PKCS12_free(p12);
  if (n <= 0) FalhaOpenSsl("PKCS12_create");
  FpPFXData.assign(reinterpret_cast<char*>(der), size_t(n));
  // The encoded buffer carries the private key, so it is wiped as it is freed.
  OPENSSL_clear_free(der, size_t(n));
  return FpPFXData;
}

void TDFeWinCrypt::DescarregarCertificado() {
  // Must come before clear(), which sets the size to zero without erasing the bytes.
  ZAVaUtil::LimparMemoria(FpPFXData.data(), FpPFXData.size());
  FpPFXData.clear();
  TDFeOpenSSL::DescarregarCertificado();
}

// Unlike the parent class, this one refuses a PFX without a private key: LerDadosPFX has already
// stored the certificate, so it is unloaded before raising. The other failures get separate
// messages.
void TDFeWinCrypt::CarregarCertificadoDeDadosPFX() {
  switch (LerDadosPFX(FpDFeSSL.DadosPFX())) {
    case TLeituraPFX::Ok: return;
    case TLeituraPFX::Invalido:
      throw EZAVaDFeException("PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    case TLeituraPFX::SenhaErrada:
      throw EZAVaDFeException("PFXDataToCertContextWinApi: Senha informada está errada");
    case TLeituraPFX::SemChave:
      DescarregarCertificado();
      throw EZAVaDFeException(
          "PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
  }
}

// Replaces the credential just after the search succeeds; an exception before that leaves the
// members untouched. The descriptive data are not filled here but in LerInfoCertificadoCarregado,
// which needs FCert set.
void TDFeWinCrypt::CarregarCertificadoDeNumeroSerie() {
  const std::filesystem::path pasta = AbrirStore();
  std::optional<tv::certstore::TCertificadoStore> c;
  try {
    c = tv::certstore::CarregarPorNumeroSerie(pasta, FpDFeSSL.NumeroSerie());
  } catch (const Exception& e) {
    throw EZAVaDFeException(e.Message());
  }
  if (!c)
    throw EZAVaDFeException("Certificado Série: \"" + FpDFeSSL.NumeroSerie() + "\", não encontrado!");
  FCert = std::move(c->Certificado);
  FPrivKey = std::move(c->Chave);
  FCadeia = std::move(c->Cadeia);
}

void TDFeWinCrypt::LerInfoCertificadoCarregado() {
  if (!FCert) throw EZAVaDFeException("Certificado Digital não Carregado!");
  // Every key of the store is a software key (A1); without a key the kind
  // cannot be told.
  DFeOpenSSLUtil::PreencherDadosCertificado(*FDadosCertificado, FCert.get(),
                                            FPrivKey ? tpcA1 : tpcDesconhecido);
  FCertificadoLido = true;
}

// Lists the store, lets the facade's callback choose a serial number and loads that certificate.
// Without a callback, or with an empty choice, it returns an empty text and the previously loaded
// certificate is gone as well.
std::string TDFeWinCrypt::SelecionarCertificado() {
  DescarregarCertificado();
  LerCertificadosStore();
  std::string serie;
  if (FpDFeSSL.EscolherCertificado) serie = FpDFeSSL.EscolherCertificado(*FListaCertificados);
  DescarregarCertificado();
  if (!serie.empty()) {
    // Has to precede the load, since CarregarCertificadoDeNumeroSerie reads the serial number from
    // the facade.
    FpDFeSSL.SetNumeroSerie(serie);
    CarregarCertificado();
  }
  return serie;
}

void TDFeWinCrypt::LerCertificadosStore() {
  // Cleared before the folder is opened, so a failure leaves an empty list and not the entries of
  // an earlier listing.
  FListaCertificados->Clear();
  const std::filesystem::path pasta = AbrirStore();
  std::vector<tv::certstore::TCertificadoStore> lista;
  try {
    lista = tv::certstore::ListarCertificados(pasta);
  } catch (const Exception& e) {
    throw EZAVaDFeException(e.Message());
  }
  // Each entry is created inside the owning list and filled in place with text and dates, so it
  // does not depend on the certificates in lista, which are released on return.
  for (const auto& c : lista)
    DFeOpenSSLUtil::PreencherDadosCertificado(FListaCertificados->New(), c.Certificado.get(),
                                              tpcDesconhecido);
}
