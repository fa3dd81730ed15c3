// The NFS-e record: defaults, distinct part objects and the ownership of its
// lists (run under AddressSanitizer/UBSan to catch leaks and double frees).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "nfse_model/nfse_classes.h"

namespace {

// Runs the action and returns the message of the Exception it raises, or the empty text when it
// ends normally. One comparison with the expected message thus checks both that something was
// raised and what it said.
std::string Falha(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

}  // namespace

// Checked while compiling, for construction and assignment alike: either one alone would be enough
// to duplicate a record together with the lists it owns.
static_assert(!std::is_copy_constructible_v<TNFSe> && !std::is_copy_assignable_v<TNFSe>,
              "the record has no copy operation");

// The values must be there straight from construction, before any reader fills the record. Zeroed
// memory would not do: snNao and TnfseSituacaoTributaria::stNormal, for instance, both have
// ordinal 1.
TEST(RegistroNFSe, NewRecordHasItsDefaults) {
  auto nfse = std::make_unique<TNFSe>();
  EXPECT_EQ(nfse->ModeloNFSe, "55");
  EXPECT_EQ(nfse->NaturezaOperacao, TnfseNaturezaOperacao::no1);
  EXPECT_EQ(nfse->RegimeEspecialTributacao, TnfseRegimeEspecialTributacao::retNenhum);
  EXPECT_EQ(nfse->OptanteSimplesNacional, TnfseSimNao::snNao);
  EXPECT_EQ(nfse->OptanteMEISimei, TnfseSimNao::snNao);
  EXPECT_EQ(nfse->IncentivadorCultural, TnfseSimNao::snNao);
  EXPECT_EQ(nfse->Cancelada, TnfseSimNao::snNao);
  EXPECT_EQ(nfse->Producao, TnfseSimNao::snSim);
  EXPECT_EQ(nfse->DeducaoMateriais, TnfseSimNao::snSim);
  EXPECT_EQ(nfse->EmpreitadaGlobal, TnfseTEmpreitadaGlobal::EgOutros);
  EXPECT_EQ(nfse->TipoEmissao, TnfseTEmissao::teNormalNFSe);
  EXPECT_EQ(nfse->Status, TnfseStatusRPS::srNormal);
  EXPECT_EQ(nfse->LogradouLocalPrestacaoServico, TnfseLogradouroLocalPrestacaoServico::llpTomador);
  EXPECT_EQ(nfse->Canhoto, TnfseCanhoto::tcNenhum);
  EXPECT_EQ(nfse->TipoTributacaoRPS, TnfseTTributacaoRPS::ttTribnoMun);
  EXPECT_EQ(nfse->RegRec, TnfseRegRec::regNenhum);
  EXPECT_EQ(nfse->FrmRec, TnfseFrmRec::frmNenhum);
  EXPECT_EQ(nfse->IdentificacaoRps.Tipo, TnfseTipoRPS::trRPS);
  EXPECT_EQ(nfse->RpsSubstituido.Tipo, TnfseTipoRPS::trRPS);
  EXPECT_EQ(nfse->NfseCancelamento.DataHora, 0.0);
  EXPECT_EQ(nfse->Tomador.AtualizaTomador, TnfseSimNao::snSim);
  EXPECT_EQ(nfse->Tomador.TomadorExterior, TnfseSimNao::snSim);  // kept as the RPS files expect
  // The intermediary starts at stRetencao, while the service values further down start at
  // stNormal: one type with two different defaults, so the two cannot share an initial value.
  EXPECT_EQ(nfse->IntermediarioServico.IssRetido, TnfseSituacaoTributaria::stRetencao);
  EXPECT_EQ(nfse->CondicaoPagamento.Condicao, TnfseCondicaoPagamento::cpAVista);
  EXPECT_EQ(nfse->Transportadora.vTipoFreteTrans, TnfseFrete::tfPrestador);
  EXPECT_EQ(nfse->ValorCredito, Currency());
  EXPECT_EQ(nfse->id_sis_legado, 0);
  EXPECT_TRUE(nfse->XML.empty());
  EXPECT_EQ(nfse->PercentualCargaTributaria, 0.0);

  const TDadosServico& s = nfse->Servico;
  EXPECT_EQ(s.ExigibilidadeISS, TnfseExigibilidadeISS::exiExigivel);
  EXPECT_EQ(s.ResponsavelRetencao, TnfseResponsavelRetencao::ptTomador);
  EXPECT_EQ(s.Operacao, TOperacao::toSemDeducao);
  EXPECT_EQ(s.Tributacao, TTributacao::ttIsentaISS);
  EXPECT_EQ(s.CodigoPais, 0);
  EXPECT_EQ(s.Valores.IssRetido, TnfseSituacaoTributaria::stNormal);
  const TValores& v = s.Valores;
  // The amounts are copied into a temporary list and tested one by one. A failure does not say
  // which of them was not zero.
  for (Currency c : {v.ValorServicos, v.ValorDeducoes, v.ValorPis, v.ValorCofins, v.ValorInss, v.ValorIr,
                     v.ValorCsll, v.ValorIss, v.OutrasRetencoes, v.BaseCalculo, v.ValorLiquidoNfse,
                     v.ValorIssRetido, v.DescontoCondicionado, v.DescontoIncondicionado, v.ValorTotalTributos})
    EXPECT_TRUE(c.IsZero());
  EXPECT_EQ(v.Aliquota, 0.0);
  EXPECT_EQ(s.ItemServico.Count(), 0);
  EXPECT_EQ(nfse->email.Count(), 0);

  // New() appends an item and returns a pointer to it; the list stays the owner, so the test
  // deletes nothing.
  TItemServicoCollectionItem* item = nfse->Servico.ItemServico.New();
  EXPECT_EQ(item->Unidade, "UN");
  EXPECT_EQ(item->Tributavel, TnfseSimNao::snSim);
  EXPECT_EQ(item->TipoUnidade, TUnidade::tuHora);
  EXPECT_TRUE(item->Quantidade.IsZero());
  TDeducaoCollectionItem* d = nfse->Servico.Deducao.New();
  EXPECT_EQ(d->DeducaoPor, TnfseDeducaoPor::dpNenhum);
  EXPECT_EQ(d->TipoDeducao, TnfseTipoDeducao::tdNenhum);
  EXPECT_EQ(nfse->CondicaoPagamento.Parcelas.New()->Condicao, TnfseCondicaoPagamento::cpAVista);
  EXPECT_EQ(TMsgRetornoIdentificacaoRps().Tipo, TnfseTipoRPS::trRPS);
  EXPECT_EQ(TInformacoesLote().QtdNotasProcessadas, 0);
}

// The record holds several parts of the same kind, and a value written to one must not show up in
// another.
TEST(RegistroNFSe, PartObjectsAreDistinct) {
  TNFSe nfse;
  const void* enderecos[] = {&nfse.Prestador.Endereco, &nfse.PrestadorServico.Endereco,
                             &nfse.PrestadorServico.IdentificacaoPrestador.Endereco, &nfse.Tomador.Endereco};
  // With j starting after i, the four addresses are compared as six pairs, each pair once and no
  // address with itself.
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(enderecos[i], enderecos[j]);
  nfse.Prestador.Endereco.Endereco = "Rua A";
  EXPECT_EQ(nfse.PrestadorServico.Endereco.Endereco, "");
  // Locations are compared here, not contents: both identifiers are still empty, so comparing
  // their text would prove nothing.
  EXPECT_NE(static_cast<const void*>(&nfse.InfID), &nfse.NfseCancelamento.InfID);
  EXPECT_NE(static_cast<const void*>(&nfse.NfseCancelamento.InfID), &nfse.NfseCancelamento.Pedido.InfID);
  nfse.NfseCancelamento.Pedido.CodigoCancelamento = "1";
  nfse.NfseCancelamento.Pedido.IdentificacaoNfse.Numero = "10";
  EXPECT_EQ(nfse.NfseCancelamento.Pedido.IdentificacaoNfse.Numero, "10");
}

// A refused index must leave both the list and the item offered to it as they were, in addition to
// raising.
TEST(ColecoesNFSe, IndexesOutsideTheListRaiseAndChangeNothing) {
  TNFSe nfse;
  auto& itens = nfse.Servico.ItemServico;
  // The list is still empty, so even index 0 lies outside it.
  EXPECT_EQ(Falha([&] { itens.GetItem(0); }), "Argument out of range");
  TItemServicoCollectionItem* a = itens.New();
  TItemServicoCollectionItem* b = itens.Add();
  ASSERT_EQ(itens.Count(), 2);
  EXPECT_NE(a, b);
  EXPECT_EQ(itens.GetItem(0), a);
  EXPECT_EQ(itens.GetItem(1), b);
  // With two items the valid indexes are 0 and 1: -1 is just below them, 2 just above and 1000 far
  // beyond.
  for (int i : {-1, 2, 1000}) {
    EXPECT_EQ(Falha([&] { itens.GetItem(i); }), "Argument out of range") << i;
    // Allocated outside the lambda so that the pointer is still at hand after the raise. If
    // SetItem freed or kept a refused item, the delete below would free it a second time.
    auto* solto = new TItemServicoCollectionItem;
    EXPECT_EQ(Falha([&] { itens.SetItem(i, solto); }), "Argument out of range") << i;
    delete solto;  // refused: still the caller's
  }
  EXPECT_EQ(itens.Count(), 2);
  EXPECT_EQ(Falha([&] { nfse.email.GetItem(-1); }), "Argument out of range");
  EXPECT_EQ(Falha([&] { nfse.CondicaoPagamento.Parcelas.GetItem(0); }), "Argument out of range");
}

// At every step an item must have exactly one owner: freeing too early, twice or not at all is
// what the sanitizers would report here.
TEST(ColecoesNFSe, SetItemAndListHandOverKeepOneOwner) {
  TNFSe nfse;
  auto& itens = nfse.Servico.ItemServico;
  TItemServicoCollectionItem* a = itens.New();
  a->Descricao = "a";
  // The item already in place: nothing happens (it is not freed).
  itens.SetItem(0, itens.GetItem(0));
  EXPECT_EQ(itens.GetItem(0)->Descricao, "a");
  // A new item replaces and frees the old one.
  auto* novo = new TItemServicoCollectionItem;
  novo->Descricao = "novo";
  // The list owns novo from here on, and the pointer a is dangling because its item has been
  // freed.
  itens.SetItem(0, novo);
  EXPECT_EQ(itens.GetItem(0), novo);

  // Handing a list over: the record frees its own items and takes the others'.
  TItemServicoCollection outra;
  outra.New()->Descricao = "x";
  outra.New()->Descricao = "y";
  itens = std::move(outra);
  // The source must end up empty. It is destroyed at the end of the test as well, and items left
  // in both lists would be freed twice.
  EXPECT_EQ(outra.Count(), 0);
  ASSERT_EQ(itens.Count(), 2);
  EXPECT_EQ(itens.GetItem(0)->Descricao, "x");
  EXPECT_EQ(itens.GetItem(1)->Descricao, "y");
  // The alias puts the same list on both sides of the move. An assignment that freed its own items
  // before taking the others' would leave a count of 0 instead of 2.
  auto& mesma = itens;
  itens = std::move(mesma);  // onto itself: nothing is lost
  EXPECT_EQ(itens.Count(), 2);

  TemailCollection emails;
  emails.New()->emailCC = "a@b.com.br";
  // The target already holds an item before the hand-over, so a count of 1 afterwards shows that
  // the old one was replaced and not kept beside the new one.
  nfse.email.New()->emailCC = "velho@b.com.br";
  nfse.email = std::move(emails);
  ASSERT_EQ(nfse.email.Count(), 1);
  EXPECT_EQ(nfse.email.GetItem(0)->emailCC, "a@b.com.br");
  // One item in each of these lists gives the record's destructor something to free in them too.
  nfse.Despesa.New()->vDesp = Currency::FromInt(3);
  nfse.AssinaComChaveParams.New()->Param = "p";
  nfse.CondicaoPagamento.Parcelas.New()->Parcela = 1;
  nfse.Servico.Deducao.New();
  // Everything is freed with the record (AddressSanitizer reports any leak).
}

TEST(ColecoesNFSe, RecordsAreFreedWithEverythingTheyOwn) {
  // The first pass destroys a record with an empty list, the last one a record with 49 items.
  for (int n = 0; n < 50; ++n) {
    auto nfse = std::make_unique<TNFSe>();
    for (int i = 0; i < n; ++i) nfse->Servico.ItemServico.New()->Quantidade = Currency::FromInt(i);
    ASSERT_EQ(nfse->Servico.ItemServico.Count(), n);
  }
  // These parts are also built and destroyed on their own, without a record around them.
  TSubstituicaoNfse sub;
  sub.InfID.ID = "1";
  TChaveNFeRPS chave;
  chave.Numero = "2";
  TPedidoCancelamento pedido;
  EXPECT_EQ(pedido.CodigoCancelamento, "");
}
