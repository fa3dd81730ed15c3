/*
 * Builds and writes the tree G110, G125, then G126 and G130, with G140 under G130. Creation goes
 * through the last record of each level and raises the matching parent message when one is
 * missing. Writing starts at WriteRegistroG001 and descends one method per level, each reading the
 * layout version again to decide which lines and fields appear.
 */
#include "efd_writer/bloco_g.h"

#include "efd_writer/bloco_0.h"

#include "efd_writer/bloco_g_linhas.inc"

namespace {
#include "efd_writer/bloco_g_mensagens.inc"
}  // namespace

TBloco_G::TBloco_G(TBloco_0* ABloco_0) : FBloco_0(ABloco_0) {}

int TBloco_G::Versao() const {
  // Without block 0 the version is 0, the oldest layout, so G110, G125 and G126 get no line.
  return FBloco_0 ? static_cast<int>(FBloco_0->Registro0000()->COD_VER) : 0;
}

TRegistroG110* TBloco_G::RegistroG110New() { return FRegistroG001->RegistroG110()->New(); }

TRegistroG125* TBloco_G::RegistroG125New() {
  if (FRegistroG001->RegistroG110()->Empty())
    throw Exception(kMsgPai_RegistroG125New);
  return FRegistroG001->RegistroG110()->Last()->RegistroG125()->New();
}

// The last G125 of the last G110, or the plain exception AMensagem.
TRegistroG125* TBloco_G::UltimoG125(const char* AMensagem) {
  TRegistroG110List& g110 = *FRegistroG001->RegistroG110();
  // The order of the tests matters: Last() may be called only once the list is known to hold an
  // entry.
  if (g110.Empty() || g110.Last()->RegistroG125()->Empty())
    throw Exception(AMensagem);
  return g110.Last()->RegistroG125()->Last();
}

TRegistroG126* TBloco_G::RegistroG126New() { return UltimoG125(kMsgPai_RegistroG126New)->RegistroG126()->New(); }
TRegistroG130* TBloco_G::RegistroG130New() { return UltimoG125(kMsgPai_RegistroG130New)->RegistroG130()->New(); }

TRegistroG140* TBloco_G::RegistroG140New() {
  TRegistroG110List& g110 = *FRegistroG001->RegistroG110();
  // Each test relies on the one before it. A G130 under an earlier G125 doesn't count, because
  // just the last G125 is looked at.
  if (g110.Empty() || g110.Last()->RegistroG125()->Empty() ||
      g110.Last()->RegistroG125()->Last()->RegistroG130()->Empty())
    throw Exception(kMsgPai_RegistroG140New);
  return g110.Last()->RegistroG125()->Last()->RegistroG130()->Last()->RegistroG140()->New();
}

void TBloco_G::WriteRegistroG001() {
  if (!FRegistroG001) return;
  LinhaG001(*FRegistroG001);
  GravaLinha();
  // Children are written only for imComDados, whatever the tree holds.
  if (FRegistroG001->IND_MOV == imComDados) WriteRegistroG110(*FRegistroG001);
}

// Layouts "001" and "002" have no G110/G125 line: those records are neither
// written nor counted, while their lower records still are.
void TBloco_G::WriteRegistroG110(TRegistroG001& AG001) {
  const int ver = Versao();
  for (TRegistroG110& r : *AG001.RegistroG110()) {
    if (ver >= vlVersao102) {
      // The flag is true for exactly vlVersao102, which has its own form of the line; later
      // versions share the other.
      LinhaG110(r, ver == vlVersao102);
      GravaLinha();
    }
    WriteRegistroG125(r);
  }
}

void TBloco_G::WriteRegistroG125(TRegistroG110& AG110) {
  const int ver = Versao();
  for (TRegistroG125& r : *AG110.RegistroG125()) {
    if (ver >= vlVersao102) {
      LinhaG125(r, ver == vlVersao102);
      GravaLinha();
    }
    // Strictly above: at vlVersao102 the G125 line is written but its G126 records are left out.
    if (ver > vlVersao102) WriteRegistroG126(r);
    WriteRegistroG130(r);
  }
}

void TBloco_G::WriteRegistroG126(TRegistroG125& AG125) {
  for (TRegistroG126& r : *AG125.RegistroG126()) {
    LinhaG126(r);
    GravaLinha();
  }
}

void TBloco_G::WriteRegistroG130(TRegistroG125& AG125) {
  // From vlVersao113 on the G130 line is told to include the extra field; older layouts get the
  // line without it.
  const bool numDa = Versao() >= vlVersao113;
  for (TRegistroG130& r : *AG125.RegistroG130()) {
    LinhaG130(r, numDa);
    GravaLinha();
    WriteRegistroG140(r);
  }
}

void TBloco_G::WriteRegistroG140(TRegistroG130& AG130) {
  const bool valores = Versao() >= vlVersao113;
  for (TRegistroG140& r : *AG130.RegistroG140()) {
    // The item is looked up in block 0 before its line is composed. A block without block 0 skips
    // the check and writes the line all the same.
    if (FBloco_0)
      Check(FBloco_0->Registro0001()->Registro0200()->LocalizaRegistro(r.COD_ITEM),
            "(G-G140) ITENS: O código do item \"%s\" não existe no registro 0200!", {r.COD_ITEM});
    LinhaG140(r, valores);
    GravaLinha();
  }
}

void TBloco_G::WriteRegistroG990() {
  GravaEncerramento("G990");
}
