/*
 * Checks the conversions between enumerations and their texts or codes. The generic lookups pair
 * two lists by position, first with a small local enumeration and then with the document tables.
 * The last test pins numeric positions and enumerator names.
 */
#include <gtest/gtest.h>

#include <array>

#include "dfe/base/dfe_conversao.h"
#include "dfe/base/dfe_ssl_tipos.h"

namespace {

enum class Cor { azul, verde, vermelho };

TEST(DfeConversaoTest, TextoParaEnumAndBack) {
  // "1" stands in rows 0 and 3, for azul and vermelho, so the lookup by text has to choose between
  // them, while each value still finds its own text.
  const std::array<std::string_view, 4> textos = {"1", "ABC", "Ação", "1"};
  const std::array<Cor, 4> valores = {Cor::azul, Cor::verde, Cor::vermelho, Cor::vermelho};
  struct Caso {
    const char* texto;
    bool ok;
    Cor valor;
  } casos[] = {
      {"X", false, Cor::azul},        // a miss gives the first value
      {" 1", false, Cor::azul},       // no trimming
      {"abc", true, Cor::verde},      // letter case ignored
      {"AÇÃO", true, Cor::vermelho},  // accented letters too
      {"1", true, Cor::vermelho},     // the later row wins
  };
  for (const Caso& c : casos) {
    // Starting from the opposite of the expected flag proves that the call sets it on a miss as
    // well as on a hit.
    bool ok = !c.ok;
    EXPECT_EQ(DFeConversao::TextoParaEnum(ok, c.texto, textos, valores), c.valor) << c.texto;
    EXPECT_EQ(ok, c.ok) << c.texto;
  }
  bool ok = false;
  EXPECT_EQ(DFeConversao::TextoParaEnum(ok, "2", {"1", "2"}, {10, 20}), 20);
  EXPECT_TRUE(ok);
  EXPECT_EQ(DFeConversao::EnumParaTexto(Cor::vermelho, textos, valores), "1");
  // A value found in no row gives an empty text.
  EXPECT_EQ(DFeConversao::EnumParaTexto(Cor::azul, {"a"}, {Cor::verde}), "");
}

TEST(DfeConversaoTest, DocumentTables) {
  EXPECT_EQ(DFeConversao::FormaEmissaoParaCodigo(TDFeTipoEmissao::teNormal), "1");
  EXPECT_EQ(DFeConversao::FormaEmissaoParaCodigo(TDFeTipoEmissao::teOffLine), "9");
  EXPECT_EQ(DFeConversao::AmbienteParaCodigo(TDFeTipoAmbiente::taProducao), "1");
  EXPECT_EQ(DFeConversao::AmbienteParaCodigo(TDFeTipoAmbiente::taHomologacao), "2");
  // The names follow no single pattern: some values give an empty text and one keeps its "te"
  // prefix, so they cannot be derived from the enumerators.
  struct {
    TDFeTpEvento v;
    const char* nome;
  } eventos[] = {
      {TDFeTpEvento::teNaoMapeado, "NaoMapeado"},
      {TDFeTpEvento::teCCe, "CCe"},
      {TDFeTpEvento::teautorizadoRedespIntermed, "AutorizadoRedespIntermed"},
      {TDFeTpEvento::teCancSubst, "CancelamentoPorSubstituicao"},
      {TDFeTpEvento::teComprEntrega, ""},
      {TDFeTpEvento::tePagamentoOperacao, ""},
      {TDFeTpEvento::teComprEntregaNFe, "teComprEntregaNFe"},
      {TDFeTpEvento::teAtorInteressadoNFe, "AtorInteressadoNFe"},
  };
  for (const auto& e : eventos) EXPECT_EQ(DFeConversao::TipoEventoParaTexto(e.v), e.nome);
  EXPECT_EQ(static_cast<int>(TDFeTpEvento::teAtorInteressadoNFe), 66);
}

TEST(DfeConversaoTest, StoredOrdinalsAreFixed) {
  // Inserting or reordering an enumerator before one of these shifts its number and fails here;
  // new ones can only go after them without changing what an already stored number means.
  EXPECT_EQ(static_cast<int>(TDFeTipoCampo::tcNumStr), 18);
  EXPECT_EQ(static_cast<int>(TDFeTipoCampo::tcDatHorCFe), 15);
  EXPECT_EQ(static_cast<int>(TSSLLib::libCustom), 5);
  EXPECT_EQ(static_cast<int>(TSSLCryptLib::cryWinCrypt), 3);
  EXPECT_EQ(static_cast<int>(TSSLHttpLib::httpIndy), 4);
  EXPECT_EQ(static_cast<int>(TSSLXmlSignLib::xsLibXml2), 4);
  EXPECT_EQ(static_cast<int>(TSSLType::LT_SSHv2), 7);
  EXPECT_EQ(static_cast<int>(TSSLDgst::dgstSHA512), 7);
  EXPECT_EQ(static_cast<int>(TSSLHashOutput::outBinary), 2);
  EXPECT_EQ(static_cast<int>(TSSLStoreLocation::slSmartCard), 4);
  EXPECT_EQ(static_cast<int>(TSSLTipoCertificado::tpcA3), 2);
  EXPECT_EQ(NomeEnumeracao(TSSLType::LT_TLSv1_3), "LT_TLSv1_3");
  EXPECT_EQ(NomeEnumeracao(TSSLDgst::dgstRMD160), "dgstRMD160");
}

}  // namespace
