/*
 * Owns the opening records and the reference tables kept below 0001, and writes both as text
 * lines. Callers take records from the creation methods, which reach the lists through
 * FRegistro0001, and fill them in before writing starts. WriteAbertura then puts out 0000 followed
 * by 0001 with its tables, and WriteEncerramento puts out 0990. Blocks 1, B and C hold a pointer
 * to this block and read version, state or profile from its 0000, so those fields must be set
 * before any of them is written.
 */
#pragma once
// Block 0: opening and identification (0000, 0001, 0002), the tables that the
// other blocks refer to (participants, units, items, assets, accounts ...),
// and 0990.
#include <cstdint>
#include <memory>
#include <string>

#include "efd_writer/bloco_0_registros.h"
#include "efd_writer/zava_registro_list.h"
#include "efd_writer/zava_spedfiscal_eventos.h"
#include "efd_writer/zava_bloco_sped.h"

// The accessors hand out plain pointers to records that the block keeps; callers fill them in but
// do not delete them.
class TBloco_0 : public TBlocoSPED {
 public:
  // AEventos: the component's EventsBloco_0 (may be null for a stand-alone block).
  explicit TBloco_0(TEventsBloco_0* AEventos = nullptr);

  TRegistro0000* Registro0000() const { return FRegistro0000.get(); }
  TRegistro0001* Registro0001() const { return FRegistro0001.get(); }
  TRegistro0002* Registro0002() const { return FRegistro0002.get(); }
  TRegistro0990* Registro0990() const { return FRegistro0990.get(); }

  // Record creation. The fixed records and the single 0005/0100 are returned
  // as they are; list records are appended; children go under the LAST parent.
  TRegistro0000* Registro0000New() { return FRegistro0000.get(); }
  TRegistro0001* Registro0001New() { return FRegistro0001.get(); }
  TRegistro0002* Registro0002New() { return FRegistro0002.get(); }
  // A second call does not start another record: values set after it overwrite those of the first.
  TRegistro0005* Registro0005New() { return FRegistro0001->Registro0005(); }
  TRegistro0100* Registro0100New() { return FRegistro0001->Registro0100(); }
  // Each call adds one entry, so call it once per record and keep the pointer while filling it in.
  TRegistro0015* Registro0015New() { return FRegistro0001->Registro0015()->New(); }
  // Create the children of one participant before the next participant: after A and then B are
  // created, a new 0175 goes under B, and this class has no creation method that would put it
  // under A.
  TRegistro0150* Registro0150New() { return FRegistro0001->Registro0150()->New(); }
  TRegistro0190* Registro0190New() { return FRegistro0001->Registro0190()->New(); }
  TRegistro0200* Registro0200New() { return FRegistro0001->Registro0200()->New(); }
  TRegistro0300* Registro0300New() { return FRegistro0001->Registro0300()->New(); }
  TRegistro0400* Registro0400New() { return FRegistro0001->Registro0400()->New(); }
  TRegistro0450* Registro0450New() { return FRegistro0001->Registro0450()->New(); }
  TRegistro0460* Registro0460New() { return FRegistro0001->Registro0460()->New(); }
  TRegistro0500* Registro0500New() { return FRegistro0001->Registro0500()->New(); }
  TRegistro0600* Registro0600New() { return FRegistro0001->Registro0600()->New(); }
  // Without any 0150 / 0200: EZAVaSPEDFiscalException "deve ser filho".
  TRegistro0175* Registro0175New();
  TRegistro0205* Registro0205New();
  TRegistro0206* Registro0206New();
  TRegistro0210* Registro0210New();
  TRegistro0220* Registro0220New();
  // The 0305 of the last 0300; without a 0300 the list's index error.
  TRegistro0305* Registro0305New() { return FRegistro0001->Registro0300()->Last()->Registro0305(); }

  // Lines of each register written since the last reset.
  int Registro0005Count() const { return Contagem("0005"); }
  // These numbers count written lines, not list entries, so they stay 0 while the records are only
  // being filled in.
  int Registro0015Count() const { return Contagem("0015"); }
  int Registro0150Count() const { return Contagem("0150"); }
  // The count runs over all parents together: two 0150 records with three 0175 lines each give 6.
  int Registro0175Count() const { return Contagem("0175"); }
  int Registro0190Count() const { return Contagem("0190"); }
  int Registro0200Count() const { return Contagem("0200"); }
  int Registro0205Count() const { return Contagem("0205"); }
  int Registro0206Count() const { return Contagem("0206"); }
  int Registro0210Count() const { return Contagem("0210"); }
  int Registro0220Count() const { return Contagem("0220"); }
  int Registro0300Count() const { return Contagem("0300"); }
  int Registro0305Count() const { return Contagem("0305"); }
  int Registro0400Count() const { return Contagem("0400"); }
  int Registro0450Count() const { return Contagem("0450"); }
  int Registro0460Count() const { return Contagem("0460"); }
  int Registro0500Count() const { return Contagem("0500"); }
  int Registro0600Count() const { return Contagem("0600"); }

  // 0002 is written from 2020 for industrial establishments.
  bool Gera0002() const;

  void WriteRegistro0000();
  // 0001, 0002 and, when 0001 has data, every record below it.
  void WriteRegistro0001();
  void WriteRegistro0990();
  // The order is fixed, because 0000 has to be the first line of the file.
  void WriteAbertura() override {
    WriteRegistro0000();
    WriteRegistro0001();
  }
  void WriteEncerramento() override { WriteRegistro0990(); }

 private:
  TRegistro0200* Ultimo0200(const char* ACodigo);
  // The version becomes a plain number so that layouts can be compared by order, as blocks 1 and C
  // do with >=.
  int Versao() const { return static_cast<int>(FRegistro0000->COD_VER); }

  void WriteRegistro0005();
  void WriteRegistro0015();
  void WriteRegistro0100();
  void WriteRegistro0150();
  // The writers of child records receive their parent, because a child line belongs to the nearest
  // parent line above it in the file and carries no reference to it.
  void WriteRegistro0175(TRegistro0150& A0150);
  void WriteRegistro0190();
  void WriteRegistro0200();
  void WriteRegistro0205(TRegistro0200& A0200);
  void WriteRegistro0206(TRegistro0200& A0200);
  void WriteRegistro0210(TRegistro0200& A0200);
  void WriteRegistro0220(TRegistro0200& A0200);
  void WriteRegistro0300();
  void WriteRegistro0400();
  void WriteRegistro0450();
  void WriteRegistro0460();
  void WriteRegistro0500();
  void WriteRegistro0600();

#include "efd_writer/bloco_0_linhas_decl.inc"

  // Not owned: the class has no destructor that frees it, so the handlers passed in must outlive
  // the block.
  TEventsBloco_0* FEventos;
  // An empty set of handlers held by the block itself, so that a stand-alone block needs none from
  // outside.
  TEventsBloco_0 FSemEventos;
  TRegistroFixo<TRegistro0000> FRegistro0000{this};
  TRegistroFixo<TRegistro0001> FRegistro0001{this};
  TRegistroFixo<TRegistro0002> FRegistro0002{this};
  // The member pointer names the field meant for the block's line count; the other three fixed
  // records have no such total and pass only the block.
  TRegistroFixo<TRegistro0990> FRegistro0990{this, &TRegistro0990::QTD_LIN_0};
};
