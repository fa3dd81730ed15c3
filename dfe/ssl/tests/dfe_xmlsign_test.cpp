// The libxml2 signer against xmlsec1 and xmllint.
#include "dfe/ssl/dfe_xmlsign_libxml2.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "dfe/base/zava_dfe_exception.h"
#include "dfe/ssl/dfe_ssl.h"
#include "helpers/zava_util.h"
#include "testing/certs/certificados_teste.h"
#include "testing/esquemas.h"

namespace fs = std::filesystem;
using tv::testing::MensagemDaExcecao;
using tv::testing::TCertificadosIcp;

namespace {


using TPasta = tv::testing::TTempFolder;

// An RPS with a namespace declared on an intermediate element (ListaRps) and
// used inside the signed element.
const std::string kRps =
    "<EnviarLoteRpsEnvio><LoteRps Id=\"L1\"><ListaRps xmlns:tc=\"urn:tipos\">"
    "<Rps><InfRps Id=\"R1\"><tc:Numero>10</tc:Numero><Discriminacao>Servi\xC3\xA7o &amp; pe\xC3\xA7"
    "as</Discriminacao><Vazio/></InfRps></Rps></ListaRps></LoteRps></EnviarLoteRpsEnvio>";

struct TAssinador {
  TDFeSSL ssl;
  explicit TAssinador(TSSLDgst d = TSSLDgst::dgstSHA256, TSSLXmlSignLib lib = TSSLXmlSignLib::xsLibXml2,
                      const tv::testing::TCertificadoTeste& cert = TCertificadosIcp::Obter().Empresa) {
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(lib);
    ssl.SetArquivoPFX(cert.Pfx.string());
    ssl.SetSenha(cert.Senha);
    ssl.SSLDgst = d;
  }
};

// xmlsec1's verdict on the document.
// xmlsec1 checks the first signature of the document unless `xpath` picks one.
int Xmlsec(const TPasta& pasta, const std::string& xml, const std::string& idAttr, std::string& saida,
           const std::string& xpath = {}) {
  const fs::path arq = pasta.Path() / "assinado.xml";
  tv::testing::WriteFile(arq, xml);
  std::vector<std::string> args = {"xmlsec1", "--verify", "--trusted-pem",
                                   TCertificadosIcp::Obter().Ca.string(), "--id-attr:Id", idAttr};
  if (!xpath.empty()) {
    args.push_back("--node-xpath");
    args.push_back(xpath);
  }
  args.push_back(arq.string());
  return tv::testing::ExecutarPrograma(args, saida);
}

int Contar(const std::string& s, const std::string& sub) {
  int n = 0;
  for (size_t p = s.find(sub); p != std::string::npos; p = s.find(sub, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(XmlSignLibXml2, AssinaturaAceitaPeloXmlsec) {
  TPasta pasta;
  for (auto d : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256, TSSLDgst::dgstSHA512}) {
    TAssinador a(d);
    // Line breaks in the input: removed before anything is digested.
    std::string entrada = kRps;
    entrada.insert(entrada.find("<Rps>"), "\r\n  ");
    const std::string assinado = a.ssl.Assinar(entrada, "Rps", "InfRps");
    EXPECT_EQ(assinado.find('\n'), std::string::npos);
    EXPECT_EQ(assinado.find("<?xml"), std::string::npos);  // none in, none out
    EXPECT_EQ(Contar(assinado, "<Signature "), 1);
    EXPECT_NE(assinado.find("</InfRps><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"),
              std::string::npos);
    std::string saida;
    EXPECT_EQ(Xmlsec(pasta, assinado, "InfRps", saida), 0) << saida << assinado;

    std::string msg = "x";
    EXPECT_TRUE(a.ssl.VerificarAssinatura(assinado, msg, "InfRps")) << msg;
    EXPECT_EQ(msg, "");
    EXPECT_FALSE(a.ssl.CertificadoLido());  // unloaded after verifying
  }
}

// A request whose settings name no element to sign: the element carrying
// the Id is digested, so the signature verifies.
TEST(XmlSignLibXml2, SemElementoNomeadoAssinaOElementoDoId) {
  TPasta pasta;
  TAssinador a(TSSLDgst::dgstSHA1);
  const std::string pedido =
      "<CancelarNfseEnvio><Pedido><InfPedidoCancelamento Id=\"C1\"><Numero>45</Numero>"
      "</InfPedidoCancelamento></Pedido></CancelarNfseEnvio>";
  const std::string assinado = a.ssl.Assinar(pedido, "Pedido", "");
  EXPECT_NE(assinado.find("URI=\"#C1\""), std::string::npos) << assinado;
  std::string saida;
  EXPECT_EQ(Xmlsec(pasta, assinado, "InfPedidoCancelamento", saida), 0) << saida << assinado;
  std::string msg;
  EXPECT_TRUE(a.ssl.VerificarAssinatura(assinado, msg, "InfPedidoCancelamento")) << msg;
}

// A part is named by its Id, never by the reference to the whole document
// (""), which names another text once the part stands in a message: an
// empty Id is given one; a document signed whole and then put into another
// is refused when its signature would be made again; a document sent as it
// was signed keeps its signature over the whole of it.
TEST(XmlSignLibXml2, ParteSemIdNaoEAssinadaComoDocumentoInteiro) {
  TPasta pasta;
  TAssinador a(TSSLDgst::dgstSHA1);
  std::string saida;
  // Named, or the first element of the group with the attribute.
  for (const char* inf : {"InfPedidoCancelamento", ""}) {
    const std::string assinado = a.ssl.Assinar(
        "<Pedido><InfPedidoCancelamento id=\"\"><Numero>45</Numero></InfPedidoCancelamento></Pedido>", "Pedido", inf);
    EXPECT_NE(assinado.find("<InfPedidoCancelamento id=\"InfPedidoCancelamento\">"), std::string::npos) << assinado;
    EXPECT_NE(assinado.find("URI=\"#InfPedidoCancelamento\""), std::string::npos) << assinado;
    // Inside the root the message puts around it, made again where it stands.
    const std::string mensagem = a.ssl.AssinarNoLugar("<p1:CancelarNfseEnvio xmlns:p1=\"urn:p1\">" + assinado +
                                                      "</p1:CancelarNfseEnvio>");
    tv::testing::WriteFile(pasta / "pedido.xml", mensagem);
    EXPECT_EQ(tv::testing::ExecutarPrograma({"xmlsec1", "--verify", "--trusted-pem", TCertificadosIcp::Obter().Ca.string(),
                                             "--id-attr:id", "InfPedidoCancelamento", (pasta / "pedido.xml").string()},
                                            saida),
              0)
        << inf << ": " << saida << mensagem;
  }

  const std::string semId = a.ssl.Assinar("<Rps xmlns=\"urn:x\"><Inf><Numero>1</Numero></Inf></Rps>", "Rps", "Inf");
  EXPECT_NE(semId.find("URI=\"\""), std::string::npos) << semId;
  EXPECT_EQ(a.ssl.AssinarNoLugar(semId), semId);
  EXPECT_EQ(Xmlsec(pasta, semId, "Inf", saida), 0) << saida << semId;
  EXPECT_EQ(MensagemDaExcecao([&] { a.ssl.AssinarNoLugar("<Lote xmlns=\"urn:x\"><Lista>" + semId + "</Lista></Lote>"); }),
            "A assinatura em \"Rps\" nomeia o documento inteiro (URI vazio), mas foi feita sobre uma parte dele: não "
            "seria verificável na mensagem enviada");
}

TEST(XmlSignLibXml2, NamespacePadraoDeclaracaoEAssinaturaSubstituida) {
  TPasta pasta;
  TAssinador a;
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><EnviarLoteRpsEnvio xmlns=\"" + ns +
                          "\"><LoteRps Id=\"L1\"><ListaRps><Rps><InfRps Id=\"R1\"><Numero>1</Numero>"
                          "</InfRps></Rps></ListaRps></LoteRps></EnviarLoteRpsEnvio>";
  const std::string uma = a.ssl.Assinar(doc, "Rps", "InfRps");
  EXPECT_EQ(uma.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><EnviarLoteRpsEnvio", 0), 0u);
  // Signing again replaces the signature.
  const std::string duas = a.ssl.Assinar(uma, "Rps", "InfRps");
  EXPECT_EQ(Contar(duas, "<Signature "), 1);
  std::string saida;
  EXPECT_EQ(Xmlsec(pasta, duas, ns + ":InfRps", saida), 0) << saida;
  // The batch, signed around the signed RPS.
  const std::string lote = a.ssl.Assinar(duas, "EnviarLoteRpsEnvio", "LoteRps");
  EXPECT_EQ(Contar(lote, "<Signature "), 2);
  EXPECT_EQ(Xmlsec(pasta, lote, ns + ":LoteRps", saida, "/*/*[local-name()='Signature']"), 0) << saida;
  EXPECT_EQ(Xmlsec(pasta, lote, ns + ":InfRps", saida), 0) << saida;
  std::string msg;
  EXPECT_TRUE(a.ssl.VerificarAssinatura(lote, msg, "LoteRps")) << msg;
  EXPECT_TRUE(a.ssl.VerificarAssinatura(lote, msg, "InfRps")) << msg;
}

TEST(XmlSignLibXml2, AlteracoesSaoDetectadas) {
  TAssinador a;
  const std::string assinado = a.ssl.Assinar(kRps, "Rps", "InfRps");
  std::string msg;

  std::string elemento = assinado;
  elemento.replace(elemento.find(">10<"), 4, ">11<");
  EXPECT_FALSE(a.ssl.VerificarAssinatura(elemento, msg, "InfRps"));
  EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"InfRps\" foi alterado");

  std::string signedInfo = assinado;
  const size_t uri = signedInfo.find("URI=\"#R1\"");
  signedInfo.insert(uri, "Type=\"x\" ");
  EXPECT_FALSE(a.ssl.VerificarAssinatura(signedInfo, msg, "InfRps"));
  EXPECT_EQ(msg, "");

  // A reference that points elsewhere than the element digested.
  std::string outraRef = assinado;
  outraRef.replace(outraRef.find("URI=\"#R1\""), 9, "URI=\"#L1\"");
  EXPECT_FALSE(a.ssl.VerificarAssinatura(outraRef, msg, "InfRps"));
  EXPECT_NE(msg.find("não corresponde"), std::string::npos) << msg;
  // Two elements carrying the referenced Id.
  std::string duplicado = assinado;
  duplicado.replace(duplicado.find("<LoteRps Id=\"L1\">"), 17, "<LoteRps Id=\"R1\">");
  EXPECT_FALSE(a.ssl.VerificarAssinatura(duplicado, msg, "InfRps"));
  EXPECT_NE(msg.find("não corresponde"), std::string::npos) << msg;
}

// Signature wrapping: only what the signature value covers counts, and the
// reference must name the one element digested. Each variant carries the
// RPS altered to 99, with that content's true digest where one is needed.
TEST(XmlSignLibXml2, AssinaturaEnvolvidaERecusada) {
  TPasta pasta;
  TAssinador a;
  const std::string assinado = a.ssl.Assinar(kRps, "Rps", "InfRps");
  std::string alteradoRps = kRps;
  alteradoRps.replace(alteradoRps.find(">10<"), 4, ">99<");
  const std::string outro = a.ssl.Assinar(alteradoRps, "Rps", "InfRps");
  auto entre = [](const std::string& s, const std::string& a, const std::string& b) {
    const size_t i = s.find(a);
    return s.substr(i, s.find(b, i) + b.size() - i);
  };
  const std::string digestAlterado = entre(outro, "<DigestValue>", "</DigestValue>");
  const std::string infOriginal = entre(assinado, "<InfRps ", "</InfRps>");
  std::string infAlterado = infOriginal;
  infAlterado.replace(infAlterado.find(">10<"), 4, ">99<");
  auto trocar = [](std::string s, const std::string& de, const std::string& para) {
    return s.replace(s.find(de), de.size(), para);
  };
  std::string semId = infAlterado;
  semId = trocar(semId, " Id=\"R1\"", "");
  // Before the list's first RPS, after its last one.
  auto antes = [&](const std::string& rps) {
    return trocar(assinado, "<ListaRps xmlns:tc=\"urn:tipos\">", "<ListaRps xmlns:tc=\"urn:tipos\">" + rps);
  };
  auto depois = [&](const std::string& rps) { return trocar(assinado, "</ListaRps>", rps + "</ListaRps>"); };
  const struct {
    const char* nome;
    std::string xml;
    bool xmlsecAceita;
  } casos[] = {
      {"intocado", assinado, true},
      // What the readers take first is the altered copy.
      {"alterado sem Id antes do assinado", antes("<Rps>" + semId + "</Rps>"), true},
      {"alterado com outro Id antes do assinado", antes("<Rps>" + trocar(infAlterado, "R1", "R9") + "</Rps>"), true},
      {"alterado com ID antes do assinado", antes("<Rps>" + trocar(infAlterado, " Id=", " ID=") + "</Rps>"), true},
      {"alterado em volta do assinado",
       trocar(assinado, infOriginal, "<InfRps><tc:Numero>99</tc:Numero>" + infOriginal + "</InfRps>"), true},
      {"alterado depois do assinado", depois("<Rps>" + semId + "</Rps>"), true},
      // Markup the digest does not see, the text readers do.
      {"alterado num comentário antes", antes("<!--" + infAlterado + "-->"), true},
      {"campo num comentário do assinado",
       trocar(assinado, "<InfRps Id=\"R1\">", "<InfRps Id=\"R1\"><!--<tc:Numero>99</tc:Numero>-->"), true},
      {"alterado num CDATA antes", antes("<Rps><![CDATA[" + infAlterado + "]]></Rps>"), true},
      {"Reference sem assinatura antes do SignedInfo",
       trocar(trocar(assinado, infOriginal, infAlterado), "<SignedInfo>",
              "<Reference URI=\"#R1\">" + digestAlterado + "</Reference><SignedInfo>"),
       false},
      {"segundo elemento com o Id assinado",
       trocar(assinado, "</Rps>", "</Rps><Rps>" + infAlterado + "</Rps>"), false},
      {"elemento assinado movido",
       trocar(trocar(assinado, infOriginal, semId), "</Signature>", "<Object>" + infOriginal + "</Object></Signature>"),
       false},
      // xmlsec1 checks the first signature only, which is intact.
      {"segunda Signature sobre o mesmo Id",
       trocar(assinado, "</ListaRps>", entre(assinado, "<Signature ", "</Signature>") + "</ListaRps>"), true},
  };
  for (const auto& c : casos) {
    std::string msg, saida;
    const bool intocado = std::string(c.nome) == "intocado";
    EXPECT_EQ(a.ssl.VerificarAssinatura(c.xml, msg, "InfRps"), intocado) << c.nome << ": " << msg;
    EXPECT_EQ(Xmlsec(pasta, c.xml, "InfRps", saida) == 0, c.xmlsecAceita) << c.nome << ": " << saida;
  }
  // A comment without markup is no element.
  std::string msg;
  EXPECT_TRUE(a.ssl.VerificarAssinatura(antes("<!-- lote de teste -->"), msg, "InfRps")) << msg;
  // The reasons.
  const std::pair<std::string, std::string> motivos[] = {
      {trocar(assinado, infOriginal, "<InfRps><tc:Numero>99</tc:Numero>" + infOriginal + "</InfRps>"),
       "O elemento \"InfRps\" assinado não é o primeiro do seu nome no documento"},
      {depois("<Rps>" + semId + "</Rps>"), "Outro elemento \"InfRps\" fora do elemento assinado"},
      {antes("<!--" + infAlterado + "-->"), "Comentário com marcação de elemento no documento assinado"},
      {antes("<Rps><![CDATA[" + infAlterado + "]]></Rps>"),
       "Elemento \"InfRps\" em CDATA ou instrução fora do elemento assinado"},
  };
  for (const auto& [xml, motivo] : motivos) {
    EXPECT_FALSE(a.ssl.VerificarAssinatura(xml, msg, "InfRps"));
    EXPECT_EQ(msg, motivo);
  }
}

// The group's first Id belongs to an enclosing element: the signer refuses
// rather than write a signature no one can verify.
TEST(XmlSignLibXml2, IdDeOutroElementoERecusado) {
  TAssinador a;
  const std::string doc = "<Lote><Rps Id=\"P\"><InfRps Id=\"R1\"><Numero>1</Numero></InfRps></Rps></Lote>";
  EXPECT_EQ(MensagemDaExcecao([&] { a.ssl.Assinar(doc, "Rps", "InfRps"); }),
            "O Id \"R1\" do elemento \"InfRps\" não é o \"P\" que a referência da assinatura nomeia");
}

// The element to sign shares its name with an outer element that carries
// no Id (an RPS inside an RPS): the one the reference names is digested, and
// the signature goes into the outer one. The verifier refuses it by that
// name: the readers take the outer one first, which holds unsigned values.
TEST(XmlSignLibXml2, ElementoDeMesmoNomeComOIdEAssinado) {
  TPasta pasta;
  TAssinador a(TSSLDgst::dgstSHA1);
  const std::string doc = "<Rps><Inf><Rps Id=\"rps12\"><Numero>12</Numero></Rps><Valor>1</Valor></Inf></Rps>";
  const std::string assinado = a.ssl.Assinar(doc, "Rps", "Rps");
  EXPECT_NE(assinado.find("</Inf><Signature "), std::string::npos) << assinado;
  EXPECT_NE(assinado.find("URI=\"#rps12\""), std::string::npos) << assinado;
  std::string saida;
  EXPECT_EQ(Xmlsec(pasta, assinado, "Rps", saida), 0) << saida << assinado;
  std::string msg;
  EXPECT_FALSE(a.ssl.VerificarAssinatura(assinado, msg, "Rps"));
  EXPECT_EQ(msg, "O elemento \"Rps\" assinado não é o primeiro do seu nome no documento");
}

// The signature goes into the first group of the name; the verifier does
// not vouch for a document whose second RPS nobody signed.
TEST(XmlSignLibXml2, DocElementRepetidoRecebeNoPrimeiro) {
  TAssinador a;
  const std::string doc =
      "<L><Rps><InfRps Id=\"R1\">1</InfRps></Rps><Rps><InfRps Id=\"R2\">2</InfRps></Rps></L>";
  const std::string assinado = a.ssl.Assinar(doc, "Rps", "InfRps");
  EXPECT_LT(assinado.find("</Signature>"), assinado.find("Id=\"R2\""));
  EXPECT_NE(assinado.find("URI=\"#R1\""), std::string::npos);
  std::string msg;
  EXPECT_FALSE(a.ssl.VerificarAssinatura(assinado, msg, "InfRps"));
  EXPECT_EQ(msg, "Outro elemento \"InfRps\" fora do elemento assinado");
}

// A signed RPS moved into a batch whose root declares further namespaces:
// they enter its canonical form, so its signature no longer verifies until
// it is made again where the RPS stands; the batch's own signature, over
// the RPS signature, after it. Only the two values of each signature change,
// a signature that still holds is left byte for byte, and one of another
// certificate is left alone.
TEST(XmlSignLibXml2, AssinarNoLugarRefazAsAssinaturasOndeOsElementosEstao) {
  TPasta pasta;
  TAssinador a;
  const std::string avulso = "<Rps xmlns=\"urn:nfse\"><Inf Id=\"R1\"><Numero>1</Numero></Inf></Rps>";
  // The RPS signed on its own, cut from its root into the batch's.
  auto noLote = [](const std::string& rps) {
    const std::string corpo = rps.substr(rps.find("<Inf "), rps.find("</Rps>") - rps.find("<Inf "));
    return "<Lote xmlns=\"urn:nfse\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<Lista Id=\"L1\"><Rps>" + corpo + "</Rps></Lista></Lote>";
  };
  const std::string lote = noLote(a.ssl.Assinar(avulso, "Rps", "Inf"));
  std::string saida;
  EXPECT_NE(Xmlsec(pasta, lote, "urn:nfse:Inf", saida), 0) << "the moved signature holds already";
  const std::string refeito = a.ssl.AssinarNoLugar(lote);
  EXPECT_EQ(Xmlsec(pasta, refeito, "urn:nfse:Inf", saida), 0) << saida << refeito;
  auto semValores = [](std::string s) {
    for (const char* nome : {"DigestValue", "SignatureValue"})
      for (size_t p = s.find(std::string("<") + nome + ">"); p != std::string::npos;
           p = s.find(std::string("<") + nome + ">", p + 1)) {
        const size_t i = s.find('>', p) + 1;
        s.erase(i, s.find('<', i) - i);
      }
    return s;
  };
  EXPECT_EQ(semValores(refeito), semValores(lote));
  EXPECT_EQ(a.ssl.AssinarNoLugar(refeito), refeito);

  // The batch signed over the RPS signature, then both moved again.
  const std::string assinado = a.ssl.Assinar(refeito, "Lote", "Lista");
  const std::string movido = ZAVaUtil::SubstituirTodas(assinado, "<Lote xmlns=\"urn:nfse\" ",
                                                        "<Lote xmlns=\"urn:nfse\" xmlns:tc=\"urn:tc\" ");
  const std::string ambas = a.ssl.AssinarNoLugar(movido);
  const std::string ids[] = {"urn:nfse:Inf", "urn:nfse:Lista"};
  for (const char* xpath : {"//*[local-name()='Rps']/*[local-name()='Signature']",
                                   "/*/*[local-name()='Signature']"}) {
    std::vector<std::string> args = {"xmlsec1", "--verify", "--trusted-pem", TCertificadosIcp::Obter().Ca.string()};
    for (const std::string& id : ids) args.insert(args.end(), {"--id-attr:Id", id});
    tv::testing::WriteFile(pasta / "ambas.xml", ambas);
    args.insert(args.end(), {"--node-xpath", xpath, (pasta / "ambas.xml").string()});
    EXPECT_EQ(tv::testing::ExecutarPrograma(args, saida), 0) << xpath << ": " << saida << ambas;
  }

  // Another certificate's signature is not this signer's to make again.
  TAssinador outro(TSSLDgst::dgstSHA256, TSSLXmlSignLib::xsLibXml2, TCertificadosIcp::Obter().Pessoa);
  const std::string alheio = noLote(outro.ssl.Assinar(avulso, "Rps", "Inf"));
  a.ssl.DadosCertificado();
  EXPECT_EQ(a.ssl.AssinarNoLugar(alheio), alheio);
}

TEST(XmlSignLibXml2, TextosDaVerificacaoNaEscolhaMsXml) {
  TAssinador a(TSSLDgst::dgstSHA256, TSSLXmlSignLib::xsMsXml);
  const std::string assinado = a.ssl.Assinar(kRps, "Rps", "InfRps");
  std::string msg;
  EXPECT_TRUE(a.ssl.VerificarAssinatura(assinado, msg, "InfRps")) << msg;
  std::string alterado = assinado;
  alterado.replace(alterado.find(">10<"), 4, ">11<");
  std::string semCert = assinado;
  semCert.replace(semCert.find("<X509Certificate>"), 17, "<X509Outro>");
  semCert.replace(semCert.find("</X509Certificate>"), 18, "</X509Outro>");
  std::string certRuim = assinado;
  certRuim.insert(certRuim.find("<X509Certificate>") + 17, "QUJD");
  std::string valor = assinado;
  const size_t sv = valor.find("<SignatureValue>") + 16;
  valor[sv] = valor[sv] == 'A' ? 'B' : 'A';
  const std::pair<std::string, std::string> casos[] = {
      {"<a><b", "Não foi possível carregar o arquivo."},
      {kRps, "Não foi possível ler o nó de Assinatura (.//ds:Signature)"},
      {alterado, "Erro ao verificar assinatura do arquivo: DigestValue não confere. Conteúdo de \"InfRps\" foi alterado"},
      {semCert, "Erro ao ler <X509Data> da Assinatura"},
      {certRuim, "Erro obter a Chave Publica de <X509Certificate>"},
      {valor, "Erro ao verificar assinatura do arquivo: SignatureValue não confere"},
  };
  for (const auto& [xml, esperado] : casos) {
    EXPECT_FALSE(a.ssl.VerificarAssinatura(xml, msg, "InfRps"));
    EXPECT_EQ(msg, esperado);
  }
}

TEST(XmlSignLibXml2, ErrosDeAssinatura) {
  TAssinador a;
  EXPECT_EQ(MensagemDaExcecao([&] { a.ssl.Assinar("<a><b", "a", "b"); }), "Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
  EXPECT_EQ(MensagemDaExcecao([&] { a.ssl.Assinar(kRps, "Lote", "InfRps"); }), "Nenhum elemento encontrado");
  a.ssl.SSLDgst = TSSLDgst::dgstMD5;
  EXPECT_EQ(MensagemDaExcecao([&] { a.ssl.Assinar(kRps, "Rps", "InfRps"); }),
            "Digest Algorithm, \"md5\" não suportado para assinatura XML");
  TAssinador capicom(TSSLDgst::dgstSHA1, TSSLXmlSignLib::xsMsXmlCapicom);
  EXPECT_EQ(MensagemDaExcecao([&] { capicom.ssl.Assinar(kRps, "Rps", "InfRps"); }),
            "Erro de configuração. SSLCryptClass não é TDFeCapicom");
}

TEST(XmlSignLibXml2, AntesDeAssinarEDeclaracaoRestaurada) {
  TAssinador a;
  a.ssl.AntesDeAssinar = [](std::string&, const std::string&, const std::string&, const std::string&,
                            const std::string&, const std::string&) {};
  const std::string comDecl = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>" + kRps;
  const std::string assinado = a.ssl.Assinar(comDecl, "Rps", "InfRps");
  EXPECT_EQ(assinado.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><EnviarLoteRpsEnvio", 0), 0u);
  EXPECT_NE(assinado.find("<SignatureValue>"), std::string::npos);
  a.ssl.AntesDeAssinar = [](std::string& xml, const std::string&, const std::string&, const std::string&,
                            const std::string&, const std::string&) { xml[xml.size() - 2] = 'X'; };
  const std::string mudado = a.ssl.Assinar(kRps, "Rps", "InfRps");
  EXPECT_EQ(mudado.find("<Signature"), std::string::npos);
  EXPECT_NE(mudado, kRps);
}

TEST(XmlSignLibXml2, EntidadeExternaNaoELidaNemExpandida) {
  TPasta pasta;
  const fs::path segredo = pasta.Path() / "segredo.txt";
  tv::testing::WriteFile(segredo, "CONTEUDO-SECRETO");
  const std::string xxe = "<?xml version=\"1.0\"?><!DOCTYPE Rps [<!ENTITY xxe SYSTEM \"file://" +
                          segredo.string() + "\">]><Rps><InfRps Id=\"R1\"><Numero>&xxe;</Numero></InfRps></Rps>";
  TAssinador a;
  std::string msg;
  EXPECT_EQ(MensagemDaExcecao([&] { a.ssl.Assinar(xxe, "Rps", "InfRps"); }), "Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
  EXPECT_FALSE(a.ssl.VerificarAssinatura(xxe, msg, "InfRps"));
  EXPECT_EQ(msg.find("CONTEUDO-SECRETO"), std::string::npos);
  const fs::path xsd = tv::testing::Esquema("abrasf-2.02/nfse.xsd");
  EXPECT_FALSE(a.ssl.Validar(xxe, xsd.string(), msg));
  EXPECT_EQ(msg.find("CONTEUDO-SECRETO"), std::string::npos);
  // An internal entity is not expanded either: the DOCTYPE is refused.
  const std::string interna =
      "<!DOCTYPE Rps [<!ENTITY e \"EXPANDIDO\">]><Rps><InfRps Id=\"R1\">&e;</InfRps></Rps>";
  EXPECT_EQ(MensagemDaExcecao([&] { a.ssl.Assinar(interna, "Rps", "InfRps"); }),
            "Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
}

TEST(XmlSignLibXml2, ValidarConcordaComXmllint) {
  TPasta pasta;
  const fs::path xsd = tv::testing::Esquema("abrasf-2.02/nfse.xsd");
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  const std::string valido = "<ConsultarNfseRpsEnvio xmlns=\"" + ns +
                             "\"><IdentificacaoRps><Numero>1</Numero><Serie>A</Serie><Tipo>1</Tipo>"
                             "</IdentificacaoRps><Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
                             "</Prestador></ConsultarNfseRpsEnvio>";
  std::string invalido = valido;
  invalido.replace(invalido.find("<Tipo>1</Tipo>"), 14, "<Tipo>9</Tipo>");
  struct Caso {
    std::string xml;
    bool ok;
  } casos[] = {{valido, true}, {invalido, false}};
  for (auto lib : {TSSLXmlSignLib::xsLibXml2, TSSLXmlSignLib::xsMsXml}) {
    TAssinador a(TSSLDgst::dgstSHA1, lib);
    for (const auto& c : casos) {
      const fs::path arq = pasta.Path() / "doc.xml";
      tv::testing::WriteFile(arq, c.xml);
      std::string saida;
      const int rc = tv::testing::ExecutarPrograma(
          {"xmllint", "--noout", "--nonet", "--schema", xsd.string(), arq.string()}, saida);
      std::string msg;
      const bool ok = a.ssl.Validar(c.xml, xsd.string(), msg);
      EXPECT_EQ(ok, rc == 0);
      EXPECT_EQ(ok, c.ok) << msg;
      EXPECT_EQ(msg.empty(), c.ok) << msg;
    }
  }
  std::string msg;
  TAssinador lib;
  EXPECT_FALSE(lib.ssl.Validar("<a><b", xsd.string(), msg));
  EXPECT_EQ(msg, "Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
  TAssinador msxml(TSSLDgst::dgstSHA1, TSSLXmlSignLib::xsMsXml);
  EXPECT_FALSE(msxml.ssl.Validar("<a>\n<b", xsd.string(), msg));
  EXPECT_EQ(msg.rfind("Não foi possível carregar o arquivo.\r\nErr: ", 0), 0u) << msg;
  EXPECT_NE(msg.find(", Lin: 2, Pos: "), std::string::npos) << msg;
  const fs::path ruim = pasta.Path() / "ruim.xsd";
  tv::testing::WriteFile(ruim, "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><xsd:element/></xsd:schema>");
  EXPECT_FALSE(lib.ssl.Validar(valido, ruim.string(), msg));
  EXPECT_EQ(msg, "Erro: Schema inválido");
}
