// The SP RPS: the signed summary verified by openssl, decimals without
// zeros, the rate text, document fields and the provider rules.
#include "nfse_writers/nfsew_sp.h"

#include <gtest/gtest.h>

#include "dfe/ssl/dfe_ssl.h"
#include "helpers/base64.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "nfsew_teste_util.h"
#include "testing/certs/certificados_teste.h"
#include "testing/temp_folder.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;
using NFSeWTeste::TGeracao;

// Follows the signature from end to end: build the summary, sign it, store it in the note,
// generate, and then verify what the XML really carries with a tool that shares no code with the
// writer.
TEST(SPTest, SignedSummaryVerifiesWithOpenssl) {
  TGeracao g(P::proSP);
  g.nfse.IdentificacaoRps.Serie = "Ç1";
  g.nfse.TipoTributacaoRPS = TnfseTTributacaoRPS::ttTribnoMun;
  const std::string resumo = TNFSeW_SP::ResumoAssinatura(g.nfse);
  // Fixed widths again: 8 + 5 + 12 + 8 + 3 + 15 + 15 + 5 + 1 + 14 = 86. The 1 before the last
  // field marks a CPF, which is padded to the 14 digits of a CNPJ.
  EXPECT_EQ(resumo, std::string("00012345") + "Ç1   " + "000000000123" + "20240517" + "T" + "N" +
                        "N" + "000000000150050" + "000000000000000" + "00107" + "1" +
                        "00012345678909");
  EXPECT_EQ(tv::Utf8Length(resumo), 86u);

  const auto& certs = tv::testing::TCertificadosIcp::Obter();
  TDFeSSL ssl;
  // The library, the file and the password have to be set before CarregarCertificado(), which
  // reads the key used for signing.
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  ssl.SetArquivoPFX(certs.Empresa.Pfx.string());
  ssl.SetSenha(certs.Empresa.Senha);
  ssl.CarregarCertificado();
  // The signature covers the Windows-1252 bytes. The same conversion is used for the file given to
  // openssl below; UTF-8 bytes would differ at the accented letter and the verification would
  // fail.
  g.nfse.Assinatura =
      ssl.CalcHash(tv::ToAnsi(resumo).bytes, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true);
  g.Gerar();
  const TDoc d(g.xml);
  ASSERT_TRUE(d.Ok());
  const std::string assinatura = d.Texto("/RPS/Assinatura");
  EXPECT_EQ(assinatura, g.nfse.Assinatura);

  const tv::testing::TTempFolder pastaTemporaria("nfsew_sp");
  const auto& pasta = pastaTemporaria.Path();
  tv::testing::WriteFile(pasta / "sp_resumo.txt", tv::ToAnsi(resumo).bytes);
  std::string binaria;
  // The XML holds Base64 text, while openssl expects the raw signature bytes.
  ASSERT_TRUE(ZAVaUtil::DecodificarBase64(assinatura, binaria));
  tv::testing::WriteFile(pasta / "sp_assinatura.bin", binaria);
  // The verification takes a public key, so it is first extracted from the certificate.
  tv::testing::WriteFile(
      pasta / "sp_pub.pem",
      tv::testing::SaidaOpenSsl({"x509", "-pubkey", "-noout", "-in", certs.Empresa.Crt.string()}));
  const std::string saida = tv::testing::SaidaOpenSsl(
      {"dgst", "-sha1", "-verify", (pasta / "sp_pub.pem").string(), "-signature",
       (pasta / "sp_assinatura.bin").string(), (pasta / "sp_resumo.txt").string()});
  EXPECT_NE(saida.find("Verified OK"), std::string::npos) << saida;
}

// An intermediary adds 16 characters to the usual 86: the mark 2 for a CNPJ, its 14 digits and S
// for withheld ISS, 102 in all.
TEST(SPTest, SummaryWithIntermediary) {
  TNFSe n;
  NFSeWTeste::PreencherRps(n);
  n.IntermediarioServico.CpfCnpj = "11.222.333/0001-81";
  n.IntermediarioServico.IssRetido = TnfseSituacaoTributaria::stRetencao;
  const std::string r = TNFSeW_SP::ResumoAssinatura(n);
  EXPECT_EQ(r.size(), 102u);
  EXPECT_EQ(r.substr(86), "211222333000181S");
}

TEST(SPTest, GoldenDocumentAndDecimals) {
  TGeracao g(P::proSP);
  // Prefix and address are configured, yet the document must still open with a plain RPS tag.
  g.cfg.Prefixo4 = "ns1:";
  g.cfg.URL = "http://www.prefeitura.sp.gov.br/nfe";
  g.nfse.Assinatura = "QUJD";
  // A whole amount is written without decimals, as 1500, while 1500.5 at the end of the test keeps
  // both places, as 1500.50.
  g.nfse.Servico.Valores.ValorServicos = Currency::FromInt(1500);
  g.nfse.Servico.Valores.Aliquota = 2;
  // Only the digits of the number go into the file name, 15.xml.
  g.nfse.IdentificacaoRps.Numero = "RPS-15";
  g.nfse.TipoTributacaoRPS = TnfseTTributacaoRPS::ttTribforaMun;
  g.Gerar();
  const TDoc d(g.xml);
  ASSERT_TRUE(d.Ok());
  EXPECT_EQ(g.xml.rfind("<RPS>", 0), 0u);
  EXPECT_EQ(d.Texto("/RPS/ValorServicos"), "1500");
  EXPECT_EQ(d.Texto("/RPS/ValorDeducoes"), "0");
  // A zero PIS is left out, unlike the deductions, which are written as 0.
  EXPECT_EQ(d.Contar("/RPS/ValorPIS"), 0);
  EXPECT_EQ(d.Texto("/RPS/AliquotaServicos"), "0.02");
  EXPECT_EQ(d.Texto("/RPS/TributacaoRPS"), "F");
  EXPECT_EQ(d.Texto("/RPS/MunicipioPrestacao"), "3550308");
  EXPECT_EQ(d.Texto("/RPS/CPFCNPJTomador/CPF"), "12345678909");
  EXPECT_EQ(d.Contar("/RPS/EnderecoTomador"), 1);
  EXPECT_EQ(g.w.NFSeWClass().ObterNomeArquivo(), "15.xml");
  // Suppressing decimals must not remain switched on in the generator once the document is done.
  EXPECT_FALSE(g.e().Gerador.Opcoes.SuprimirDecimais);
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("sp.xml", g.xml));

  g.nfse.Servico.Valores.ValorServicos = Currency::FromDouble(1500.5);
  g.Gerar();
  EXPECT_EQ(TDoc(g.xml).Texto("/RPS/ValorServicos"), "1500.50");
}

// proSP writes the rate as a fraction, so 2.5 becomes 0.025. proNotaBlu keeps the percentage with
// at least two decimals, so 2 becomes 2.00 and 2.125 stays whole. Zero and negative rates give 0.
TEST(SPTest, RateTextByProvider) {
  struct Caso {
    P provedor;
    double taxa;
    const char* texto;
  } casos[] = {
      {P::proSP, 2, "0.02"},      {P::proSP, 2.5, "0.025"},        {P::proSP, 0, "0"},
      {P::proNotaBlu, 2, "2.00"}, {P::proNotaBlu, 2.125, "2.125"}, {P::proNotaBlu, -1, "0"}};
  for (const Caso& c : casos) {
    TGeracao g(c.provedor);
    g.nfse.Servico.Valores.Aliquota = c.taxa;
    g.Gerar();
    EXPECT_EQ(TDoc(g.xml).Texto("/RPS/AliquotaServicos"), c.texto) << c.taxa;
  }
}

// Looks at values that have no code and at incomplete documents, and then at when the place of
// service is written.
TEST(SPTest, CodesDocumentsAndPlaceOfService) {
  TGeracao g(P::proNotaBlu);
  g.nfse.IdentificacaoRps.Tipo = TnfseTipoRPS::trNone;
  g.nfse.Servico.Valores.IssRetido = TnfseSituacaoTributaria::stSubstituicao;
  // Ten digits are padded to the eleven of a CPF. The result fails the CPF check and raises an
  // alert, but it is still written.
  g.nfse.Tomador.IdentificacaoTomador.CpfCnpj = "1234567891";
  g.nfse.IntermediarioServico.CpfCnpj = "11.222.333/0001-81";
  g.nfse.IntermediarioServico.IssRetido = TnfseSituacaoTributaria::stSubstituicao;
  g.nfse.TipoTributacaoRPS = TnfseTTributacaoRPS::ttTribforaMun;
  g.Gerar();
  const TDoc d(g.xml);
  ASSERT_TRUE(d.Ok());
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "/TipoRPS() - Nenhum valor informado"));
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "/ISSRetido() - Nenhum valor informado"));
  EXPECT_EQ(d.Texto("/RPS/CPFCNPJTomador/CPF"), "01234567891");
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "/CPF(CPF) - Conteúdo inválido"));
  EXPECT_EQ(d.Texto("/RPS/CPFCNPJIntermediario/CNPJ"), "11222333000181");
  // The intermediary's flag is omitted when its situation has no code, whereas the note's own
  // ISSRetido raises an alert for the same situation.
  EXPECT_EQ(d.Contar("/RPS/ISSRetidoIntermediario"), 0);
  // The same kind of taxation outside the municipality does give MunicipioPrestacao under proSP.
  EXPECT_EQ(d.Contar("/RPS/MunicipioPrestacao"), 0);

  // For these two kinds the tax is due in the municipality itself, so even proSP writes no place
  // of service.
  for (auto trib : {TnfseTTributacaoRPS::ttTribnoMun, TnfseTTributacaoRPS::ttTribnoMunIsento}) {
    TGeracao s(P::proSP);
    s.nfse.TipoTributacaoRPS = trib;
    // Without a document the whole CPFCNPJTomador group goes, but the taker's name is still
    // written.
    s.nfse.Tomador.IdentificacaoTomador.CpfCnpj.clear();
    s.Gerar();
    const TDoc ds(s.xml);
    EXPECT_EQ(ds.Contar("/RPS/MunicipioPrestacao"), 0);
    EXPECT_EQ(ds.Contar("/RPS/CPFCNPJTomador"), 0);
    EXPECT_EQ(ds.Texto("/RPS/RazaoSocialTomador"), "Jose da Silva");
  }
}

}  // namespace
