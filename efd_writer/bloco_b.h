#pragma once
// Block B: ISS of the Federal District (B001 .. B990).
#include <memory>
#include <string>

#include "efd_writer/bloco_b_registros.h"
#include "efd_writer/zava_spedfiscal_eventos.h"
#include "efd_writer/zava_bloco_sped.h"

class TBloco_0;

class TBloco_B : public TBlocoSPED {
 public:
  explicit TBloco_B(TBloco_0* ABloco_0 = nullptr);

  TBloco_0* Bloco_0() const { return FBloco_0; }
  TRegistroB001* RegistroB001() const { return FRegistroB001.get(); }
  TRegistroB990* RegistroB990() const { return FRegistroB990.get(); }

  // Record creation. B025, B035 and B510 go under the last B020, B030 or
  // B500; without one the list's index error is raised and nothing is created.
  TRegistroB001* RegistroB001New() { return FRegistroB001.get(); }
  TRegistroB020* RegistroB020New() { return FRegistroB001->RegistroB020()->New(); }
  TRegistroB025* RegistroB025New() { return FRegistroB001->RegistroB020()->Last()->RegistroB025()->New(); }
  TRegistroB030* RegistroB030New() { return FRegistroB001->RegistroB030()->New(); }
  TRegistroB035* RegistroB035New() { return FRegistroB001->RegistroB030()->Last()->RegistroB035()->New(); }
  TRegistroB350* RegistroB350New() { return FRegistroB001->RegistroB350()->New(); }
  TRegistroB420* RegistroB420New() { return FRegistroB001->RegistroB420()->New(); }
  TRegistroB440* RegistroB440New() { return FRegistroB001->RegistroB440()->New(); }
  TRegistroB460* RegistroB460New() { return FRegistroB001->RegistroB460()->New(); }
  TRegistroB470* RegistroB470New() { return FRegistroB001->RegistroB470()->New(); }
  TRegistroB500* RegistroB500New() { return FRegistroB001->RegistroB500()->New(); }
  TRegistroB510* RegistroB510New() { return FRegistroB001->RegistroB500()->Last()->RegistroB510()->New(); }

  // Lines of each register written since the last reset.
  int RegistroB020Count() const { return Contagem("B020"); }
  int RegistroB025Count() const { return Contagem("B025"); }
  int RegistroB030Count() const { return Contagem("B030"); }
  int RegistroB035Count() const { return Contagem("B035"); }
  int RegistroB350Count() const { return Contagem("B350"); }
  int RegistroB420Count() const { return Contagem("B420"); }
  int RegistroB440Count() const { return Contagem("B440"); }
  int RegistroB460Count() const { return Contagem("B460"); }
  int RegistroB470Count() const { return Contagem("B470"); }
  int RegistroB500Count() const { return Contagem("B500"); }
  int RegistroB510Count() const { return Contagem("B510"); }

  // B001 and, for a taxpayer of the Federal District with data, every record
  // of the block.
  void WriteRegistroB001();
  void WriteRegistroB990();
  void WriteAbertura() override { WriteRegistroB001(); }
  void WriteEncerramento() override { WriteRegistroB990(); }

 private:
  void WriteRegistroB020(TRegistroB001& AB001);
  void WriteRegistroB030(TRegistroB001& AB001);

#include "efd_writer/bloco_b_linhas_decl.inc"

  TBloco_0* FBloco_0;
  TRegistroFixo<TRegistroB001> FRegistroB001{this};
  TRegistroFixo<TRegistroB990> FRegistroB990{this, &TRegistroB990::QTD_LIN_B};
};
