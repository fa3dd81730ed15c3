/*
 * Writes block B, whose records go out only for taxpayers of the Federal District.
 * WriteRegistroB001 first corrects the indicator from block 0's state and the contents of the
 * lists, then writes the opening line and each list with children directly below their parent.
 * B020 and B030 are emptied once written, while the remaining lists stay filled.
 */
#include "efd_writer/bloco_b.h"

#include "efd_writer/bloco_0.h"

#include "efd_writer/bloco_b_linhas.inc"

TBloco_B::TBloco_B(TBloco_0* ABloco_0) : FBloco_0(ABloco_0) {}

namespace {
// Writes one line per entry: ALinha fills the line buffer and GravaLinha then stores it, so the
// two must stay paired and in this order.
template <class TLista, class TLinha>
void GravarLista(TZAVaTXTClass& ABloco, const TLista& ALista, TLinha ALinha) {
  for (const auto& r : ALista) {
    ALinha(r);
    ABloco.GravaLinha();
  }
}
}  // namespace

namespace {
// Only top-level lists are asked, since B025, B035 and B510 cannot exist without a parent.
bool TemRegistros(const TRegistroB001& r) {
  return !r.RegistroB020()->Empty() || !r.RegistroB030()->Empty() || !r.RegistroB350()->Empty() ||
         !r.RegistroB420()->Empty() || !r.RegistroB440()->Empty() || !r.RegistroB460()->Empty() ||
         !r.RegistroB470()->Empty() || !r.RegistroB500()->Empty();
}
}  // namespace

// Only taxpayers of the Federal District keep block B. The state is settled
// before B001 is written, so its indicator always matches what follows it
// (never "0" with no record below it).
void TBloco_B::WriteRegistroB001() {
  if (!FRegistroB001) return;
  TRegistroB001& b001 = *FRegistroB001;
  const bool df = FBloco_0 && FBloco_0->Registro0000()->UF == "DF";
  // The indicator is only ever lowered here: a block with records still needs imComDados set
  // beforehand, or it ends after B001.
  if (!df || !TemRegistros(b001)) b001.IND_MOV = imSemDados;
  // Keeps a repeated call from writing a second B001.
  if (LinhasGravadas() == 0) {
    LinhaB001(b001);
    GravaLinha();
  }
  if (b001.IND_MOV != imComDados) return;
  WriteRegistroB020(b001);
  WriteRegistroB030(b001);
  GravarLista(*this, *b001.RegistroB350(), [this](const TRegistroB350& r) { LinhaB350(r); });
  GravarLista(*this, *b001.RegistroB420(), [this](const TRegistroB420& r) { LinhaB420(r); });
  GravarLista(*this, *b001.RegistroB440(), [this](const TRegistroB440& r) { LinhaB440(r); });
  GravarLista(*this, *b001.RegistroB460(), [this](const TRegistroB460& r) { LinhaB460(r); });
  GravarLista(*this, *b001.RegistroB470(), [this](const TRegistroB470& r) { LinhaB470(r); });
  for (const TRegistroB500& r : *b001.RegistroB500()) {
    LinhaB500(r);
    GravaLinha();
    GravarLista(*this, *r.RegistroB510(), [this](const TRegistroB510& c) { LinhaB510(c); });
  }
}

// The written documents are freed at once (the other lists keep their records).
void TBloco_B::WriteRegistroB020(TRegistroB001& AB001) {
  for (const TRegistroB020& r : *AB001.RegistroB020()) {
    LinhaB020(r);
    GravaLinha();
    GravarLista(*this, *r.RegistroB025(), [this](const TRegistroB025& c) { LinhaB025(c); });
  }
  // Clearing comes after the loop because the B025 lines are read from these same records;
  // pointers to them are invalid from here on.
  AB001.RegistroB020()->Clear();
}

void TBloco_B::WriteRegistroB030(TRegistroB001& AB001) {
  for (const TRegistroB030& r : *AB001.RegistroB030()) {
    LinhaB030(r);
    GravaLinha();
    GravarLista(*this, *r.RegistroB035(), [this](const TRegistroB035& c) { LinhaB035(c); });
  }
  AB001.RegistroB030()->Clear();
}

void TBloco_B::WriteRegistroB990() {
  GravaEncerramento("B990");
}
