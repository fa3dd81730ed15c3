#include "efd_writer/bloco_9.h"

TBloco_9::TBloco_9() { CriarRegistrosFixos(); }

TBloco_9::~TBloco_9() { LiberarRegistrosFixos(); }

void TBloco_9::CriarRegistrosFixos() {
  FRegistro9001 = std::make_unique<TRegistro9001>();
  FRegistro9900 = std::make_unique<TRegistro9900List>();
  FRegistro9990 = std::make_unique<TRegistro9990>();
  FRegistro9999 = std::make_unique<TRegistro9999>();
}

void TBloco_9::LiberarRegistrosFixos() {
  FRegistro9001.reset();
  FRegistro9900.reset();
  FRegistro9990.reset();
  FRegistro9999.reset();
}

void TBloco_9::LimpaRegistros() {
  LiberarRegistrosFixos();
  TZAVaSPED::LimpaRegistros();
  CriarRegistrosFixos();
}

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
