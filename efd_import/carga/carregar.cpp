/*
 * Copies the entity tree into the writer's model, one block after another. Carregar checks both
 * pointers and then, for each block, a template creates a short-lived loader, gives it the
 * driver's batch and thread settings and runs it. The loader packs these with the tree and the
 * writer into a context for that block's own function. An exception in one block keeps the
 * following ones from running.
 */
#include "efd_import/carga/carregar.h"

#include <memory>
#include <string>

#include "efd_import/carga/carregar_gen.h"
#include "efd_import/carga/carregar_regras.h"

namespace {
template <class Carregador>
void CarregarBloco(TTulvoSpedFiscalCarregar& driver, char bloco) {
  if (driver.Progresso)
    driver.Progresso(std::string("Processando Bloco ") + bloco + " para o arquivo");
  // Freed also when the block fails; the failure goes on to the caller.
  auto carregador = std::make_unique<Carregador>(driver.sped_fiscal, driver.ZAVaSPEDFiscal);
  // The loader starts with defaults of its own, so these copies must precede CarregaRegistro: a
  // driver's LoteC100 of 0 would otherwise run as 1000.
  carregador->LoteC100 = driver.LoteC100;
  carregador->Trabalhadores = driver.Trabalhadores;
  carregador->Direto = driver.Direto;
  carregador->CarregaRegistro();
}
}  // namespace

void TTulvoSpedFiscalCarregar::Carregar(int, TDateTime) {
  if (!ZAVaSPEDFiscal) throw Exception("ZAVaSPEDFiscal não foi informado.");
  if (Progresso) Progresso("Conectando com banco de dados");
  if (!sped_fiscal) throw Exception("Sped informado não existe.");
  // The file's records are written back in the form the file gave them.
  ZAVaSPEDFiscal->SetManterForma(true);
  CarregarBloco<TZAVaSpedFiscalCarregarBloco_0>(*this, '0');
  CarregarBloco<TZAVaSpedFiscalCarregarBloco_1>(*this, '1');
  CarregarBloco<TZAVaSpedFiscalCarregarBloco_C>(*this, 'C');
  CarregarBloco<TZAVaSpedFiscalCarregarBloco_D>(*this, 'D');
  CarregarBloco<TZAVaSpedFiscalCarregarBloco_E>(*this, 'E');
  CarregarBloco<TZAVaSpedFiscalCarregarBloco_G>(*this, 'G');
  CarregarBloco<TZAVaSpedFiscalCarregarBloco_H>(*this, 'H');
  CarregarBloco<TZAVaSpedFiscalCarregarBloco_K>(*this, 'K');
}

// Defines one block's CarregaRegistro. Both pointers are dereferenced here unchecked, relying on
// the tests in Carregar. A new block needs an entry below, its class in the header and a call in
// Carregar.
#define TV_CARREGA_REGISTRO(X)                                                \
  void TZAVaSpedFiscalCarregarBloco_##X::CarregaRegistro() {                  \
    TTulvoSpedFiscalCarregar_Base::CarregaRegistro();                         \
    TContextoCarga ctx{*sped_fiscal(), *ZAVaSpedFiscal(), LoteC100, nullptr, Trabalhadores, Direto}; \
    TulvoSFCarregar::CarregarBloco_##X(ctx);                                  \
  }
TV_CARREGA_REGISTRO(0)
TV_CARREGA_REGISTRO(1)
TV_CARREGA_REGISTRO(C)
TV_CARREGA_REGISTRO(D)
TV_CARREGA_REGISTRO(E)
TV_CARREGA_REGISTRO(G)
TV_CARREGA_REGISTRO(H)
TV_CARREGA_REGISTRO(K)
#undef TV_CARREGA_REGISTRO
