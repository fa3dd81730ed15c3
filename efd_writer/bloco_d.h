#pragma once
// Block D writer: transport, passenger transport and communication services.
#include <memory>
#include <string>

#include "efd_writer/bloco_d_registros.h"
#include "efd_writer/zava_spedfiscal_eventos.h"
#include "efd_writer/zava_bloco_sped.h"

class TBloco_0;

namespace BlocoD {
// IND_FRT of D100 by the period start: the codes changed meaning on
// 01/07/2012. tfNenhum gives ""; a number outside the enumeration, read
// from a file, is written back as that number.
std::string IndFrtToStr(TZAVaIndFrt AValor, TDateTime ADT_INI);
// The inverse, for reading a file of the same period: "" gives tfNenhum;
// where two values share a code the first is given back; any other whole
// number is kept as it is (as the other converters do).
TZAVaIndFrt StrToIndFrt(const std::string& ACodigo, TDateTime ADT_INI);
}  // namespace BlocoD

class TBloco_D : public TBlocoSPED {
 public:
  // ABloco_0 is read for the profile (D600); AEventos are the component's
  // EventsBloco_D (may be null for a stand-alone block). Neither is owned.
  explicit TBloco_D(TBloco_0* ABloco_0 = nullptr, TEventsBloco_D* AEventos = nullptr);

  TBloco_0* Bloco_0() const { return FBloco_0; }

  TRegistroD001* RegistroD001() const { return FRegistroD001.get(); }
  TRegistroD990* RegistroD990() const { return FRegistroD990.get(); }

#include "efd_writer/bloco_d_contadores.inc"

  TRegistroD001* RegistroD001New();
  TRegistroD100* RegistroD100New();
  TRegistroD101* RegistroD101New();
  TRegistroD110* RegistroD110New();
  TRegistroD120* RegistroD120New();
  TRegistroD130* RegistroD130New();
  TRegistroD140* RegistroD140New();
  TRegistroD150* RegistroD150New();
  TRegistroD160* RegistroD160New();
  TRegistroD161* RegistroD161New();
  TRegistroD162* RegistroD162New();
  TRegistroD170* RegistroD170New();
  TRegistroD180* RegistroD180New();
  TRegistroD190* RegistroD190New();
  TRegistroD195* RegistroD195New();
  TRegistroD197* RegistroD197New();
  TRegistroD300* RegistroD300New();
  TRegistroD301* RegistroD301New();
  TRegistroD310* RegistroD310New();
  TRegistroD350* RegistroD350New();
  TRegistroD355* RegistroD355New();
  TRegistroD360* RegistroD360New();
  TRegistroD365* RegistroD365New();
  TRegistroD370* RegistroD370New();
  TRegistroD390* RegistroD390New();
  TRegistroD400* RegistroD400New();
  TRegistroD410* RegistroD410New();
  TRegistroD411* RegistroD411New();
  TRegistroD420* RegistroD420New();
  TRegistroD500* RegistroD500New();
  TRegistroD510* RegistroD510New();
  TRegistroD530* RegistroD530New();
  TRegistroD590* RegistroD590New();
  TRegistroD600* RegistroD600New();
  TRegistroD610* RegistroD610New();
  TRegistroD690* RegistroD690New();
  TRegistroD695* RegistroD695New();
  TRegistroD696* RegistroD696New();
  TRegistroD697* RegistroD697New();

  void WriteRegistroD001();
  void WriteRegistroD990();
  void WriteAbertura() override { WriteRegistroD001(); }
  void WriteEncerramento() override { WriteRegistroD990(); }

 private:
  void WriteRegistroD100(const TRegistroD001& AD001);
  void WriteRegistroD110(const TRegistroD100& AD100);
  void WriteRegistroD160(const TRegistroD100& AD100);
  void WriteRegistroD300(const TRegistroD001& AD001);
  void WriteRegistroD350(const TRegistroD001& AD001);
  void WriteRegistroD355(const TRegistroD350& AD350);
  void WriteRegistroD400(const TRegistroD001& AD001);
  void WriteRegistroD500(const TRegistroD001& AD001);
  void WriteRegistroD510(const TRegistroD500& AD500);
  void WriteRegistroD600(const TRegistroD001& AD001);
  void WriteRegistroD695(const TRegistroD001& AD001);
  bool PerfilA() const;

  TBloco_0* FBloco_0;
  TEventsBloco_D* FEventos;
  TEventsBloco_D FSemEventos;
  TRegistroFixo<TRegistroD001> FRegistroD001{this};
  TRegistroFixo<TRegistroD990> FRegistroD990{this, &TRegistroD990::QTD_LIN_D};
};
