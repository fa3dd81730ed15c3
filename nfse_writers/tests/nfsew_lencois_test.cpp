// The Lencois RPS: namespace, taker variants and values.
#include <gtest/gtest.h>

#include "nfsew_teste_util.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;
using NFSeWTeste::TGeracao;

// The base address from which, with the schema's file name, the document's namespace is made.
constexpr const char* kUrl = "http://www.lencois.sp.gov.br/nfse";

// Reads the document through its namespace, so a wrong one would make every path below find
// nothing, and then repeats the generation with a prefix configured.
TEST(LencoisTest, GoldenDocumentAndNamespace) {
  TGeracao g(P::proLencois);
  g.cfg.URL = kUrl;
  g.cfg.ServicoEnviar = "nota.xsd";
  g.cfg.DefTipos = "tipos.xsd";
  g.nfse.Numero = "42";
  g.nfse.Servico.Descricao = "Consultoria";
  g.nfse.Servico.Valores.Aliquota = 2;
  g.nfse.Servico.Valores.ValorPis = Currency::FromDouble(9.75);
  g.Gerar();
  // The expected namespace is URL and ServicoEnviar joined by a slash; TDoc binds it to a:, the
  // prefix used in the paths.
  const TDoc d(g.xml, std::string(kUrl) + "/nota.xsd");
  ASSERT_TRUE(d.Ok());
  EXPECT_EQ(d.Texto("/a:Nota/a:PASNF/a:Numero"), "42");
  EXPECT_EQ(d.Texto("/a:Nota/a:Aliquota"), "2.000000");
  EXPECT_EQ(d.Texto("/a:Nota/a:ValorPIS"), "9.75");
  // The one PIS value of 9.75 fills both ValorPIS and RetencaoPIS.
  EXPECT_EQ(d.Texto("/a:Nota/a:RetencaoPIS"), "9.75");
  EXPECT_EQ(d.Texto("/a:Nota/a:RecolhimentoFora/a:Aliquota"), "2.000000");
  EXPECT_EQ(d.Texto("/a:Nota/a:CidadeExecucao"), "3550308");
  EXPECT_EQ(g.nfse.InfID.ID, "123A");
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("lencois.xml", g.xml));

  // The paths go by namespace, so finding Versao again shows that a configured prefix does not
  // move the elements out of it.
  g.cfg.Prefixo4 = "ns1:";
  g.Gerar();
  const TDoc p(g.xml, std::string(kUrl) + "/nota.xsd");
  EXPECT_EQ(p.Texto("/a:Nota/a:Versao"), "1.1");
}

TEST(LencoisTest, TakerVariants) {
  {
    TGeracao g(P::proLencois);
    // A taker with no data at all still gives the Tomador element, but with nothing in it.
    g.nfse.Tomador = TDadosTomador();
    g.Gerar();
    const TDoc d(g.xml);
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(d.Contar("/Nota/Tomador/*"), 0);
    EXPECT_EQ(d.Contar("/Nota/Tomador"), 1);
  }
  // Each row pairs a taker with the expected Particular: 1 for a CPF, 0 for a CNPJ, and 1 for
  // state EX, where no document element is written.
  struct Caso {
    const char* doc;
    const char* uf;
    const char* email;
    const char* particular;
  } casos[] = {
      {"123.456.789-09", "SP", "a@b.com", "1"},
      {"11.222.333/0001-81", "SP", "", "0"},
      {"", "EX", "", "1"},
  };
  for (const Caso& c : casos) {
    TGeracao g(P::proLencois);
    // The issuer's document must not decide the taker's kind.
    g.nfse.Prestador.Cnpj = "12345678909";
    g.nfse.Tomador.IdentificacaoTomador.CpfCnpj = c.doc;
    g.nfse.Tomador.Endereco.UF = c.uf;
    g.nfse.Tomador.Contato.Email = c.email;
    g.Gerar();
    const TDoc d(g.xml);
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(d.Contar("/Nota/Tomador/CPF_CNPJ"), std::string(c.uf) == "EX" ? 0 : 1) << c.doc;
    // The first character of an empty literal is its terminating zero, so this expects Email only
    // when the row has one.
    EXPECT_EQ(d.Contar("/Nota/Tomador/Email"), *c.email ? 1 : 0) << c.doc;
    EXPECT_EQ(d.Texto("/Nota/Tomador/Particular"), c.particular) << c.doc;
  }
}

// Under the Simples ValorPIS and ValorCOFINS disappear but RetencaoPIS stays. With neither a place
// of incidence nor a municipality of service, RecolhimentoFora and CidadeExecucao are left out
// too.
TEST(LencoisTest, ValuesBySimplesAndIncidence) {
  TGeracao g(P::proLencois);
  g.nfse.OptanteSimplesNacional = TnfseSimNao::snSim;
  g.nfse.Servico.MunicipioIncidencia = 0;
  g.nfse.Servico.CodigoMunicipio.clear();
  g.nfse.Servico.Valores.Aliquota = 12;
  g.Gerar();
  const TDoc d(g.xml);
  ASSERT_TRUE(d.Ok());
  EXPECT_EQ(d.Contar("/Nota/ValorPIS"), 0);
  EXPECT_EQ(d.Contar("/Nota/ValorCOFINS"), 0);
  EXPECT_EQ(d.Contar("/Nota/RetencaoPIS"), 1);
  EXPECT_EQ(d.Contar("/Nota/RecolhimentoFora"), 0);
  EXPECT_EQ(d.Contar("/Nota/CidadeExecucao"), 0);
  // Twelve with six decimals does not fit; written whole with an alert.
  EXPECT_EQ(d.Texto("/Nota/Aliquota"), "12.000000");
  EXPECT_TRUE(
      NFSeWTeste::TemAlertaCom(g.e(), "/Aliquota() - Tamanho maior que o máximo permitido [12"));
}

}  // namespace
