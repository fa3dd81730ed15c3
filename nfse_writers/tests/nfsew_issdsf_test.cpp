// The ISSDSF and Siat RPS: the signature against iconv and sha1sum, the
// differences of the two writers, SIAFI codes and the substituted RPS.
#include "nfse_writers/nfsew_issdsf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "nfsew_teste_util.h"
#include "platform/process/process.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;
using NFSeWTeste::TGeracao;
namespace fs = std::filesystem;

// Sets what the signature tests need on top of the common data. The accented series has different
// bytes in UTF-8 and Windows-1252, the time of day must not show up in the signed date, and the
// telephone is to be split into area code and number.
void PreencherDSF(TGeracao& g) {
  g.nfse.DataEmissaoRps = tv::EncodeDate(2024, 5, 17) + tv::EncodeTime(8, 0, 0, 0);
  g.nfse.IdentificacaoRps.Serie = "É1";
  g.nfse.Servico.Tributacao = TTributacao::ttTributavel;
  g.nfse.PrestadorServico.Contato.Telefone = "(19) 3333-4444";
}

// printf '%s' "$S" | iconv -f UTF-8 -t WINDOWS-1252 | sha1sum, through files.
std::string Sha1PorFerramentas(const std::string& s) {
  // The process id in both names keeps test processes running at the same time from overwriting
  // each other's files.
  const fs::path dir = fs::temp_directory_path();
  const fs::path utf8 = dir / ("dsf_" + std::to_string(getpid()) + ".u8");
  const fs::path ansi = dir / ("dsf_" + std::to_string(getpid()) + ".ansi");
  // The stream is a temporary, so it is closed and flushed at the end of this statement, before
  // iconv opens the file.
  std::ofstream(utf8, std::ios::binary) << s;
  tv::process::TOpcoesInicio op;
  // The tools are named without a folder, so they have to be looked up in the PATH.
  op.ProcurarNoPath = true;
  std::string saida;
  EXPECT_EQ(tv::process::ExecutarCapturando(
                {"iconv", "-f", "UTF-8", "-t", "WINDOWS-1252", "-o", ansi.string(), utf8.string()},
                saida, op),
            0);
  EXPECT_EQ(tv::process::ExecutarCapturando({"sha1sum", ansi.string()}, saida, op), 0);
  fs::remove(utf8);
  fs::remove(ansi);
  // sha1sum prints 40 hexadecimal digits and then the file name; only the digits are wanted.
  return saida.substr(0, 40);
}

// Checks the signature in two steps: the text to be signed against a literal, and then its hash
// against external tools, so a mistake in the field layout can be told from one in encoding or
// hashing.
TEST(ISSDSFTest, GoldenDocumentAndSignature) {
  TGeracao g(P::proIssDSF, "id");
  PreencherDSF(g);
  g.Gerar();
  const TDoc d(g.xml);
  ASSERT_TRUE(d.Ok());
  // The fields have fixed widths: 11 + 5 + 12 + 8 + 2 + 1 + 1 + 15 + 15 + 10 + 14 = 94. Numbers
  // are padded with zeros on the left and the series with blanks on the right; amounts are in
  // cents, so 1500.50 becomes 150050.
  const std::string esperado = std::string("00000012345") + "É1   " + "000000000123" + "20240517" +
                               "T " + "N" + "N" + "000000000150050" + "000000000000000" +
                               "0006201501" + "00012345678909";
  const std::string texto = NFSeEscrita::TextoAssinaturaDSF(g.nfse, "N");
  EXPECT_EQ(texto, esperado);
  // The length is counted in characters, because the accented letter takes two bytes in UTF-8 and
  // size() would give 95.
  EXPECT_EQ(tv::Utf8Length(texto), 94u);
  EXPECT_EQ(d.Texto("/RPS/Assinatura"), Sha1PorFerramentas(esperado));
  EXPECT_EQ(d.Texto("/RPS/@id"), "rps:123");
  // The element drops the accent, while the signed text above keeps it.
  EXPECT_EQ(d.Texto("/RPS/SerieRPS"), "E1");
  EXPECT_EQ(d.Texto("/RPS/SeriePrestacao"), "99");
  // The municipality is written with its SIAFI code, not with the seven-digit code held in the
  // data.
  EXPECT_EQ(d.Texto("/RPS/CidadeTomador"), "7107");
  EXPECT_EQ(d.Texto("/RPS/CidadeTomadorDescricao"), "Sao Paulo/SP");
  EXPECT_EQ(d.Texto("/RPS/DDDPrestador"), "19");
  EXPECT_EQ(d.Texto("/RPS/TelefonePrestador"), "33334444");
  EXPECT_EQ(d.Texto("/RPS/TipoRecolhimento"), "A");
  EXPECT_EQ(d.Contar("/RPS/MotCancelamento"), 0);
  EXPECT_EQ(d.Contar("/RPS/Itens/Item"), 1);
  EXPECT_EQ(d.Contar("/RPS/Deducoes"), 0);
  EXPECT_EQ(d.Contar("/RPS/CodigoServico"), 0);
  EXPECT_EQ(d.Contar("/RPS/DocTomadorEstrangeiro"), 1);
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("issdsf.xml", g.xml));
}

// Combines the cases in which a field has no valid value, each of which must leave an alert and
// still give a well-formed document.
TEST(ISSDSFTest, SubstitutionCancellationAndNegativeAmount) {
  TGeracao g(P::proIssDSF, "id");
  PreencherDSF(g);
  g.nfse.Servico.Valores.IssRetido = TnfseSituacaoTributaria::stSubstituicao;
  g.nfse.Status = TnfseStatusRPS::srCancelado;
  // Deductions above the 1500.50 of services give 1500.50 - 2000 = -499.50.
  g.nfse.Servico.Valores.ValorDeducoes = Currency::FromDouble(2000);
  g.nfse.RpsSubstituido.Numero = "120";
  g.nfse.NfseSubstituida = "88";
  g.Gerar();
  const TDoc d(g.xml);
  ASSERT_TRUE(d.Ok());
  const std::string texto = NFSeEscrita::TextoAssinaturaDSF(g.nfse, "C");
  // One character less than the usual 94: this withholding situation has no letter, so nothing
  // stands between the C and the amount.
  EXPECT_EQ(tv::Utf8Length(texto), 93u);
  // The negative difference is signed without its minus sign, as 49950 cents; the alert checked
  // below is what reports it.
  EXPECT_NE(texto.find("T C000000000049950"), std::string::npos) << texto;
  EXPECT_EQ(d.Texto("/RPS/Assinatura"), Sha1PorFerramentas(texto));
  EXPECT_EQ(d.Texto("/RPS/SituacaoRPS"), "C");
  EXPECT_EQ(d.Contar("/RPS/MotCancelamento"), 1);
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "/MotCancelamento() - Nenhum valor informado"));
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "/TipoRecolhimento() - Nenhum valor informado"));
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(
      g.e(), "/Assinatura() - Valor dos serviços menos deduções negativo"));
  // Only the number of the substituted RPS was set, and its series comes out as NF.
  EXPECT_EQ(d.Texto("/RPS/SerieRPSSubstituido"), "NF");
  EXPECT_EQ(d.Texto("/RPS/NumeroNFSeSubstituida"), "88");
  EXPECT_EQ(d.Texto("/RPS/NumeroRPSSubstituido"), "120");
}

// Runs the same data through three providers and checks the three points where their documents
// differ, so a change made for one of them shows if it spreads to the others.
TEST(ISSDSFTest, WriterDifferences) {
  struct Caso {
    P provedor;
    bool docEstrangeiro;
    const char* codigoServico;  // nullptr: absent
    const char* valorUnitario;
  } casos[] = {
      {P::proIssDSF, true, nullptr, "1500.50"},
      {P::proCTA, false, "0105", "1500.50"},
      {P::proSiat, true, nullptr, "1500.5000"},
  };
  for (const Caso& c : casos) {
    TGeracao g(c.provedor, "id");
    PreencherDSF(g);
    // Where CodigoServico is written, the dot goes and the digits are padded to four: 1.05 becomes
    // 0105.
    g.nfse.Servico.ItemListaServico = "1.05";
    g.Gerar();
    const TDoc d(g.xml);
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(d.Contar("/RPS/DocTomadorEstrangeiro"), c.docEstrangeiro ? 1 : 0);
    // Texto gives an empty string for an absent element, so nullptr is mapped to that; building a
    // std::string from nullptr would be undefined.
    EXPECT_EQ(d.Texto("/RPS/CodigoServico"), c.codigoServico ? c.codigoServico : "");
    EXPECT_EQ(d.Texto("/RPS/Itens/Item/ValorUnitario"), c.valorUnitario);
  }
}

// Separates three kinds of municipality code: empty, short, and not a number.
TEST(ISSDSFTest, MunicipalityCodes) {
  {
    TGeracao g(P::proSiat, "id");
    // An empty code is tolerated: the element stays, empty, and an alert is raised.
    g.nfse.Tomador.Endereco.CodigoMunicipio.clear();
    g.nfse.Servico.CodigoMunicipio = "1234";
    g.Gerar();
    const TDoc d(g.xml);
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(d.Contar("/RPS/CidadeTomador[. = '']"), 1);
    EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "/CidadeTomador() - Nenhum valor informado"));
    // A code of at most four digits passes unchanged.
    EXPECT_EQ(d.Texto("/RPS/MunicipioPrestacao"), "1234");
  }
  TGeracao g(P::proSiat, "id");
  // Text that is not a number stops the generation with an exception, whose message names the
  // field and quotes its value.
  g.nfse.Tomador.Endereco.CodigoMunicipio = "35A";
  try {
    g.Gerar();
    // Reached only when Gerar() does not throw, which would otherwise let the test pass unnoticed.
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Tomador.Endereco.CodigoMunicipio: '35A' is not a valid integer value");
  }
}

// The lack of an identifier name is reported by an alert and must not leave a broken attribute
// behind.
TEST(ISSDSFTest, EmptyIdentifierKeepsTheDocumentWellFormed) {
  TGeracao g(P::proIssDSF, "");
  g.Gerar();
  EXPECT_TRUE(TDoc(g.xml).Ok());
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "Identificador não configurado"));
}

}  // namespace
