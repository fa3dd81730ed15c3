/*
 * Declares the block that owns the E001 and E990 records and, under E001, the tree of settlement
 * records. Callers fill the tree through the creation methods, and the overridden opening and
 * closing methods then write it. Layout version and events come from outside through pointers.
 */
#pragma once
// Block E writer: the period's ICMS, ICMS-ST, DIFAL/FCP and IPI settlements.
#include <memory>

#include "efd_writer/bloco_e_registros.h"
#include "efd_writer/zava_spedfiscal_eventos.h"
#include "efd_writer/zava_bloco_sped.h"

// A forward declaration is enough, as the header handles nothing but pointers to it.
class TBloco_0;

class TBloco_E : public TBlocoSPED {
 public:
  // ABloco_0 is read for the layout version; AEventos are the component's
  // EventsBloco_E (may be null for a stand-alone block). Neither is owned.
  explicit TBloco_E(TBloco_0* ABloco_0 = nullptr, TEventsBloco_E* AEventos = nullptr);

  TBloco_0* Bloco_0() const { return FBloco_0; }

  // The returned record belongs to the block and must not be deleted by the caller.
  TRegistroE001* RegistroE001() const { return FRegistroE001.get(); }
  TRegistroE990* RegistroE990() const { return FRegistroE990.get(); }

#include "efd_writer/bloco_e_contadores.inc"

  // Returns the existing E001; calling it again doesn't start a new tree.
  TRegistroE001* RegistroE001New();
  TRegistroE100* RegistroE100New();
  TRegistroE110* RegistroE110New();
  TRegistroE111* RegistroE111New();
  TRegistroE112* RegistroE112New();
  TRegistroE113* RegistroE113New();
  TRegistroE115* RegistroE115New();
  TRegistroE116* RegistroE116New();
  TRegistroE200* RegistroE200New();
  TRegistroE210* RegistroE210New();
  TRegistroE220* RegistroE220New();
  TRegistroE230* RegistroE230New();
  TRegistroE240* RegistroE240New();
  TRegistroE250* RegistroE250New();
  TRegistroE300* RegistroE300New();
  TRegistroE310* RegistroE310New();
  TRegistroE311* RegistroE311New();
  TRegistroE312* RegistroE312New();
  TRegistroE313* RegistroE313New();
  TRegistroE316* RegistroE316New();
  TRegistroE500* RegistroE500New();
  TRegistroE510* RegistroE510New();
  TRegistroE520* RegistroE520New();
  TRegistroE530* RegistroE530New();
  TRegistroE531* RegistroE531New();

  void WriteRegistroE001();
  void WriteRegistroE990();
  // Writes the whole tree and not just the first line, so records must be complete before it runs.
  void WriteAbertura() override { WriteRegistroE001(); }
  void WriteEncerramento() override { WriteRegistroE990(); }

 private:
  void WriteRegistroE100(const TRegistroE001& AE001);
  void WriteRegistroE110(const TRegistroE110& AE110);
  void WriteRegistroE200(const TRegistroE001& AE001);
  void WriteRegistroE300(const TRegistroE001& AE001);
  void WriteRegistroE500(const TRegistroE001& AE001);
  // Ordinal of the 0000 layout version (0 = "001").
  int Versao() const;

  // Read again at writing time, so block 0 must still exist then.
  TBloco_0* FBloco_0;
  TEventsBloco_E* FEventos;
  // Used in place of the events argument when that is null.
  TEventsBloco_E FSemEventos;
  TRegistroFixo<TRegistroE001> FRegistroE001{this};
  // The member pointer tells the holder which field of E990 is the line count.
  TRegistroFixo<TRegistroE990> FRegistroE990{this, &TRegistroE990::QTD_LIN_E};
};
