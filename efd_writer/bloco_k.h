#pragma once
// Block K: production and stock control (K001 .. K990).
#include <memory>
#include <string>

#include "efd_writer/zava_registro_list.h"
#include "efd_writer/zava_spedfiscal_eventos.h"
#include "efd_writer/zava_bloco_sped.h"
#include "helpers/core_types.h"

class TBloco_0;

#include "efd_writer/bloco_k_registros.h"

// K001: opening of block K; holds the block's lists.
class TRegistroK001 : public TOpenBlocos {
 public:
  TRegistroK001() { IND_MOV = imSemDados; }
  TRegistroK100List* RegistroK100() { return &FRegistroK100; }
  const TRegistroK100List* RegistroK100() const { return &FRegistroK100; }

 private:
  TRegistroK100List FRegistroK100;
};

// K990: closing of block K.
class TRegistroK990 {
 public:
  int QTD_LIN_K = 0;
};

class TBloco_K : public TBlocoSPED {
 public:
  explicit TBloco_K(TBloco_0* ABloco_0 = nullptr);

  TBloco_0* Bloco_0() const { return FBloco_0; }
  TRegistroK001* RegistroK001() const { return FRegistroK001.get(); }
  TRegistroK990* RegistroK990() const { return FRegistroK990.get(); }
  TRegistroK001* RegistroK001New() { return FRegistroK001.get(); }

  // K001 and, when it has data, every record of the block.
  void WriteRegistroK001();
  void WriteRegistroK990();
  void WriteAbertura() override { WriteRegistroK001(); }
  void WriteEncerramento() override { WriteRegistroK990(); }

  // Record-creating methods (each appends under the LAST record of the level
  // above and raises "O registro Kxxx deve ser filho ..." when it is missing),
  // the per-code counters and the internal list writers.
#include "efd_writer/bloco_k_members.inc"

 private:
  // Layout version of block 0's 0000 is at least AVersao.
  bool VersaoAPartirDe(TZAVaVersaoLeiauteSPEDFiscal AVersao) const;

  TBloco_0* FBloco_0;
  TRegistroFixo<TRegistroK001> FRegistroK001{this};
  TRegistroFixo<TRegistroK990> FRegistroK990{this, &TRegistroK990::QTD_LIN_K};
  // Decimals of the quantities that follow the layout version (3 or 6).
  int FCasasQtd = 3;
};
