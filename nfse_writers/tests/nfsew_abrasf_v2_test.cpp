// The ABRASF version 2 RPS: golden documents, the provider variants, the
// identifier table, the taker rules and the 2.02 schema check.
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

constexpr const char* kNs = "http://www.abrasf.org.br/nfse.xsd";

// Compares the whole text of a generated RPS with a stored document, so a change in element order,
// spacing or number format shows up even where no other test looks at that element.
TEST(ABRASFv2Test, GoldenDocuments) {
  struct Caso {
    const char* arquivo;
    P provedor;
    // Goes to cfg.Prefixo4 with its colon included, as in "ns2:"; an empty string leaves the
    // elements without a prefix.
    const char* prefixo;
    const char* municipio;  // of the service
  } casos[] = {
      {"abrasf_v2_webissv2.xml", P::proWebISSv2, "", "3550308"},
      {"abrasf_v2_abrasfv2_ns2.xml", P::proABRASFv2, "ns2:", "3550308"},
      {"abrasf_v2_protecnos.xml", P::ProTecnos, "", "3550308"},
      {"abrasf_v2_issdigital.xml", P::proISSDigital, "", "3550308"},
      {"abrasf_v2_fintelISS_lista.xml", P::profintelISS, "", "3106200"},
  };
  for (const Caso& c : casos) {
    // A fresh generator for each row keeps settings such as the prefix from reaching the next
    // provider.
    TGeracao g(c.provedor);
    g.cfg.URL = kNs;
    g.cfg.Prefixo4 = c.prefixo;
    g.nfse.Servico.CodigoMunicipio = c.municipio;
    g.nfse.NumeroLote = "7";
    // The credentials are set for all rows because proISSDigital writes them; left empty, the
    // secret phrase would raise an alert there.
    g.nfse.Prestador.Senha = "s3nh4";
    g.nfse.Prestador.FraseSecreta = "frase";
    g.nfse.Servico.Valores.IssRetido = TnfseSituacaoTributaria::stRetencao;
    g.Gerar();
    // Parsing is checked apart from the comparison, because a malformed document could still equal
    // a malformed golden file.
    EXPECT_TRUE(TDoc(g.xml).Ok()) << c.arquivo;
    EXPECT_EQ(g.xml, NFSeWTeste::Golden(c.arquivo, g.xml)) << c.arquivo;
  }
}

// The fixture's default data must generate without an alert; the other tests rely on this when
// they tie an alert to the one field they changed. An empty required value makes Gerar report
// failure yet does not stop the writing.
TEST(ABRASFv2Test, PlainDocumentHasNoAlertAndAnEmptyRequiredValueOne) {
  TGeracao g(P::proWebISSv2);
  g.cfg.URL = kNs;
  g.Gerar();
  EXPECT_TRUE(g.ok);
  EXPECT_TRUE(g.e().Gerador.ListaDeAlertas.empty());

  TGeracao h(P::proWebISSv2);
  h.cfg.URL = kNs;
  h.nfse.Servico.Discriminacao.clear();
  h.Gerar();
  EXPECT_FALSE(h.ok);
  // ASSERT rather than EXPECT, since the next check reads element 0 of the list and an empty list
  // would be read out of bounds.
  ASSERT_EQ(h.e().Gerador.ListaDeAlertas.size(), 1u);
  EXPECT_NE(h.e().Gerador.ListaDeAlertas[0].find("Discriminacao(Discriminação do Serviço) - "
                                                 "Nenhum valor informado."),
            std::string::npos);
  // The document now carries a namespace, so unprefixed XPath names would match nothing; passing
  // kNs makes the a: prefix usable.
  TDoc d(h.xml, kNs);
  // The required element stays in the document as an empty one, so the count is 1 and not 0.
  EXPECT_EQ(d.Contar("//a:Servico/a:Discriminacao"), 1);
  EXPECT_EQ(d.Contar("//a:IncentivoFiscal"), 1);  // the rest is still written
  // The next generation starts afresh: no alert and no text of the last one.
  h.nfse.Servico.Discriminacao = "Suporte";
  // The same object is generated twice on purpose: a text buffer that was not cleared would give a
  // count of 2 below, and a leftover alert would keep ok false.
  h.Gerar();
  EXPECT_TRUE(h.ok);
  // The searched text stops before the closing bracket so that it matches the start tag with or
  // without attributes; the end tag begins with a slash and is not counted.
  EXPECT_EQ(ZAVaUtil::ContarOcorrencias(h.xml, "<InfDeclaracaoPrestacaoServico"), 1);
}

// The identifier is put together differently by provider. For proISSDigital it is the CNPJ
// 11222333000181, the registration 12345, the batch 7 and the number 123, run together. ProTecnos
// puts a 1 before the CNPJ and pads the number with zeros; "X12" is no whole number and ends as 1,
// not 12. Where the number holds punctuation, as in "12-3" or "12/3", only its digits remain.
TEST(ABRASFv2Test, RpsIdentifierByProvider) {
  struct Caso {
    P provedor;
    const char* numero;
    const char* id;
  } casos[] = {
      {P::proDigifred, "123", "rps123A"},
      {P::proNEAInformatica, "12-3", "rps123A"},
      {P::proISSDigital, "123", "11222333000181123457123"},
      {P::ProTecnos, "123", "1112223330001810000000000000123"},
      {P::ProTecnos, "X12", "1112223330001810000000000000001"},
      {P::proSaatri, "123", "RPS123A1"},
      {P::proGovDigital, "123", "Rps123"},
      {P::proSiam, "123", "Rps123"},
      {P::proBethav2, "123", "rps123"},
      {P::proMegaSoft, "123", "rps123"},
      {P::proNotaInteligente, "123", "123"},
      {P::proVirtual, "123", ""},
      {P::proSigep, "123", ""},
      {P::proWebISSv2, "12/3", "123A"},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor);
    g.nfse.IdentificacaoRps.Numero = c.numero;
    // Batch number and registration enter only some of the forms, such as that of proISSDigital;
    // the hyphens in the registration show that it is reduced to digits there.
    g.nfse.NumeroLote = "7";
    g.nfse.Prestador.InscricaoMunicipal = "12-34-5";
    g.Gerar();
    // Gerar stores the identifier in the note's own data, so it is read from there. This also
    // covers providers that do not write the value in the attribute of the declaration.
    EXPECT_EQ(g.nfse.InfID.ID, c.id) << static_cast<int>(c.provedor) << " " << c.numero;
    EXPECT_TRUE(TDoc(g.xml).Ok()) << static_cast<int>(c.provedor);
  }
}

// The identifier attributes: where each provider puts which value.
TEST(ABRASFv2Test, IdentifierAttributes) {
  // One note can carry two different identifiers: proDeISS writes "dec123A" on the declaration and
  // "rps123A" on the inner Rps, while proDigifred fills only the first and proABRASFv2 only the
  // second.
  struct Caso {
    P provedor;
    const char* infDeclaracao;  // @Id of InfDeclaracaoPrestacaoServico
    const char* rps;            // @Id of the inner Rps
  } casos[] = {
      {P::proWebISSv2, "123A", "rps123A"},
      {P::proDeISS, "dec123A", "rps123A"},
      {P::proSaatri, "Declaracao_11222333000181", "RPS123A1"},
      {P::proVirtual, "", ""},
      {P::proABRASFv2, "", "rps123A"},
      {P::proDigifred, "rps123A", ""},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor);
    g.Gerar();
    TDoc d(g.xml);
    ASSERT_TRUE(d.Ok()) << g.xml;
    EXPECT_EQ(d.Texto("//InfDeclaracaoPrestacaoServico/@Id"), c.infDeclaracao)
        << static_cast<int>(c.provedor);
    EXPECT_EQ(d.Texto("//InfDeclaracaoPrestacaoServico/Rps/@Id"), c.rps)
        << static_cast<int>(c.provedor);
  }
  // Without an attribute name no attribute is written at all.
  TGeracao g(P::proWebISSv2);
  // Identificador holds the name of the attribute. The raw text is searched, with the tags
  // directly next to each other, so that even an attribute with an empty value would fail the
  // check.
  g.cfg.Identificador = "";
  g.Gerar();
  EXPECT_NE(g.xml.find("<InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps>"),
            std::string::npos);
}

// A quotation mark would end an attribute early, and a bare less-than sign or ampersand would make
// the document unparsable. Reading the values back unchanged proves that they were escaped once
// and not twice.
TEST(ABRASFv2Test, AttributeValuesAreEscaped) {
  TGeracao g(P::proISSDigital);
  g.nfse.IdentificacaoRps.Numero = "12\"3<&";
  g.nfse.IdentificacaoRps.Serie = "A\"B";
  g.nfse.NumeroLote = "7";
  g.cfg.URL = kNs;
  g.Gerar();
  TDoc d(g.xml);
  ASSERT_TRUE(d.Ok()) << g.xml;
  // This attribute takes the number as entered, punctuation included, unlike the identifier kept
  // in InfID.
  EXPECT_EQ(d.Texto("/*/@Id"), "12\"3<&");  // the root's Id replaces its namespace
  EXPECT_EQ(d.Texto("//*[local-name()='IdentificacaoRps']/*[local-name()='Serie']"), "A\"B");
}

// Other length alerts quote the offending value in brackets, as the one for Status "CO" of
// proSigep does. For a credential the brackets must hold *** instead, because alerts can end up in
// logs or on screen.
TEST(ABRASFv2Test, CredentialAlertsNeverShowTheValue) {
  TGeracao g(P::proISSDigital);
  // 307 characters, long enough to exceed the limit and raise the alert. The recognisable word at
  // the end is what the loop over the alerts searches for.
  g.nfse.Prestador.Senha = std::string(300, 's') + "segredo";
  g.Gerar();
  TDoc d(g.xml);
  EXPECT_EQ(d.Texto("//*[local-name()='Senha']"), g.nfse.Prestador.Senha);  // sent as given
  EXPECT_TRUE(
      NFSeWTeste::TemAlertaCom(g.e(), "Senha(Senha) - Tamanho maior que o máximo permitido [***]"));
  EXPECT_TRUE(
      NFSeWTeste::TemAlertaCom(g.e(), "FraseSecreta(Frase Secreta) - Nenhum valor informado"));
  // The whole list is searched, not only the password's own alert, so that the value cannot leak
  // through a message about another field.
  for (const std::string& a : g.e().Gerador.ListaDeAlertas)
    EXPECT_EQ(a.find("segredo"), std::string::npos) << a;
}

TEST(ABRASFv2Test, RpsOfTypeNoneHasNoInnerRps) {
  TGeracao g(P::proABRASFv2);
  // With this type the inner Rps group is left out together with the issue date it contains, and
  // the declaration then starts directly with Competencia.
  g.nfse.IdentificacaoRps.Tipo = TnfseTipoRPS::trNone;
  g.Gerar();
  TDoc d(g.xml);
  EXPECT_EQ(d.Contar("//InfDeclaracaoPrestacaoServico/Rps"), 0);
  EXPECT_EQ(d.Contar("//DataEmissao"), 0);
  EXPECT_EQ(d.Filhos("//InfDeclaracaoPrestacaoServico").front(), "Competencia");
}

// Whether the taker's identification is written depends on the state and the provider. A foreign
// taker, state "EX", gets none in the rows here; an empty state suppresses it for proABRASFv2 but
// not for proGoiania or proMegaSoft.
TEST(ABRASFv2Test, TakerRules) {
  struct Caso {
    P provedor;
    const char* uf;
    bool identificacao;
  } casos[] = {
      {P::proABRASFv2, "SP", true}, {P::proABRASFv2, "", false},  {P::proABRASFv2, "EX", false},
      {P::proGoiania, "", true},    {P::proGoiania, "EX", false}, {P::proMegaSoft, "", true},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor);
    g.nfse.Tomador.Endereco.UF = c.uf;
    g.Gerar();
    TDoc d(g.xml);
    EXPECT_EQ(d.Existe("//Tomador/IdentificacaoTomador/CpfCnpj/Cpf"), c.identificacao)
        << static_cast<int>(c.provedor) << " UF '" << c.uf << "'";
  }
  // A foreign taker of proISSJoinville: the foreign address and the NIF.
  TGeracao g(P::proISSJoinville);
  g.nfse.Tomador.Endereco.UF = "EX";
  g.nfse.Tomador.Endereco.CodigoPais = 1600;
  g.nfse.Tomador.NifTomador = "NIF-9";
  g.Gerar();
  TDoc d(g.xml);
  // The full child list is compared, so neither the ordinary identification nor the domestic
  // address may appear beside the foreign forms.
  EXPECT_EQ(d.Filhos("//TomadorServico"),
            (std::vector<std::string>{"NifTomador", "RazaoSocial", "EnderecoExterior", "Contato"}));
  EXPECT_EQ(d.Texto("//EnderecoExterior/CodigoPais"), "1600");
}

TEST(ABRASFv2Test, EmptyTakerIsOneEmptyElementWithoutAlert) {
  struct Caso {
    P provedor;
    const char* elemento;  // nullptr: nothing at all
  } casos[] = {
      {P::proABRASFv2, "Tomador"},
      {P::proVersaTecnologia, "TomadorServico"},
      {P::proSmarAPDABRASF, "TomadorServico"},
      {P::proGiss, nullptr},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor);
    // Replaces the fixture's filled taker with a default one. The district alone must not make it
    // count as filled, so the group stays empty.
    g.nfse.Tomador = TDadosTomador();
    g.nfse.Tomador.Endereco.Bairro = "Centro";  // not one of the five that count
    g.Gerar();
    TDoc d(g.xml);
    // The union counts both possible group names, so an element under the wrong name, or one under
    // each name, fails as well.
    EXPECT_EQ(d.Contar("//Tomador|//TomadorServico"), c.elemento ? 1 : 0);
    if (c.elemento) {
      // XPath cannot tell a self-closed element from a start and end tag with nothing between
      // them, so the exact form is checked in the raw text.
      EXPECT_NE(g.xml.find(std::string("<") + c.elemento + "/>"), std::string::npos);
    }
    // The search text is part of both group names, so an alert naming either of them is caught.
    EXPECT_FALSE(NFSeWTeste::TemAlertaCom(g.e(), "Tomador")) << static_cast<int>(c.provedor);
  }
}

// The name can depend on more than the provider: proActconv2 changes it with the data version,
// 2.01 against 2.02, and proVersaTecnologia with the service's municipality. Asking for the
// RazaoSocial child makes sure the group is also filled.
TEST(ABRASFv2Test, TakerGroupName) {
  struct Caso {
    P provedor;
    const char* municipio;
    const char* versaoDados;
    const char* grupo;
  } casos[] = {
      {P::proGiss, "3550308", "2.02", "TomadorServico"},
      {P::proActconv2, "3550308", "2.01", "TomadorServico"},
      {P::proActconv2, "3550308", "2.02", "Tomador"},
      {P::proVersaTecnologia, "3115300", "2.02", "Tomador"},
      {P::proVersaTecnologia, "3550308", "2.02", "TomadorServico"},
      {P::profintelISS, "3136702", "2.02", "Tomador"},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor);
    g.nfse.Servico.CodigoMunicipio = c.municipio;
    g.cfg.VersaoDados = c.versaoDados;
    g.Gerar();
    TDoc d(g.xml);
    EXPECT_EQ(d.Contar(std::string("//") + c.grupo + "/RazaoSocial"), 1)
        << static_cast<int>(c.provedor) << " " << c.municipio;
  }
}

TEST(ABRASFv2Test, SigepFixedTextsAndNoCompetence) {
  TGeracao g(P::proSigep);
  // A valid competence is given so that its absence from the document proves the provider's rule
  // and not a lack of data.
  g.nfse.Competencia = "01/05/2024";
  g.Gerar();
  TDoc d(g.xml);
  EXPECT_EQ(d.Texto("//Rps/Status"), "CO");
  EXPECT_EQ(d.Texto("//IdentificacaoRps/Tipo"), "R1");
  EXPECT_FALSE(d.Existe("//IdentificacaoRps/Serie"));
  EXPECT_FALSE(d.Existe("//Competencia"));
  EXPECT_EQ(d.Texto("//Servico/ExigibilidadeISS"), "01");
  // The fixed text "CO" has two characters, more than the limit for Status allows, so this
  // provider's notes raise an alert and return false although the document is complete.
  EXPECT_FALSE(g.ok);
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(
      g.e(), "Status(Indicador de Status) - Tamanho maior que o máximo permitido [CO]"));
}

// Shows how the entered competence becomes text. An empty one falls back to the issue date,
// 2024-05-17 10:30:15, with or without the time depending on the provider. Text that is no date is
// handled in three ways: an empty element with an alert, the text as entered with a length alert,
// or, for ProTecnos, no element and no alert.
TEST(ABRASFv2Test, Competence) {
  struct Caso {
    P provedor;
    const char* competencia;
    const char* esperado;  // nullptr: no element
    bool alerta;
  } casos[] = {
      {P::proWebISSv2, "01/05/2024", "2024-05-01", false},
      {P::proWebISSv2, "maio de 2024", "", true},  // no date: an empty element and an alert
      {P::proWebISSv2, "", "2024-05-17", false},
      {P::proPVH, "05/2024", "05/2024", true},  // text as entered, 10 characters required
      {P::ProTecnos, "01/05/2024 08:00:00", "2024-05-01T08:00:00", false},
      {P::ProTecnos, "xx", nullptr, false},
      {P::proGoiania, "", "2024-05-17T10:30:15", false},
      {P::proDigifred, "2024-05", "2024-05", true},  // others: text of 19
      {P::proMegaSoft, "01/05/2024", nullptr, false},  // its schema has none
      {P::pro4R, "", "2024-05-17T10:30:15", false},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor);
    g.nfse.Competencia = c.competencia;
    // Some rows hold text that cannot be read as a date; the failed conversion must end in an
    // alert or an omission, never in an exception.
    EXPECT_NO_THROW(g.Gerar());
    TDoc d(g.xml);
    const std::string rotulo =
        std::to_string(static_cast<int>(c.provedor)) + " '" + c.competencia + "'";
    const std::string competencia = "//*[local-name()='Competencia']";
    // Existence is checked apart from the text, because the row "maio de 2024" expects an element
    // that is present but empty.
    EXPECT_EQ(d.Existe(competencia), c.esperado != nullptr) << rotulo;
    if (c.esperado) {
      EXPECT_EQ(d.Texto(competencia), c.esperado) << rotulo;
    }
    EXPECT_EQ(NFSeWTeste::TemAlertaCom(g.e(), "Competencia"), c.alerta) << rotulo;
  }
}

// Forms the providers' own schemas give the declaration: which elements the
// declaration holds, in which order, and the intermediary's municipality.
TEST(ABRASFv2Test, DeclaracaoComoNoEsquemaDoProvedor) {
  // Fills the optional groups and amounts, so that an element absent from the result is absent by
  // the provider's rule. Call it before Gerar, and before any field is cleared for a special case.
  const auto preencher = [](TGeracao& g) {
    g.nfse.IntermediarioServico.RazaoSocial = "Inter Ltda";
    g.nfse.IntermediarioServico.CpfCnpj = "11444777000161";
    g.nfse.IntermediarioServico.CodigoMunicipio = "4106902";
    g.nfse.ConstrucaoCivil.CodigoObra = "OBRA1";
    g.nfse.ConstrucaoCivil.Art = "ART1";
    g.nfse.Servico.Valores.ValorDeducoes = tv::testing::Moeda("10");
    g.nfse.Servico.Valores.DescontoIncondicionado = tv::testing::Moeda("2");
    g.nfse.Servico.Valores.DescontoCondicionado = tv::testing::Moeda("1");
  };
  const std::string inf = "//*[local-name()='InfDeclaracaoPrestacaoServico']";
  {
    TGeracao g(P::proDSFv2);
    preencher(g);
    g.Gerar();
    TDoc d = g.Doc();
    EXPECT_EQ(d.Texto(inf + "/Rps/DataEmissao"), "2024-05-17");
    EXPECT_EQ(d.Contar(inf + "/TomadorServico"), 1);
    EXPECT_EQ(d.Contar(inf + "/Tomador"), 0);
    // The municipality is expected as the last child, after the name.
    EXPECT_EQ(d.Filhos(inf + "/Intermediario"),
              (std::vector<std::string>{"IdentificacaoIntermediario", "RazaoSocial", "CodigoMunicipio"}));
    EXPECT_EQ(d.Texto(inf + "/Intermediario/CodigoMunicipio"), "4106902");
  }
  for (P p : {P::proElotech, P::proBethav2, P::proModernizacaoPublica}) {
    TGeracao g(p);
    preencher(g);
    g.Gerar();
    // Kept in a named vector because both searches below must run over the same list; their
    // iterators are subtracted from each other.
    const std::vector<std::string> valores = g.Doc().Filhos(inf + "/Servico/Valores");
    const auto incondicionado = std::find(valores.begin(), valores.end(), "DescontoIncondicionado");
    // The conditional discount must come directly after the unconditional one, the reverse of what
    // proWebISSv2 writes. If both were missing the difference would be 0, so that fails too.
    EXPECT_EQ(std::find(valores.begin(), valores.end(), "DescontoCondicionado") - incondicionado, 1)
        << static_cast<int>(p);
  }
  {
    // An intermediary without its municipality: the required element, empty,
    // and its alert.
    TGeracao g(P::proISSJoinville);
    preencher(g);
    // Must follow preencher, which would otherwise fill the municipality again.
    g.nfse.IntermediarioServico.CodigoMunicipio.clear();
    g.Gerar();
    EXPECT_EQ(g.Doc().Contar(inf + "/Intermediario/CodigoMunicipio[.='']"), 1);
    EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "CodigoMunicipio(Código do Município) - Nenhum valor informado"));
  }
  {
    TGeracao g(P::proMegaSoft);
    preencher(g);
    g.Gerar();
    TDoc d = g.Doc();
    // Intermediary, construction data and competence are all left out, although the note holds
    // data for the first two and an issue date that other providers use for the third.
    EXPECT_EQ(d.Filhos(inf), (std::vector<std::string>{"Rps", "Servico", "Prestador", "Tomador"}));
    EXPECT_EQ(d.Contar(inf + "//ValorDeducoes"), 0);
  }
  {
    // Elsewhere the intermediary has no municipality.
    TGeracao g(P::proBethav2);
    preencher(g);
    g.Gerar();
    EXPECT_EQ(g.Doc().Contar(inf + "/Intermediario/CodigoMunicipio"), 0);
  }
  // The municipality for the whole 2.03/2.04 family: its providers with no
  // schema here, and any version 2 provider whose file gives data version
  // 2.03 or 2.04.
  struct TCaso {
    P provedor;
    const char* versao;
    int municipio;
  };
  for (const TCaso& c : {TCaso{P::proGiss, "2.02", 1}, TCaso{P::proTcheInfov2, "2.02", 1},
                         TCaso{P::proActconv204, "2.02", 1}, TCaso{P::proVirtual, "2.03", 1},
                         TCaso{P::proVirtual, "2.04", 1}, TCaso{P::proVirtual, "2.02", 0},
                         TCaso{P::proVirtual, "2.01", 0}}) {
    TGeracao g(c.provedor);
    preencher(g);
    g.cfg.VersaoDados = c.versao;
    g.Gerar();
    // The predicate also compares the value, so an empty municipality element would not be
    // counted.
    EXPECT_EQ(g.Doc().Contar(inf + "/Intermediario/CodigoMunicipio[.='4106902']"), c.municipio)
        << static_cast<int>(c.provedor) << " " << c.versao;
  }
}

TEST(ABRASFv2Test, FintelISSOutside3136702WritesTheServiceList) {
  TGeracao g(P::profintelISS);
  g.nfse.Servico.CodigoMunicipio = "3106200";
  // Appends to the item the fixture already has, which gives three services in total. The third
  // one comes from i = 1 and is therefore worth 10 + 1 = 11.00.
  for (int i = 0; i < 2; ++i) {
    TItemServicoCollectionItem* it = g.nfse.Servico.ItemServico.New();
    it->ValorServicos = Currency::FromDouble(10 + i);
    it->Discriminacao = "Item;extra";
  }
  g.Gerar();
  TDoc d(g.xml);
  ASSERT_TRUE(d.Ok());
  EXPECT_EQ(d.Contar("//ListaServicos/Servico"), 3);
  EXPECT_EQ(d.Contar("//InfDeclaracaoPrestacaoServico/Servico"), 0);
  EXPECT_EQ(d.Texto("//ListaServicos/Servico[3]/Valores/ValorServicos"), "11.00");
  // In an item the semicolon stays as it is, whereas in the description of the service itself it
  // stands for a line break.
  EXPECT_EQ(d.Texto("//ListaServicos/Servico[3]/Discriminacao"), "Item;extra");
  // Takes the first sibling after the list and requires it to be Competencia, which pins the
  // position as well as the value.
  EXPECT_EQ(d.Texto("//ListaServicos/following-sibling::*[1]/self::Competencia"),
            "2024-05-17T10:30:15");
  EXPECT_TRUE(d.Existe("//TomadorServico"));
  EXPECT_EQ(
      d.Filhos("//ValoresServico"),
      (std::vector<std::string>{"ValorPis", "ValorCofins", "ValorInss", "ValorIr", "ValorCsll",
                                "ValorIss", "ValorLiquidoNfse", "ValorServicos"}));
  // In 3136702 the ordinary group, and the short date against a minimum of 19.
  TGeracao h(P::profintelISS);
  // This municipality switches the provider back to the single service group. Its issue date has
  // 10 characters where 19 are required, so it is written and also reported.
  h.nfse.Servico.CodigoMunicipio = "3136702";
  h.Gerar();
  TDoc e(h.xml);
  EXPECT_TRUE(e.Existe("//InfDeclaracaoPrestacaoServico/Servico/Valores"));
  EXPECT_FALSE(e.Existe("//ListaServicos"));
  EXPECT_EQ(e.Texto("//Rps/DataEmissao"), "2024-05-17");
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(
      h.e(), "DataEmissao(Data de emissão) - Tamanho menor que o mínimo permitido"));
}

TEST(ABRASFv2Test, ElotechItemList) {
  TGeracao g(P::proElotech);
  // Removes the fixture's own item. The list element must still be written, once and empty.
  g.nfse.Servico.ItemServico.Clear();
  g.Gerar();
  TDoc d(g.xml);
  EXPECT_EQ(d.Contar("//Servico/ListaItensServico"), 1);
  EXPECT_EQ(d.Contar("//ListaItensServico/*"), 0);
  EXPECT_FALSE(d.Existe("//Servico/ItemListaServico"));
  EXPECT_EQ(d.Texto("//Servico/ResponsavelRetencao"), "1");  // always for Elotech

  TGeracao h(P::proElotech);
  // Added after the fixture's item, so index 1 below is the original item and index 2 the new one.
  h.nfse.Servico.ItemServico.New()->ItemListaServico = "14.01";
  h.Gerar();
  TDoc e(h.xml);
  EXPECT_EQ(e.Contar("//ListaItensServico/ItemServico"), 2);
  EXPECT_EQ(e.Texto("//ItemServico[2]/ItemListaServico"), "14.01");
  EXPECT_EQ(e.Texto("//ItemServico[1]/ValorLiquido"), "1500.50");
  // The item keeps the punctuation of the activity code, while the service group of proWebISSv2
  // writes it as 6201501.
  EXPECT_EQ(e.Texto("//ItemServico[1]/CodigoCnae"), "6201-5/01");
}

// Each row checks one value that providers format differently: the list code as 107 or 0107, the
// rate with two or four decimals, or an amount of 0.00 that is written although nothing was
// entered. proPronimv2 keeps the decimals of 1500.50 because the value is not whole. Its tax of
// 75.03 agrees with 5% of that, 75.025, rounded.
TEST(ABRASFv2Test, ServiceVariants) {
  struct Caso {
    P provedor;
    const char* xpath;
    const char* valor;
  } casos[] = {
      {P::proPronimv2, "//Valores/ValorServicos", "1500.50"},
      {P::proPronimv2, "//Valores/ValorIss", "75.03"},
      {P::proVitoria, "//Servico/ItemListaServico", "107"},
      {P::proISSJoinville, "//Servico/ItemListaServico", "107"},
      {P::proVirtual, "//Servico/ItemListaServico", "0107"},
      {P::proWebISSv2, "//Servico/ItemListaServico", "0107"},
      {P::proWebISSv2, "//Servico/CodigoTributacaoMunicipio", "0107"},
      {P::proSimplISSv2, "//Servico/CodigoTributacaoMunicipio", "01.07"},
      {P::proWebISSv2, "//Servico/CodigoCnae", "6201501"},
      {P::proWebISSv2, "//Valores/Aliquota", "5.0000"},
      {P::proDigifred, "//Valores/Aliquota", "5.00"},
      {P::ProTecnos, "//*[local-name()='tcDadosServico']/*/*[local-name()='BaseCalculoCRS']",
       "0.00"},
      {P::ProTecnos, "//*[local-name()='tcDadosServico']/*/*[local-name()='IrrfIndenizacao']",
       "0.00"},
      {P::proSimplISSv2, "//Valores/ValTotTributos", "0.00"},
      {P::proSigep, "//Servico/ExigibilidadeISS", "01"},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor);
    g.Gerar();
    TDoc d(g.xml);
    EXPECT_EQ(d.Texto(c.xpath), c.valor) << static_cast<int>(c.provedor) << " " << c.xpath;
  }
  // Whole values without decimals for proPronimv2 only; the setting does not
  // stay with the writer when the provider changes.
  TGeracao g(P::proPronimv2);
  // A whole amount is needed here; the 1500.50 of the table above cannot show whether the decimals
  // are dropped.
  g.nfse.Servico.Valores.ValorServicos = tv::testing::Moeda("1500");
  g.Gerar();
  EXPECT_EQ(TDoc(g.xml).Texto("//Valores/ValorServicos"), "1500");
  g.cfg.Provedor = P::proWebISSv2;
  g.Gerar();
  EXPECT_EQ(TDoc(g.xml).Texto("//Valores/ValorServicos"), "1500.00");
}

// The order of the value elements by provider group.
TEST(ABRASFv2Test, ValuesOrderByProvider) {
  struct Caso {
    P provedor;
    std::vector<std::string> valores;
  } casos[] = {
      {P::proWebISSv2,
       {"ValorServicos", "ValorIss", "Aliquota", "DescontoCondicionado", "DescontoIncondicionado"}},
      {P::proCoplan,
       {"ValorServicos", "ValorDeducoes", "ValorPis", "ValorCofins", "ValorInss", "ValorIr",
        "ValorCsll", "OutrasRetencoes", "ValorIss", "Aliquota", "DescontoIncondicionado",
        "DescontoCondicionado"}},
      {P::proSimplISSv2,
       {"ValorServicos", "ValorDeducoes", "ValorPis", "ValorCofins", "ValorInss", "ValorIr",
        "ValorCsll", "OutrasRetencoes", "ValTotTributos", "ValorIss", "Aliquota",
        "DescontoIncondicionado", "DescontoCondicionado"}},
      {P::proGoiania, {"ValorServicos", "DescontoIncondicionado", "DescontoCondicionado"}},
      {P::proCenti, {"ValorServicos", "Aliquota", "DescontoIncondicionado"}},
      {P::proMegaSoft,
       {"ValorServicos", "ValorPis", "ValorCofins", "ValorInss", "ValorIr", "ValorCsll", "Aliquota",
        "DescontoIncondicionado"}},
      {P::ProTecnos,
       {"BaseCalculoCRS", "IrrfIndenizacao", "ValorServicos", "ValorDeducoes", "ValorPis",
        "ValorCofins", "ValorInss", "ValorIr", "ValorCsll", "OutrasRetencoes", "ValorIss",
        "Aliquota", "DescontoIncondicionado", "DescontoCondicionado"}},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor);
    // Both discounts are set so that their order can be seen. proCenti and proMegaSoft still leave
    // out the conditional one, although it is 1.
    g.nfse.Servico.Valores.DescontoCondicionado = tv::testing::Moeda("1");
    g.nfse.Servico.Valores.DescontoIncondicionado = tv::testing::Moeda("2");
    g.Gerar();
    // The parentheses matter: with them [1] means the first Valores of the whole document, without
    // them the first one under each parent, which could be several.
    EXPECT_EQ(TDoc(g.xml).Filhos("(//*[local-name()='Valores'])[1]"), c.valores)
        << static_cast<int>(c.provedor);
  }
}

TEST(ABRASFv2Test, DescriptionLinesJoinedByTheProvidersLineBreak) {
  TGeracao g(P::proWebISSv2);
  g.cfg.QuebradeLinha = "|";
  g.Gerar();
  EXPECT_EQ(TDoc(g.xml).Texto("//Discriminacao"), "Suporte tecnico|Manutencao mensal");
  TGeracao h(P::proWebISSv2);
  h.cfg.QuebradeLinha = "\n";
  // The semicolon becomes the line break, but those that end XML entities must not. The breaks
  // therefore have to be settled apart from the escaping, or the escaped ampersand and less-than
  // sign would be torn apart.
  h.nfse.Servico.Discriminacao = "a & b;<c>";
  h.Gerar();
  TDoc d(h.xml);
  ASSERT_TRUE(d.Ok());
  EXPECT_EQ(d.Texto("//Discriminacao"), "a & b\n<c>");
}

TEST(ABRASFv2Test, IntermediaryOfVirtualCarriesBothDocuments) {
  TGeracao g(P::proVirtual);
  // Fourteen digits once the punctuation is removed, so the value goes to Cnpj. Cpf is written
  // beside it all the same, empty and with an alert, as is reported for the registration that was
  // not given.
  g.nfse.IntermediarioServico.CpfCnpj = "11.222.333/0001-81";
  g.Gerar();
  TDoc d(g.xml);
  EXPECT_EQ(d.Filhos("//Intermediario/IdentificacaoIntermediario/CpfCnpj"),
            (std::vector<std::string>{"Cpf", "Cnpj"}));
  EXPECT_EQ(d.Texto("//Intermediario//Cnpj"), "11222333000181");
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "Cpf() - Nenhum valor informado"));
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(
      g.e(), "InscricaoMunicipal(Inscrição Municipal) - Nenhum valor informado"));
}

// A plain version 2 provider's RPS inside its batch message validates against
// the ABRASF 2.02 schema.
std::string Lote(const std::string& rps) {
  // The RPS is inserted as it stands and takes its namespace from the envelope. QuantidadeRps is
  // fixed at 1, so pass exactly one RPS.
  return std::string("<EnviarLoteRpsEnvio xmlns=\"") + kNs +
         "\"><LoteRps Id=\"lote1\" versao=\"2.02\"><NumeroLote>1</NumeroLote><CpfCnpj><Cnpj>"
         "11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal>"
         "<QuantidadeRps>1</QuantidadeRps><ListaRps>" +
         rps + "</ListaRps></LoteRps></EnviarLoteRpsEnvio>";
}

TEST(ABRASFv2Test, BatchValidatesAgainstTheSchema) {
  TGeracao g(P::proWebISSv2);
  g.cfg.URL = kNs;
  g.nfse.Competencia = "01/05/2024";
  g.nfse.RegimeEspecialTributacao = TnfseRegimeEspecialTributacao::retMicroempresaMunicipal;
  // The optional groups, namely intermediary, construction and replaced RPS, are filled so that
  // the schema checks their content and position too; left empty they could pass without being
  // tested.
  g.nfse.IntermediarioServico.CpfCnpj = "11222333000181";
  g.nfse.IntermediarioServico.RazaoSocial = "Intermediaria";
  g.nfse.ConstrucaoCivil.CodigoObra = "OB1";
  g.nfse.ConstrucaoCivil.Art = "ART1";
  g.nfse.RpsSubstituido.Numero = "122";
  g.nfse.RpsSubstituido.Serie = "A";
  g.Gerar();
  // Stops here on an alert, since a schema error on a note already known to be incomplete would
  // say little.
  ASSERT_TRUE(g.ok);
  std::string saida;
  EXPECT_TRUE(NFSeWTeste::ValidaXsd("abrasf-2.02/nfse.xsd", Lote(g.xml), saida)) << g.xml;
}

// Departures from the 2.02 schema that the providers' forms make on purpose,
// each shown by the schema refusing the document and accepting it once the
// departing part is put in the schema's form.
TEST(ABRASFv2Test, SchemaDeparturesArePinned) {
  std::string saida;
  // proABRASFv2 writes the issue date with its time.
  TGeracao g(P::proABRASFv2);
  g.cfg.URL = kNs;
  g.Gerar();
  // Makes sure the departing form is really there. Without it the replacement below would change
  // nothing and the two schema results could not be explained by it.
  ASSERT_NE(g.xml.find("<DataEmissao>2024-05-17T10:30:15</DataEmissao>"), std::string::npos);
  EXPECT_FALSE(NFSeWTeste::ValidaXsd("abrasf-2.02/nfse.xsd", Lote(g.xml), saida));
  // The search text includes the end tag so that only the issue date is shortened, not another
  // element with the same time. Acceptance afterwards shows that this was the document's only
  // departure.
  EXPECT_TRUE(NFSeWTeste::ValidaXsd(
      "abrasf-2.02/nfse.xsd",
      Lote(ZAVaUtil::SubstituirTodas(g.xml, "2024-05-17T10:30:15</DataEmissao>",
                                     "2024-05-17</DataEmissao>")),
      saida));
  // The providers without a discount variant write the conditional discount
  // before the unconditional one, against the schema's order.
  TGeracao h(P::proWebISSv2);
  h.cfg.URL = kNs;
  h.nfse.Servico.Valores.DescontoCondicionado = tv::testing::Moeda("1");
  h.nfse.Servico.Valores.DescontoIncondicionado = tv::testing::Moeda("2");
  h.Gerar();
  // Both elements in one string, so the search also proves that they stand next to each other in
  // this order, and the replacement can swap them in one step.
  const std::string trocado =
      "<DescontoCondicionado>1.00</DescontoCondicionado>"
      "<DescontoIncondicionado>2.00</DescontoIncondicionado>";
  ASSERT_NE(h.xml.find(trocado), std::string::npos);
  EXPECT_FALSE(NFSeWTeste::ValidaXsd("abrasf-2.02/nfse.xsd", Lote(h.xml), saida));
  EXPECT_TRUE(NFSeWTeste::ValidaXsd(
      "abrasf-2.02/nfse.xsd",
      Lote(ZAVaUtil::SubstituirTodas(h.xml, trocado,
                                     "<DescontoIncondicionado>2.00</DescontoIncondicionado>"
                                     "<DescontoCondicionado>1.00</DescontoCondicionado>")),
      saida));
}

}  // namespace
