// The OpenSSL and certificate-store back-ends against certificates made by
// the openssl command, checked with that command.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <fstream>

#include "dfe/base/zava_dfe_exception.h"
#include "dfe/ssl/dfe_ssl.h"
#include "dfe/ssl/dfe_ssl_openssl.h"
#include "helpers/base64.h"
#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "platform/certstore/certstore.h"
#include "testing/certs/certificados_teste.h"

namespace fs = std::filesystem;
using tv::testing::MensagemDaExcecao;
using tv::testing::TCertificadosIcp;

namespace {


// The expected serial and fingerprint are taken from the command's own output, so the tests do not
// compare the class with itself.
std::string Campo(const std::string& saida) { return tv::testing::ValorOpenSsl(saida); }

// The command prints a fingerprint as pairs such as AB:CD:EF, while ThumbPrint holds ABCDEF.
// std::remove only moves the kept characters forward and returns the new end, so the erase is
// needed to cut the leftover tail.
std::string SemDoisPontos(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ':'), s.end());
  return s;
}

// Records the source and its password without loading anything. The load happens at
// CarregarCertificado or at the first getter that needs the certificate, so a wrong path or
// password shows up there and not here. Callers choose the back-end first.
void CarregarPfx(TDFeSSL& ssl, const tv::testing::TCertificadoTeste& c) {
  ssl.SetArquivoPFX(c.Pfx.string());
  ssl.SetSenha(c.Senha);
}

using TPasta = tv::testing::TTempFolder;

}  // namespace

TEST(DFeOpenSSL, DadosDoCertificadoComoOOpensslMostra) {
  const auto& icp = TCertificadosIcp::Obter();
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  CarregarPfx(ssl, icp.Empresa);
  const std::string crt = icp.Empresa.Crt.string();
  EXPECT_EQ(ssl.CertNumeroSerie(), Campo(tv::testing::SaidaOpenSsl({"x509", "-in", crt, "-noout", "-serial"})));
  EXPECT_EQ(ssl.DadosCertificado().ThumbPrint,
            SemDoisPontos(Campo(tv::testing::SaidaOpenSsl({"x509", "-in", crt, "-noout", "-fingerprint", "-sha1"}))));
  // RFC2253 prints the name in reverse order, so the CN comes first: "CN=EMPRESA
  // TESTE:11222333000181,O=...". The first colon is then the one before the number, and the 14
  // characters after it are the CNPJ.
  const std::string cn = tv::testing::SaidaOpenSsl({"x509", "-in", crt, "-noout", "-subject", "-nameopt", "RFC2253"});
  EXPECT_EQ(ssl.CertCNPJ(), cn.substr(cn.find(':') + 1, 14));
  // The literal pins the number, so the comparison above cannot pass on two equal but wrong
  // values.
  EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
  EXPECT_EQ(ssl.CertRazaoSocial(), "EMPRESA TESTE");
  EXPECT_EQ(ssl.CertCertificadora(), "AC TESTE");
  // The subject keeps the order of the certificate (C, O, CN), the reverse of the RFC2253 text
  // read above.
  EXPECT_EQ(ssl.CertSubjectName(), "C=BR, O=ICP-Brasil, CN=EMPRESA TESTE:11222333000181");
  EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
  EXPECT_TRUE(ssl.CertificadoLido());
  // Loading from the file leaves only the data set.
  EXPECT_EQ(ssl.ArquivoPFX(), "");
  EXPECT_FALSE(ssl.DadosPFX().empty());
  // The DER of the certificate, as openssl writes it.
  std::string der;
  ASSERT_TRUE(ZAVaUtil::DecodificarBase64(ssl.DadosCertificado().DERBase64, der));
  const fs::path derArq = icp.Pasta / "empresa.der";
  tv::testing::ExecutarOpenSsl({"x509", "-in", crt, "-outform", "DER", "-out", derArq.string()});
  EXPECT_EQ(der, tv::testing::ReadFile(derArq));
  // A year of validity from today.
  EXPECT_NEAR(ssl.CertDataVenc() - tv::Now(), 365.0, 1.0);
  // Dates are counted in days, so 1.0 allows a day of difference, enough for certificates issued
  // earlier in the run.
  EXPECT_NEAR(tv::Now() - ssl.DadosCertificado().DataInicio, 0.0, 1.0);
  // The client credential for the transport.
  EXPECT_NE(ssl.SSLCryptClass().CertificadoX509(), nullptr);
  EXPECT_NE(ssl.SSLCryptClass().ChavePrivada(), nullptr);
  EXPECT_EQ(ssl.SSLCryptClass().CadeiaX509().size(), 1u);
}

TEST(DFeOpenSSL, CpfDoTitularNoOtherName) {
  const auto& icp = TCertificadosIcp::Obter();
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  CarregarPfx(ssl, icp.Pessoa);
  // CertCNPJ returns the holder's number whatever its kind: for a person's certificate it is the
  // 11-digit CPF.
  EXPECT_EQ(ssl.CertCNPJ(), "11144477735");
  EXPECT_EQ(ssl.CertRazaoSocial(), "FULANO DE TAL");
  // An e-CPF passes the CNPJ check, with a log line.
  std::vector<std::string> log;
  // Installed after the getters above have loaded the certificate, so only the lines of the check
  // itself are counted.
  ssl.OnLog = [&](const std::string& l) { log.push_back(l); };
  ssl.ValidarCNPJCertificado("11.222.333/0001-81");
  // Must be an ASSERT: the next line reads log[0], which does not exist if nothing was logged.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("e-CPF"), std::string::npos);
}

// The holder's and the company's numbers whatever ASN.1 string carries them.
TEST(DFeOpenSSL, OtherNameInEveryStringEncoding) {
  const auto& icp = TCertificadosIcp::Obter();
  // Left open at "otherName:" so that each certificate below can append its own OID, string type
  // and value.
  const std::string folha = "basicConstraints=CA:FALSE\nsubjectAltName=otherName:";
  // BMPSTRING is the case that differs most: it stores two bytes per character, so the 14 digits
  // of a CNPJ take 28 bytes and cannot be read as plain single-byte text.
  for (const char* tipo : {"OCTETSTRING", "PRINTABLESTRING", "UTF8STRING", "IA5STRING", "BMPSTRING"}) {
    const std::string t = tipo;
    // The CN carries no colon and no number, so the CPF can only come from the extension. Its
    // value starts with the eight digits 01011980, and the CPF 11144477735 is the eleven digits
    // after them; the zeros that follow must be left out.
    const tv::testing::TCertificadoTeste cpf =
        icp.Emitir("cpf-" + t, "/CN=TITULAR " + t,
                   folha + "2.16.76.1.3.1;" + t + ":0101198011144477735000000000000000000000000000000000\n");
    // Under this OID the value is the CNPJ alone, with nothing to skip before it.
    const tv::testing::TCertificadoTeste cnpj =
        icp.Emitir("cnpj-" + t, "/CN=EMPRESA " + t, folha + "2.16.76.1.3.3;" + t + ":11222333000181\n");
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    CarregarPfx(ssl, cpf);
    EXPECT_EQ(ssl.CertCNPJ(), "11144477735") << t;
    // A second facade, so the number read from the first certificate cannot be mistaken for this
    // one's.
    TDFeSSL outro;
    outro.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    CarregarPfx(outro, cnpj);
    EXPECT_EQ(outro.CertCNPJ(), "11222333000181") << t;
  }
}

TEST(DFeOpenSSL, ValidarCNPJCertificado) {
  const auto& icp = TCertificadosIcp::Obter();
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  CarregarPfx(ssl, icp.Empresa);
  // The accepted cases have no assertion of their own: an exception escaping from the call would
  // fail the test.
  ssl.ValidarCNPJCertificado("111.444.777-35");     // a CPF is not examined
  // Only the first eight digits have to agree. 11222333/0002-62 shares 11222333 with the
  // certificate's 11222333/0001-81, and its check digits are right.
  ssl.ValidarCNPJCertificado("11222333000262");     // another branch of the company
  // The last digit is 2 where the check digits require 1. The company part matches the
  // certificate's, so the error can only come from the validity check.
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.ValidarCNPJCertificado("11222333000182"); }),
            "Erro CNPJ Documento: CNPJ inválido.");
  // Valid check digits but another company, 11444777 against 11222333, so this one reaches the
  // comparison.
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.ValidarCNPJCertificado("11444777000161"); }),
            "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

TEST(DFeOpenSSL, SenhaErradaEDadosInvalidos) {
  const auto& icp = TCertificadosIcp::Obter();
  const std::string pfx = tv::testing::ReadFile(icp.Empresa.Pfx);
  // OpenSSL gives one text for a wrong password and for data that is no PFX, while the store
  // back-end tells the two apart. Hence the full message is listed for each pair of back-end and
  // input.
  struct Caso {
    TSSLCryptLib lib;
    std::string dados, senha, esperado;
  } casos[] = {
      {TSSLCryptLib::cryOpenSSL, pfx, "Zq#91w",
       "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"},
      {TSSLCryptLib::cryOpenSSL, "lixo", icp.Empresa.Senha,
       "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"},
      {TSSLCryptLib::cryWinCrypt, pfx, "Zq#91w", "PFXDataToCertContextWinApi: Senha informada está errada"},
      {TSSLCryptLib::cryWinCrypt, "lixo", "Zq#92w",
       "PFXDataToCertContextWinApi: DadosPFX informado não são válidos"},
  };
  for (const auto& c : casos) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(c.lib);
    ssl.SetDadosPFX(c.dados);
    ssl.SetSenha(c.senha);
    EXPECT_EQ(MensagemDaExcecao([&] { ssl.CarregarCertificado(); }), c.esperado);
    // A failed load leaves nothing loaded, so the call that follows tries again and fails in the
    // same way.
    EXPECT_FALSE(ssl.CertificadoLido());
    // The password never shows in a message.
    EXPECT_EQ(MensagemDaExcecao([&] { ssl.CarregarCertificado(); }).find(c.senha), std::string::npos);
  }
}

TEST(DFeOpenSSL, PfxAntigoAssina) {
  const auto& icp = TCertificadosIcp::Obter();
  TPasta pasta;
  const fs::path legado = pasta.Path() / "legado.pfx";
  // The -legacy option protects the file with the older PKCS#12 algorithms, which OpenSSL 3 keeps
  // in a separate provider. Certificate and key are those of the company, so only the container
  // differs from the usual PFX.
  tv::testing::ExecutarOpenSsl({"pkcs12", "-export", "-legacy", "-in", icp.Empresa.Crt.string(), "-inkey",
                              icp.Empresa.Key.string(), "-out", legado.string(), "-passout", "pass:antiga"});
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  ssl.SetArquivoPFX(legado.string());
  ssl.SetSenha("antiga");
  EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
  // The last argument turns the digest into a signature made with the private key, which proves
  // that the key was recovered and not just the certificate. ValidarHash takes the raw bytes,
  // hence outBinary.
  const std::string sig = ssl.CalcHash(std::string("abc"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
  EXPECT_TRUE(ssl.ValidarHash(std::string("abc"), TSSLDgst::dgstSHA256, sig, true));
}

TEST(DFeOpenSSL, TrocarASenhaDescarrega) {
  const auto& icp = TCertificadosIcp::Obter();
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  CarregarPfx(ssl, icp.Empresa);
  ssl.CarregarCertificado();
  // Setting an equal password must not discard the certificate, or code that assigns its settings
  // repeatedly would load it again each time.
  ssl.SetSenha(icp.Empresa.Senha);  // the same password
  EXPECT_TRUE(ssl.CertificadoLido());
  // A different password no longer vouches for what was loaded under the old one, so the
  // certificate is dropped.
  ssl.SetSenha("outra");
  EXPECT_FALSE(ssl.CertificadoLido());
}

TEST(DFeOpenSSL, DigestEAssinaturaConferemComOpenssl) {
  const auto& icp = TCertificadosIcp::Obter();
  TPasta pasta;
  const fs::path dados = pasta.Path() / "dados.bin", sig = pasta.Path() / "sig.bin", pub = pasta.Path() / "pub.pem";
  std::string conteudo;
  // 70000 bytes make two full blocks of 32 KiB and a rest of 4464, so block-wise reading is
  // exercised. As 7 is odd, i * 7 modulo 256 runs through all byte values, including zero and line
  // breaks, which would reveal text-mode handling.
  for (int i = 0; i < 70000; ++i) conteudo += char(i * 7);
  tv::testing::WriteFile(dados, conteudo);

  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  CarregarPfx(ssl, icp.Empresa);
  for (auto [d, nome] : {std::pair{TSSLDgst::dgstSHA256, "-sha256"}, std::pair{TSSLDgst::dgstSHA1, "-sha1"},
                         std::pair{TSSLDgst::dgstSHA512, "-sha512"}}) {
    // With -r the command prints the hash first, then a space and the file name, so the text up to
    // the first space is the digest. It comes in lower case and is raised to match
    // CalcHashArquivo.
    const std::string saida = tv::testing::SaidaOpenSsl({"dgst", nome, "-r", dados.string()});
    EXPECT_EQ(ZAVaUtil::SomenteAlfanumericos(tv::UpperAscii(saida.substr(0, saida.find(' ')))),
              ssl.CalcHashArquivo(dados, d))
        << nome;
  }
  const std::string assinatura = ssl.CalcHashArquivo(dados, TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
  // An RSA signature is as long as the key's modulus: 2048 bits are 256 bytes.
  EXPECT_EQ(assinatura.size(), 256u);
  tv::testing::WriteFile(sig, assinatura);
  // dgst -verify takes a public key and not a certificate, so the key is extracted first.
  tv::testing::ExecutarOpenSsl({"x509", "-in", icp.Empresa.Crt.string(), "-pubkey", "-noout", "-out", pub.string()});
  std::string saida;
  // The command answers through its exit code, 0 when the signature holds; its output is kept to
  // explain a failure.
  EXPECT_EQ(tv::testing::ExecutarPrograma({"openssl", "dgst", "-sha256", "-verify", pub.string(), "-signature",
                                         sig.string(), dados.string()},
                                        saida),
            0)
      << saida;
  // Signed from the file and verified from memory: both paths must digest the same bytes.
  EXPECT_TRUE(ssl.ValidarHash(conteudo, TSSLDgst::dgstSHA256, assinatura, true));
  // One bit is enough to break the signature: byte 100 is 700 modulo 256, or 188, and becomes 189.
  conteudo[100] ^= 1;
  EXPECT_FALSE(ssl.ValidarHash(conteudo, TSSLDgst::dgstSHA256, assinatura, true));
}

TEST(DFeOpenSSL, SemStoreERecusaSerieSelecaoELista) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  // A serial number can only be looked up in a certificate store, which this back-end does not
  // have, so the load is refused with the name of the operation.
  ssl.SetNumeroSerie("01");
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.CarregarCertificado(); }),
            "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeOpenSSL");
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.SelecionarCertificado(); }), "\"SelecionarCertificado\" não suportado em: TDFeOpenSSL");
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.LerCertificadosStore(); }), "\"LerCertificadosStore\" não suportado em: TDFeOpenSSL");
  // The cast is unchecked and holds only because cryOpenSSL was chosen above.
  EXPECT_FALSE(static_cast<TDFeOpenSSL&>(ssl.SSLCryptClass()).OpenSSLOldVersion());
  // The digits split as 1, 01, 01, 07 and F: major, minor, fix, patch and status. The major is
  // padded to two digits, and the status is joined to the patch without a dot.
  EXPECT_EQ(DFeOpenSSLUtil::VersaoDoNumero(0x1010107F), "01.01.01.07F");
  EXPECT_TRUE(DFeOpenSSLUtil::VersaoAntiga(DFeOpenSSLUtil::VersaoDoNumero(0x1000214F)));
  EXPECT_FALSE(DFeOpenSSLUtil::VersaoAntiga(DFeOpenSSLUtil::VersaoDoNumero(0x1010107F)));
  EXPECT_FALSE(DFeOpenSSLUtil::VersaoAntiga(DFeOpenSSLUtil::VersaoDoNumero(0x30000130)));
  // A version that could not be read is treated as old.
  EXPECT_TRUE(DFeOpenSSLUtil::VersaoAntiga(""));
  EXPECT_NE(ssl.SSLCryptClass().Versao().find("OpenSSL"), std::string::npos);
}

namespace {

// A self-signed certificate whose notAfter is the given UTCTime text, with
// an optional private extension holding the raw DER bytes given.
std::string CertificadoComValidade(const char* notAfter, const std::string& extensao = {}) {
  // The helper owns the key and the certificate and frees both at the end; only the Base64 text
  // leaves it.
  EVP_PKEY* k = EVP_RSA_gen(2048);
  X509* x = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  // The text is stored as the UTCTime it is, with its two-digit year, so the reader has to work
  // out the century. Nothing here requires notAfter to follow notBefore, which one of the callers
  // relies on.
  ASN1_TIME_set_string(X509_getm_notAfter(x), notAfter);
  // Points into the certificate and must not be freed; the entry added through it changes the
  // subject directly.
  X509_NAME* n = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("AÇÃO LTDA"), -1, -1, 0);
  // Issuer equal to subject makes the certificate self-signed. The name is copied, so it must
  // already be complete here.
  X509_set_issuer_name(x, n);
  X509_set_pubkey(x, k);
  if (!extensao.empty()) {
    ASN1_OBJECT* oid = OBJ_txt2obj("1.3.6.1.4.1.99999.7", 1);
    ASN1_OCTET_STRING* dados = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(dados, reinterpret_cast<const unsigned char*>(extensao.data()), int(extensao.size()));
    // The extension copies the OID and the bytes, and X509_add_ext copies the extension in turn,
    // so all three local objects are still ours to free.
    X509_EXTENSION* ext = X509_EXTENSION_create_by_OBJ(nullptr, oid, 0, dados);
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
    ASN1_OCTET_STRING_free(dados);
    ASN1_OBJECT_free(oid);
  }
  // Signing comes last because the signature covers the fields set above.
  X509_sign(x, k, EVP_sha256());
  unsigned char* der = nullptr;
  // With a null pointer passed in, i2d_X509 allocates the buffer itself. It is released with
  // OPENSSL_free once the string has copied it, using the explicit length since DER may contain
  // zero bytes.
  int len = i2d_X509(x, &der);
  std::string b64 = ZAVaUtil::CodificarBase64(std::string(reinterpret_cast<char*>(der), size_t(len)));
  OPENSSL_free(der);
  X509_free(x);
  EVP_PKEY_free(k);
  return b64;
}

}  // namespace

TEST(DFeOpenSSL, CertificadoPublicoUtcTimeENomesUtf8) {
  const char* tz = getenv("TZ");
  // Copied because the pointer from getenv may not survive the setenv that follows.
  const std::string tzAntigo = tz ? tz : "";
  setenv("TZ", "America/Sao_Paulo", 1);
  // Makes the C library take up the new zone, so the expected local times do not depend on the
  // machine.
  tzset();
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  struct Caso {
    const char* notAfter;
    // The expected year in local time. Two-digit years up to 49 belong to 20xx and those from 50
    // to 19xx, so "50" is 1950; midnight UTC on 1 January 1950 is still 31 December 1949 in São
    // Paulo.
    int ano;
  } casos[] = {{"301231235959Z", 2030}, {"491231235959Z", 2049}, {"500101000000Z", 1949}};
  for (const auto& c : casos) {
    ASSERT_TRUE(ssl.CarregarCertificadoPublico(CertificadoComValidade(c.notAfter)));
    int a, m, d, h, n, s, z;
    tv::DecodeDate(ssl.DadosCertificado().DataVenc, a, m, d);
    tv::DecodeTime(ssl.DadosCertificado().DataVenc, h, n, s, z);
    EXPECT_EQ(a, c.ano) << c.notAfter;
    if (c.ano == 2030) {
      EXPECT_EQ(m * 100 + d, 1231);
      EXPECT_EQ(h * 10000 + n * 100 + s, 205959);  // UTC-3
    }
  }
  // The data is that of the last certificate loaded in the loop; the accented name must come
  // through as UTF-8.
  EXPECT_EQ(ssl.DadosCertificado().RazaoSocial, "AÇÃO LTDA");
  EXPECT_EQ(ssl.DadosCertificado().Tipo, TSSLTipoCertificado::tpcA1);
  EXPECT_FALSE(ssl.CarregarCertificadoPublico(""));
  // Valid Base64, but it decodes to the three letters ABC, which are no certificate. It is
  // reported by the result and not by an exception.
  EXPECT_FALSE(ssl.CarregarCertificadoPublico("QUJD"));
  // A variable that was not set is removed and not set to an empty text, which the C library would
  // take as a zone of its own.
  if (tz) setenv("TZ", tzAntigo.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(DFeOpenSSL, CnpjNumaExtensaoQueNaoEoSubjectAltName) {
  // GeneralNames { otherName { 2.16.76.1.3.3, [0] OCTET STRING "11222333000181" } }
  const std::string outroNome = std::string("\x30\x1B\xA0\x19\x06\x05\x60\x4C\x01\x03\x03\xA0\x10\x04\x0E", 15) +
                                "11222333000181";
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  // The helper files the value under a private OID and its CN has no number, so the CNPJ is found
  // only if other extensions than subjectAltName are examined.
  ASSERT_TRUE(ssl.CarregarCertificadoPublico(CertificadoComValidade("301231235959Z", outroNome)));
  EXPECT_EQ(ssl.DadosCertificado().CNPJ, "11222333000181");
  // A truncated value yields what is there, never reads past the extension.
  ASSERT_TRUE(ssl.CarregarCertificadoPublico(CertificadoComValidade("301231235959Z", outroNome.substr(0, 20))));
  // The first 20 bytes are the 15 of the header and five digits, although the header still
  // announces 14.
  EXPECT_EQ(ssl.DadosCertificado().CNPJ, "11222");
}

TEST(DFeOpenSSL, ValidadeCobreFimEInicio) {
  const auto& icp = TCertificadosIcp::Obter();
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  CarregarPfx(ssl, icp.Empresa);
  ssl.VerificarValidadeCertificado(tv::Now());
  const std::string venc = ZAVaUtil::FormatarData(ssl.CertDataVenc(), "DD/MM/YYYY");
  // The certificate lasts 365 days, so 400 days from now is past its end, and two days ago, below,
  // is before its start.
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.VerificarValidadeCertificado(tv::Now() + 400); }),
            "Data de Validade do Certificado já expirou: " + venc);
  EXPECT_NE(MensagemDaExcecao([&] { ssl.VerificarValidadeCertificado(tv::Now() - 2); }).find("ainda não é válido"),
            std::string::npos);
}

// ---- The store back-end --------------------------------------------------------

struct TStoreDFe : ::testing::Test {
  // GoogleTest builds a new fixture for each test, so every test starts with a store folder of its
  // own.
  TPasta pasta;
  std::string serial;
  void SetUp() override {
    const auto& icp = TCertificadosIcp::Obter();
    // The environment variable directs the store back-end to this folder. It belongs to the whole
    // process, which is why TearDown removes it.
    setenv("POMERIX_CERT_STORE", pasta.Path().c_str(), 1);
    tv::certstore::ImportarPFX(pasta.Path(), tv::testing::ReadFile(icp.Empresa.Pfx), icp.Empresa.Senha.c_str());
    fs::copy_file(icp.Pessoa.Crt, pasta.Path() / "pessoa.pem");  // no key: listed, but A1 cannot be told
    serial = Campo(tv::testing::SaidaOpenSsl({"x509", "-in", icp.Empresa.Crt.string(), "-noout", "-serial"}));
  }
  void TearDown() override { unsetenv("POMERIX_CERT_STORE"); }
};

TEST_F(TStoreDFe, CarregaPelaSerieComOuSemZeroInicial) {
  for (auto lib : {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryCapicom}) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(lib);
    // The lookup must ignore the leading zeros, and the certificate then reports its serial
    // without them.
    ssl.SetNumeroSerie("00" + serial);  // as the Windows store writes it
    EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
    EXPECT_EQ(ssl.CertNumeroSerie(), serial);
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
    // A signature of 256 bytes shows that the private key came from the store along with the
    // certificate.
    EXPECT_EQ(ssl.CalcHash(std::string("abc"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true).size(), 256u);
  }
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
  ssl.SetNumeroSerie("0102");
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.CarregarCertificado(); }), "Certificado Série: \"0102\", não encontrado!");
  // The store location is read again at each load: the same object that just failed to find a
  // serial now fails to open the folder.
  setenv("POMERIX_CERT_STORE", (pasta.Path() / "nada").c_str(), 1);
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.CarregarCertificado(); }),
            "TDFeWinCrypt. Erro ao abrir StoreName: My Location: 2");
}

TEST_F(TStoreDFe, CertificadoDoStoreExportadoComoPfx) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
  ssl.SetNumeroSerie(serial);
  // Here the password does not open anything: it protects the exported PFX, and the second facade
  // must give the same one to read it.
  ssl.SetSenha("exportar");
  const std::string pfx = ssl.SSLCryptClass().CertPFXData();
  ASSERT_FALSE(pfx.empty());
  TDFeSSL outro;
  outro.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  outro.SetDadosPFX(pfx);
  outro.SetSenha("exportar");
  EXPECT_EQ(outro.CertNumeroSerie(), serial);
  EXPECT_NE(outro.SSLCryptClass().ChavePrivada(), nullptr);

  // A certificate of the store without its key cannot be exported.
  TDFeSSL semChave;
  semChave.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
  semChave.SetNumeroSerie(Campo(tv::testing::SaidaOpenSsl(
      {"x509", "-in", TCertificadosIcp::Obter().Pessoa.Crt.string(), "-noout", "-serial"})));
  // Read before the export so that the certificate is already loaded. Without a private key its
  // kind stays unknown.
  EXPECT_EQ(semChave.CertTipo(), TSSLTipoCertificado::tpcDesconhecido);
  EXPECT_EQ(MensagemDaExcecao([&] { semChave.SSLCryptClass().CertPFXData(); }),
            "Certificado não permite Exportar Chave Privada.");
}

TEST_F(TStoreDFe, ListaSelecaoECancelamento) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
  ssl.LerCertificadosStore();
  ASSERT_EQ(ssl.ListaCertificados().Count(), 2);
  std::vector<std::string> cnpjs;
  for (int i = 0; i < 2; ++i) {
    // Listing does not settle the kind, even for the company certificate, which reports tpcA1 once
    // it is loaded by its serial.
    EXPECT_EQ(ssl.ListaCertificados().Objects(i).Tipo, TSSLTipoCertificado::tpcDesconhecido);
    cnpjs.push_back(ssl.ListaCertificados().Objects(i).CNPJ);
  }
  // The order in which the store yields its certificates is not part of what is checked.
  std::sort(cnpjs.begin(), cnpjs.end());
  EXPECT_EQ(cnpjs, (std::vector<std::string>{"11144477735", "11222333000181"}));

  int vistos = 0;
  // The callback receives the whole list and returns the chosen serial. An empty answer is a
  // cancellation: nothing is loaded and no error is raised.
  ssl.EscolherCertificado = [&](const TListaCertificados& l) {
    vistos = l.Count();
    return std::string();
  };
  EXPECT_EQ(ssl.SelecionarCertificado(), "");
  EXPECT_EQ(vistos, 2);
  EXPECT_FALSE(ssl.CertificadoLido());

  // A chosen serial is both stored as NumeroSerie and loaded at once.
  ssl.EscolherCertificado = [&](const TListaCertificados&) { return serial; };
  EXPECT_EQ(ssl.SelecionarCertificado(), serial);
  EXPECT_TRUE(ssl.CertificadoLido());
  EXPECT_EQ(ssl.NumeroSerie(), serial);
  EXPECT_EQ(ssl.CertRazaoSocial(), "EMPRESA TESTE");
}

TEST_F(TStoreDFe, PfxNoBackEndDoStore) {
  const auto& icp = TCertificadosIcp::Obter();
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
  // The store back-end also accepts a PFX, with no certificate looked up by serial.
  CarregarPfx(ssl, icp.Pessoa);
  EXPECT_EQ(ssl.CertCNPJ(), "11144477735");
  EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
  // A public certificate: the kind is not told here.
  const std::string der = ssl.DadosCertificado().DERBase64;
  // The same certificate without its key. The OpenSSL back-end reports tpcA1 for a public
  // certificate, whereas this one leaves the kind unknown.
  EXPECT_TRUE(ssl.CarregarCertificadoPublico(der));
  EXPECT_EQ(ssl.DadosCertificado().Tipo, TSSLTipoCertificado::tpcDesconhecido);
}
