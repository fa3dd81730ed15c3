#pragma once
// Block H: inventory (H001 .. H990).
#include <memory>
#include <string>
#include <string_view>

#include "efd_writer/bloco_h_registros.h"
#include "efd_writer/zava_spedfiscal_eventos.h"
#include "efd_writer/zava_bloco_sped.h"

class TBloco_0;

class TBloco_H : public TBlocoSPED {
 public:
  explicit TBloco_H(TBloco_0* ABloco_0 = nullptr);

  TBloco_0* Bloco_0() const { return FBloco_0; }
  TRegistroH001* RegistroH001() const { return FRegistroH001.get(); }
  TRegistroH990* RegistroH990() const { return FRegistroH990.get(); }

  // Record creation: always under the last record of the level above.
  TRegistroH001* RegistroH001New() { return FRegistroH001.get(); }
  TRegistroH005* RegistroH005New();
  TRegistroH010* RegistroH010New();
  TRegistroH011* RegistroH011New();
  TRegistroH020* RegistroH020New();
  TRegistroH030* RegistroH030New();

  // Lines of each register written since the last reset.
  int RegistroH005Count() const { return Contagem("H005"); }
  int RegistroH010Count() const { return Contagem("H010"); }
  int RegistroH011Count() const { return Contagem("H011"); }
  int RegistroH020Count() const { return Contagem("H020"); }
  int RegistroH030Count() const { return Contagem("H030"); }

  // H001 and, when it has data, every record of the block.
  void WriteRegistroH001();
  void WriteRegistroH990();
  void WriteAbertura() override { WriteRegistroH001(); }
  void WriteEncerramento() override { WriteRegistroH990(); }

 private:
  TRegistroH010* UltimoH010(std::string_view ACodigo);
  int Versao() const;
  void WriteRegistroH005(TRegistroH001& AH001);
  void WriteRegistroH010(TRegistroH005& AH005);

#include "efd_writer/bloco_h_linhas_decl.inc"

  TBloco_0* FBloco_0;
  TRegistroFixo<TRegistroH001> FRegistroH001{this};
  TRegistroFixo<TRegistroH990> FRegistroH990{this, &TRegistroH990::QTD_LIN_H};
};
