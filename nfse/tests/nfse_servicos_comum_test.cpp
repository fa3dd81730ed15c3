// The texts, limits, batch figures and file prefixes the NFS-e operations
// share.
#include "nfse/base/nfse_servicos_comum.h"

#include <gtest/gtest.h>

#include "helpers/date_time.h"
#include "nfse/tests/nfse_teste_util.h"
#include "nfse_readers/nfse_ret_comum.h"

using namespace NFSeServicos;

TEST(NFSeServicosComum, MensagensDoReciboEBlocos) {
  // L000 and A0000 are codes that do not make a receipt a failure. The comparison is case
  // sensitive, so l000 counts, and so does a message with no code.
  EXPECT_FALSE(MensagemConta("L000"));
  EXPECT_FALSE(MensagemConta("A0000"));
  EXPECT_TRUE(MensagemConta("l000"));
  EXPECT_TRUE(MensagemConta("E4"));
  EXPECT_TRUE(MensagemConta(""));

  const TDateTime quando = tv::EncodeDateTime(2026, 12, 19, 10, 20, 30, 0);
  EXPECT_EQ(CabecalhoRecibo(TLayOutNFSe::LayNfseRecepcaoLoteSincrono, "15", quando, "P-1", "ABRASFv2"),
            "Método........ : Enviar Lote - Síncrono\r\nNumero do Lote : 15\r\n"
            "Recebimento... : 19/12/2026 10:20:30\r\nProtocolo..... : P-1\r\nProvedor...... : ABRASFv2\r\n");
  // No receipt time: the line stays, empty.
  EXPECT_NE(CabecalhoRecibo(TLayOutNFSe::LayNfseRecepcaoLote, "", 0, "", "X").find("Recebimento... : \r\n"),
            std::string::npos);

  TMsgRetornoItem m;
  m.Codigo = "E4";
  m.Mensagem = "RPS já informado";
  m.Correcao = "Consulte";
  // Msg starts with text to show that the message is appended. It gets the message and correction
  // lines, while aMsg gets the labelled block with method, code and provider.
  std::string Msg = "a\r\n", aMsg;
  AcrescentarMensagem(Msg, aMsg, TLayOutNFSe::LayNfseRecepcaoLote, m, "GINFES");
  EXPECT_EQ(Msg, "a\r\nRPS já informado\r\nConsulte\r\n");
  EXPECT_EQ(aMsg,
            "Método..... : Enviar Lote\r\nCódigo Erro : E4\r\nMensagem... : RPS já informado\r\n"
            "Correção... : Consulte\r\nProvedor... : GINFES\r\n");
}

TEST(NFSeServicosComum, TamanhoDosDadosEmCaracteres) {
  // The limit is 500 x 1024 = 512000 characters, inclusive. One more fails, yet the text still
  // says 500, because 512001 / 1024 is shown as a whole number.
  EXPECT_EQ(ErroTamanhoDadosMsg(std::string(512000, 'a')), "");
  EXPECT_EQ(ErroTamanhoDadosMsg(std::string(512001, 'a')),
            "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 Kbytes");
  // Characters, not bytes: 300000 two-byte letters are 300000 characters.
  std::string acentos;
  // These letters take 600000 bytes, so a check by byte length would wrongly refuse them.
  for (int i = 0; i < 300000; ++i) acentos += "ã";
  EXPECT_EQ(ErroTamanhoDadosMsg(acentos), "");
}

TEST(NFSeServicosComum, TotaisDoLoteEmPontoFixo) {
  tv::testing::TTempFolder pasta;
  auto c = NFSeTeste::ComProvedor(pasta, "ABRASFv2");
  TNotasFiscais& notas = c->NotasFiscais();
  // An empty list is accepted and gives zero.
  EXPECT_EQ(TotaisLote(notas).QtdTributos, 0);

  // The dates are out of order on purpose: the earliest is the second and the latest the third, so
  // taking the first and last invoices would give a wrong period.
  const TDateTime d1 = tv::EncodeDate(2026, 12, 10), d2 = tv::EncodeDate(2026, 12, 3),
                  d3 = tv::EncodeDate(2026, 12, 20);
  for (TDateTime d : {d1, d2, d3}) {
    TNFSe& n = notas.Add().NFSe();
    n.DataEmissao = d;
    // 0.1 three times: a floating-point sum would not be 0.3 exactly.
    n.Servico.Valores.ValorServicos = Currency::FromRaw(1000);
    // Raw units are ten-thousandths, so these are 0.0001, 0.0002 and 0.0003. Such small amounts
    // would vanish if the sums were rounded to cents.
    n.Servico.Valores.ValorIss = Currency::FromRaw(1);
    n.Servico.Valores.ValorPis = Currency::FromRaw(2);
    n.Servico.Valores.ValorCsll = Currency::FromRaw(3);
  }
  notas.Items(1).NFSe().Servico.Valores.AliquotaPis = Currency::FromRaw(65);
  notas.Items(2).NFSe().Servico.Valores.AliquotaIr = Currency::FromRaw(150);
  // The expected count of 2 matches the two positive rates, PIS and IR. The negative CSLL rate
  // adds nothing, and neither do tax values on an invoice without a rate.
  notas.Items(2).NFSe().Servico.Valores.AliquotaCsll = Currency::FromRaw(-1);

  const TTotaisLote t = TotaisLote(notas);
  EXPECT_EQ(t.DataInicial, d2);
  EXPECT_EQ(t.DataFinal, d3);
  EXPECT_EQ(t.QtdTributos, 2);
  EXPECT_EQ(t.ValorServicos.raw, 3000);
  EXPECT_EQ(t.ValorIss.raw, 3);
  // PIS and CSLL over three invoices: 3 x (2 + 3) = 15. ISS is kept out of this sum and totalled
  // on its own as 3.
  EXPECT_EQ(t.ValorTributos.raw, 15);
  EXPECT_EQ(t.ValorDeducoes.raw, 0);
}

TEST(NFSeServicosComum, PrefixosDosArquivos) {
  // Punctuation and blanks are dropped so that the protocol can be part of a file name; the digits
  // keep their order.
  EXPECT_EQ(PrefixoConsultaLote("12-34.5"), "12345");
  EXPECT_EQ(PrefixoConsultaLote(" (1/2,3) "), "123");
  // Day zero of TDateTime is 30/12/1899, so absent dates still give a prefix of two eight-digit
  // dates.
  EXPECT_EQ(PrefixoConsultaNFSe(0, 0), "1899123018991230");
  EXPECT_EQ(PrefixoConsultaNFSe(tv::EncodeDate(2026, 1, 2), tv::EncodeDate(2026, 12, 31)), "2026010220261231");
}

TEST(NFSeServicosComum, SituacaoDoLote) {
  using enum TnfseProvedor;
  // One row is a provider, the situation code it answered, whether the batch is still waiting, and
  // the text shown for the code.
  struct Caso {
    TnfseProvedor p;
    const char* sit;
    bool aguardando;
    const char* texto;
  } casos[] = {
      {proGINFES, "2", true, "Lote não Processado."},
      {proGINFES, "1", false, "Lote não Recebido."},
      {proGINFES, "3", false, "Lote Processado com Erro."},
      {proGINFES, "4", false, "Lote Processado com Sucesso."},
      {proGINFES, "", false, "Lote não Recebido."},
      {proGINFES, "Erro", false, "Lote não Recebido."},
      {proEquiplano, "1", true, "Aguardando processamento"},
      {proEquiplano, "2", false, "Não Processado, lote com erro"},
      {proEquiplano, "3", false, "Lote Processado com sucesso"},
      {proEquiplano, "4x", false, "Lote Processado com avisos"},
      {proEL, "1", true, "Aguardando processamento"},
      {proEL, "3", false, "Lote Processado com avisos"},
      {proEL, "4", false, "Lote Processado com sucesso"},
      {proEL, "", false, ""},
      {proEL, "9", false, ""},
  };
  // The same digit differs by provider: 1 is final for GINFES but means waiting for Equiplano and
  // EL. Unlisted codes differ too: GINFES falls back to "Lote não Recebido.", Equiplano gives the
  // warnings text for 4x, and EL gives an empty text.
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.sit) + " " + std::to_string(int(k.p)));
    EXPECT_EQ(SituacaoAguardando(k.p, k.sit), k.aguardando);
    EXPECT_EQ(TextoSituacaoLote(k.p, k.sit), k.texto);
  }
  EXPECT_EQ(MensagemSituacaoLote(proGINFES, "7", "4"),
            "Método........ : Consultar Situação do Lote\r\nNumero do Lote : 7\r\n"
            "Situação...... : 4-Lote Processado com Sucesso.\r\n");
}

TEST(NFSeServicosComum, CancelamentoESubstituicao) {
  // Either sign is enough: the number 1, or an accepted text when the number is 0.
  EXPECT_TRUE(CancelamentoConcluido(1, ""));
  EXPECT_FALSE(CancelamentoConcluido(0, ""));
  // true passes in these three casings, but S must be a capital: the lower-case s is in the
  // refused list.
  for (const char* s : {"true", "True", "TRUE", "S"}) EXPECT_TRUE(CancelamentoConcluido(0, s)) << s;
  for (const char* s : {"s", "N", "false", "verdadeiro"}) EXPECT_FALSE(CancelamentoConcluido(0, s)) << s;

  // Two fixed-width fields, zero-filled on the left: 8 digits, 00000123, then 12 digits,
  // 000000000045.
  EXPECT_EQ(TextoAssinaturaCancelamento("123", "45"), "00000123000000000045");
  // A value longer than its field is cut on the right: the 9 is dropped, which keeps the text at
  // 20 characters.
  EXPECT_EQ(TextoAssinaturaCancelamento("123456789", "1"), "12345678000000000001");

  // ProTecnos takes the bare number, while WebISSv2 gets the sub prefix.
  EXPECT_EQ(IdSubstituicao(TnfseProvedor::ProTecnos, "12"), "12");
  EXPECT_EQ(IdSubstituicao(TnfseProvedor::proWebISSv2, "12"), "sub12");
}

TEST(NFSeServicosComum, EnvioGenericoEmSoap11) {
  const std::string env = EnvelopeSoap11("<a versao=\"1\"/>");
  EXPECT_NE(env.find("xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""), std::string::npos);
  EXPECT_EQ(ConteudoCorpoSoap(env), "<a versao=\"1\"/>");
  // Just the soap prefix that EnvelopeSoap11 writes is recognised. A body under another prefix, or
  // no envelope at all, yields an empty text and no exception.
  EXPECT_EQ(ConteudoCorpoSoap("<S:Envelope><S:Body><r>1</r></S:Body></S:Envelope>"), "");
  EXPECT_EQ(ConteudoCorpoSoap("<x/>"), "");
}

TEST(NFSeServicosComum, ReescritasDeTinusEDSFSJC) {
  using enum TnfseProvedor;
  const std::string dados =
      "<ConsultarNfseEnvio xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><u>https://prod.example.test/x</u>"
      "</ConsultarNfseEnvio>";
  // host is the production host to be replaced; its default lets a single row leave it empty.
  struct Caso {
    TnfseProvedor p;
    int municipio;
    bool producao;
    std::string esperado;
    std::string host = "prod.example.test";
  };
  // Tinus renames the operation's root to Arg in 2611606 but not in 2403251. For DSFSJC one slash
  // of the namespace goes, while the address inside the body keeps both. WebISSv2 passes through
  // untouched, even in homologation.
  const Caso casos[] = {
      {proTinus, 2403251, true, dados},
      {proTinus, 2611606, true,
       "<Arg xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><u>https://prod.example.test/x</u></Arg>"},
      // The host swap in homologation applies in every municipality.
      {proTinus, 2403251, false,
       "<ConsultarNfseEnvio xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><u>https://homol.example.test/x</u>"
       "</ConsultarNfseEnvio>"},
      // No host in the provider file: nothing to swap.
      {proTinus, 2403251, false, dados, ""},
      {proDSFSJC, 2403251, false,
       "<ConsultarNfseEnvio xmlns=\"http:/www.abrasf.org.br/nfse.xsd\"><u>https://prod.example.test/x</u>"
       "</ConsultarNfseEnvio>"},
      {proWebISSv2, 2611606, false, dados},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::to_string(int(k.p)) + " " + std::to_string(k.municipio));
    EXPECT_EQ(ReescreverDadosProvedor(k.p, dados, "ConsultarNfseEnvio", k.municipio, k.producao, k.host,
                                      "homol.example.test"),
              k.esperado);
  }
}
