// The IPM RPS: normal, cancelled and foreign-taker goldens, the groups that
// depend on the data, the payment codes and an empty identifier name.
#include <gtest/gtest.h>

#include "nfse_writers/nfsew.h"
#include "nfsew_teste_util.h"
#include "testing/builders.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;
using NFSeWTeste::TGeracao;
using tv::testing::Moeda;

// Sets payment by instalments with a stated quantity and a number of entries that may differ, so
// that tests can tell which of the two the writer follows. Entries are numbered from 1 and fall
// due from 11 June on, so itens may not exceed 20 if the dates are to stay within June.
void ComParcelas(TNFSe& n, int qtd, int itens) {
  n.CondicaoPagamento.Condicao = TnfseCondicaoPagamento::cpAPrazo;
  n.CondicaoPagamento.QtdParcela = qtd;
  for (int i = 1; i <= itens; ++i) {
    TParcelasCollectionItem* p = n.CondicaoPagamento.Parcelas.New();
    p->Parcela = i;
    p->DataVencimento = tv::testing::Dia(2024, 6, 10 + i);
    p->Valor = Moeda("500.10");
  }
}

// Three separate objects are used, so nothing set for the cancelled or foreign note comes from the
// normal one. Each document is compared whole and then at the points where it differs.
TEST(IPMTest, GoldenDocuments) {
  // The second argument names the root attribute that carries the RPS number: here numero, with
  // the value 123.
  TGeracao normal(P::proIPM, "numero");
  // Hour, minute and second are all below ten to show the padding: 09:05:07.
  normal.nfse.DataEmissaoRps = tv::testing::DiaHora(2024, 5, 17, 9, 5, 7);
  normal.nfse.Servico.Valores.ValorServicos = Moeda("12.5");
  ComParcelas(normal.nfse, 1, 1);
  normal.Gerar();
  ASSERT_TRUE(normal.Doc().Ok());
  EXPECT_EQ(normal.xml, NFSeWTeste::Golden("ipm_normal.xml", normal.xml));
  TDoc d = normal.Doc();
  EXPECT_EQ(d.Texto("/nfse/@numero"), "123");
  EXPECT_EQ(d.Texto("/nfse/rps/hora_emissao_recibo_provisorio"), "09:05:07");
  EXPECT_EQ(d.Texto("/nfse/nf/valor_total"), "12,50");
  EXPECT_EQ(d.Contar("/nfse/nf/valor_desconto"), 0);
  EXPECT_EQ(d.Texto("/nfse/forma_pagamento/tipo_pagamento"), "2");

  TGeracao cancelado(P::proIPM, "numero");
  // For a cancelled note nf starts with situacao and carries the note's number, while the taker's
  // address flag and the payment group are left out.
  cancelado.nfse.Status = TnfseStatusRPS::srCancelado;
  cancelado.nfse.Numero = "4567";
  cancelado.nfse.DataEmissaoRps = tv::testing::Dia(2024, 5, 17);
  cancelado.Gerar();
  ASSERT_TRUE(cancelado.Doc().Ok());
  EXPECT_EQ(cancelado.xml, NFSeWTeste::Golden("ipm_cancelado.xml", cancelado.xml));
  TDoc d2 = cancelado.Doc();
  EXPECT_EQ(d2.Filhos("/nfse/nf")[0], "situacao");
  EXPECT_EQ(d2.Texto("/nfse/nf/numero"), "4567");
  EXPECT_EQ(d2.Contar("//endereco_informado | //forma_pagamento"), 0);

  TGeracao estrangeiro(P::proIPM, "numero");
  // The blanks around the foreign document are trimmed. With the CPF or CNPJ empty it becomes the
  // identifier, and the taker's kind is E.
  estrangeiro.nfse.Tomador.IdentificacaoTomador.DocTomadorEstrangeiro = " P12345 ";
  estrangeiro.nfse.Tomador.IdentificacaoTomador.CpfCnpj = "";
  estrangeiro.nfse.Tomador.Endereco.xPais = "Portugal";
  // Outside production nfse_teste must be the first child of the root.
  estrangeiro.nfse.Producao = TnfseSimNao::snNao;
  estrangeiro.nfse.DataEmissaoRps = tv::testing::Dia(2024, 5, 17);
  estrangeiro.Gerar();
  ASSERT_TRUE(estrangeiro.Doc().Ok());
  EXPECT_EQ(estrangeiro.xml, NFSeWTeste::Golden("ipm_estrangeiro.xml", estrangeiro.xml));
  TDoc d3 = estrangeiro.Doc();
  EXPECT_EQ(d3.Filhos("/nfse")[0], "nfse_teste");
  EXPECT_EQ(d3.Texto("/nfse/tomador/identificador"), "P12345");
  // The count guards against a second tipo beside the E, which the text check alone need not
  // reveal.
  EXPECT_EQ(d3.Contar("/nfse/tomador/tipo"), 1);
  EXPECT_EQ(d3.Texto("/nfse/tomador/tipo"), "E");
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(estrangeiro.e(), "estado() - Nenhum valor informado"));
}

TEST(IPMTest, DataDependentGroups) {
  // The rps group needs a number other than zero made only of digits. None of these three
  // qualifies, yet the root attribute still repeats the text as given.
  for (const char* numero : {"0", "", "12A"}) {
    TGeracao g(P::proIPM, "numero");
    g.nfse.IdentificacaoRps.Numero = numero;
    g.Gerar();
    TDoc d = g.Doc();
    ASSERT_TRUE(d.Ok()) << numero;
    EXPECT_EQ(d.Contar("/nfse/rps"), 0) << numero;
    EXPECT_EQ(d.Texto("/nfse/@numero"), numero);
  }

  TGeracao g(P::proIPM, "numero");
  g.nfse.Tomador.IdentificacaoTomador.CpfCnpj = "44.555.666/0001-99";
  g.nfse.Servico.CodigoTributacaoMunicipio = "";
  // A place of incidence other than the provider's municipality gives 0 in
  // tributa_municipio_prestador; 3550308 further down gives 1.
  g.nfse.Servico.MunicipioIncidencia = 3509502;
  TItemServicoCollectionItem& it = *g.nfse.Servico.ItemServico[0];
  // An item without rate or description does not come out blank: the rate 5,0000 and the
  // description are filled from elsewhere in the note.
  it.Aliquota = 0;
  it.Descricao = "";
  it.ValorIss = Moeda("75.03");
  g.nfse.Servico.Valores.ValorIssRetido = Moeda("75.03");
  // A quantity of 0 suppresses the parcelas group although two entries exist.
  ComParcelas(g.nfse, 0, 2);
  g.Gerar();
  TDoc d = g.Doc();
  EXPECT_EQ(d.Texto("/nfse/tomador/tipo"), "J");
  EXPECT_EQ(d.Texto("//lista/tributa_municipio_prestador"), "0");
  EXPECT_EQ(d.Texto("//lista/aliquota_item_lista_servico"), "5,0000");
  EXPECT_EQ(d.Texto("//lista/descritivo"), "Suporte tecnico;Manutencao mensal");
  EXPECT_EQ(d.Texto("//lista/valor_issrf"), "75,0300");
  EXPECT_EQ(d.Contar("//parcelas"), 0);

  g.nfse.Servico.MunicipioIncidencia = 3550308;
  g.nfse.Servico.Valores.ValorIssRetido = Currency();
  // The quantity only decides whether the group is written. With 1 stated and two entries in the
  // list, both entries come out.
  g.nfse.CondicaoPagamento.QtdParcela = 1;
  // The payment code follows the condition: 3 here, against 2 for cpAPrazo.
  g.nfse.CondicaoPagamento.Condicao = TnfseCondicaoPagamento::cpNaApresentacao;
  g.nfse.Servico.ItemServico.New();
  g.Gerar();
  TDoc d4 = g.Doc();
  EXPECT_EQ(d4.Texto("//lista[1]/tributa_municipio_prestador"), "1");
  EXPECT_EQ(d4.Contar("//valor_issrf"), 0);
  EXPECT_EQ(d4.Contar("//parcelas/parcela"), 2);
  EXPECT_EQ(d4.Texto("//forma_pagamento/tipo_pagamento"), "3");
  EXPECT_EQ(d4.Contar("/nfse/itens/lista"), 2);
}

// With no attribute name configured, writing the number anyway would give malformed XML, so the
// attribute is dropped and an alert says so.
TEST(IPMTest, EmptyIdentifierNameLeavesTheAttributeOut) {
  TGeracao g(P::proIPM, "");
  g.Gerar();
  ASSERT_TRUE(g.Doc().Ok());
  // rfind with position 0 can match only at the very start, so this checks that the root tag opens
  // the text and has no attributes.
  EXPECT_EQ(g.xml.rfind("<nfse>", 0), 0u);
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "Identificador não configurado: atributo omitido"));
  // A value that needs escaping stays inside its attribute.
  TGeracao h(P::proIPM, "numero");
  // An unescaped quote would end the attribute and a bare less-than sign is not allowed inside
  // one. Reading the same text back shows that escaping loses nothing.
  h.nfse.IdentificacaoRps.Numero = "1\"<2";
  h.Gerar();
  EXPECT_EQ(h.Doc().Texto("/nfse/@numero"), "1\"<2");
}

}  // namespace
