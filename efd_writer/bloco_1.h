/*
 * Declares the data of block 1 and the class that writes it. TRegistro1001 holds every top-level
 * list of the block, and TBloco_1 owns that record together with the closing 1990. Callers fill
 * the lists through 1001 or the creation methods, after which WriteAbertura writes the opening and
 * the lists and WriteEncerramento the closing line. The block also keeps a pointer to block 0,
 * whose 0000 settles the version and the state that some records depend on.
 */
#pragma once
// Block 1: other information (1001 .. 1990).
#include <memory>
#include <string>
#include <string_view>

#include "efd_writer/zava_registro_list.h"
#include "efd_writer/zava_spedfiscal_eventos.h"
#include "efd_writer/zava_bloco_sped.h"
#include "helpers/core_types.h"

// A forward declaration is enough because only a pointer is kept here; the source file includes
// the full class to read 0000.
class TBloco_0;

#include "efd_writer/bloco_1_registros.h"

// 1001: opening of block 1; holds the block's lists.
class TRegistro1001 : public TOpenBlocos {
 public:
  // Starts as "without data": while the indicator stays so, only the 1001 line is written, even if
  // the lists hold records.
  TRegistro1001() { IND_MOV = imSemDados; }
  // Each list has two accessors, one to fill it and a const one to read it. Both return the
  // address of a member, so the result is never null and lasts as long as this record.
  TRegistro1010List* Registro1010() { return &FRegistro1010; }
  const TRegistro1010List* Registro1010() const { return &FRegistro1010; }
  TRegistro1100List* Registro1100() { return &FRegistro1100; }
  const TRegistro1100List* Registro1100() const { return &FRegistro1100; }
  TRegistro1200List* Registro1200() { return &FRegistro1200; }
  const TRegistro1200List* Registro1200() const { return &FRegistro1200; }
  TRegistro1250List* Registro1250() { return &FRegistro1250; }
  const TRegistro1250List* Registro1250() const { return &FRegistro1250; }
  TRegistro1300List* Registro1300() { return &FRegistro1300; }
  const TRegistro1300List* Registro1300() const { return &FRegistro1300; }
  TRegistro1350List* Registro1350() { return &FRegistro1350; }
  const TRegistro1350List* Registro1350() const { return &FRegistro1350; }
  TRegistro1390List* Registro1390() { return &FRegistro1390; }
  const TRegistro1390List* Registro1390() const { return &FRegistro1390; }
  TRegistro1400List* Registro1400() { return &FRegistro1400; }
  const TRegistro1400List* Registro1400() const { return &FRegistro1400; }
  TRegistro1500List* Registro1500() { return &FRegistro1500; }
  const TRegistro1500List* Registro1500() const { return &FRegistro1500; }
  TRegistro1600List* Registro1600() { return &FRegistro1600; }
  const TRegistro1600List* Registro1600() const { return &FRegistro1600; }
  TRegistro1601List* Registro1601() { return &FRegistro1601; }
  const TRegistro1601List* Registro1601() const { return &FRegistro1601; }
  TRegistro1700List* Registro1700() { return &FRegistro1700; }
  const TRegistro1700List* Registro1700() const { return &FRegistro1700; }
  TRegistro1800List* Registro1800() { return &FRegistro1800; }
  const TRegistro1800List* Registro1800() const { return &FRegistro1800; }
  TRegistro1900List* Registro1900() { return &FRegistro1900; }
  const TRegistro1900List* Registro1900() const { return &FRegistro1900; }
  // Entries here, in 1970 and in 1980 reach the file only if GeraRelatoriosPE is true; otherwise
  // they stay in memory unwritten.
  TRegistro1960List* Registro1960() { return &FRegistro1960; }
  const TRegistro1960List* Registro1960() const { return &FRegistro1960; }
  TRegistro1970List* Registro1970() { return &FRegistro1970; }
  const TRegistro1970List* Registro1970() const { return &FRegistro1970; }
  TRegistro1980List* Registro1980() { return &FRegistro1980; }
  const TRegistro1980List* Registro1980() const { return &FRegistro1980; }

 private:
  // The lists are held by value, so they live and die with the 1001 record and need no separate
  // release.
  TRegistro1010List FRegistro1010;
  TRegistro1100List FRegistro1100;
  TRegistro1200List FRegistro1200;
  TRegistro1250List FRegistro1250;
  TRegistro1300List FRegistro1300;
  TRegistro1350List FRegistro1350;
  TRegistro1390List FRegistro1390;
  TRegistro1400List FRegistro1400;
  TRegistro1500List FRegistro1500;
  TRegistro1600List FRegistro1600;
  TRegistro1601List FRegistro1601;
  TRegistro1700List FRegistro1700;
  TRegistro1800List FRegistro1800;
  TRegistro1900List FRegistro1900;
  TRegistro1960List FRegistro1960;
  TRegistro1970List FRegistro1970;
  TRegistro1980List FRegistro1980;
};

// 1990: closing of block 1.
class TRegistro1990 {
 public:
  // Line total of the block; FRegistro1990 is given a pointer to this member.
  int QTD_LIN_1 = 0;
};

class TBloco_1 : public TBlocoSPED {
 public:
  // A null ABloco_0 is accepted: the version test then fails and the reports that depend on it are
  // not written.
  explicit TBloco_1(TBloco_0* ABloco_0 = nullptr);

  TBloco_0* Bloco_0() const { return FBloco_0; }
  TRegistro1001* Registro1001() const { return FRegistro1001.get(); }
  TRegistro1990* Registro1990() const { return FRegistro1990.get(); }
  // Returns the existing 1001 and creates nothing, so what was set before is kept.
  TRegistro1001* Registro1001New() { return FRegistro1001.get(); }

  // 1001 and, when it has data, every record of the block.
  void WriteRegistro1001();
  // Belongs after all other records of the block, since it closes the block with its line total.
  void WriteRegistro1990();
  void WriteAbertura() override { WriteRegistro1001(); }
  void WriteEncerramento() override { WriteRegistro1990(); }

  // Record-creating methods (each appends under the LAST record of the level
  // above), the per-code counters and the internal list writers.
#include "efd_writer/bloco_1_members.inc"

 private:
  // Layout version of block 0's 0000 is at least AVersao.
  bool VersaoAPartirDe(TZAVaVersaoLeiauteSPEDFiscal AVersao) const;
  // The 1960, 1970 and 1980 reports of the state of "PE" from layout "013" on.
  bool GeraRelatoriosPE() const;
  // A fixed-width text field: cut to its first ASize characters, or
  // left-filled with '0' to ASize (an empty value gives ASize zeros).
  void TFixo(TLinhaTXT& ALinha, std::string_view AValor, int ASize);

  // Not owned, and read each time a rule needs it, so block 0 must outlive this block and later
  // changes to its 0000 take effect.
  TBloco_0* FBloco_0;
  // Given the block itself on construction, as are the other fixed records of the blocks.
  TRegistroFixo<TRegistro1001> FRegistro1001{this};
  TRegistroFixo<TRegistro1990> FRegistro1990{this, &TRegistro1990::QTD_LIN_1};
};
