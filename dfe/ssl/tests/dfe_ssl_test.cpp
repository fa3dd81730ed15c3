// The facade and the back-end bases: defaults, certificate sources, the
// "not supported" texts, hashes, HMAC, the CNPJ check and the template text.
#include "dfe/ssl/dfe_ssl.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dfe/base/zava_dfe_exception.h"
#include "dfe/ssl/dfe_ssl_openssl.h"
#include "dfe/ssl/dfe_xmlsign_libxml2.h"
#include "helpers/zava_util.h"
#include "testing/certs/certificados_teste.h"

using tv::testing::MensagemDaExcecao;

namespace {


// CalcHMAC returns raw bytes, while the RFC vectors are written in hexadecimal.
std::string Hexa(const std::string& s) { return ZAVaUtil::BytesParaHexa(AnsiString(s)); }

}  // namespace

TEST(DFeSSL, DepoisDeClearCadaBackEndEOBaseERecusa) {
  TDFeSSL ssl;
  EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryNone);
  EXPECT_EQ(ssl.SSLHttpLib(), TSSLHttpLib::httpNone);
  EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
  EXPECT_EQ(ssl.StoreName, "My");
  EXPECT_EQ(ssl.TimeOut, 5000);
  EXPECT_TRUE(ssl.UseCertificateHTTP);
  EXPECT_FALSE(ssl.CertificadoLido());
  std::string msg;
  // The actions run in order on one object, so the settings of one remain for the next:
  // SetDadosPFX replaces the serial set just before it, and the load then goes to the data.
  // Validar is called on the signer itself because the facade first checks that the schema file
  // exists, which would hide the base class text.
  const std::pair<std::function<void()>, std::string> casos[] = {
      {[&] { ssl.CalcHash(std::string("x"), TSSLDgst::dgstSHA1); },
       "\"CalcHash\" não suportado em: TDFeSSLCryptClass"},
      {[&] { ssl.ValidarHash(std::string("x"), TSSLDgst::dgstSHA1, "h"); },
       "\"ValidarHash\" não suportado em: TDFeSSLCryptClass"},
      {[&] { ssl.SelecionarCertificado(); }, "\"SelecionarCertificado\" não suportado em: TDFeSSLCryptClass"},
      {[&] { ssl.LerCertificadosStore(); }, "\"LerCertificadosStore\" não suportado em: TDFeSSLCryptClass"},
      {[&] { ssl.CarregarCertificadoPublico("QUJD"); },
       "\"CarregarCertificadoPublico\" não suportado em: TDFeSSLCryptClass"},
      {[&] { ssl.SetNumeroSerie("01"); ssl.CarregarCertificado(); },
       "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeSSLCryptClass"},
      {[&] { ssl.SetDadosPFX("pfx"); ssl.CarregarCertificado(); },
       "\"CarregarCertificadoDeDadosPFX\" não implementado em: TDFeSSLCryptClass"},
      {[&] { ssl.Assinar("<a/>", "a", "a"); }, "TDFeSSLXmlSignClass.Assinar, não implementado"},
      {[&] { ssl.SSLXmlSignClass().Validar("<a/>", "x.xsd", msg); },
       "\"Validar\" não suportado em: TDFeSSLXmlSignClass"},
      {[&] { ssl.VerificarAssinatura("<a/>", msg); },
       "\"ValidarAssinatura\" não suportado em: TDFeSSLXmlSignClass"},
  };
  for (const auto& [f, esperado] : casos) EXPECT_EQ(MensagemDaExcecao(f), esperado);
}

TEST(DFeSSL, EscolhaDeBackEndsEXmlSecRecusado) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  // The address identifies the instance: replacing the back-end would also lose a certificate
  // already loaded in it.
  TDFeSSLCryptClass* antes = &ssl.SSLCryptClass();
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);  // same value: nothing is made
  EXPECT_EQ(&ssl.SSLCryptClass(), antes);
  EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeOpenSSL");
  ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
  EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeWinCrypt");
  ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
  EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeCapicom");

  ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec); }),
            "Suporte a \"xsXmlSec\" foi desativado nesta compilação");
  // The refused choice must leave the former signer in place, so value and object still agree
  // after the exception.
  EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
  EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignLibXml2");
  ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
  EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignMsXml");

  // Clear brings both back-ends down to the base classes, whose operations answer with the refusal
  // texts.
  ssl.Clear();
  EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeSSLCryptClass");
  EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignClass");
}

TEST(DFeSSL, FontesDoCertificadoSeExcluem) {
  TDFeSSL ssl;
  // The setters do not look for the file; a path that does not exist is only noticed at the load,
  // as shown further down.
  ssl.SetArquivoPFX("/tmp/a.pfx");
  ssl.SetURLPFX("https://exemplo/a.pfx");
  EXPECT_EQ(ssl.ArquivoPFX(), "/tmp/a.pfx");  // the file is the URL's local copy
  EXPECT_EQ(ssl.URLPFX(), "https://exemplo/a.pfx");
  // Data in memory is a source of its own and clears both the file and the URL, so there is no
  // doubt about which one to load.
  ssl.SetDadosPFX("dados");
  EXPECT_EQ(ssl.ArquivoPFX(), "");
  EXPECT_EQ(ssl.URLPFX(), "");
  // Serials are often pasted in groups: " 8a 1b 2c " is stored as 8A1B2C, without spaces and in
  // upper case.
  ssl.SetNumeroSerie(" 8a 1b 2c ");
  EXPECT_EQ(ssl.NumeroSerie(), "8A1B2C");
  EXPECT_EQ(ssl.DadosPFX(), "");
  ssl.SetArquivoPFX("/tmp/b.pfx");
  EXPECT_EQ(ssl.NumeroSerie(), "");

  // A new object, since the one above still has a source set and would not give this message.
  TDFeSSL vazio;
  EXPECT_EQ(MensagemDaExcecao([&] { vazio.CarregarCertificado(); }),
            "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
  vazio.SetArquivoPFX("/nao/existe.pfx");
  EXPECT_EQ(MensagemDaExcecao([&] { vazio.CarregarCertificado(); }), "Arquivo: /nao/existe.pfx não encontrado");
  EXPECT_FALSE(vazio.CertificadoLido());
}

TEST(DFeSSL, SenhaGuardadaSemEco) {
  TDFeSSL ssl;
  ssl.SetSenha("segredo");
  // The password is held in an object and has to be asked for through Texto.
  EXPECT_EQ(ssl.Senha().Texto(), "segredo");
  ssl.SetSenha("");
  EXPECT_TRUE(ssl.Senha().Vazio());
}

TEST(DadosCertificado, DerivacaoDoSubjectEDoIssuer) {
  // The CN is split at the colon into name and number. The number is kept only if its check digits
  // are right: 11222333000182 is dropped, but the name before it stays. Without a CN both remain
  // empty.
  struct Caso {
    const char* subject;
    const char* razao;
    const char* cnpj;
  } casos[] = {
      {"C=BR, O=ICP-Brasil, CN=EMPRESA X:11222333000181", "EMPRESA X", "11222333000181"},
      {"CN=FULANO:11144477735, OU=RFB", "FULANO", "11144477735"},
      {"CN=EMPRESA Y:11222333000182", "EMPRESA Y", ""},
      {"CN=SEM DOIS PONTOS, O=X", "SEM DOIS PONTOS", ""},
      {"O=Sem CN", "", ""},
  };
  for (const auto& c : casos) {
    // A new object for each case, so nothing derived from the former subject is left behind.
    TDadosCertificado d;
    d.SetSubjectName(c.subject);
    EXPECT_EQ(d.RazaoSocial, c.razao) << c.subject;
    EXPECT_EQ(d.CNPJ, c.cnpj) << c.subject;
  }
  TDadosCertificado d;
  // The authority's name ends before "RFB", so "AC Y RFB v5" gives "AC Y"; spaces around the name
  // are trimmed as well.
  d.SetIssuerName("C=BR, CN=AC Y RFB v5");
  EXPECT_EQ(d.Certificadora, "AC Y");
  d.SetIssuerName("CN= AC SEM , O=X");
  EXPECT_EQ(d.Certificadora, "AC SEM");
  // The same subject twice derives nothing the second time.
  d.SetSubjectName("CN=A:11222333000181");
  // A mark put in by hand: it would be overwritten if the setter derived the fields again for an
  // unchanged subject.
  d.CNPJ = "mudado";
  d.SetSubjectName("CN=A:11222333000181");
  EXPECT_EQ(d.CNPJ, "mudado");

  TListaCertificados lista;
  // New returns a reference to the entry it has just added, so the field is written straight into
  // the list.
  lista.New().NumeroSerie = "01";
  EXPECT_EQ(lista.Objects(0).NumeroSerie, "01");
  // With one entry the only valid index is 0; the next one throws and does not read past the end.
  EXPECT_THROW(lista.Objects(1), Exception);
}

TEST(DFeSSL, HashesNasTresFormasEStreams) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  // FIPS 180 "abc".
  EXPECT_EQ(ssl.CalcHash(std::string("abc"), TSSLDgst::dgstSHA1),
            "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(ssl.CalcHash(std::string("abc"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64),
            "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  // SHA-1 yields 160 bits, or 20 raw bytes; the hexadecimal form above has 40 characters and the
  // Base64 form 28.
  EXPECT_EQ(ssl.CalcHash(std::string("abc"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary).size(), 20u);
  // A list is hashed as lines, each closed by CR LF, the last one too. Hashing the joined text
  // without the final break would give another value.
  EXPECT_EQ(ssl.CalcHash(std::vector<std::string>{"abc"}, TSSLDgst::dgstSHA1),
            ssl.CalcHash(std::string("abc\r\n"), TSSLDgst::dgstSHA1));
  // Empty input is refused, although SHA-1 itself defines a hash for it, so a document that failed
  // to load is not hashed unnoticed.
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.CalcHash(std::string(), TSSLDgst::dgstSHA1); }), "Stream vazio");
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.CalcHash(static_cast<std::istream*>(nullptr), TSSLDgst::dgstSHA1); }),
            "Stream inválido");
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.ValidarHash(std::string("abc"), TSSLDgst::dgstSHA1, ""); }), "Hash vazio");
  // MD2 and the first SHA can be chosen in the enumeration, but the library does not supply them,
  // so the failure comes when the digest is loaded.
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.CalcHash(std::string("abc"), TSSLDgst::dgstMD2); }),
            "Erro ao carregar Digest: md2");
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.CalcHash(std::string("abc"), TSSLDgst::dgstSHA); }),
            "Erro ao carregar Digest: sha");

  // A digest is valid only as the whole hash, not inside a longer one.
  const std::string d = ssl.CalcHash(std::string("abc"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary);
  EXPECT_TRUE(ssl.ValidarHash(std::string("abc"), TSSLDgst::dgstSHA256, d));
  // The right digest stands inside this longer text, so a search for it would wrongly succeed.
  EXPECT_FALSE(ssl.ValidarHash(std::string("abc"), TSSLDgst::dgstSHA256, "xx" + d + "yy"));
  // 31 of the 32 bytes: a comparison over the shorter length would accept this.
  EXPECT_FALSE(ssl.ValidarHash(std::string("abc"), TSSLDgst::dgstSHA256, d.substr(0, 31)));
  std::string outro = d;
  outro[5] ^= 1;
  EXPECT_FALSE(ssl.ValidarHash(std::string("abc"), TSSLDgst::dgstSHA256, outro));

  // Larger than one 32 KiB block.
  std::string grande(100000, 'z');
  // 100000 bytes are three blocks of 32768 and a rest of 1696. The stream must give the same hash
  // as the string, with no block lost or repeated.
  std::istringstream s(grande);
  EXPECT_EQ(ssl.CalcHash(&s, TSSLDgst::dgstSHA256), ssl.CalcHash(grande, TSSLDgst::dgstSHA256));
}

TEST(DFeSSL, HmacDaRfc4231) {
  TDFeSSL ssl;
  // Case 1.
  const std::string chave(20, '\x0b');
  // No crypt back-end has been chosen, so the HMAC must work with the base class alone.
  EXPECT_EQ(Hexa(ssl.CalcHMAC("Hi There", chave, TSSLDgst::dgstSHA256)),
            "B0344C61D8DB38535CA8AFCEAF0BF12B881DC200C9833DA726E9376C2E32CFF7");
  EXPECT_EQ(Hexa(ssl.CalcHMAC("Hi There", chave, TSSLDgst::dgstSHA512)),
            "87AA7CDEA5EF619D4FF0B4241A1D6CB02379F4E2CE4EC2787AD0B30545E17CDE"
            "DAA833B7D6B8A702038B274EAEA3F4E4BE9D914EEB61F1702E696C203A126854");
  // Case 6: a 131-byte key, longer than SHA-256's block but not SHA-512's.
  const std::string longa(131, '\xaa');
  const std::string msg = "Test Using Larger Than Block-Size Key - Hash Key First";
  // SHA-512 works on blocks of 128 bytes, so this key of 131 bytes is first hashed down to 64 and
  // then padded to the block.
  EXPECT_EQ(Hexa(ssl.CalcHMAC(msg, longa, TSSLDgst::dgstSHA512)),
            "80B24263C7C1A3EBB71493C1DD7BE8B49B46D1F41B4AEEC1121B013783F8F352"
            "6B56D037E05F2598BD0FD2215D6A1E5295E64F73F63F0AEC8B915A985D786598");
}

TEST(DFeSSL, ValidarExigeArquivoDeSchema) {
  TDFeSSL ssl;
  std::string msg;
  // Both checks are made by the facade before the signer is called; no signer is chosen here, and
  // the base class would otherwise answer that Validar is not supported.
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.Validar("<a/>", "", msg); }), "Arquivo de Schema não especificado");
  EXPECT_EQ(MensagemDaExcecao([&] { ssl.Validar("<a/>", "/nao/ha.xsd", msg); }),
            "Arquivo \r\n/nao/ha.xsd\r\nNão encontrado");
}

TEST(DFeSSLXmlSignClass, ModeloAntesDoUltimoFechamentoEDigestDaAssinatura) {
  TDFeSSL ssl;
  // The digest is set on the facade and must reach the template that the signer writes, where it
  // is read back below.
  ssl.SSLDgst = TSSLDgst::dgstSHA256;
  TDFeSSLXmlSignClass& x = ssl.SSLXmlSignClass();
  const std::string doc = "<L><Rps><InfRps Id=\"R1\">1</InfRps></Rps><Rps>2</Rps></L>";
  // Position and reference are found separately: the template goes before the last closing tag of
  // Rps, that of the second group, while the URI takes the Id R1 from the first.
  const std::string r = x.InserirModeloAssinatura(doc, true, "Rps", "", "");
  const size_t sig = r.find("<Signature");
  EXPECT_EQ(r.substr(0, sig), "<L><Rps><InfRps Id=\"R1\">1</InfRps></Rps><Rps>2");
  EXPECT_EQ(r.substr(r.rfind("</Signature>")), "</Signature></Rps></L>");
  EXPECT_NE(r.find("<Reference URI=\"#R1\">"), std::string::npos);
  EXPECT_EQ(TDFeSSLXmlSignClass::DigestDaAssinatura(r), TSSLDgst::dgstSHA256);
  // Without a closing tag of that name there is no place for the template, so it throws and does
  // not return the document unsigned.
  EXPECT_EQ(MensagemDaExcecao([&] { x.InserirModeloAssinatura(doc, true, "Lote", "", ""); }),
            "Não encontrei final do elemento: </Lote>");

  const std::string md5 =
      "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-md5\" />";
  // The message names only the part of the algorithm URI after the "#".
  EXPECT_EQ(MensagemDaExcecao([&] { TDFeSSLXmlSignClass::DigestDaAssinatura(md5); }),
            "Digest Algorithm, \"rsa-md5\" não suportado");
  EXPECT_EQ(MensagemDaExcecao([&] { TDFeSSLXmlSignClass::DigestDaAssinatura("<a/>"); }),
            "Não foi possivel recuperar o \"Digest Algorithm\" do XML");
  // The algorithm name is recognised whatever its case: RSA-SHA1 is accepted like rsa-sha1.
  EXPECT_EQ(TDFeSSLXmlSignClass::DigestDaAssinatura(
                "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#RSA-SHA1\"/>"),
            TSSLDgst::dgstSHA1);
}

TEST(DFeSSLXmlSignClass, NormalizarXmlAssinado) {
  const std::string assinado =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a><Signature><SignatureValue>A B</SignatureValue>"
      "\n<KeyInfo><X509Data><X509Certificate>velho</X509Certificate></X509Data></KeyInfo></Signature></a>";
  // Four changes at once: the XML declaration and its line break go, the space inside the
  // signature value goes, the line break before KeyInfo goes, and the certificate given replaces
  // the old content.
  EXPECT_EQ(TDFeSSLXmlSignClass::NormalizarXmlAssinado(assinado, "NOVO"),
            "<a><Signature><SignatureValue>AB</SignatureValue><KeyInfo><X509Data>"
            "<X509Certificate>NOVO</X509Certificate></X509Data></KeyInfo></Signature></a>");
  const std::string dois =
      "<a><SignatureValue>x</SignatureValue><KeyInfo><X509Certificate>1</X509Certificate>"
      "<X509Certificate>2</X509Certificate></KeyInfo></a>";
  // Of several certificates only the last one stays, with its own content, and the earlier element
  // is removed whole.
  EXPECT_EQ(TDFeSSLXmlSignClass::NormalizarXmlAssinado(dois, ""),
            "<a><SignatureValue>x</SignatureValue><KeyInfo><X509Certificate>2</X509Certificate>"
            "</KeyInfo></a>");
}
