// The invoice list: generation and signing checked by xmlsec1 and openssl,
// the certificate's company check, batch validation and the loading of
// several documents from one text or file.
#include "nfse/base/nfse_notas_fiscais.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "helpers/date_time.h"
#include "helpers/win1252.h"
#include "nfse/tests/nfse_teste_util.h"
#include "nfse_writers/nfsew_sp.h"
#include "testing/certs/certificados_teste.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using tv::testing::ReadFile;
using tv::testing::TTempFolder;
using tv::testing::WriteFile;

namespace {

// Each test builds a TLista, which writes a provider's settings into its own temporary folder,
// loads them into a fresh component and reaches the invoice list through Notas(). The signing
// tests fill an invoice with PreencherRps, call Assinar and pass the result to command-line tools,
// so the proof doesn't rest on the code that signed. The loading tests go the other way: small
// builders produce XML text, and the list must split it into the right number of invoices.
// Failures are compared as text, through the message that NFSeTeste::Erro returns.
const char* kAbrasf = "http://www.abrasf.org.br/nfse.xsd";

// TagTransform picks how empty elements are written in the signed XML: with 1 the signing test
// expects the short self-closed form, with 0 an open and close pair. NameSpace must stay equal to
// the one Xmlsec puts before the element name, or the Id attribute is not found.
std::string ProvedorV2(bool tagTransform) {
  return std::string("[Geral]\nIdentificador=Id\n[Remover]\nTagTransform=") + (tagTransform ? "1" : "0") +
         "\n[Assinar]\nRPS=1\nURI=1\n[XML]\nVersaoXML=2.00\nVersaoDados=2.02\nNameSpace=" + kAbrasf +
         "\n[Schemas]\nDefTipos=\nServicoEnviar=servico_enviar_lote_rps_envio.xsd\n";
}

// The folder is declared before the component, so the component is destroyed first, while the
// folder object still exists.
struct TLista {
  TTempFolder pasta;
  std::unique_ptr<TZAVaNFSe> c = NFSeTeste::Componente();

  // The provider files have to be written before Carregar reads them. Both output paths point
  // inside the temporary folder, which lets a test check for the presence or absence of "rps"
  // without meeting files from another test.
  explicit TLista(const std::string& provedor, const std::string& texto) {
    NFSeTeste::EscreverArquivos(pasta.Path(), provedor, texto);
    NFSeTeste::Carregar(*c, pasta.Path());
    c->Configuracoes().Arquivos().PathRPS = (pasta / "rps").string();
    c->Configuracoes().Arquivos().SetPathSalvar((pasta / "salvar").string());
    c->SSL().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    c->SSL().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  }
  // Kept apart from the constructor because several tests sign nothing and need no certificate.
  void Certificado() {
    const auto& icp = tv::testing::TCertificadosIcp::Obter();
    c->SSL().SetArquivoPFX(icp.Empresa.Pfx.string());
    c->SSL().SetSenha(icp.Empresa.Senha);
  }
  TNotasFiscais& Notas() { return c->NotasFiscais(); }
};

// Numero "15" and Serie "A" together give the file name 15A-rps.xml that the signing test expects,
// so change them together.
void PreencherRps(TNFSe& n, const std::string& cnpj = "11222333000181") {
  n.IdentificacaoRps.Numero = "15";
  n.IdentificacaoRps.Serie = "A";
  n.DataEmissao = n.DataEmissaoRps = tv::EncodeDate(2026, 12, 19);
  n.Competencia = "2026-12-19";
  n.Prestador.Cnpj = cnpj;
  n.Prestador.InscricaoMunicipal = "123";
  n.Servico.ItemListaServico = "01.07";
  n.Servico.Discriminacao = "Suporte";
  n.Servico.CodigoMunicipio = "3170206";
  // The raw value counts ten-thousandths: 12345000 / 10000 = 1234.50.
  n.Servico.Valores.ValorServicos = Currency::FromRaw(12345000);  // 1234,50
  n.Servico.Valores.Aliquota = 2;
  n.Tomador.IdentificacaoTomador.CpfCnpj = "11144477735";
  n.Tomador.RazaoSocial = "Fulano";
}

// Returns the exit code, 0 when the signature verifies. Without a DTD xmlsec1 doesn't know which
// attribute is an ID, so --id-attr names it; otherwise the signature's reference to the signed
// element could not be resolved. The CA is given as trusted so that the signer's certificate chain
// can be checked too.
int Xmlsec(const fs::path& arquivo, std::string& saida) {
  const auto& icp = tv::testing::TCertificadosIcp::Obter();
  return tv::testing::ExecutarPrograma({"xmlsec1", "--verify", "--trusted-pem", icp.Ca.string(), "--id-attr:Id",
                                      std::string(kAbrasf) + ":InfDeclaracaoPrestacaoServico", arquivo.string()},
                                     saida);
}

}  // namespace

TEST(NotasFiscais, AssinarGravaORpsQueOXmlsecAceitaComESemTagTransform) {
  for (bool tagTransform : {true, false}) {
    SCOPED_TRACE(tagTransform);
    TLista l("WebISSv2", ProvedorV2(tagTransform));
    l.Certificado();
    PreencherRps(l.Notas().Add().NFSe());
    l.Notas().Assinar(true);
    NotaFiscal& n = l.Notas().Items(0);
    ASSERT_EQ(fs::path(n.NomeArqRps).filename(), "15A-rps.xml");
    ASSERT_TRUE(fs::exists(n.NomeArqRps));
    const std::string gravado = ReadFile(n.NomeArqRps);
    // The file must hold exactly the signed text kept in memory, since a later change to the
    // signed content would break the digest.
    EXPECT_EQ(gravado, n.XMLAssinado);
    const std::string longa = "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod>";
    const std::string curta = "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />";
    // The form that was not asked for must be absent and the other present. With tagTransform
    // true, the long form is missing and the short one is found; with false, the reverse.
    // Canonicalization treats both alike, so xmlsec1 must accept either.
    EXPECT_EQ(gravado.find(tagTransform ? longa : curta), std::string::npos) << gravado;
    EXPECT_NE(gravado.find(tagTransform ? curta : longa), std::string::npos) << gravado;
    std::string saida;
    EXPECT_EQ(Xmlsec(n.NomeArqRps, saida), 0) << saida << gravado;
  }
}

TEST(NotasFiscais, AssinarSemAssinaturaGuardaOOriginalEApenasProcessadasNaoGrava) {
  TLista l("WebISSv2", ProvedorV2(true));
  PreencherRps(l.Notas().Add().NFSe());
  l.Notas().Assinar(false);
  NotaFiscal& n = l.Notas().Items(0);
  EXPECT_EQ(n.XMLAssinado, n.XMLOriginal());
  EXPECT_TRUE(fs::exists(n.NomeArqRps));
  // Searching backwards from position 0 can only match at the start, so this tests that the text
  // begins with the XML declaration.
  EXPECT_EQ(n.XMLOriginal().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

  // A second list has its own folder, so the file saved by the first can't hide a wrong write
  // here.
  TLista m("WebISSv2", ProvedorV2(true));
  m.c->Configuracoes().Arquivos().SalvarApenasNFSeProcessadas = true;
  PreencherRps(m.Notas().Add().NFSe());
  m.Notas().Assinar(false);
  EXPECT_TRUE(m.Notas().Items(0).NomeArqRps.empty());
  EXPECT_FALSE(fs::exists(m.pasta / "rps"));
}

TEST(NotasFiscais, EmProducaoOCnpjDoPrestadorPrecisaSerODoCertificado) {
  TLista l("WebISSv2", ProvedorV2(true));
  l.Certificado();
  l.c->Configuracoes().WebServices().Ambiente = TDFeTipoAmbiente::taProducao;
  PreencherRps(l.Notas().Add().NFSe(), "11444777000161");
  const std::string erro = NFSeTeste::Erro([&] { l.Notas().Assinar(true); });
  EXPECT_NE(erro.find("CNPJ"), std::string::npos) << erro;
  // The refusal comes before generation, so the invoice keeps no half-made XML.
  EXPECT_TRUE(l.Notas().Items(0).XMLOriginal().empty());  // nothing generated
  // The same certificate and issuer in homologation: no check.
  l.c->Configuracoes().WebServices().Ambiente = TDFeTipoAmbiente::taHomologacao;
  EXPECT_NO_THROW(l.Notas().Assinar(true));
}

TEST(NotasFiscais, AssinaturaDoRpsDeSPConfereComOOpenssl) {
  TLista l("SP", "[XML]\nVersaoXML=1.00\n");
  l.Certificado();
  TNFSe& nfse = l.Notas().Add().NFSe();
  PreencherRps(nfse);
  // The XML itself is left unsigned, yet the RPS still receives its own signature in Assinatura,
  // which is separate from the XML one.
  l.Notas().Assinar(false);
  ASSERT_FALSE(nfse.Assinatura.empty());
  const std::string resumo = TNFSeW_SP::ResumoAssinatura(nfse);
  EXPECT_NE(resumo.find("000000000123450"), std::string::npos);  // 1234,50 as cents
  EXPECT_NE(resumo.find("100011144477735"), std::string::npos);  // CPF indicator and 14 digits

  const auto& icp = tv::testing::TCertificadosIcp::Obter();
  const fs::path dados = l.pasta / "resumo.txt", b64 = l.pasta / "sig.b64", sig = l.pasta / "sig.bin",
                 pub = l.pasta / "pub.pem";
  // A signature covers bytes, not characters, so the summary is written in Windows-1252 before
  // openssl hashes it. In UTF-8 an accented letter would take two bytes and give another hash.
  WriteFile(dados, tv::Utf8ToWin1252(resumo));
  WriteFile(b64, nfse.Assinatura + "\n");
  // -A makes openssl read the base64 as one single line, whatever its length.
  tv::testing::ExecutarOpenSsl({"base64", "-d", "-A", "-in", b64.string(), "-out", sig.string()});
  tv::testing::ExecutarOpenSsl({"x509", "-pubkey", "-noout", "-in", icp.Empresa.Crt.string(), "-out", pub.string()});
  const std::string saida = tv::testing::SaidaOpenSsl(
      {"dgst", "-sha1", "-verify", pub.string(), "-signature", sig.string(), dados.string()});
  EXPECT_NE(saida.find("Verified OK"), std::string::npos) << saida;
}

TEST(NotasFiscais, LoteQueNaoPassaNoEsquemaLevantaOTextoDeValidacao) {
  TLista l("WebISSv2", ProvedorV2(true));
  const fs::path xsd = l.pasta / "lote.xsd";
  WriteFile(xsd,
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"Lote\"><xs:complexType>"
            "<xs:sequence><xs:element name=\"Numero\" type=\"xs:int\"/></xs:sequence></xs:complexType>"
            "</xs:element></xs:schema>");
  l.Notas().NumeroLote = "7";
  EXPECT_NO_THROW(l.Notas().ValidarLote("<Lote><Numero>1</Numero></Lote>", xsd.string()));
  // With this off, the exception carries only the heading with the lot number, while the full text
  // stays available in ErroValidacaoCompleto.
  l.c->Configuracoes().Geral().ExibirErroSchema = false;
  EXPECT_EQ(NFSeTeste::Erro([&] { l.Notas().ValidarLote("<Lote><Numero>x</Numero></Lote>", xsd.string()); }),
            "Falha na validação dos dados do lote: 7\r\n");
  EXPECT_EQ(l.Notas().ErroValidacao(), "Falha na validação dos dados do lote: 7\r\n");
  // The margin of 2 means the full text must add more than another line break, that is, some real
  // detail.
  EXPECT_GT(l.Notas().ErroValidacaoCompleto().size(), l.Notas().ErroValidacao().size() + 2);
  l.c->Configuracoes().Geral().ExibirErroSchema = true;
  EXPECT_EQ(NFSeTeste::Erro([&] { l.Notas().ValidarLote("<Lote/>", xsd.string()); }),
            l.Notas().ErroValidacaoCompleto());
}

namespace {

// The number is used for the Id, the invoice and the inner RPS alike. The description is inserted
// as given, so a caller must escape it first.
std::string Nfse(const std::string& numero, const std::string& discriminacao = "Suporte") {
  return "<CompNfse><Nfse versao=\"2.02\"><InfNfse Id=\"n" + numero + "\"><Numero>" + numero +
         "</Numero><CodigoVerificacao>AB</CodigoVerificacao><DataEmissao>2026-12-19T10:00:00</DataEmissao>"
         "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>" +
         numero + "</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps></Rps><Servico><Discriminacao>" +
         discriminacao +
         "</Discriminacao></Servico></InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse>"
         "</Nfse></CompNfse>";
}

// Each document nests one Rps in another and so holds two closing tags; a cut at the first would
// split it in half.
std::string RpsV2(const std::string& numero) {
  return "<Rps><InfDeclaracaoPrestacaoServico Id=\"r" + numero + "\"><Rps><IdentificacaoRps><Numero>" + numero +
         "</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps></Rps></InfDeclaracaoPrestacaoServico></Rps>";
}

std::string Escapado(std::string t) {
  std::string r;
  // Only angle brackets are replaced, which is enough for the texts used here. The std::string
  // branches give the conditional a common type.
  for (char ch : t) r += ch == '<' ? "&lt;" : ch == '>' ? std::string("&gt;") : std::string(1, ch);
  return r;
}

}  // namespace

TEST(NotasFiscais, TabelaDeCarga) {
  struct Caso {
    const char* nome;
    const char* provedor;
    const char* versao;
    std::string texto;
    int notas;
  };
  // Each row pairs a text with the number of invoices expected. Two RpsV2 documents contain four
  // closing Rps tags but count as 2, while a lone closing tag under version 2.00 counts as 0.
  const Caso casos[] = {
      {"tres CompNfse", "WebISSv2", "2.00", Nfse("1") + "\n" + Nfse("2") + Nfse("3"), 3},
      {"Nfse dentro de CompNfse corta no CompNfse", "WebISSv2", "2.00", Nfse("1"), 1},
      {"dois RPS v2 com Rps interno", "WebISSv2", "2.00", RpsV2("1") + RpsV2("2"), 2},
      {"um unico </Rps> em v2 nao forma RPS", "WebISSv2", "2.00", "<Rps><Numero>1</Numero></Rps>", 0},
      {"Governa sem </Rps> corta no </LoteRps>", "Governa", "1.00", "<LoteRps><Numero>1</Numero></LoteRps>", 1},
      {"FISSLex junta o cancelamento", "FISSLex", "1.00",
       Nfse("1") + "<NfseCancelamento><Confirmacao>x</Confirmacao></NfseCancelamento>", 1},
      {"texto escapado", "WebISSv2", "2.00", Escapado(Nfse("1") + Nfse("2")), 2},
      {"sem marca nenhuma", "WebISSv2", "2.00", "<Outra/>", 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TLista l(k.provedor, std::string("[XML]\nVersaoXML=") + k.versao + "\n");
    // The result is true only when at least one invoice was found.
    EXPECT_EQ(l.Notas().LoadFromString(k.texto, false), k.notas > 0);
    ASSERT_EQ(l.Notas().Count(), k.notas);
    if (std::string(k.provedor) == "FISSLex") {
      // The cancellation follows the invoice in the text and must end up in that invoice's XML,
      // not be dropped or counted as a second one.
      EXPECT_NE(l.Notas().Items(0).XMLOriginal().find("</NfseCancelamento>"), std::string::npos);
    }
    if (std::string(k.nome) == "tres CompNfse") {
      EXPECT_EQ(l.Notas().Items(2).NFSe().Numero, "3");
      // The piece must match its source exactly, without the line break before it or anything from
      // its neighbours.
      EXPECT_EQ(l.Notas().Items(1).XMLOriginal(), Nfse("2"));
    }
    if (std::string(k.nome) == "texto escapado") {
      EXPECT_EQ(l.Notas().Items(1).NFSe().Numero, "2");
    }
  }
}

// Counterpart of the escaped row in the table: here the markup is real, so the text must not be
// unescaped as a whole, or "a < b" would become malformed XML. The stored XML keeps the entity and
// only the parsed field is decoded.
TEST(NotasFiscais, ValorEscapadoDentroDeUmDocumentoNormalSeMantem) {
  TLista l("WebISSv2", "[XML]\nVersaoXML=2.00\n");
  ASSERT_TRUE(l.Notas().LoadFromString(Nfse("9", "a &lt; b"), false));
  ASSERT_EQ(l.Notas().Count(), 1);
  EXPECT_NE(l.Notas().Items(0).XMLOriginal().find("<Discriminacao>a &lt; b</Discriminacao>"), std::string::npos);
  EXPECT_EQ(l.Notas().Items(0).NFSe().Servico.Discriminacao, "a < b")
      << l.Notas().Items(0).NFSe().Servico.Discriminacao;
}

TEST(NotasFiscais, CargaDeArquivoNomeiaORpsOuANFSe) {
  TLista l("WebISSv2", "[XML]\nVersaoXML=2.00\n");
  const fs::path rps = l.pasta / "15A-rps.xml", nfse = l.pasta / "9-nfse.xml";
  WriteFile(rps, RpsV2("15"));
  WriteFile(nfse, Nfse("9"));
  ASSERT_TRUE(l.Notas().LoadFromFile(rps.string(), false));
  ASSERT_TRUE(l.Notas().LoadFromFile(nfse.string(), false));
  // Loading adds to the list instead of replacing it, so the second file is at index 1 and the
  // stream below at index 2.
  ASSERT_EQ(l.Notas().Count(), 2);
  EXPECT_EQ(l.Notas().Items(0).NomeArqRps, rps.string());
  EXPECT_TRUE(l.Notas().Items(0).NomeArq.empty());
  EXPECT_EQ(l.Notas().Items(1).NomeArq, nfse.string());
  EXPECT_TRUE(l.Notas().Items(1).NomeArqRps.empty());

  // The text has no encoding declaration and its "ç" is the single byte E7, which is not valid
  // UTF-8 here. The parsed field must still come back as UTF-8, C3 A7.
  std::istringstream ansi(tv::Utf8ToWin1252(Nfse("5", "Servi\xC3\xA7o")));
  ASSERT_TRUE(l.Notas().LoadFromStream(ansi, false));
  EXPECT_EQ(l.Notas().Items(2).NFSe().Servico.Discriminacao, "Servi\xC3\xA7o");
}

TEST(NotasFiscais, ImpressaoEMensagemNaoAssociadas) {
  TLista l("WebISSv2", "");
  EXPECT_EQ(NFSeTeste::Erro([&] { l.Notas().Imprimir(); }), "Componente DANFSE não associado.");
  // Add leaves an unfilled invoice in the list, and the next check relies on it as item 0, so the
  // order matters.
  EXPECT_EQ(NFSeTeste::Erro([&] { l.Notas().Add().EnviarEmail({}, {}, {}, false, {}, {}, {}, false); }),
            "Componente ZAVaMail não associado");
  EXPECT_EQ(NFSeTeste::Erro([&] { l.Notas().Items(0).NomeArquivoPadrao(); }),
            "ID Inválido. Impossível Salvar XML");
}
