// The GeisWeb RPS: the prefix switch and the tax amounts.
#include <gtest/gtest.h>

#include "nfsew_teste_util.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;
using NFSeWTeste::TGeracao;

TEST(GeisWebTest, GoldenDocumentAndTaxesWithCents) {
  TGeracao g(P::proGeisWeb);
  TValores& v = g.nfse.Servico.Valores;
  // Amounts with cents show that the taxes are not rounded to whole numbers.
  v.ValorPis = Currency::FromDouble(12.50);
  v.ValorCofins = Currency::FromDouble(12.50);
  v.ValorCsll = Currency::FromDouble(13.50);
  // An identifier already present is not replaced by one built from the number, and it also names
  // the file: 77.xml, although the RPS number is 123.
  g.nfse.InfID.ID = "77";
  g.Gerar();
  const TDoc d(g.xml);
  ASSERT_TRUE(d.Ok());
  EXPECT_EQ(d.Texto("/Rps/OutrosImpostos/Pis"), "12.50");
  EXPECT_EQ(d.Texto("/Rps/OutrosImpostos/Cofins"), "12.50");
  EXPECT_EQ(d.Texto("/Rps/OutrosImpostos/Csll"), "13.50");
  EXPECT_EQ(d.Texto("/Rps/OutrosImpostos/Irrf"), "0.00");
  EXPECT_EQ(d.Texto("/Rps/IdentificacaoRps/NumeroRps"), "123");
  EXPECT_EQ(d.Texto("/Rps/TomadorServico/Endereco/Cep"), "01001-000");
  // The record's own identifier is kept.
  EXPECT_EQ(g.nfse.InfID.ID, "77");
  EXPECT_EQ(g.w.NFSeWClass().ObterNomeArquivo(), "77.xml");
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("geisweb.xml", g.xml));
  const std::string primeiro = g.xml;
  // A second run on the same objects must give the same text, so nothing from the first run may
  // build up in the writer or the record.
  g.Gerar();
  EXPECT_EQ(g.xml, primeiro);
}

TEST(GeisWebTest, TwoPrefixesStayWellFormed) {
  TGeracao g(P::proGeisWeb);
  g.w.SetLayOutXML(TLayOutXML::loGeisWeb);
  // Set on the writer after the layout is chosen. This prefix goes on Valores, OutrosImpostos and
  // the taxes inside it, while Prefixo4 goes on Rps, the RPS identification, the issue date and
  // Servico.
  g.w.NFSeWClass().Prefixo3 = "b:";
  g.cfg.Prefixo4 = "a:";
  g.Gerar();
  // The fragment uses both prefixes without declaring them, so the wrapper supplies the
  // declarations that a parser aware of namespaces needs.
  const std::string xml = "<e xmlns:a=\"urn:a\" xmlns:b=\"urn:b\">" + g.xml + "</e>";
  const TDoc d(xml);
  ASSERT_TRUE(d.Ok()) << g.xml;
  EXPECT_EQ(d.Contar("/e/*[name()='a:Rps']/*[name()='a:IdentificacaoRps']/*[name()='a:NumeroRps']"),
            1);
  EXPECT_EQ(d.Contar("/e/*[name()='a:Rps']/*[name()='a:DataEmissao']"), 1);
  EXPECT_EQ(d.Contar("/e/*[name()='a:Rps']/*[name()='a:Servico']/*[name()='b:Valores']"), 1);
  EXPECT_EQ(d.Contar("/e/*[name()='a:Rps']/*[name()='b:OutrosImpostos']/*[name()='b:Pis']"), 1);
  EXPECT_NE(g.xml.find("</a:Servico>"), std::string::npos);
  EXPECT_NE(g.xml.find("</a:Rps>"), std::string::npos);
}

}  // namespace
