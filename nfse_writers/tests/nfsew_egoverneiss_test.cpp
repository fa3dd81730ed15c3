// The EGoverneISS RPS: the fixed prefixes, the taker group and its rules.
#include <gtest/gtest.h>

#include "nfsew_teste_util.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;
using NFSeWTeste::TGeracao;

// The provider's envelope declares the three prefixes; the test does the same.
TDoc DocEnvelopado(const std::string& xml) {
  return TDoc("<e xmlns:rgm=\"urn:rgm\" xmlns:rgm1=\"urn:rgm1\" xmlns:rgm2=\"urn:rgm2\">" + xml +
              "</e>");
}

// Compares the full name with its prefix as written, at any depth, so a changed prefix makes the
// lookup fail even if the namespace is the same.
std::string Campo(const TDoc& d, const std::string& nome) {
  return d.Texto("//*[name()='" + nome + "']");
}

TEST(EGoverneISSTest, GoldenDocumentWithFixedPrefixes) {
  TGeracao g(P::proEgoverneISS);
  // A prefix is configured only to show that this layout ignores it; ns9: must not appear anywhere
  // in the text.
  g.cfg.Prefixo4 = "ns9:";
  // Forty characters exceed the limit, which forces the size alert that has to mask the key.
  g.nfse.Prestador.ChaveAcesso = std::string(40, 'k');
  g.nfse.Tomador.Endereco.xMunicipio = "Sao Paulo";
  g.nfse.Tomador.Endereco.xPais = "Argentina";
  g.Gerar();
  const TDoc d = DocEnvelopado(g.xml);
  ASSERT_TRUE(d.Ok());
  EXPECT_EQ(g.nfse.InfID.ID, "123A");
  // The file name uses the number alone, while the identifier also carries the series.
  EXPECT_EQ(g.w.NFSeWClass().ObterNomeArquivo(), "123.xml");
  EXPECT_EQ(g.xml.find("ns9:"), std::string::npos);
  EXPECT_EQ(
      d.Contar("/e/*[name()='rgm:NotaFiscal']/*[name()='rgm1:Tomador']/*[name()='rgm2:Endereco']"),
      1);
  EXPECT_EQ(Campo(d, "rgm1:TomadorEstrangeiro"), "true");
  // One of CNPJ and CPF is always the empty required element.
  EXPECT_FALSE(g.ok);
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "/rgm2:CNPJ() - Nenhum valor informado"));
  // The access key is written but never repeated in an alert.
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(
      g.e(), "/rgm1:ChaveAutenticacao() - Tamanho maior que o máximo permitido [***]"));
  EXPECT_FALSE(NFSeWTeste::TemAlertaCom(g.e(), "kkkk"));
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("egoverneiss.xml", g.xml));
}

TEST(EGoverneISSTest, TakerDocumentAndPhone) {
  // The digit count picks CPF or CNPJ, and the document is written with its punctuation. The last
  // eight digits of the phone are the number and whatever comes before is the DDD: 11987654321
  // splits into 119 and 87654321.
  struct Caso {
    const char* doc;
    const char* fone;
    const char* cpf;
    const char* cnpj;
    const char* ddd;
    const char* numero;
  } casos[] = {
      // A CPF typed with its punctuation is still a CPF.
      {"123.456.789-09", "(11) 98765-4321", "123.456.789-09", "", "119", "87654321"},
      {"11222333000181", "(11) 3333-4444", "", "11222333000181", "11", "33334444"},
      {"12345678909", "3333-4444", "12345678909", "", "", "33334444"},
  };
  for (const Caso& c : casos) {
    TGeracao g(P::proEgoverneISS);
    g.nfse.Tomador.IdentificacaoTomador.CpfCnpj = c.doc;
    g.nfse.Tomador.Contato.Telefone = c.fone;
    g.Gerar();
    const TDoc d = DocEnvelopado(g.xml);
    ASSERT_TRUE(d.Ok()) << c.doc;
    EXPECT_EQ(Campo(d, "rgm2:CPF"), c.cpf) << c.doc;
    EXPECT_EQ(Campo(d, "rgm2:CNPJ"), c.cnpj) << c.doc;
    // Counted as well as read, because a phone without an area code must still give a DDD element,
    // only an empty one.
    EXPECT_EQ(d.Contar("//*[name()='rgm2:DDD']"), 1) << c.doc;
    EXPECT_EQ(Campo(d, "rgm2:DDD"), c.ddd) << c.doc;
    EXPECT_EQ(Campo(d, "rgm2:Telefone"), c.numero) << c.doc;
  }
}

TEST(EGoverneISSTest, WithoutTakerDocumentTheForeignFlagStays) {
  // The group goes away with the document, but the flag is still written. Only an empty country or
  // the exact text BRASIL counts as domestic; the comparison is case-sensitive, so Brasil gives
  // true.
  struct Caso {
    const char* pais;
    const char* estrangeiro;
  } casos[] = {{"", "false"}, {"BRASIL", "false"}, {"Brasil", "true"}, {" Chile ", "true"}};
  for (const Caso& c : casos) {
    TGeracao g(P::proEgoverneISS);
    g.nfse.Tomador.IdentificacaoTomador.CpfCnpj.clear();
    g.nfse.Tomador.Endereco.xPais = c.pais;
    // Homologacao is the inverse of Producao: not in production is written as true.
    g.nfse.Producao = TnfseSimNao::snNao;
    g.Gerar();
    const TDoc d = DocEnvelopado(g.xml);
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(d.Contar("//*[name()='rgm1:Tomador']"), 0);
    EXPECT_EQ(Campo(d, "rgm1:TomadorEstrangeiro"), c.estrangeiro) << c.pais;
    EXPECT_EQ(Campo(d, "rgm1:Homologacao"), "true");
  }
}

}  // namespace
