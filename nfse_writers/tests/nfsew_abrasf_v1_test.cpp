// The ABRASF version 1 RPS: golden documents, the provider variants and the
// 1.00 schema check.
#include <gtest/gtest.h>

#include <algorithm>

#include "helpers/zava_util.h"
#include "nfse_writers/nfsew.h"
#include "nfsew_teste_util.h"
#include "testing/builders.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;
using NFSeWTeste::TGeracao;

// This one address plays three parts: the URL given to the writer, the namespace bound to the
// prefix in the namespaced query, and the default namespace of the batch envelope built by Lote.
// The schema check needs the RPS and its envelope to agree on it.
constexpr const char* kNs = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";

// Compares the whole generated text with a stored document for each provider, so a change in
// order, spacing or number format fails here even if no other test looks at that element. The
// parse check runs first and the file name labels both results. They are EXPECTs, so one
// provider's mismatch does not hide the others.
TEST(ABRASFv1Test, GoldenDocuments) {
  struct Caso {
    const char* arquivo;
    P provedor;
    const char* prefixo;
  } casos[] = {
      {"abrasf_v1_ginfes.xml", P::proGINFES, "tipos:"},
      {"abrasf_v1_betha.xml", P::proBetha, ""},
      {"abrasf_v1_issnet.xml", P::proISSNet, ""},
      {"abrasf_v1_nfsebrasil.xml", P::proNFSeBrasil, ""},
      {"abrasf_v1_publica.xml", P::proPublica, ""},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor, "id");
    g.cfg.URL = kNs;
    g.cfg.Prefixo4 = c.prefixo;
    g.nfse.IntermediarioServico.RazaoSocial = "Intermediaria";
    g.nfse.CondicaoPagamento.QtdParcela = 1;
    TParcelasCollectionItem* p = g.nfse.CondicaoPagamento.Parcelas.New();
    p->Parcela = 1;
    p->DataVencimento = tv::testing::Dia(2024, 6, 17);
    p->Valor = tv::testing::Moeda("1500.50");
    g.Gerar();
    EXPECT_TRUE(g.Doc().Ok()) << c.arquivo;
    EXPECT_EQ(g.xml, NFSeWTeste::Golden(c.arquivo, g.xml)) << c.arquivo;
  }
}

// The number "12-3" shows how the identifier is cleaned: the hyphen goes, then proRecife and
// proSmarAPDv1 put "rps" in front, giving "rps123", while the others end it with "A", giving
// "123A". For proNFSeBrasil the identifier kept in the data and the attribute written differ: the
// attribute carries the number as typed.
TEST(ABRASFv1Test, IdentifierAndRoot) {
  struct Caso {
    P provedor;
    const char* id;
    const char* atributoInfRps;
    // False means the root belongs to no namespace even though a URL is configured.
    bool raizComNamespace;
  } casos[] = {
      {P::proRecife, "rps123", "rps123", true}, {P::proSmarAPDv1, "rps123", "rps123", true},
      {P::proGINFES, "123A", "123A", true},     {P::proNFSeBrasil, "123A", "12-3", false},
      {P::proBetha, "123A", "123A", false},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor, "id");
    g.nfse.IdentificacaoRps.Numero = "12-3";
    g.cfg.URL = "http://x.gov";
    g.Gerar();
    EXPECT_EQ(g.nfse.InfID.ID, c.id) << static_cast<int>(c.provedor);
    TDoc d(g.xml);
    ASSERT_TRUE(d.Ok());
    // local-name() is needed because the rows differ in namespace: a plain InfRps step would find
    // nothing in the documents whose root declares one.
    EXPECT_EQ(d.Texto("//*[local-name()='InfRps']/@id"), c.atributoInfRps);
    EXPECT_EQ(d.Texto("namespace-uri(/*)"), c.raizComNamespace ? "http://x.gov" : "")
        << static_cast<int>(c.provedor);
  }
  // DefTipos: the batch schema for some providers, nothing for proWebISS.
  TGeracao g(P::proNatal, "id");
  g.cfg.URL = "http://x.gov";
  g.cfg.DefTipos = "tipos.xsd";
  // The file name in the expected attribute comes from this setting, joined to the URL with a
  // slash; the value of DefTipos itself does not appear in it.
  g.cfg.ServicoEnviar = "envio.xsd";
  g.Gerar();
  EXPECT_EQ(g.e().Atributo, " xmlns=\"http://x.gov/envio.xsd\"");
  TGeracao h(P::proWebISS, "id");
  h.cfg.URL = "http://x.gov";
  h.cfg.DefTipos = "tipos.xsd";
  h.Gerar();
  EXPECT_EQ(h.e().Atributo, " xmlns=\"http://x.gov\"");
}

// A rate of 5 is written as the fraction "0.0500" by proGINFES, as "5.0000" by proISSNet and with
// two decimals by proNFSeBrasil. A zero rate is the delicate case: proGINFES writes it only for
// snSim, proRecife only for snNao, proISSNet and proThema write it in the snNao rows, and
// proTiplan leaves it out there.
TEST(ABRASFv1Test, RateByProvider) {
  struct Caso {
    P provedor;
    TnfseSimNao simples;
    double taxa;
    const char* valor;  // nullptr: no element
  } casos[] = {
      {P::proGINFES, TnfseSimNao::snSim, 5, "0.0500"},
      {P::proGINFES, TnfseSimNao::snNao, 0, nullptr},
      {P::proGINFES, TnfseSimNao::snSim, 0, "0.0000"},
      {P::proISSNet, TnfseSimNao::snNao, 5, "5.0000"},
      {P::proISSNet, TnfseSimNao::snNao, 0, "0.0000"},
      {P::proBHISS, TnfseSimNao::snNao, 2.5, "0.0250"},
      {P::proRecife, TnfseSimNao::snSim, 0, nullptr},
      {P::proRecife, TnfseSimNao::snNao, 0, "0.0000"},
      {P::proThema, TnfseSimNao::snNao, 0, "0.0000"},
      {P::proNFSeBrasil, TnfseSimNao::snNao, 5, "5.00"},
      {P::proTiplan, TnfseSimNao::snNao, 5, "5.0000"},
      {P::proTiplan, TnfseSimNao::snNao, 0, nullptr},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor, "id");
    g.nfse.OptanteSimplesNacional = c.simples;
    g.nfse.Servico.Valores.Aliquota = c.taxa;
    g.Gerar();
    TDoc d = g.Doc();
    const std::string rotulo =
        std::to_string(static_cast<int>(c.provedor)) + " " + std::to_string(c.taxa);
    EXPECT_EQ(d.Existe("//Valores/Aliquota"), c.valor != nullptr) << rotulo;
    // Rows that expect no element hold a null pointer, which must not reach the text comparison.
    if (c.valor) {
      EXPECT_EQ(d.Texto("//Valores/Aliquota"), c.valor) << rotulo;
    }
  }
}

// Compares the complete child list of Valores, so a missing, extra or misplaced element fails
// alike. The rows leave out ValorIssRetido unless its position is special, and the loop adds it
// for the rest.
TEST(ABRASFv1Test, ValuesOrderByProvider) {
  struct Caso {
    P provedor;
    std::vector<std::string> valores;
  } casos[] = {
      {P::proTiplan,
       {"ValorServicos", "IssRetido", "ValorIss", "BaseCalculo", "Aliquota", "ValorLiquidoNfse"}},
      {P::proGINFES,
       {"ValorServicos", "ValorDeducoes", "ValorPis", "ValorCofins", "ValorInss", "ValorIr",
        "ValorCsll", "IssRetido", "ValorIss", "BaseCalculo", "Aliquota", "ValorLiquidoNfse"}},
      {P::proRecife,
       {"ValorServicos", "ValorDeducoes", "ValorTotalRecebido", "ValorPis", "ValorCofins",
        "ValorInss", "ValorIr", "ValorCsll", "IssRetido", "ValorIss", "BaseCalculo", "Aliquota",
        "ValorLiquidoNfse"}},
      {P::proBetha,
       {"ValorServicos", "IssRetido", "ValorIss", "BaseCalculo", "Aliquota", "ValorLiquidoNfse",
        "ValorIssRetido"}},
      {P::proNFSeBrasil,
       {"ValorServicos", "ValorDeducoes", "ValorPis", "ValorCofins", "ValorInss", "ValorIr",
        "ValorCsll", "IssRetido", "ValorIss", "OutrasRetencoes", "Aliquota",
        "DescontoIncondicionado", "DescontoCondicionado"}},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor, "id");
    // A nonzero retained value, so that the element whose position varies has something to write.
    g.nfse.Servico.Valores.ValorIssRetido = tv::testing::Moeda("1");
    g.Gerar();
    // The retained ISS follows ValorIss, except at the end for proBetha and
    // nowhere for proNFSeBrasil (both listed in full above).
    std::vector<std::string> esperado = c.valores;
    if (c.provedor != P::proBetha && c.provedor != P::proNFSeBrasil) {
      // For proTiplan this turns "ValorIss", "BaseCalculo" into "ValorIss", "ValorIssRetido",
      // "BaseCalculo". A row that takes this path must list "ValorIss": otherwise find returns
      // end(), and stepping past it is undefined.
      esperado.insert(std::find(esperado.begin(), esperado.end(), "ValorIss") + 1,
                      "ValorIssRetido");
    }
    EXPECT_EQ(g.Doc().Filhos("//Valores"), esperado) << static_cast<int>(c.provedor);
  }
}

// proSimplISS drops the leading zero, so "0101" becomes "101" while "1401" is unchanged; proISSNet
// drops the dot and proGINFES keeps the code as given.
TEST(ABRASFv1Test, ServiceItemCodeAndSimplISSItems) {
  struct Caso {
    P provedor;
    const char* codigo;
    const char* escrito;
  } casos[] = {
      {P::proSimplISS, "0101", "101"},
      {P::proSimplISS, "1401", "1401"},
      {P::proISSNet, "01.07", "0107"},
      {P::proGINFES, "01.07", "01.07"},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor, "id");
    g.nfse.Servico.ItemListaServico = c.codigo;
    g.Gerar();
    EXPECT_EQ(g.Doc().Texto("//Servico/ItemListaServico"), c.escrito) << c.codigo;
  }
  TGeracao g(P::proSimplISS, "id");
  for (int i = 0; i < 10; ++i) g.nfse.Servico.ItemServico.New()->Descricao = "Item";
  g.Gerar();
  TDoc d = g.Doc();
  // The ten items added above come out as eleven elements, one over the limit of 10. Exceeding it
  // raises the alert and clears ok, but the surplus item is still written.
  EXPECT_EQ(d.Contar("//Servico/ItensServico"), 11);
  EXPECT_EQ(d.Texto("//Servico/ItensServico[1]/ValorUnitario"), "1500.5000");
  EXPECT_FALSE(g.ok);
  EXPECT_TRUE(
      NFSeWTeste::TemAlertaCom(g.e(),
                               "ID:#33a/ItensServico(Quantidade de Itens na lista) - "
                               "Número de ocorrências maior que o máximo permitido - Máximo 10."));
}

TEST(ABRASFv1Test, ProviderAndTakerDocuments) {
  // An 11-digit provider document is a Cpf only for proISSNet and proActcon.
  TGeracao g(P::proISSNet, "id");
  // The Cnpj field is given a formatted 11-digit document; the punctuation is stripped, and the
  // digit count, not the field's name, decides the element for proISSNet.
  g.nfse.Prestador.Cnpj = "123.456.789-09";
  g.Gerar();
  EXPECT_EQ(g.Doc().Texto("//Prestador/CpfCnpj/Cpf"), "12345678909");
  TGeracao h(P::proGINFES, "id");
  h.nfse.Prestador.Cnpj = "123.456.789-09";
  h.Gerar();
  EXPECT_EQ(h.Doc().Texto("//Prestador/Cnpj"), "12345678909");
  // Here the same 11 digits stay under Cnpj, too short for that element, so the value is written
  // and an alert is raised as well.
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(
      h.e(), "Cnpj(CNPJ(MF)) - Tamanho menor que o mínimo permitido [12345678909]"));

  // A foreign taker has no identification, except where the provider always writes it.
  for (P p : {P::proGINFES, P::proISSNet, P::proLexsom}) {
    TGeracao t(p, "id");
    // The state "EX" is what marks the taker as foreign.
    t.nfse.Tomador.Endereco.UF = "EX";
    t.Gerar();
    EXPECT_EQ(t.Doc().Existe("//Tomador/IdentificacaoTomador"), p != P::proGINFES)
        << static_cast<int>(p);
  }
  // proISSNet's own tag names.
  TDoc d = g.Doc();
  EXPECT_EQ(d.Texto("//Servico/MunicipioPrestacaoServico"), "3550308");
  EXPECT_EQ(d.Texto("//Tomador/Endereco/Cidade"), "3550308");
  EXPECT_EQ(d.Texto("//Tomador/Endereco/Estado"), "SP");

  // No taker data: one empty Tomador and no alert.
  TGeracao v(P::proGINFES, "id");
  v.nfse.Tomador = TDadosTomador();
  v.Gerar();
  // Searches the raw text because a parsed document cannot tell a self-closed element from an open
  // and close pair with nothing between.
  EXPECT_NE(v.xml.find("<Tomador/>"), std::string::npos);
  EXPECT_TRUE(v.ok);
}

// The construction group as the ABRASF 1.00 schema spells it,
// ContrucaoCivil, for its whole family, a provider with no schema here
// (Thema) included; ConstrucaoCivil only where the provider's own types mend
// the name (Betha). FISSLex's schema has no taker InscricaoEstadual.
TEST(ABRASFv1Test, ConstructionAndTakerStateRegistrationByProvider) {
  struct TCaso {
    P provedor;
    const char* grupo;
    int inscricaoEstadual;  // -1: not looked at
  };
  for (const TCaso& c : {TCaso{P::proFISSLex, "ContrucaoCivil", 0}, TCaso{P::proThema, "ContrucaoCivil", -1},
                         TCaso{P::proBetha, "ConstrucaoCivil", 1}}) {
    TGeracao g(c.provedor, "id");
    // Filled for every provider, so a count of 0 shows that the writer left the element out, not
    // that there was no data.
    g.nfse.Tomador.IdentificacaoTomador.InscricaoEstadual = "0620000000";
    g.nfse.ConstrucaoCivil.CodigoObra = "OBRA1";
    g.nfse.ConstrucaoCivil.Art = "ART1";
    g.Gerar();
    TDoc d = g.Doc();
    if (c.inscricaoEstadual >= 0) {
      EXPECT_EQ(d.Contar("//IdentificacaoTomador/InscricaoEstadual"), c.inscricaoEstadual) << c.grupo;
    }
    EXPECT_EQ(d.Texto("//" + std::string(c.grupo) + "/Art"), "ART1") << static_cast<int>(c.provedor);
  }
}

// The two-digit code is still written in full; the length alert and the false ok are the only
// signs that it exceeds the limit.
TEST(ABRASFv1Test, NatureCodeOfTwoDigitsAlerts) {
  TGeracao g(P::proGINFES, "id");
  g.nfse.NaturezaOperacao = TnfseNaturezaOperacao::no50;
  g.Gerar();
  EXPECT_EQ(g.Doc().Texto("//InfRps/NaturezaOperacao"), "50");
  EXPECT_FALSE(g.ok);
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(),
                                       "NaturezaOperacao(Indicador de Natureza de Operação) - "
                                       "Tamanho maior que o máximo permitido [50]"));
}

TEST(ABRASFv1Test, DescriptionTextTreatment) {
  TGeracao g(P::proGINFES, "id");
  // The C++ literal is a backslash followed by the letter n, two characters and not a line break.
  // The semicolon in the text is replaced by them, and the double blank in "Linha  um" shrinks to
  // one.
  g.cfg.QuebradeLinha = "\\n";
  g.nfse.Servico.Discriminacao = "Linha  um;Linha & dois";
  g.Gerar();
  EXPECT_EQ(g.Doc().Texto("//Discriminacao"), "Linha um\\nLinha & dois");
  // In 3304557 accents and blank runs stay as typed, and the text is still escaped.
  TGeracao h(P::proGINFES, "id");
  h.cfg.Prefixo4 = "ns1:";
  h.cfg.URL = kNs;
  h.cfg.QuebradeLinha = "|";
  // The municipality of the provider's address switches the text treatment; the semicolon is still
  // replaced, here by "|".
  h.nfse.PrestadorServico.Endereco.CodigoMunicipio = "3304557";
  // The closing tag inside the text would end the element early if it were not escaped. Reading
  // back the same characters after parsing proves that it was.
  h.nfse.Servico.Discriminacao = "Açaí  & <b>;fim</Discriminacao>";
  h.Gerar();
  // The elements carry the prefix ns1, but XPath matches by namespace address, so the query can
  // use its own prefix a.
  TDoc d(h.xml, kNs);
  ASSERT_TRUE(d.Ok()) << h.xml;
  EXPECT_EQ(d.Texto("//a:Servico/a:Discriminacao"), "Açaí  & <b>|fim</Discriminacao>");
}

// proBetha states the payment condition as a word and dates as day/month/year, while proPublica
// uses a numeric code and year-month-day. Without instalments, proBetha still writes the group and
// proPublica omits it.
TEST(ABRASFv1Test, PaymentGroups) {
  // proBetha without instalments: cash.
  TGeracao g(P::proBetha, "id");
  g.Gerar();
  TDoc d = g.Doc();
  EXPECT_EQ(d.Filhos("//CondicaoPagamento"), (std::vector<std::string>{"Condicao"}));
  EXPECT_EQ(d.Texto("//CondicaoPagamento/Condicao"), "A_VISTA");
  // With two instalments.
  TGeracao h(P::proBetha, "id");
  h.nfse.CondicaoPagamento.Condicao = TnfseCondicaoPagamento::cpAPrazo;
  h.nfse.CondicaoPagamento.QtdParcela = 2;
  for (int i = 1; i <= 2; ++i) {
    TParcelasCollectionItem* p = h.nfse.CondicaoPagamento.Parcelas.New();
    p->Parcela = i;
    // The months are 5 + 1 and 5 + 2, so the second instalment falls due in July, as checked
    // below.
    p->DataVencimento = tv::testing::Dia(2024, 5 + i, 10);
    p->Valor = tv::testing::Moeda("750.25");
  }
  h.Gerar();
  TDoc e = h.Doc();
  EXPECT_EQ(e.Texto("//CondicaoPagamento/Condicao"), "A_PRAZO");
  EXPECT_EQ(e.Texto("//CondicaoPagamento/QtdParcela"), "2");
  // The Parcelas element repeats once per instalment; it is not a single wrapper around them.
  EXPECT_EQ(e.Contar("//CondicaoPagamento/Parcelas"), 2);
  EXPECT_EQ(e.Texto("//Parcelas[2]/DataVencimento"), "10/07/2024");
  // proPublica: instalments only, each with its code and an ISO date.
  TGeracao p(P::proPublica, "id");
  p.nfse.CondicaoPagamento.QtdParcela = 1;
  TParcelasCollectionItem* item = p.nfse.CondicaoPagamento.Parcelas.New();
  item->Condicao = TnfseCondicaoPagamento::cpCartaoCredito;
  item->Parcela = 1;
  item->DataVencimento = tv::testing::Dia(2024, 6, 10);
  item->Valor = tv::testing::Moeda("10");
  p.Gerar();
  TDoc f = p.Doc();
  EXPECT_EQ(f.Filhos("//CondicaoPagamento/Parcelas"),
            (std::vector<std::string>{"Condicao", "Parcela", "Valor", "DataVencimento"}));
  EXPECT_EQ(f.Texto("//Parcelas/Condicao"), "5");
  EXPECT_EQ(f.Texto("//Parcelas/DataVencimento"), "2024-06-10");
  TGeracao q(P::proPublica, "id");
  q.Gerar();
  EXPECT_FALSE(q.Doc().Existe("//CondicaoPagamento"));
}

// Wraps one RPS in the batch envelope, whose default namespace also covers unprefixed elements
// inside it. The text is inserted as it is, so it must be well-formed markup without an XML
// declaration, and exactly one RPS, since QuantidadeRps is fixed at 1.
std::string Lote(const std::string& rps) {
  return std::string("<EnviarLoteRpsEnvio xmlns=\"") + kNs +
         "\"><LoteRps><NumeroLote>1</NumeroLote><Cnpj>11222333000181</Cnpj>"
         "<InscricaoMunicipal>12345</InscricaoMunicipal><QuantidadeRps>1</"
         "QuantidadeRps><ListaRps>" +
         rps + "</ListaRps></LoteRps></EnviarLoteRpsEnvio>";
}

TEST(ABRASFv1Test, BatchValidatesAgainstTheSchema) {
  TGeracao g(P::proABRASFv1, "id");
  g.cfg.URL = kNs;
  // This and the next four assignments fill further parts of the RPS, so the schema also judges
  // their content and position.
  g.nfse.RegimeEspecialTributacao = TnfseRegimeEspecialTributacao::retEstimativa;
  g.nfse.IntermediarioServico.CpfCnpj = "11222333000181";
  g.nfse.IntermediarioServico.RazaoSocial = "Intermediaria";
  g.nfse.RpsSubstituido.Numero = "122";
  g.nfse.RpsSubstituido.Serie = "A";
  g.Gerar();
  // Stops the test if generation raised an alert, before the schema is consulted.
  ASSERT_TRUE(g.ok);
  std::string saida;
  EXPECT_TRUE(NFSeWTeste::ValidaXsd("abrasf-1.00/nfse.xsd", Lote(g.xml), saida)) << g.xml;

  // The schema's own spelling of the construction group, valid as written.
  TGeracao h(P::proABRASFv1, "id");
  h.cfg.URL = kNs;
  h.nfse.ConstrucaoCivil.CodigoObra = "OB1";
  h.nfse.ConstrucaoCivil.Art = "ART1";
  h.Gerar();
  // Asserted before validating, because a document that lacked the group could also pass the
  // schema and prove nothing about its spelling.
  ASSERT_NE(h.xml.find("<ContrucaoCivil><CodigoObra>OB1</CodigoObra>"), std::string::npos);
  EXPECT_TRUE(NFSeWTeste::ValidaXsd("abrasf-1.00/nfse.xsd", Lote(h.xml), saida)) << saida;
}

}  // namespace
