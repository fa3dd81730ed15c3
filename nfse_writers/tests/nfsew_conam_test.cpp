// The CONAM RPS: golden document with two Reg30 items, the totals of the
// retentions, the taker rules and the e-mail list.
#include <gtest/gtest.h>

#include "nfse_writers/nfsew.h"
#include "nfse_writers/nfsew_conam.h"
#include "nfsew_teste_util.h"
#include "testing/builders.h"

namespace {

using P = TnfseProvedor;
using NFSeWTeste::TDoc;
using NFSeWTeste::TGeracao;
using tv::testing::Moeda;

// The cast to a reference throws std::bad_cast if the writer is not the CONAM one, so a wrong
// layout fails at once. The tests use it to read the totals kept on the writer.
TNFSeW_CONAM& Conam(TGeracao& g) { return dynamic_cast<TNFSeW_CONAM&>(g.w.NFSeWClass()); }

// Sets two of the taxes, so two items are expected, with a total of 6.50 + 30.00 = 36.50.
void ComRetencoes(TNFSe& n) {
  n.Servico.Valores.AliquotaPis = Moeda("0.65");
  n.Servico.Valores.ValorPis = Moeda("6.50");
  n.Servico.Valores.AliquotaCofins = Moeda("3.00");
  n.Servico.Valores.ValorCofins = Moeda("30.00");
}

TEST(CONAMTest, GoldenDocumentWithTwoRetentions) {
  TGeracao g(P::proCONAM);
  ComRetencoes(g.nfse);
  g.nfse.DataEmissaoRps = tv::testing::Dia(2024, 5, 17);
  // The addresses in the list fill the elements from Email2 onwards, in the order they were added.
  g.nfse.email.New()->emailCC = "a@example.com";
  g.nfse.email.New()->emailCC = "b@example.com";
  // The apostrophe becomes a blank and the name goes to upper case: SANT ANA.
  g.nfse.Tomador.Endereco.xMunicipio = "Sant'Ana";
  g.Gerar();
  ASSERT_TRUE(g.Doc().Ok());
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("conam.xml", g.xml));
  TDoc d = g.Doc();
  EXPECT_EQ(d.Contar("/Reg20Item/Reg30/Reg30Item"), 2);
  EXPECT_EQ(d.Texto("/Reg20Item/Reg30/Reg30Item[1]/TributoSigla"), "PIS");
  EXPECT_EQ(d.Texto("/Reg20Item/Reg30/Reg30Item[2]/TributoValor"), "30,00");
  EXPECT_EQ(d.Texto("/Reg20Item/Email2"), "a@example.com");
  EXPECT_EQ(d.Texto("/Reg20Item/Email3"), "b@example.com");
  EXPECT_EQ(d.Texto("/Reg20Item/MunTom"), "SANT ANA");
  EXPECT_EQ(Conam(g).QtdReg30, 2);
  EXPECT_DOUBLE_EQ(Conam(g).ValReg30, 36.5);

  // The next note without retentions does not carry the earlier totals.
  g.nfse.Servico.Valores.AliquotaPis = Currency();
  // Only the rates are cleared; the amounts 6.50 and 30.00 stay in the record. No item is written
  // all the same, so it is the rate that decides.
  g.nfse.Servico.Valores.AliquotaCofins = Currency();
  g.Gerar();
  EXPECT_EQ(g.Doc().Contar("//Reg30"), 0);
  EXPECT_EQ(Conam(g).QtdReg30, 0);
  EXPECT_DOUBLE_EQ(Conam(g).ValReg30, 0);

  // A positive rate with a zero value still writes its item.
  g.nfse.Servico.Valores.AliquotaIr = Moeda("1.5");
  g.Gerar();
  EXPECT_EQ(g.Doc().Texto("//Reg30Item[TributoSigla='IR']/TributoValor"), "0,00");
}

TEST(CONAMTest, IdentificationAndTaker) {
  TGeracao g(P::proCONAM);
  g.nfse.IdentificacaoRps.Tipo = TnfseTipoRPS::trCupom;
  g.nfse.IdentificacaoRps.Serie = "";
  // A document without digits is kept as a word in upper case. The taker's city then reads
  // CAMPINAS, the provider's municipality set on the next line.
  g.nfse.Tomador.IdentificacaoTomador.CpfCnpj = "consumidor";
  g.nfse.PrestadorServico.Endereco.xMunicipio = "Campinas";
  g.nfse.Tomador.Contato.Telefone = "";
  g.cfg.QuebradeLinha = "|";
  g.Gerar();
  TDoc d = g.Doc();
  EXPECT_EQ(d.Texto("/Reg20Item/TipoNFS"), "RPC");
  EXPECT_EQ(d.Texto("/Reg20Item/SerRps"), "001");
  EXPECT_EQ(d.Texto("/Reg20Item/CpfCnpTom"), "CONSUMIDOR");
  EXPECT_EQ(d.Texto("/Reg20Item/MunTom"), "CAMPINAS");
  EXPECT_EQ(d.Texto("/Reg20Item/SiglaUFTom"), "SP");
  EXPECT_EQ(d.Texto("/Reg20Item/DiscrSrv"), "Suporte tecnico|Manutencao mensal");
  EXPECT_EQ(d.Texto("/Reg20Item/VlDed"), "0,00");
  EXPECT_EQ(d.Contar("/Reg20Item/Telefone[.='']"), 1);
  // An empty phone is written without an alert, while an empty DiscrDed raises one.
  EXPECT_FALSE(NFSeWTeste::TemAlertaCom(g.e(), "/Telefone("));
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "/DiscrDed() - Nenhum valor informado"));

  // Punctuation is removed from the document, and the phone loses its area code: (11) 3333-4444
  // becomes 33334444.
  g.nfse.Tomador.IdentificacaoTomador.CpfCnpj = "123.456.789/09";
  g.nfse.Tomador.Contato.Telefone = "(11) 3333-4444";
  g.Gerar();
  EXPECT_EQ(g.Doc().Texto("/Reg20Item/CpfCnpTom"), "12345678909");
  EXPECT_EQ(g.Doc().Texto("/Reg20Item/Telefone"), "33334444");
}

}  // namespace
