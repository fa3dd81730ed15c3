// The Agili RPS: versions 1 and 2 from one record, the codes of each, the
// taker variants, item codes and the activity element by municipality.
#include "nfse_writers/nfsew_agili.h"

#include <gtest/gtest.h>

#include "nfsew_teste_util.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;

// The tests write this string as the configured URL and also hand it to TDoc for the a: prefix of
// the queries. XPath therefore matches by namespace, whatever prefix the document uses. If the two
// strings differed, the a: queries would find nothing, and the checks that expect a count of 0
// would pass without proving anything.
constexpr const char* kNs = "http://www.agili.com.br/nfse_v_1.00.xsd";

struct TAgili : NFSeWTeste::TGeracao {
  explicit TAgili(TVersaoNFSe versao, P provedor = P::proAgili) : TGeracao(provedor) {
    cfg.URL = kNs;
    nfse.Prestador.ChaveAcesso = "0123456789abcdef0123456789abcdef";
    nfse.Servico.CodigoTributacaoMunicipio.clear();
    // Stored without the dot on purpose: the version 1 document is expected to show it as 14.01 in
    // ItemLei116.
    nfse.Servico.ItemServico.Items(0)->CodLCServ = "1401";
    // Choose the layout before setting the version, because the version belongs to the writer
    // object that NFSeWClass() returns for the chosen layout.
    w.SetLayOutXML(TLayOutXML::loAgili);
    w.NFSeWClass().VersaoNFSe = versao;
  }
  // Builds a new TDoc from the current xml, so call it after Gerar, and call it again after each
  // further Gerar.
  TDoc DocNs() const { return TDoc(xml, kNs); }
};

TEST(AgiliTest, VersionsOneAndTwoFromOneRecord) {
  TAgili v1(TVersaoNFSe::ve100), v2(TVersaoNFSe::ve200, P::proAgiliv2);
  // Only version 1 gets a prefix. The a: queries below still match its elements because they
  // compare namespaces.
  v1.cfg.Prefixo4 = "ns2:";
  v1.Gerar();
  v2.Gerar();
  const TDoc d1 = v1.DocNs(), d2 = v2.DocNs();
  ASSERT_TRUE(d1.Ok());
  ASSERT_TRUE(d2.Ok());
  // A search with rfind from position 0 can match only at the very start, so 0 means the text
  // opens with the prefixed root and its namespace declaration.
  EXPECT_EQ(v1.xml.rfind("<ns2:Rps xmlns:ns2=", 0), 0u);
  EXPECT_EQ(d1.Filhos("/a:Rps/a:InfDeclaracaoPrestacaoServico").front(), "IdentificacaoPrestador");
  EXPECT_EQ(d2.Filhos("/a:Rps/a:InfDeclaracaoPrestacaoServico").front(), "Rps");
  const std::string decl = "/a:Rps/a:InfDeclaracaoPrestacaoServico/";
  EXPECT_EQ(d1.Texto(decl + "a:Rps/@Id"), "rps123A");
  // The same record gives different codes: version 1 uses negative numbers, often inside a Codigo
  // child, while version 2 writes positive ones directly in the element.
  EXPECT_EQ(d1.Texto(decl + "a:Rps/a:IdentificacaoRps/a:Tipo"), "-2");
  EXPECT_EQ(d2.Texto(decl + "a:Rps/a:IdentificacaoRps/a:Tipo"), "1");
  EXPECT_EQ(d1.Texto(decl + "a:ExigibilidadeISSQN/a:Codigo"), "-1");
  EXPECT_EQ(d2.Texto(decl + "a:ExigibilidadeIss"), "1");
  EXPECT_EQ(d1.Texto(decl + "a:ResponsavelISSQN/a:Codigo"), "-1");
  EXPECT_EQ(d2.Contar(decl + "a:ResponsavelRetencao"), 0);
  // One activity code appears in three forms: version 1 regroups the seven digits as 62.0.1-5.01,
  // version 2 writes 6201-5/01 here and the bare 6201501 in CodigoCnae.
  EXPECT_EQ(d1.Texto(decl + "a:CodigoAtividadeEconomica"), "62.0.1-5.01");
  EXPECT_EQ(d2.Texto(decl + "a:CodigoAtividadeEconomica"), "6201-5/01");
  EXPECT_EQ(d2.Texto(decl + "a:CodigoCnae"), "6201501");
  EXPECT_EQ(d1.Texto(decl + "a:MunicipioIncidencia/a:CodigoMunicipioIBGE"), "3550308");
  EXPECT_EQ(d2.Texto(decl + "a:MunicipioIncidencia"), "3550308");
  EXPECT_EQ(d1.Texto(decl + "a:ValorIrrf"), "0.00");
  EXPECT_EQ(d2.Texto(decl + "a:ValorIr"), "0.00");
  EXPECT_EQ(d1.Texto(decl + "a:ValorISSQNRecolher"), "75.03");
  EXPECT_EQ(d1.Texto(decl + "a:ValorDeducaoConstCivil"), "0.00");
  EXPECT_EQ(d1.Texto(decl + "a:ListaServico/a:DadosServico/a:ItemLei116"), "14.01");
  EXPECT_EQ(d1.Texto(decl + "a:ListaServico/a:DadosServico/a:CodigoCnae"), "62.0.1-5.01");
  EXPECT_EQ(d1.Texto(decl + "a:ListaServico/a:DadosServico/a:Quantidade"), "1.0000");
  EXPECT_EQ(d2.Texto(decl + "a:ListaServico/a:DadosServico/a:Quantidade"), "1.00");
  EXPECT_EQ(d1.Texto(decl + "a:Versao"), "1.00");
  EXPECT_EQ(d2.Contar(decl + "a:Versao"), 0);
  // The golden comparison covers the whole text, so it also catches changes in order or in
  // elements that the queries above do not read.
  EXPECT_EQ(v1.xml, NFSeWTeste::Golden("agili_v1.xml", v1.xml));
  EXPECT_EQ(v2.xml, NFSeWTeste::Golden("agili_v2.xml", v2.xml));

  // Version 1.10 is not a copy of 1.00: it already writes ExigibilidadeIss, the element seen in
  // version 2, but still no CodigoCnae.
  TAgili v11(TVersaoNFSe::ve110);
  v11.Gerar();
  EXPECT_EQ(v11.DocNs().Contar(decl + "a:CodigoCnae"), 0);
  EXPECT_EQ(v11.DocNs().Contar(decl + "a:ExigibilidadeIss"), 1);
}

TEST(AgiliTest, VersionOneCodes) {
  TAgili g(TVersaoNFSe::ve100);
  // A type of trNone has no code to write, so the generator reports a missing value in an alert
  // and the test can still parse the document.
  g.nfse.IdentificacaoRps.Tipo = TnfseTipoRPS::trNone;
  g.Gerar();
  const TDoc d = g.DocNs();
  EXPECT_EQ(d.Contar("//a:RegimeEspecialTributacao"), 0);
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "ID:#3/Tipo(Tipo do RPS) - Nenhum valor informado"));

  g.nfse.RegimeEspecialTributacao = TnfseRegimeEspecialTributacao::retEstimativa;
  g.Gerar();
  EXPECT_EQ(g.DocNs().Texto("//a:RegimeEspecialTributacao/a:Codigo"), "-2");
  // The converters are called directly here, which checks codes that no document in this test
  // produces.
  EXPECT_EQ(NFSeAgili::ExigibilidadeISSParaCodigoAgili(TnfseExigibilidadeISS::exiISSFixo), "-8");
  EXPECT_EQ(NFSeAgili::ResponsavelRetencaoParaCodigoAgili(TnfseResponsavelRetencao::rtPrestador),
            "-3");
}

TEST(AgiliTest, TakerVariants) {
  {
    TAgili g(TVersaoNFSe::ve200);
    // A fresh, blank taker does not remove the group. The predicate not(node()) holds only for an
    // element with no children and no text, so exactly one empty Tomador must remain.
    g.nfse.Tomador = TDadosTomador();
    g.Gerar();
    EXPECT_EQ(g.DocNs().Contar("//a:InfDeclaracaoPrestacaoServico/a:Tomador[not(node())]"), 1);
  }
  {
    TAgili g(TVersaoNFSe::ve100);
    // The state EX marks an address abroad: LocalEndereco becomes 2, the country code goes into
    // EnderecoExterior, and both the taker's identification and the Cep are left out.
    g.nfse.Tomador.Endereco.UF = "EX";
    g.nfse.Tomador.Endereco.CodigoPais = 1600;
    g.Gerar();
    const TDoc d = g.DocNs();
    EXPECT_EQ(d.Texto("//a:DadosTomador/a:LocalEndereco"), "2");
    EXPECT_EQ(d.Texto("//a:DadosTomador/a:EnderecoExterior/a:Pais/a:CodigoPaisBacen"), "1600");
    EXPECT_EQ(d.Contar("//a:DadosTomador/a:IdentificacaoTomador"), 0);
    EXPECT_EQ(d.Contar("//a:DadosTomador//a:Cep"), 0);
  }
  for (bool comEmail : {true, false}) {
    TAgili g(TVersaoNFSe::ve200);
    g.nfse.Tomador.Contato.Telefone.clear();
    g.nfse.Tomador.Contato.Email = comEmail ? "x@y.com" : "";
    // The state registration is the same in both rounds, yet it is written only in the round where
    // the taker has an e-mail.
    g.nfse.Tomador.IdentificacaoTomador.InscricaoEstadual = "123";
    g.Gerar();
    const TDoc d = g.DocNs();
    EXPECT_EQ(d.Contar("//a:DadosTomador/a:Contato/a:Email"), comEmail ? 1 : 0);
    EXPECT_EQ(d.Contar("//a:DadosTomador/a:Contato/a:Telefone"), 0);
    EXPECT_EQ(d.Contar("//a:DadosTomador/a:InscricaoEstadual"), comEmail ? 1 : 0);
  }
}

TEST(AgiliTest, DigitalKeyNeverInAnAlert) {
  TAgili g(TVersaoNFSe::ve200);
  // The key is too short on purpose, to trigger the size alert. The document must carry the key in
  // full, while the alert shows [***] in its place.
  g.nfse.Prestador.ChaveAcesso = "segredo-curto";
  g.Gerar();
  EXPECT_EQ(g.DocNs().Texto("//a:ChaveDigital"), "segredo-curto");
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(
      g.e(), "/ChaveDigital() - Tamanho menor que o mínimo permitido [***]"));
  EXPECT_FALSE(NFSeWTeste::TemAlertaCom(g.e(), "segredo-curto"));
}

TEST(AgiliTest, RetentionSubstitutionInVersionTwo) {
  TAgili g(TVersaoNFSe::ve200, P::proAgiliv2);
  // Substitution is not written as retention: IssRetido stays 0 and ResponsavelRetencao is 1. Once
  // the intermediary is made responsible, the second element disappears.
  g.nfse.Servico.Valores.IssRetido = TnfseSituacaoTributaria::stSubstituicao;
  g.Gerar();
  EXPECT_EQ(g.DocNs().Texto("//a:IssRetido"), "0");
  EXPECT_EQ(g.DocNs().Texto("//a:ResponsavelRetencao"), "1");
  g.nfse.Servico.ResponsavelRetencao = TnfseResponsavelRetencao::rtIntermediario;
  g.Gerar();
  EXPECT_EQ(g.DocNs().Contar("//a:ResponsavelRetencao"), 0);
}

TEST(AgiliTest, ItemCodesAndCnae) {
  // Each pair shows one rule: 1401 gains its dot before the last two digits, 01.01 loses the
  // leading zero, a lone 7 stays as it is, and an empty code becomes 0.
  struct Caso {
    const char* codigo;
    const char* item;
  } casos[] = {{"14.01", "14.01"}, {"1401", "14.01"}, {"01.01", "1.01"}, {"7", "7"}, {"", "0"}};
  for (const Caso& c : casos) {
    TAgili g(TVersaoNFSe::ve200);
    g.nfse.Servico.ItemServico.Items(0)->CodLCServ = c.codigo;
    g.Gerar();
    EXPECT_EQ(g.DocNs().Texto("//a:DadosServico/a:ItemLei116"), c.item) << c.codigo;
  }
  EXPECT_EQ(TNFSeW_Agili::FormatarCodigoCnae("6201-5/01"), "62.0.1-5.01");
  // Only six digits, so the seven-digit pattern does not fit and the text comes back unchanged.
  EXPECT_EQ(TNFSeW_Agili::FormatarCodigoCnae("620150"), "620150");
}

TEST(AgiliTest, ActivityElementByProviderMunicipality) {
  // The provider's municipality decides which activity element is written. A code without a rule
  // of its own, such as 3550308, and an empty code both give CodigoAtividadeEconomica.
  struct Caso {
    const char* municipio;
    const char* elemento;
  } casos[] = {{"5104526", "CodigoCnaeAtividadeEconomica"},
               {"5105150", "ItemLei116AtividadeEconomica"},
               {"5107305", "ItemLei116AtividadeEconomica"},
               {"3550308", "CodigoAtividadeEconomica"},
               {"", "CodigoAtividadeEconomica"}};
  for (const Caso& c : casos) {
    TAgili g(TVersaoNFSe::ve100);
    g.nfse.PrestadorServico.Endereco.CodigoMunicipio = c.municipio;
    g.Gerar();
    const TDoc d = g.DocNs();
    EXPECT_EQ(d.Contar(std::string("//a:InfDeclaracaoPrestacaoServico/a:") + c.elemento), 1)
        << c.municipio;
    // 5105150 writes neither the item code nor the CNAE for its items.
    EXPECT_EQ(d.Contar("//a:DadosServico/a:ItemLei116"),
              std::string(c.municipio) == "5105150" ? 0 : 1);
  }
  {
    // An empty municipality code still gives a document, with an alert, whereas the malformed code
    // further down raises an exception.
    TAgili g(TVersaoNFSe::ve100);
    g.nfse.PrestadorServico.Endereco.CodigoMunicipio = "";
    g.Gerar();
    EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "município do prestador"));
  }
  TAgili g(TVersaoNFSe::ve200);
  // The third character is the letter O, not a zero, so the conversion to an integer fails.
  g.nfse.PrestadorServico.Endereco.CodigoMunicipio = "51O4526";
  try {
    g.Gerar();
    // Reached only if Gerar returns normally; without it the test would pass when no exception is
    // thrown.
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(),
              "PrestadorServico.Endereco.CodigoMunicipio: '51O4526' is not a valid integer value");
  }
}

}  // namespace
