// The WebFisco RPS: the 129 typed parameters in their order, the credentials
// of each environment, the first item and an RPS without items.
#include <gtest/gtest.h>

#include <fstream>

#include "nfse_writers/nfsew.h"
#include "nfse_writers/nfsew_webfisco.h"
#include "nfsew_teste_util.h"
#include "platform/ini/ini_file.h"
#include "testing/builders.h"
#include "testing/temp_folder.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;
using NFSeWTeste::TGeracao;
using tv::testing::Moeda;

// The parameters are typed with the envelope's prefixes; the document is
// read inside an element that declares them.
TDoc Envelope(const std::string& xml) {
  return TDoc("<e xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">" +
              xml + "</e>");
}

TNFSeW_WebFisco& WebFisco(TGeracao& g) {
  g.w.SetLayOutXML(TLayOutXML::loWebFisco);
  return dynamic_cast<TNFSeW_WebFisco&>(g.w.NFSeWClass());
}

// The provider's settings file, as the installation keeps it.
void GravarCredenciais(TNFSeW_WebFisco& w, const tv::testing::TTempFolder& pasta) {
  const auto arquivo = pasta / "WebFisco.ini";
  std::ofstream(arquivo) << "[TesteSimplesNacional]\r\nUsuario=111111\r\nSenha=222222\r\n"
                            "CNPJPrefeitura=00.000.000/0000-00\r\nCNPJ=11.111.111/0001-11\r\n"
                            "[TesteDemais]\r\nUsuario=333333\r\nSenha=444444\r\n"
                            "CNPJPrefeitura=00.000.000/0000-00\r\nCNPJ=22.222.222/0001-22\r\n";
  w.LerCredenciaisTeste(TIniFile(arquivo));
}

TEST(WebFiscoTest, OneHundredTwentyNineTypedParameters) {
  TGeracao g(P::proWebFisco);
  g.nfse.Prestador.Usuario = 123456;
  g.nfse.Prestador.Senha = "007";
  g.nfse.Prestador.CNPJ_Prefeitura = "00.000.000/0000-00";
  g.nfse.DataEmissao = tv::testing::Dia(2024, 5, 17);
  g.Gerar();
  ASSERT_TRUE(g.Doc().Ok());
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("webfisco.xml", g.xml));
  TDoc d = Envelope(g.xml);
  ASSERT_TRUE(d.Ok());
  EXPECT_EQ(d.Contar("/e/EnvNfe/*"), 129);
  EXPECT_EQ(d.Contar("/e/EnvNfe/*[@*[name()='xsi:type']='xsd:string']"), 129);
  const std::vector<std::string> nomes = d.Filhos("/e/EnvNfe");
  ASSERT_EQ(nomes.size(), 129u);
  // The service's order: credentials first, then each run by its numbers.
  const std::pair<int, const char*> posicoes[] = {
      {0, "usuario"}, {3, "usr"},       {4, "ctr"},      {19, "f1n"},     {36, "f6v"},
      {37, "item1"},  {45, "val3"},     {46, "loc"},     {70, "item4"},   {85, "iteser1"},
      {108, "valser8"}, {112, "ssdtini"}, {114, "itemsac1"}, {128, "itemsav5"}};
  for (const auto& [i, nome] : posicoes) EXPECT_EQ(nomes[i], nome) << i;
  // Never the short form: an empty parameter has start and end tag.
  EXPECT_EQ(g.xml.find("/>"), std::string::npos);
  EXPECT_NE(g.xml.find("<f1n xsi:type=\"xsd:string\"></f1n>"), std::string::npos);
  EXPECT_EQ(d.Texto("//usuario"), "123456");
  EXPECT_EQ(d.Texto("//pass"), "7");
  EXPECT_EQ(d.Texto("//f1v"), "0.00");
  EXPECT_EQ(d.Texto("//dat"), "17/05/2024");
  EXPECT_EQ(d.Texto("//loc"), "0000");
  EXPECT_EQ(d.Texto("//ret"), "NAO");
  EXPECT_EQ(d.Texto("//sssrecbr"), "0.00");
  EXPECT_EQ(d.Texto("//ssdtini"), "");
  EXPECT_EQ(d.Texto("//val1"), "1500.50");
  EXPECT_EQ(d.Texto("//txt"), "Suporte");
}

TEST(WebFiscoTest, CredentialsOfEachEnvironment) {
  const tv::testing::TTempFolder pasta("webfisco");
  TGeracao g(P::proWebFisco);
  g.nfse.Prestador.Usuario = 987654;
  g.nfse.Prestador.Senha = "abcdef";
  TNFSeW_WebFisco& w = WebFisco(g);
  GravarCredenciais(w, pasta);

  // Production: the issuer's own; a password of letters is written 0, and
  // no alert repeats it.
  g.Gerar();
  TDoc d = Envelope(g.xml);
  EXPECT_EQ(d.Texto("//usuario"), "987654");
  EXPECT_EQ(d.Texto("//pass"), "0");
  EXPECT_EQ(d.Texto("//usr"), "11.222.333/0001-81");
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "pass() - Conteúdo inválido"));
  EXPECT_FALSE(NFSeWTeste::TemAlertaCom(g.e(), "abcdef"));

  // Test: the set of the issuer's regime, whatever the record holds.
  w.Ambiente = TDFeTipoAmbiente::taHomologacao;
  g.Gerar();
  TDoc d2 = Envelope(g.xml);
  EXPECT_EQ(d2.Texto("//usuario"), "333333");
  EXPECT_EQ(d2.Texto("//pass"), "444444");
  EXPECT_EQ(d2.Texto("//prf"), "00.000.000/0000-00");
  EXPECT_EQ(d2.Texto("//usr"), "22.222.222/0001-22");
  g.nfse.OptanteSimplesNacional = TnfseSimNao::snSim;
  g.nfse.Prestador.ValorReceitaBruta = Moeda("120000");
  g.nfse.Prestador.DataInicioAtividade = tv::testing::Dia(2020, 2, 1);
  g.Gerar();
  TDoc d3 = Envelope(g.xml);
  EXPECT_EQ(d3.Texto("//usuario"), "111111");
  EXPECT_EQ(d3.Texto("//usr"), "11.111.111/0001-11");
  EXPECT_EQ(d3.Texto("//sssrecbr"), "120000.00");
  EXPECT_EQ(d3.Texto("//ssdtini"), "01/02/2020");

  // A long password's size alert is masked.
  w.Ambiente = TDFeTipoAmbiente::taProducao;
  g.nfse.Prestador.Senha = "12345678";
  g.Gerar();
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "pass() - Tamanho maior que o máximo permitido [***]"));
  EXPECT_FALSE(NFSeWTeste::TemAlertaCom(g.e(), "12345678"));
}

TEST(WebFiscoTest, FirstItemOnlyAndNoItems) {
  TGeracao g(P::proWebFisco);
  for (const char* d : {"Segundo", "Terceiro"}) {
    TItemServicoCollectionItem* it = g.nfse.Servico.ItemServico.New();
    it->Descricao = d;
    it->ValorUnitario = Moeda("9");
  }
  g.nfse.Servico.MunicipioIncidencia = 3509502;
  g.nfse.Servico.CodigoMunicipio = "3509502";
  g.nfse.Servico.Valores.IssRetido = TnfseSituacaoTributaria::stRetencao;
  g.Gerar();
  TDoc d = Envelope(g.xml);
  EXPECT_EQ(d.Texto("//val1"), "1500.50");
  EXPECT_EQ(d.Texto("//txt"), "Suporte");
  EXPECT_EQ(d.Texto("//val2"), "0.00");
  EXPECT_EQ(d.Texto("//val8"), "0.00");
  EXPECT_EQ(d.Texto("//loc"), "3509502");
  EXPECT_EQ(d.Texto("//ret"), "SIM");

  // Without items the first item's value and text are empty, with the
  // alert of the required text; the document is still complete.
  g.nfse.Servico.ItemServico.Clear();
  ASSERT_NO_THROW(g.Gerar());
  TDoc d4 = Envelope(g.xml);
  EXPECT_EQ(d4.Contar("/e/EnvNfe/*"), 129);
  EXPECT_EQ(d4.Texto("//val1"), "0.00");
  EXPECT_EQ(d4.Texto("//txt"), "");
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "txt() - Nenhum valor informado"));
}

}  // namespace
