// The Infisc RPS, forms 1.00 and 1.1: with and without items, instalments
// and expenses; totals, retentions, ISS groups and the additional texts.
#include <gtest/gtest.h>

#include "helpers/date_time.h"
#include "nfsew_teste_util.h"

namespace {

using P = TnfseProvedor;
using S = TnfseSituacaoTributaria;
using NFSeWTeste::TDoc;

// Ties the common RPS data to the Infisc provider, its layout and one form version. Tests then
// change nfse as they need and call Gerar(); the two helpers only add data and generate nothing.
struct TInfisc : NFSeWTeste::TGeracao {
  explicit TInfisc(TVersaoNFSe versao) : TGeracao(P::proInfisc) {
    // The slash shows that the file name keeps digits only: 2021/15 becomes 202115.xml.
    nfse.Numero = "2021/15";
    // The key has 30 + 9 + 2 = 41 characters, and cNFS-e must be the nine in the middle,
    // characters 31 to 39. Their differing digits make a shift by one position visible.
    nfse.ChaveNFSe = std::string(30, '1') + "123456789" + "99";
    w.SetLayOutXML(TLayOutXML::loInfisc);
    w.NFSeWClass().VersaoNFSe = versao;
  }
  // Gives two items whose sums are easy to follow: bases 100 + 50.50 = 150.50 and ISS 5 + 5 =
  // 10.00. The first item must already exist, so this cannot follow a Clear() of the list. The
  // second item gets no rate, which the tests use to see how a zero rate is treated.
  void DoisItens() {
    TItemServicoCollectionItem* a = nfse.Servico.ItemServico.Items(0);
    a->BaseCalculo = Currency::FromDouble(100);
    a->ValorIss = Currency::FromDouble(5);
    a->Aliquota = 5;
    TItemServicoCollectionItem* b = nfse.Servico.ItemServico.New();
    b->Descricao = "Outro";
    b->BaseCalculo = Currency::FromDouble(50.50);
    b->ValorIss = Currency::FromDouble(5);
  }
  // Adds one instalment of 1500.50, which comes out as a single dup in form 1.00 and as the
  // vtLiqFaturas total in form 1.1.
  void Parcela() {
    TParcelasCollectionItem* p = nfse.CondicaoPagamento.Parcelas.New();
    p->Parcela = 1;
    p->DataVencimento = tv::EncodeDate(2024, 6, 17);
    p->Valor = Currency::FromDouble(1500.50);
  }
};

// Covers the fullest form 1.00 document: two items, one instalment, retentions of both signs and
// an address with gaps. Single values are checked first, so a failure names the field before the
// whole text is compared.
TEST(InfiscTest, Form100WithItemsAndInstalments) {
  TInfisc g(TVersaoNFSe::ve100);
  g.DoisItens();
  g.Parcela();
  // The place of incidence is given as a code and comes out in Praca as name and state, Campo
  // Bom-RS.
  g.nfse.Servico.MunicipioIncidencia = 4303905;
  g.nfse.Servico.Valores.ValorIr = Currency::FromDouble(10);
  // A negative retention is left out: total/Ret below holds only the pairs for IR and INSS.
  g.nfse.Servico.Valores.ValorPis = Currency::FromDouble(-5);
  g.nfse.Servico.Valores.ValorInss = Currency::FromDouble(3);
  g.nfse.OutrasInformacoes = std::string(150, 'x');
  g.nfse.Tomador.IdentificacaoTomador.CpfCnpj = "123.456.789-09";
  // A single blank counts as no state, just as an empty text would.
  g.nfse.PrestadorServico.Endereco.UF = " ";
  g.nfse.PrestadorServico.Endereco.CEP = "";
  g.nfse.PrestadorServico.Contato.Telefone = "(11) 3333-4444";
  g.nfse.Tomador.Contato.Telefone = "(11) 98888-7777";
  g.Gerar();
  const TDoc d(g.xml);
  ASSERT_TRUE(d.Ok());
  const std::string inf = "/NFS-e/infNFSe[@versao='1.00']/";
  EXPECT_EQ(d.Texto(inf + "Id/cNFS-e"), "123456789");
  EXPECT_EQ(d.Texto(inf + "Id/hEmi"), "10:30");
  EXPECT_EQ(d.Texto(inf + "emit/end/xMun"), "Sao Paulo");
  // As the form's schema has it: the state of the municipality where the
  // address has none, no empty CEP, the telephones' digits, no regimeTrib,
  // the note's INSS total named vtRetINSS.
  EXPECT_EQ(d.Texto(inf + "emit/end/UF"), "SP");
  EXPECT_EQ(d.Contar(inf + "emit/end/CEP | " + inf + "emit/regimeTrib"), 0);
  EXPECT_EQ(d.Texto(inf + "emit/end/fone"), "1133334444");
  EXPECT_EQ(d.Texto(inf + "TomS/ender/fone"), "11988887777");
  EXPECT_EQ(d.Texto(inf + "TomS/ender/CEP"), "01001000");
  // Unlike the telephones, the CPF keeps its punctuation.
  EXPECT_EQ(d.Texto(inf + "TomS/CPF"), "123.456.789-09");
  EXPECT_EQ(d.Texto(inf + "TomS/ender/xMun"), "Sao Paulo/SP");
  EXPECT_EQ(d.Texto(inf + "TomS/Praca"), "Campo Bom-RS");
  EXPECT_EQ(d.Contar(inf + "det"), 2);
  // The service classification is appended to the item's description in the same element.
  EXPECT_EQ(d.Texto(inf + "det[1]/serv/xServ"), "Suporte (Class.: 0107)");
  // Outside the Simples a zero rate, base or ISS is left out.
  EXPECT_EQ(d.Contar(inf + "det[2]/serv/pISS"), 0);
  EXPECT_EQ(d.Texto(inf + "total/ISS/vBCISS"), "150.50");
  EXPECT_EQ(d.Texto(inf + "total/ISS/vISS"), "10.00");
  EXPECT_EQ(d.Filhos(inf + "total/Ret"), (std::vector<std::string>{"xRetIRF", "vRetIRF", "xRetINSS", "vtRetINSS"}));
  EXPECT_EQ(d.Contar(inf + "cobr/dup"), 1);
  // One xinf holds at most 100 characters, so the first takes 100 of the 150 given.
  EXPECT_EQ(d.Texto(inf + "Observacoes/xinf"), std::string(100, 'x'));
  EXPECT_TRUE(NFSeWTeste::TemAlertaCom(g.e(), "/xRetIRF() - Tamanho maior que o máximo permitido"));
  EXPECT_EQ(g.w.NFSeWClass().ObterNomeArquivo(), "202115.xml");
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("infisc_100.xml", g.xml));
}

// The opposite case to the one above: the optional groups have no data and must disappear, not
// come out empty.
TEST(InfiscTest, Form100WithoutItems) {
  TInfisc g(TVersaoNFSe::ve100);
  g.nfse.Servico.ItemServico.Clear();
  g.nfse.Servico.MunicipioIncidencia = 0;
  g.nfse.Servico.Valores.ValorIr = Currency::FromDouble(10);
  // The retentions 10 and -10 add up to zero and total/Ret is absent, though IR alone is positive.
  // In the test with items the sum is 10 - 5 + 3 = 8 and the group is written.
  g.nfse.Servico.Valores.ValorPis = Currency::FromDouble(-10);
  // Text made of blanks only counts as none, so no Observacoes appears.
  g.nfse.OutrasInformacoes = "   ";
  g.nfse.OptanteSimplesNacional = TnfseSimNao::snSim;
  g.Gerar();
  const TDoc d(g.xml);
  ASSERT_TRUE(d.Ok());
  const std::string inf = "/NFS-e/infNFSe/";
  EXPECT_EQ(d.Contar(inf + "det"), 0);
  EXPECT_EQ(d.Contar(inf + "total/Ret"), 0);
  // This pair goes together: total/ISS has no children, yet the element itself is still written
  // once.
  EXPECT_EQ(d.Contar(inf + "total/ISS/*"), 0);
  EXPECT_EQ(d.Contar(inf + "total/ISS"), 1);
  EXPECT_EQ(d.Contar(inf + "TomS/Praca"), 0);
  EXPECT_EQ(d.Contar(inf + "Observacoes"), 0);
  EXPECT_EQ(d.Contar(inf + "cobr"), 0);
  EXPECT_EQ(d.Contar(inf + "dadosDaObra"), 0);
  EXPECT_EQ(d.Contar(inf + "transportadora"), 0);
}

// Covers form 1.1 with its optional groups filled, checking the order of the whole infNFSe before
// the single values.
TEST(InfiscTest, Form11WithItemsInstalmentsAndExpenses) {
  TInfisc g(TVersaoNFSe::ve110);
  g.DoisItens();
  g.Parcela();
  // Kept equal to the one expense added below, so the note's total and its expense list agree at
  // 20.00.
  g.nfse.Servico.Valores.ValorDespesasNaoTributaveis = Currency::FromDouble(20);
  TDespesaCollectionItem* desp = g.nfse.Despesa.New();
  desp->nItemDesp = "1";
  desp->xDesp = "Frete";
  desp->dDesp = tv::EncodeDate(2024, 5, 16);
  desp->vDesp = Currency::FromDouble(20);
  g.nfse.EmpreitadaGlobal = TnfseTEmpreitadaGlobal::EgConstrucaoCivil;
  g.nfse.Transportadora.xCpfCnpjTrans = "11222333000181";
  // 251 characters pass the 250 that one infAdic holds by exactly one, so the second infAdic must
  // be just the letter b.
  g.nfse.OutrasInformacoes = std::string(250, 'a') + "b";
  g.Gerar();
  const TDoc d(g.xml);
  ASSERT_TRUE(d.Ok());
  const std::string inf = "/NFS-e/infNFSe[@versao='1.1']/";
  const std::vector<std::string> ordem = d.Filhos("/NFS-e/infNFSe");
  // det appears twice for the two items and infAdic twice for the two pieces of text.
  const std::vector<std::string> esperado = {
      "Id",       "prest", "TomS",    "dadosDaObra", "transportadora", "det",    "det",
      "despesas", "total", "faturas", "infAdicLT",   "infAdic",        "infAdic"};
  EXPECT_EQ(ordem, esperado);
  EXPECT_EQ(d.Texto(inf + "Id/ambienteEmi"), "1");
  EXPECT_EQ(d.Texto(inf + "det[1]/serv/vBCISS"), "100.00");
  // The second item has no rate. Form 1.1 writes it as 0.00, where form 1.00 leaves pISS out.
  EXPECT_EQ(d.Texto(inf + "det[2]/serv/pISS"), "0.00");
  EXPECT_EQ(d.Contar(inf + "det/ISSST"), 0);
  EXPECT_EQ(d.Texto(inf + "total/ISS/vBCISS"), "150.50");
  EXPECT_EQ(d.Texto(inf + "total/vtLiqFaturas"), "1500.50");
  EXPECT_EQ(d.Texto(inf + "total/vtDespesas"), "20.00");
  EXPECT_EQ(d.Texto(inf + "infAdic[2]"), "b");
  EXPECT_EQ(d.Texto(inf + "infAdicLT"), "3550308");
  EXPECT_EQ(g.xml, NFSeWTeste::Golden("infisc_11.xml", g.xml));
}

// Runs one document for each withholding situation to see which ISS group the items and the totals
// carry, then looks at a zero base under the Simples regime.
TEST(InfiscTest, Form11IssGroupsAndPieces) {
  struct Caso {
    S retido;
    // These are 0 or 1 for each item; the checks multiply them by 2 because DoisItens() gives two
    // items.
    int issItem, issst;
    const char* totalIss;  // first child of total/ISS, "" for none
  } casos[] = {{S::stNormal, 1, 0, "vBCISS"},
               {S::stRetencao, 0, 1, "vBCSTISS"},
               {S::stSubstituicao, 0, 0, ""}};
  for (const Caso& c : casos) {
    // ve200 also writes versao 1.1 in the document, so the path below is the same as for ve110.
    TInfisc g(TVersaoNFSe::ve200);
    g.DoisItens();
    g.nfse.Servico.Valores.IssRetido = c.retido;
    g.nfse.PrestadorServico.Endereco.CodigoMunicipio = "4308607";
    // 600 characters split into 250 + 250 + 100, which gives three infAdic elements, the last with
    // 100.
    g.nfse.OutrasInformacoes = std::string(600, 'z');
    g.Gerar();
    const TDoc d(g.xml);
    ASSERT_TRUE(d.Ok());
    const std::string inf = "/NFS-e/infNFSe[@versao='1.1']/";
    EXPECT_EQ(d.Contar(inf + "det/serv/vBCISS"), 2 * c.issItem);
    EXPECT_EQ(d.Contar(inf + "det/ISSST"), 2 * c.issst);
    const std::vector<std::string> iss = d.Filhos(inf + "total/ISS");
    // front() on an empty vector is undefined, so an empty group is turned into the empty text
    // that the table uses for none.
    EXPECT_EQ(iss.empty() ? std::string() : iss.front(), c.totalIss);
    // With ve200 and this municipality Id has no ambienteEmi, while the ve110 test expects 1
    // there.
    EXPECT_EQ(d.Contar(inf + "Id/ambienteEmi"), 0);
    EXPECT_EQ(d.Contar(inf + "infAdic"), 3);
    EXPECT_EQ(d.Texto(inf + "infAdic[3]"), std::string(100, 'z'));
  }
  TInfisc s(TVersaoNFSe::ve110);
  // Under this regime a zero base is not written at all, so vBCISS must be absent from the item.
  s.nfse.RegimeEspecialTributacao = TnfseRegimeEspecialTributacao::retSimplesNacional;
  s.nfse.Servico.ItemServico.Items(0)->BaseCalculo = Currency();
  s.Gerar();
  EXPECT_EQ(TDoc(s.xml).Contar("//det/serv/vBCISS"), 0);
}

}  // namespace
