// The EL RPS: golden document, identifier, document kinds, municipality names
// and the groups that depend on their data.
#include <gtest/gtest.h>

#include "nfse_writers/nfsew.h"
#include "nfsew_teste_util.h"
#include "testing/builders.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;
using NFSeWTeste::TGeracao;

TEST(ELTest, GoldenDocument) {
  TGeracao g(P::proEL, "Codigo");  // the layout names its identifier itself
  g.cfg.Prefixo4 = "";
  g.nfse.RpsSubstituido.Numero = "99";
  g.nfse.RpsSubstituido.Serie = "B";
  g.nfse.OutrasInformacoes = "Obs";
  g.nfse.PrestadorServico.Contato.Email = "p@example.com";
  g.nfse.Servico.ItemServico[0]->CodLCServ = "1.07";
  g.nfse.Servico.ItemServico[0]->CodServ = "0107";
  g.nfse.Servico.ItemServico[0]->Aliquota = 5;
  g.nfse.Servico.ItemServico[0]->ValorIss = tv::testing::Moeda("75.03");
  g.Gerar();
  ASSERT_TRUE(g.Doc().Ok());
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("el.xml", g.xml));
  EXPECT_EQ(g.e().Identificador, "Id");
  TDoc d = g.Doc();
  EXPECT_EQ(d.Texto("/Rps/Id"), "00000000000123A");
  EXPECT_EQ(d.Texto("//Servico/Aliquota"), "0.0500");
  EXPECT_EQ(d.Contar("//NumeroAlvara"), 0);
  EXPECT_EQ(d.Texto("/Rps/RpsSubstituido/Numero"), "99");
  // A configured prefix goes on every element, start and end tags alike.
  g.cfg.Prefixo4 = "el:";
  g.Gerar();
  EXPECT_NE(g.xml.find("<el:Rps><el:Id>"), std::string::npos);
  EXPECT_NE(g.xml.find("</el:Valores>"), std::string::npos);
}

TEST(ELTest, IdentifierKeepsTheRightFifteenCharacters) {
  struct Caso {
    const char* numero;
    const char* serie;
    const char* id;
  } casos[] = {{"123", "A", "00000000000123A"},
               {"12345678901234567890", "1", "789012345678901"},
               {"", "", "000000000000000"}};
  for (const Caso& c : casos) {
    TGeracao g(P::proEL);
    g.nfse.IdentificacaoRps.Numero = c.numero;
    g.nfse.IdentificacaoRps.Serie = c.serie;
    g.Gerar();
    EXPECT_EQ(g.nfse.InfID.ID, c.id) << c.numero;
  }
}

TEST(ELTest, DocumentKindsByDigitCount) {
  struct Caso {
    const char* prestador;
    const char* tomador;
    const char* indPrestador;
    const char* indTomador;
  } casos[] = {
      {"11.222.333/0001-81", "123.456.789-09", "2", "1"},
      {"11.222.333/0001-81", "44.555.666/0001-99", "2", "2"},
      // A provider with a CPF is no CNPJ, as the batch message says too.
      {"123.456.789-09", "", "1", "1"},
  };
  for (const Caso& c : casos) {
    TGeracao g(P::proEL);
    g.nfse.Prestador.Cnpj = c.prestador;
    g.nfse.Tomador.IdentificacaoTomador.CpfCnpj = c.tomador;
    g.Gerar();
    TDoc d = g.Doc();
    EXPECT_EQ(d.Texto("//IdentificacaoPrestador/IndicacaoCpfCnpj"), c.indPrestador);
    EXPECT_EQ(d.Texto("//IdentificacaoTomador/IndicacaoCpfCnpj"), c.indTomador);
  }
}

TEST(ELTest, OptionalGroupsAndNames) {
  TGeracao g(P::proEL);
  g.nfse.Servico.ItemServico.Clear();
  g.nfse.Tomador.Endereco.xMunicipio = " ";
  g.nfse.PrestadorServico.Endereco.CodigoMunicipio = "9999998";
  g.Gerar();
  TDoc d = g.Doc();
  ASSERT_TRUE(d.Ok());
  EXPECT_EQ(d.Filhos("/Rps"),
            (std::vector<std::string>{"Id", "LocalPrestacao", "IssRetido", "DataEmissao",
                                      "IdentificacaoRps", "DadosPrestador", "DadosTomador",
                                      "Servicos", "Valores", "Status"}));
  EXPECT_EQ(d.Contar("/Rps/Servicos/*"), 0);
  EXPECT_EQ(d.Texto("//DadosTomador/Endereco/Municipio"), "SAO PAULO");
  EXPECT_EQ(d.Contar("//DadosPrestador/Endereco/Municipio"), 0);
  EXPECT_EQ(d.Texto("/Rps/Valores/ValorServicos"), "1500.50");
  EXPECT_EQ(d.Contar("/Rps/Valores/ValorDeducoes"), 0);

  // A name-only intermediary: the group with an empty document and its alert.
  TGeracao h(P::proEL);
  h.nfse.IntermediarioServico.RazaoSocial = "Intermediaria";
  h.nfse.Servico.Valores.IssRetido = TnfseSituacaoTributaria::stRetencao;
  h.Gerar();
  TDoc e = h.Doc();
  EXPECT_EQ(e.Contar("/Rps/IdentificacaoIntermediario/CpfCnpj[.='']"), 1);
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(h.e(), "CpfCnpj() - Nenhum valor informado"));
  EXPECT_EQ(e.Texto("/Rps/IssRetido"), "2");
  EXPECT_FALSE(h.ok);

  // The provider's state from the municipality table when its address has
  // none; an item without a detailed description keeps its own.
  TGeracao u(P::proEL);
  u.nfse.PrestadorServico.Endereco.UF.clear();
  u.nfse.PrestadorServico.Endereco.CodigoMunicipio = "3550308";
  u.nfse.Servico.ItemServico.Items(0)->Discriminacao.clear();
  u.nfse.Servico.ItemServico.Items(0)->Descricao = "Horas de suporte";
  u.Gerar();
  TDoc f = u.Doc();
  EXPECT_EQ(f.Texto("//DadosPrestador/Endereco/Uf"), "SP");
  EXPECT_EQ(f.Texto("/Rps/Servicos/Servico[1]/Descricao"), "Horas de suporte");
}

}  // namespace
