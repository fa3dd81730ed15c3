// The Governa and SMARAPD RPS: golden documents, the municipality and
// regime variants, and well-formed documents under prefixes.
#include <gtest/gtest.h>

#include "nfse_writers/nfsew.h"
#include "nfsew_teste_util.h"
#include "testing/builders.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;
using NFSeWTeste::TGeracao;
using tv::testing::Moeda;

// The same data is generated twice, first bare and then with prefixes, so the prefix checks start
// from a document whose content is already compared in full.
TEST(GovernaTest, GoldenDocumentAndPrefixes) {
  TGeracao g(P::proGoverna);
  // The second item makes the numbering visible: SeqItem counts items from 1, so the second
  // ItemRps must hold 2.
  g.nfse.Servico.ItemServico.New()->Descricao = "Outro";
  g.Gerar();
  ASSERT_TRUE(g.Doc().Ok());
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("governa.xml", g.xml));
  // Gerar() leaves ok false because of an alert, yet the XML is still produced and well formed. ok
  // therefore reports on the alerts, not on whether a document came out.
  EXPECT_FALSE(g.ok);  // DatEmsNFSe is always empty
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "DatEmsNFSe() - Nenhum valor informado"));
  TDoc d = g.Doc();
  EXPECT_EQ(d.Texto("//ItemRps[2]/SeqItem"), "2");
  // Amounts use a decimal comma, and a zero amount is written as 0,00 instead of being left out.
  EXPECT_EQ(d.Texto("//VlrPIS"), "0,00");

  // Groups carry Prefixo4 and the fields inside InfRps Prefixo3.
  g.w.SetLayOutXML(TLayOutXML::loGoverna);
  g.w.NFSeWClass().Prefixo3 = "c:";
  g.cfg.Prefixo4 = "g:";
  g.Gerar();
  const std::string xml = "<r xmlns:g=\"urn:g\" xmlns:c=\"urn:c\">" + g.xml + "</r>";
  TDoc p(xml);
  ASSERT_TRUE(p.Ok());
  // name() returns the prefix with the name, so these comparisons check the prefix itself.
  // local-name() finds an element whatever prefix it carries.
  EXPECT_EQ(p.Texto("name(/r/*)"), "g:LoteRps");
  EXPECT_EQ(p.Texto("name(/r/*/*[1])"), "g:CodCadBic");
  EXPECT_EQ(p.Texto("name(//*[local-name()='InfRps']/*[1])"), "c:NumRps");
  EXPECT_EQ(p.Texto("name(//*[local-name()='ItensRps'])"), "g:ItensRps");
  EXPECT_EQ(p.Texto("name(//*[local-name()='ItemRps']/*[1])"), "c:SeqItem");
}

// One object goes through three generations: a municipality with its own variant, no municipality
// at all, and then no competence. Fields not reassigned keep their values from the step before.
TEST(GovernaTest, MunicipalityAndRegime) {
  TGeracao g(P::proGoverna);
  g.nfse.PrestadorServico.Endereco.CodigoMunicipio = "3104007";
  g.nfse.Prestador.ChaveAcesso = "chave-curta";
  g.Gerar();
  // The alert shows [***] in place of the access key, and the next check makes sure that the key's
  // text does not reach the alert list.
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "ChvAcs() - Tamanho menor que o mínimo permitido [***]"));
  EXPECT_FALSE(NFSeWTeste::TemAlertaCom(g.e(), "chave-curta"));
  TDoc d = g.Doc();
  EXPECT_EQ(d.Texto("/LoteRps/VrsArq"), "4");
  EXPECT_EQ(d.Texto("//InfRps/VrsImp"), "5");
  EXPECT_EQ(d.Texto("//InfRps/FrmTrb"), "11");
  // The union counts the four elements together, so a single one of them present would make the
  // result differ from 0.
  EXPECT_EQ(d.Contar("//InfRps/RegRec | //InfRps/AnoCpt | //InfRps/EstServ | //InfRps/VlrRep"), 0);

  // Without a municipality code the versions become 1 and 3 instead of 4 and 5, and RegRec,
  // AnoCpt, MesCpt and EstServ appear where FrmTrb stood.
  g.nfse.PrestadorServico.Endereco.CodigoMunicipio = "";
  g.nfse.RegRec = TnfseRegRec::regMovimento;
  // Competence and issue date lie in different months on purpose: 05 in MesCpt can only come from
  // Competencia, while DatEmsRps takes 3 June from DataEmissao.
  g.nfse.Competencia = "15/05/2024";
  g.nfse.DataEmissao = tv::testing::Dia(2024, 6, 3);
  // With no state of service given, EstServ falls back to the taker's state, MG.
  g.nfse.Servico.UFPrestacao = "";
  g.nfse.Tomador.Endereco.UF = "MG";
  g.Gerar();
  TDoc d2 = g.Doc();
  EXPECT_EQ(d2.Texto("/LoteRps/VrsArq"), "1");
  EXPECT_EQ(d2.Texto("//InfRps/VrsImp"), "3");
  EXPECT_EQ(d2.Texto("//InfRps/RegRec"), "00");
  EXPECT_EQ(d2.Texto("//InfRps/AnoCpt"), "2024");
  EXPECT_EQ(d2.Texto("//InfRps/MesCpt"), "05");
  EXPECT_EQ(d2.Texto("//InfRps/EstServ"), "MG");
  EXPECT_EQ(d2.Texto("//InfRps/DatEmsRps"), "20240603");
  EXPECT_EQ(d2.Contar("//InfRps/FrmTrb | //InfRps/TipRec"), 0);

  // An empty competence falls back to the issue date, so 3 June gives the month 06.
  g.nfse.Competencia = "";
  g.Gerar();
  EXPECT_EQ(g.Doc().Texto("//InfRps/MesCpt"), "06");
}

TEST(SMARAPDTest, GoldenDocumentAndPrefixedRoot) {
  TGeracao g(P::proSMARAPD);
  // The letter and the hyphen do not reach the ID: the digits 12 followed by the series 1 give
  // 121.
  g.nfse.IdentificacaoRps.Numero = "X-12";
  g.nfse.IdentificacaoRps.Serie = "1";
  // This month and year text goes to fatorgerador unchanged.
  g.nfse.Competencia = "05/2024";
  TParcelasCollectionItem* p = g.nfse.CondicaoPagamento.Parcelas.New();
  p->Parcela = 1;
  p->DataVencimento = tv::testing::Dia(2024, 6, 17);
  p->Valor = Moeda("1500.50");
  g.Gerar();
  ASSERT_TRUE(g.Doc().Ok());
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("smarapd.xml", g.xml));
  EXPECT_EQ(g.nfse.InfID.ID, "121");
  TDoc d = g.Doc();
  // As the provider's schema has it: no person kind or address number, the
  // unit first in every service line, a one-letter withholding flag.
  EXPECT_EQ(d.Contar("//tppessoa | //numeroendereco"), 0);
  // Filhos gives the child names in document order, so this fixes the sequence as well as the set
  // of elements.
  EXPECT_EQ(d.Filhos("//servico"), (std::vector<std::string>{"unidade", "quantidade", "descricao", "codatividade",
                                                              "valorunitario", "aliquota", "impostoretido"}));
  EXPECT_EQ(d.Texto("//servico/unidade"), "UN");
  EXPECT_EQ(d.Texto("//servico/impostoretido"), "N");
  EXPECT_EQ(d.Texto("//cidadetomador"), "Sao Paulo/SP");
  EXPECT_EQ(d.Texto("//fatura/vencimentofatura"), "17/06/2024");
  EXPECT_EQ(d.Texto("//fatorgerador"), "05/2024");
  // The count is kept because only the prefix changes before the next generation, which must
  // therefore raise the same number of alerts.
  const size_t alertas = g.e().Gerador.ListaDeAlertas.size();

  // The root's end tag carries the prefix of its start tag.
  g.cfg.Prefixo4 = "s:";
  g.Gerar();
  // The end tag has 10 characters, so finding it at size - 10 means that nothing follows it.
  EXPECT_EQ(g.xml.rfind("</s:tbnfd>"), g.xml.size() - 10);
  EXPECT_TRUE(TDoc("<r xmlns:s=\"urn:s\">" + g.xml + "</r>").Ok());
  // Only the root takes the prefix; nfd comes straight after it without one.
  EXPECT_NE(g.xml.find("<s:tbnfd><nfd>"), std::string::npos);
  // Alerts do not pile up from one generation to the next.
  EXPECT_EQ(g.e().Gerador.ListaDeAlertas.size(), alertas);
}

TEST(SMARAPDTest, TakerAbroadCityAndDeductions) {
  TGeracao g(P::proSMARAPD);
  g.nfse.Tomador.IdentificacaoTomador.CpfCnpj = "44.555.666/0001-99";
  // For this code the city is taken from xMunicipio as it stands, with no state added: Lisboa,
  // against Sao Paulo/SP for a Brazilian code.
  g.nfse.Tomador.Endereco.CodigoMunicipio = "9999999";
  g.nfse.Tomador.Endereco.xMunicipio = "Lisboa";
  g.nfse.Servico.ItemServico.Clear();
  g.Gerar();
  TDoc d = g.Doc();
  EXPECT_EQ(d.Contar("//tppessoa"), 0);
  EXPECT_EQ(d.Texto("//cidadetomador"), "Lisboa");
  // No instalments, no list of them; the service list is always there.
  EXPECT_EQ(d.Contar("//tbfatura"), 0);
  EXPECT_EQ(d.Contar("//tbservico/*"), 0);
  EXPECT_EQ(d.Contar("//fatorgerador"), 0);
  EXPECT_EQ(d.Texto("//totaldeducoesconstrucao"), "0,00");
  // Both deduction elements are written even when the total is zero and there is no justification.
  EXPECT_EQ(d.Contar("//descdeducoesconstrucao | //totaldeducoesconstrucao"), 2);

  // A code that is no number gives no municipality: an empty element and
  // its alert, never the name of another place.
  g.nfse.Tomador.Endereco.CodigoMunicipio = "SP";
  g.nfse.Servico.Valores.ValorDeducoes = Moeda("10");
  g.nfse.Servico.Valores.JustificativaDeducao = "Material";
  g.Gerar();
  TDoc d3 = g.Doc();
  // The predicate counts an element that is present and empty. Texto alone would not do, since it
  // also gives an empty string for an absent element.
  EXPECT_EQ(d3.Contar("//cidadetomador[.='']"), 1);
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "cidadetomador() - Nenhum valor informado"));
  EXPECT_EQ(d3.Texto("//totaldeducoesconstrucao"), "10,00");
  EXPECT_EQ(d3.Texto("//descdeducoesconstrucao"), "Material");
  // Withholding turns the flag from N to S. The item list was cleared above, so a new item is
  // needed before any servico element exists to carry it.
  g.nfse.Servico.Valores.IssRetido = TnfseSituacaoTributaria::stRetencao;
  g.nfse.Servico.ItemServico.New()->Descricao = "Hora";
  g.Gerar();
  EXPECT_EQ(g.Doc().Texto("//servico/impostoretido"), "S");
}

}  // namespace
