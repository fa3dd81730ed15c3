/*
 * Builds the inventory tree H005, H010 and below it H011, H020 and H030, and writes it from
 * WriteRegistroH001 down. Creation always attaches to the last H010 of the last H005. Writing lets
 * the layout version and the period's dates decide which fields and child records appear.
 */
#include "efd_writer/bloco_h.h"

#include "efd_writer/bloco_0.h"

#include "efd_writer/bloco_h_linhas.inc"

namespace {
#include "efd_writer/bloco_h_mensagens.inc"
}  // namespace

bool TRegistroH010List::LocalizaRegistro(const std::string& pCOD_ITEM) const {
  // Compares exactly, so case and blanks count. The scan is linear and gives false for an empty
  // list.
  for (const TRegistroH010& r : *this)
    if (r.COD_ITEM == pCOD_ITEM) return true;
  return false;
}

TBloco_H::TBloco_H(TBloco_0* ABloco_0) : FBloco_0(ABloco_0) {}

int TBloco_H::Versao() const {
  // No block 0 means version 0, which turns off MOT_INV, H020 and H030.
  return FBloco_0 ? static_cast<int>(FBloco_0->Registro0000()->COD_VER) : 0;
}

TRegistroH005* TBloco_H::RegistroH005New() { return FRegistroH001->RegistroH005()->New(); }

TRegistroH010* TBloco_H::RegistroH010New() {
  if (FRegistroH001->RegistroH005()->Empty())
    throw Exception(kMsgPai_RegistroH010New);
  return FRegistroH001->RegistroH005()->Last()->RegistroH010()->New();
}

// The last H010 of the last H005, or the plain "deve ser filho" exception for ACodigo.
TRegistroH010* TBloco_H::UltimoH010(std::string_view ACodigo) {
  TRegistroH005List& h005 = *FRegistroH001->RegistroH005();
  if (h005.Empty() || h005.Last()->RegistroH010()->Empty()) {
    // One text for H011, H020 and H030, with the code of the record asked for.
    std::string msg = kMsgPai_RegistroH011New;
    // The stored text must contain "H011": otherwise find gives npos and replace throws
    // std::out_of_range. Just the first occurrence is changed, so asking for "H020" puts H020 in
    // its place.
    msg.replace(msg.find("H011"), 4, ACodigo);
    throw Exception(msg);
  }
  return h005.Last()->RegistroH010()->Last();
}

TRegistroH011* TBloco_H::RegistroH011New() { return UltimoH010("H011")->RegistroH011()->New(); }
TRegistroH020* TBloco_H::RegistroH020New() { return UltimoH010("H020")->RegistroH020()->New(); }
TRegistroH030* TBloco_H::RegistroH030New() { return UltimoH010("H030")->RegistroH030()->New(); }

void TBloco_H::WriteRegistroH001() {
  if (!FRegistroH001) return;
  LinhaH001(*FRegistroH001);
  GravaLinha();
  if (FRegistroH001->IND_MOV == imComDados) WriteRegistroH005(*FRegistroH001);
}

void TBloco_H::WriteRegistroH005(TRegistroH001& AH001) {
  // MOT_INV exists from layout "005" for periods ending from July 2012 on.
  const bool motInv = Versao() >= vlVersao104 && DT_FIN >= ZAVaEFD::Data(2012, 7, 1);
  for (TRegistroH005& r : *AH001.RegistroH005()) {
    const int mot = static_cast<int>(r.MOT_INV);
    // The range test comes before the lookup, so a value outside the enumeration never reaches
    // Codigo and is written as "01".
    const std::string codMot =
        mot >= miFinalPeriodo && mot <= miControleMercadoriaSujeitaST ? ZAVaEFDBlocos::Codigo(r.MOT_INV) : "01";
    LinhaH005(r, motInv, codMot);
    GravaLinha();
    WriteRegistroH010(r);
  }
}

void TBloco_H::WriteRegistroH010(TRegistroH005& AH005) {
  const bool vlItemIr = APartirDe(2015, 1, 1);
  const bool h011 = APartirDe(2012, 7, 1);
  // This flag also governs H030. It needs the date condition of H011 plus the layout, so there can
  // be H011 lines without H020 and H030 lines but not the reverse case.
  const bool h020 = h011 && Versao() >= vlVersao104;
  for (TRegistroH010& r : *AH005.RegistroH010()) {
    LinhaH010(r, vlItemIr);
    GravaLinha();
    if (h011)
      for (TRegistroH011& c : *r.RegistroH011()) {
        LinhaH011(c);
        GravaLinha();
      }
    if (h020) {
      for (TRegistroH020& c : *r.RegistroH020()) {
        LinhaH020(c);
        GravaLinha();
      }
      for (TRegistroH030& c : *r.RegistroH030()) {
        LinhaH030(c);
        GravaLinha();
      }
    }
  }
}

void TBloco_H::WriteRegistroH990() {
  GravaEncerramento("H990");
}
