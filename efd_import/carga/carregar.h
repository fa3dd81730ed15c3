#pragma once
// The loading driver: copies the entity tree read from an EFD file (and the
// block K built from the ERP) into the writer's record model, block by block
// in the order 0, 1, C, D, E, G, H, K.
//
//   TTulvoSpedFiscalCarregar carga;
//   carga.sped_fiscal = arvore;          // not owned
//   carga.ZAVaSPEDFiscal = &escritor;    // not owned; its records discarded before
//   carga.Progresso = [](std::string_view t) { TTelaAguarde::GetInstance().MsgInformacao(t); };
//   carga.Carregar(filial, data);        // sets the writer's DT_INI and DT_FIN
//
// Nothing is caught: a failure (a code a converter refuses, no 0000 in the
// tree) passes out unchanged; the records made before it stay in the writer.
//
// Block C's C100 documents are copied in batches: the first during the
// loading, the others by the writer while it writes block C (TBloco_C's
// FonteC100), each after the previous one has been written and freed; then
// the documents the importer left in the file (Tsped_fiscal::Adiados), read
// again. The tree must therefore outlive the writer's SaveFileTXT, and a
// conversion failure in a later batch comes out of SaveFileTXT.
#include <cstddef>
#include <functional>
#include <string_view>

#include "helpers/core_types.h"

struct Tsped_fiscal;
class TZAVaSPEDFiscal;

class TTulvoSpedFiscalCarregar {
 public:
  Tsped_fiscal* sped_fiscal = nullptr;
  TZAVaSPEDFiscal* ZAVaSPEDFiscal = nullptr;
  // Progress texts ("Conectando com banco de dados", "Processando Bloco C
  // para o arquivo", ...); nothing by default.
  std::function<void(std::string_view texto)> Progresso;
  // C100 documents per batch; 0 copies them all during the loading.
  size_t LoteC100 = 1000;
  // Threads that read, copy and write the batches after the first of the
  // documents left in the file, each batch on its own, the writer taking
  // their lines in order: -1 as many as the machine offers (at most 8), 0
  // none (every batch on the writer's thread). Only without block C write
  // events and C100 check; the file and the messages are the same either way.
  int Trabalhadores = -1;
  // The later batches' documents whose records all have a direct form
  // (carregar_direto.h) are written from their lines, without the tree and
  // the writer's records; the file is the same either way (false: every
  // document through the tree, as the tests compare).
  bool Direto = true;

  // `filial` and `data` are the run's; the loading does not use them.
  void Carregar(int filial, TDateTime data);
};

// Base of the block loaders: the two references, not owned.
class TTulvoSpedFiscalCarregar_Base {
 public:
  TTulvoSpedFiscalCarregar_Base(Tsped_fiscal* sped, TZAVaSPEDFiscal* ZAVa)
      : FSped(sped), FZAVa(ZAVa) {}
  virtual ~TTulvoSpedFiscalCarregar_Base() = default;
  Tsped_fiscal* sped_fiscal() const { return FSped; }
  TZAVaSPEDFiscal* ZAVaSpedFiscal() const { return FZAVa; }
  virtual void CarregaRegistro() {}
  // C100 documents per batch (block C); 0: all during the loading.
  size_t LoteC100 = 1000;
  // Threads writing block C's later batches (TTulvoSpedFiscalCarregar::Trabalhadores).
  int Trabalhadores = -1;
  // TTulvoSpedFiscalCarregar::Direto.
  bool Direto = true;

 private:
  Tsped_fiscal* FSped;
  TZAVaSPEDFiscal* FZAVa;
};

#define TV_CARREGADOR_BLOCO(X)                                              \
  class TZAVaSpedFiscalCarregarBloco_##X : public TTulvoSpedFiscalCarregar_Base { \
   public:                                                                  \
    using TTulvoSpedFiscalCarregar_Base::TTulvoSpedFiscalCarregar_Base;    \
    void CarregaRegistro() override;                                        \
  };
TV_CARREGADOR_BLOCO(0)
TV_CARREGADOR_BLOCO(1)
TV_CARREGADOR_BLOCO(C)
TV_CARREGADOR_BLOCO(D)
TV_CARREGADOR_BLOCO(E)
TV_CARREGADOR_BLOCO(G)
TV_CARREGADOR_BLOCO(H)
TV_CARREGADOR_BLOCO(K)
#undef TV_CARREGADOR_BLOCO
