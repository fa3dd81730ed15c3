// The Equiplano RPS: the service-code split, the taker document kinds and the
// service list by item count.
#include <gtest/gtest.h>

#include "helpers/core_types.h"
#include "nfsew_teste_util.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;
using NFSeWTeste::TGeracao;

TEST(EquiplanoTest, GoldenDocumentSingleService) {
  TGeracao g(P::proEquiplano);
  // Only the digits are used: A-15 gives the number 15, the identifier 15U with its series, and
  // the file name 15.xml.
  g.nfse.IdentificacaoRps.Numero = "A-15";
  g.nfse.IdentificacaoRps.Serie = "U";
  // An amount and its reason are set so that the service carries a deducao group.
  g.nfse.Servico.Valores.ValorDeducoes = Currency::FromDouble(10);
  g.nfse.Servico.Valores.JustificativaDeducao = "Material";
  g.Gerar();
  const TDoc d(g.xml);
  ASSERT_TRUE(d.Ok());
  EXPECT_EQ(g.nfse.InfID.ID, "15U");
  EXPECT_EQ(g.w.NFSeWClass().ObterNomeArquivo(), "15.xml");
  EXPECT_EQ(d.Texto("/rps/nrRps"), "15");
  EXPECT_EQ(d.Texto("/rps/isIssRetido"), "2");
  EXPECT_EQ(d.Contar("/rps/listaServicos/servico"), 1);
  EXPECT_EQ(d.Texto("/rps/listaServicos/servico/nrServicoItem"), "1");
  EXPECT_EQ(d.Texto("/rps/listaServicos/servico/nrServicoSubItem"), "7");
  EXPECT_EQ(d.Texto("/rps/listaServicos/servico/vlServico"), "1500.50");
  EXPECT_EQ(d.Texto("/rps/listaServicos/servico/deducao/vlDeducao"), "10.00");
  // The rate fields allow two characters: always an alert.
  EXPECT_FALSE(g.ok);
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "/vlAliquotaPis() - Tamanho maior"));
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("equiplano.xml", g.xml));
}

// A number without digits does not stop the generation; it is written as 0 and reported. A bad
// service code, tested below, raises an exception instead.
TEST(EquiplanoTest, NumberWithoutDigitsIsZeroWithAnAlert) {
  TGeracao g(P::proEquiplano);
  g.nfse.IdentificacaoRps.Numero = "ABC";
  g.Gerar();
  EXPECT_EQ(TDoc(g.xml).Texto("/rps/nrRps"), "0");
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "/nrRps() - Número do RPS sem dígitos: escrito 0"));
}

TEST(EquiplanoTest, FifteenDigitNumberIsWritten) {
  TGeracao g(P::proEquiplano);
  // This value is far above 2147483647, so a conversion through a 32-bit integer would fail or
  // change it.
  g.nfse.IdentificacaoRps.Numero = "123456789012345";
  g.Gerar();
  EXPECT_EQ(TDoc(g.xml).Texto("/rps/nrRps"), "123456789012345");
  EXPECT_FALSE(NFSeWTeste::TemAlertaCom(g.e(), "/nrRps()"));
}

TEST(EquiplanoTest, ServiceCodeSplit) {
  // The last two digits are the subitem and those before them the item, with or without a dot.
  // Both parts are written as numbers: 0107 gives 1 and 7, while 7.10 keeps its final zero and
  // gives 10.
  struct Caso {
    const char* codigo;
    const char* item;
    const char* subitem;
  } casos[] = {{"14.01", "14", "1"}, {"0107", "1", "7"}, {"1.05", "1", "5"}, {"7.10", "7", "10"}};
  for (const Caso& c : casos) {
    TGeracao g(P::proEquiplano);
    g.nfse.Servico.ItemListaServico = c.codigo;
    g.Gerar();
    const TDoc d(g.xml);
    EXPECT_EQ(d.Texto("//servico/nrServicoItem"), c.item) << c.codigo;
    EXPECT_EQ(d.Texto("//servico/nrServicoSubItem"), c.subitem) << c.codigo;
  }
  // These codes are too short or have no digits, so they cannot be split. The exception must quote
  // the original text, even when that is empty.
  for (const char* ruim : {"7", "", "X"}) {
    TGeracao g(P::proEquiplano);
    g.nfse.Servico.ItemListaServico = ruim;
    try {
      g.Gerar();
      // Runs only when no exception was thrown, and names the code that was wrongly accepted.
      ADD_FAILURE() << ruim;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(),
                std::string("ItemListaServico: '") + ruim + "' is not a valid integer value");
    }
  }
}

TEST(EquiplanoTest, TakerDocumentKinds) {
  // Fourteen digits give kind 2 and eleven give 1, but a foreign document wins over a CNPJ and
  // gives 3. The group needs both a document and a name; if either is empty, it is not written.
  struct Caso {
    const char* doc;
    const char* estrangeiro;
    const char* nome;
    const char* tipo;  // nullptr: no taker group
  } casos[] = {
      {"11.222.333/0001-81", "", "Empresa", "2"},
      {"123.456.789-09", "", "Pessoa", "1"},
      {"11.222.333/0001-81", "P123", "Foreign", "3"},
      {"", "", "Sem documento", nullptr},
      {"123.456.789-09", "", "", nullptr},
  };
  for (const Caso& c : casos) {
    TGeracao g(P::proEquiplano);
    g.nfse.Tomador.IdentificacaoTomador.CpfCnpj = c.doc;
    g.nfse.Tomador.IdentificacaoTomador.DocTomadorEstrangeiro = c.estrangeiro;
    g.nfse.Tomador.RazaoSocial = c.nome;
    g.Gerar();
    const TDoc d(g.xml);
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(d.Contar("/rps/tomador"), c.tipo ? 1 : 0) << c.nome;
    // Also keeps a null pointer out of the string comparison below.
    if (c.tipo) {
      EXPECT_EQ(d.Texto("/rps/tomador/documento/tpDocumento"), c.tipo) << c.nome;
    }
  }
}

TEST(EquiplanoTest, OneServicePerItemWithTheItemTotal) {
  TGeracao g(P::proEquiplano);
  g.nfse.Servico.Valores.ValorDeducoes = Currency::FromDouble(5);
  // The record already comes with one item, so New below adds the second.
  TItemServicoCollectionItem* a = g.nfse.Servico.ItemServico.Items(0);
  a->CodServ = "14.01";
  a->Quantidade = Currency::FromInt(3);
  // Quantity and unit price are set, but vlServico is expected to be the item's total: 3 x 100 =
  // 300.00.
  a->ValorUnitario = Currency::FromDouble(100);
  a->ValorTotal = Currency::FromDouble(300);
  TItemServicoCollectionItem* b = g.nfse.Servico.ItemServico.New();
  b->ValorTotal = Currency::FromDouble(50);
  b->Discriminacao = "Segundo";
  g.Gerar();
  const TDoc d(g.xml);
  ASSERT_TRUE(d.Ok());
  EXPECT_EQ(d.Contar("//servico"), 2);
  EXPECT_EQ(d.Texto("//servico[1]/vlServico"), "300.00");
  EXPECT_EQ(d.Texto("//servico[1]/nrServicoItem"), "14");
  // The second has no code of its own: the note's code.
  EXPECT_EQ(d.Texto("//servico[2]/nrServicoItem"), "1");
  EXPECT_EQ(d.Texto("//servico[2]/nrServicoSubItem"), "7");
  EXPECT_EQ(d.Texto("//servico[2]/vlServico"), "50.00");
  // The note's deduction is repeated in full in both services; the 5.00 is not divided between
  // them.
  EXPECT_EQ(d.Contar("//servico/deducao/vlDeducao[. = '5.00']"), 2);
}

}  // namespace
