// The AssessorPublico, Giap and SigISS RPS: golden documents and the rules
// each layout applies to its data.
#include <gtest/gtest.h>

#include "nfse_writers/nfsew.h"
#include "nfsew_teste_util.h"
#include "testing/builders.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;
using NFSeWTeste::TGeracao;
using tv::testing::Moeda;

TEST(AssessorPublicoTest, GoldenDocumentAndRules) {
  TGeracao g(P::proAssessorPublico);
  g.nfse.NumeroLote = "7";
  g.nfse.Situacao = "1";
  g.nfse.Tomador.Endereco.Complemento = "";
  // The second item has only a description, yet it must still get its own SERVICO element.
  g.nfse.Servico.ItemServico.New()->Descricao = "Outro";
  g.Gerar();
  ASSERT_TRUE(g.Doc().Ok());
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("assessorpublico.xml", g.xml));
  // An alert does not stop the writing: the empty COMPLEMENTO is still output as an empty tag, and
  // the result is well formed although ok is false.
  EXPECT_FALSE(g.ok);
  TDoc d = g.Doc();
  EXPECT_EQ(d.Texto("/NOTA/DATAEMISSAO"), "17/05/2024");
  EXPECT_EQ(d.Texto("/NOTA/HORAEMISSAO"), "10:30:15");
  EXPECT_EQ(d.Texto("/NOTA/LOCAL"), "D");
  EXPECT_EQ(d.Texto("/NOTA/RETIDO"), "N");
  EXPECT_EQ(d.Texto("/NOTA/PREFIXO"), "RUA");
  EXPECT_EQ(d.Texto("/NOTA/DENTROPAIS"), "S");
  EXPECT_EQ(d.Contar("/NOTA/SERVICOS/SERVICO"), 2);
  EXPECT_EQ(d.Texto("/NOTA/SERVICOS/SERVICO[1]/QUANTIDADE"), "1.0000");
  EXPECT_NE(g.xml.find("<COMPLEMENTO/>"), std::string::npos);
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "COMPLEMENTO() - Nenhum valor informado"));

  // This date has no time part, so HORAEMISSAO comes out empty and raises an alert, while the
  // first run wrote 10:30:15.
  g.nfse.DataEmissao = tv::testing::Dia(2024, 5, 17);
  // LOCAL depends on whether the place of incidence equals the service's municipality code: D when
  // they match, F when they differ, as they do from here on.
  g.nfse.Servico.MunicipioIncidencia = 3509502;
  g.nfse.Servico.Valores.IssRetido = TnfseSituacaoTributaria::stRetencao;
  g.Gerar();
  TDoc d2 = g.Doc();
  EXPECT_EQ(d2.Texto("/NOTA/HORAEMISSAO"), "");
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "/HORAEMISSAO() - "));
  EXPECT_EQ(d2.Texto("/NOTA/LOCAL"), "F");
  EXPECT_EQ(d2.Texto("/NOTA/RETIDO"), "S");
  // Leading zeros never equal the integer's text.
  g.nfse.Servico.CodigoMunicipio = "03509502";
  g.Gerar();
  EXPECT_EQ(g.Doc().Texto("/NOTA/LOCAL"), "F");
}

TEST(GiapTest, GoldenDocumentAndRules) {
  TGeracao g(P::proGiap);
  // The identifier keeps only the digits of the number, with their leading zeros, and then adds
  // the series: A-0012 with series A gives 0012A.
  g.nfse.IdentificacaoRps.Numero = "A-0012";
  // A number made only of a blank counts as no number, so the elements of an already issued note
  // are left out.
  g.nfse.Numero = " ";
  g.nfse.DataEmissaoRps = tv::testing::Dia(2024, 5, 17);
  g.Gerar();
  ASSERT_TRUE(g.Doc().Ok());
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("giap.xml", g.xml));
  EXPECT_EQ(g.nfse.InfID.ID, "0012A");
  TDoc d = g.Doc();
  EXPECT_EQ(d.Contar("//numeroNota | //codigoVerificacao | //link"), 0);
  EXPECT_EQ(d.Texto("//dadosTomador/cidade"), "Sao Paulo/SP");
  EXPECT_EQ(d.Texto("//dadosTomador/tipoDoc"), "F");
  EXPECT_EQ(d.Texto("//item/codigo"), "0107");
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "cofins() - Tamanho maior que o máximo permitido"));

  g.nfse.Numero = "55";
  g.nfse.CodigoVerificacao = "ABC";
  // Without a document the kind falls to J; the first run, with the taker's own document, gave F.
  g.nfse.Tomador.IdentificacaoTomador.CpfCnpj = "";
  // For this code the city is the typed name alone, with no state after it, unlike Sao Paulo/SP in
  // the first run.
  g.nfse.Tomador.Endereco.CodigoMunicipio = "9999999";
  g.nfse.Tomador.Endereco.xMunicipio = "Lisboa";
  // The configured mark replaces the line break between the two lines of the description.
  g.cfg.QuebradeLinha = "|";
  g.Gerar();
  TDoc d3 = g.Doc();
  EXPECT_EQ(d3.Texto("//numeroNota"), "55");
  EXPECT_EQ(d3.Texto("//codigoVerificacao"), "ABC");
  EXPECT_EQ(d3.Contar("//link"), 0);
  EXPECT_EQ(d3.Texto("//dadosTomador/tipoDoc"), "J");
  EXPECT_EQ(d3.Texto("//dadosTomador/cidade"), "Lisboa");
  EXPECT_EQ(d3.Texto("//item/descricao"), "Suporte tecnico|Manutencao mensal");

  // The name Lisboa is still in the record, but neither an unknown code nor a non-numeric one
  // falls back to it: the city stays empty and raises an alert.
  for (const char* codigo : {"1234567", "SP"}) {
    g.nfse.Tomador.Endereco.CodigoMunicipio = codigo;
    g.Gerar();
    EXPECT_EQ(g.Doc().Texto("//dadosTomador/cidade"), "") << codigo;
    EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "<dadosTomador> ID:/cidade() - Nenhum valor"))
        << codigo;
  }
}

TEST(SigISSTest, GoldenDocumentAndRules) {
  TGeracao g(P::proSigIss);
  g.nfse.Prestador.Senha = "segredo-muito-longo";
  g.nfse.Servico.Valores.AliquotaSN = Moeda("2.5");
  // A one-digit day and month show the zero padding: 07, 05 and 2024 join to 07052024 below.
  g.nfse.DataEmissaoRps = tv::testing::Dia(2024, 5, 7);
  g.Gerar();
  ASSERT_TRUE(g.Doc().Ok());
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("sigiss.xml", g.xml));
  // Number and series are joined and padded with zeros on the left to fifteen characters.
  EXPECT_EQ(g.nfse.InfID.ID, "00000000000123A");
  TDoc d = g.Doc();
  EXPECT_EQ(d.Texto("//ccm"), "0");
  EXPECT_EQ(d.Texto("//id_sis_legado"), "0");
  // Decimals use a comma here, with two places for the rate and four for the amounts.
  EXPECT_EQ(d.Texto("//aliquota_simples"), "2,50");
  EXPECT_EQ(d.Texto("//valor"), "1500,5000");
  EXPECT_EQ(d.Texto("//base"), "1500,5000");
  EXPECT_EQ(d.Texto("//rps_dia") + d.Texto("//rps_mes") + d.Texto("//rps_ano"), "07052024");
  // The password's size alert never repeats the password.
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "senha() - Tamanho maior que o máximo permitido"));
  // Searches for the first word only, so even a shortened password in an alert would fail the
  // test.
  EXPECT_FALSE(NFSeWTeste::TemAlertaCom(g.e(), "segredo"));

  // A zero rate leaves the element out altogether instead of writing 0,00.
  g.nfse.Servico.Valores.AliquotaSN = Currency();
  g.Gerar();
  EXPECT_EQ(g.Doc().Contar("//aliquota_simples"), 0);
}

TEST(SigISSTest, TakerKind) {
  // A kind given in the record wins. Otherwise no document gives 1 and eleven digits give 2, while
  // fourteen digits give 3 when the taker is in the provider's municipality and 4 when not. Ten
  // digits fit no kind, so the element is empty.
  struct Caso {
    const char* tipo;
    const char* documento;
    const char* municipio;
    const char* esperado;
  } casos[] = {
      {"", "", "3550308", "1"},
      {"", "12345678909", "3550308", "2"},
      {"", "44555666000199", "3550308", "3"},
      {"", "44555666000199", "3509502", "4"},
      {"", "44.555.666/0001-99", "3550308", "3"},  // digits counted, not characters
      {"", "123.456.789-09", "3550308", "2"},
      {"", "1234567890", "3550308", ""},
      {"", "123.456.789-0", "3550308", ""},
      {"9", "12345678909", "3550308", "9"},
  };
  for (const Caso& c : casos) {
    TGeracao g(P::proSigIss);
    // Fixed for all the cases, so the taker's municipality alone decides between 3 and 4.
    g.nfse.Prestador.Endereco.CodigoMunicipio = "3550308";
    g.nfse.Tomador.IdentificacaoTomador.Tipo = c.tipo;
    g.nfse.Tomador.IdentificacaoTomador.CpfCnpj = c.documento;
    g.nfse.Tomador.Endereco.CodigoMunicipio = c.municipio;
    g.Gerar();
    EXPECT_EQ(g.Doc().Texto("//tomador_tipo"), c.esperado) << c.documento;
    // The alert must appear exactly when the kind is empty, so this checks both its presence and
    // its absence.
    EXPECT_EQ(NFSeWTeste::TemAlertaCom(g.e(), "tomador_tipo() - Nenhum valor informado"),
              std::string(c.esperado).empty())
        << c.documento;
  }
}

}  // namespace
