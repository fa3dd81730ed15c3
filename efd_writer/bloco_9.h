#pragma once
// Block 9: the control totals of the file (9001, one 9900 per register code,
// 9990 and 9999). The component fills the 9900 list from the line counts of
// the blocks; this block only holds and writes the records.
#include <memory>
#include <string>

#include "efd_writer/zava_registro_list.h"
#include "efd_writer/zava_bloco_sped.h"

class TRegistro9001 : public TOpenBlocos {};

class TRegistro9900 {
 public:
  std::string REG_BLC;
  int QTD_REG_BLC = 0;
};

using TRegistro9900List = TRegistroList<TRegistro9900>;

class TRegistro9990 {
 public:
  int QTD_LIN_9 = 0;
};

class TRegistro9999 {
 public:
  int QTD_LIN = 0;
};

class TBloco_9 : public TBlocoSPED {
 public:
  TRegistro9001* Registro9001() const { return FRegistro9001.get(); }
  TRegistro9900List* Registro9900() const { return FRegistro9900.get(); }
  TRegistro9990* Registro9990() const { return FRegistro9990.get(); }
  TRegistro9999* Registro9999() const { return FRegistro9999.get(); }

  void WriteRegistro9001();
  // One line per entry, in list order.
  void WriteRegistro9900();
  void WriteRegistro9990();
  void WriteRegistro9999();

 private:
  TRegistroFixo<TRegistro9001> FRegistro9001{this};
  TRegistroFixo<TRegistro9900List> FRegistro9900{this};
  TRegistroFixo<TRegistro9990> FRegistro9990{this};
  TRegistroFixo<TRegistro9999> FRegistro9999{this};
};
