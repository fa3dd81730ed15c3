#pragma once
// Block G: CIAP, credit on fixed assets (G001 .. G990).
#include <memory>
#include <string>

#include "efd_writer/bloco_g_registros.h"
#include "efd_writer/zava_spedfiscal_eventos.h"
#include "efd_writer/zava_bloco_sped.h"

class TBloco_0;

class TBloco_G : public TBlocoSPED {
 public:
  explicit TBloco_G(TBloco_0* ABloco_0 = nullptr);

  TBloco_0* Bloco_0() const { return FBloco_0; }
  TRegistroG001* RegistroG001() const { return FRegistroG001.get(); }
  TRegistroG990* RegistroG990() const { return FRegistroG990.get(); }

  // Record creation: always under the last record of the level above.
  TRegistroG001* RegistroG001New() { return FRegistroG001.get(); }
  TRegistroG110* RegistroG110New();
  TRegistroG125* RegistroG125New();
  TRegistroG126* RegistroG126New();
  TRegistroG130* RegistroG130New();
  TRegistroG140* RegistroG140New();

  // Lines of each register written since the last reset.
  int RegistroG110Count() const { return Contagem("G110"); }
  int RegistroG125Count() const { return Contagem("G125"); }
  int RegistroG126Count() const { return Contagem("G126"); }
  int RegistroG130Count() const { return Contagem("G130"); }
  int RegistroG140Count() const { return Contagem("G140"); }

  // G001 and, when it has data, every record of the block.
  void WriteRegistroG001();
  void WriteRegistroG990();
  void WriteAbertura() override { WriteRegistroG001(); }
  void WriteEncerramento() override { WriteRegistroG990(); }

 private:
  int Versao() const;
  TRegistroG125* UltimoG125(const char* AMensagem);
  void WriteRegistroG110(TRegistroG001& AG001);
  void WriteRegistroG125(TRegistroG110& AG110);
  void WriteRegistroG126(TRegistroG125& AG125);
  void WriteRegistroG130(TRegistroG125& AG125);
  void WriteRegistroG140(TRegistroG130& AG130);

#include "efd_writer/bloco_g_linhas_decl.inc"

  TBloco_0* FBloco_0;
  TRegistroFixo<TRegistroG001> FRegistroG001{this};
  TRegistroFixo<TRegistroG990> FRegistroG990{this, &TRegistroG990::QTD_LIN_G};
};
