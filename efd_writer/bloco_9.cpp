/*
 * Writes the control records exactly as stored and counts nothing itself, so the 9900 list and
 * both totals must be complete beforehand; an absent record gives no line.
 */
#include "efd_writer/bloco_9.h"

void TBloco_9::WriteRegistro9001() {
  if (!FRegistro9001) return;
  Linha("9001").C(FRegistro9001->IND_MOV);
  GravaLinha();
}

void TBloco_9::WriteRegistro9900() {
  if (!FRegistro9900) return;
  for (const TRegistro9900& e : *FRegistro9900) {
    Linha("9900").T(e.REG_BLC).N(e.QTD_REG_BLC);
    GravaLinha();
  }
}

void TBloco_9::WriteRegistro9990() {
  if (!FRegistro9990) return;
  Linha("9990").N(FRegistro9990->QTD_LIN_9);
  GravaLinha();
}

void TBloco_9::WriteRegistro9999() {
  if (!FRegistro9999) return;
  Linha("9999").N(FRegistro9999->QTD_LIN);
  GravaLinha();
}
