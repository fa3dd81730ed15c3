#pragma once
// Block C: goods and service documents (C001 .. C990). The writer owns the
// record model from C001 down, creates records under the last record of each
// level, writes the block in layout order and frees each top-level group as
// soon as it is written. Record classes: bloco_c_registros.h (generated).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "efd_writer/bloco_c_registros.h"
#include "efd_writer/zava_spedfiscal_eventos.h"
#include "efd_writer/zava_bloco_sped.h"

class TBloco_0;

namespace ZAVaBlocoC {
// C100's IND_FRT code for a period starting at ADT_INI: three code tables
// (before 2012, 2012 to 2017, from 2018); tfNenhum and values outside the
// list give "".
std::string_view IndFrtToStr(TZAVaIndFrt AValue, TDateTime ADT_INI);
// The inverse, for reading a C100 of the period back: the value whose code is
// ATexto ("1" before 2012 gives tfPorContaEmitente); any other text as
// ZAVaEFDBlocos::StrToIndFrt reads it.
TZAVaIndFrt StrToIndFrt(const std::string& ATexto, TDateTime ADT_INI);
}  // namespace ZAVaBlocoC

class TBloco_C : public TBlocoSPED {
 public:
  explicit TBloco_C(TBloco_0* ABloco_0 = nullptr, TEventsBloco_C* AEventos = nullptr,
                    TChecksBloco_C* AChecks = nullptr);

  TBloco_0* Bloco_0() const { return FBloco_0; }
  void SetBloco_0(TBloco_0* ABloco_0) { FBloco_0 = ABloco_0; }
  TRegistroC001* RegistroC001() const { return FRegistroC001.get(); }
  TRegistroC990* RegistroC990() const { return FRegistroC990.get(); }
  // The block's single C001; creates nothing.
  TRegistroC001* RegistroC001New() { return FRegistroC001.get(); }

  // C001 (once per file) and, when it has data, every group created since
  // the last call; each group is freed once written.
  void WriteRegistroC001();
  void WriteRegistroC990();
  bool PodeFicarAberto() const override { return FRegistroC001->IND_MOV != imSemDados; }
  void WriteAbertura() override { WriteRegistroC001(); }
  void WriteEncerramento() override { WriteRegistroC990(); }

  void LimpaRegistros() override;

  // Source of the C100 groups not yet in the C001's list: called each time the
  // list's groups have been written and freed, it appends the next batch and
  // returns false when nothing is left. Dropped when it runs out and by
  // LimpaRegistros. Without it the list holds every group.
  std::function<bool(TRegistroC001&)> FonteC100;
  // Called once, with a source, before the list's groups are written: the
  // source may start on its batches meanwhile. Dropped by LimpaRegistros.
  std::function<void()> AntesC100;

  // ---- C100 groups written by other block writers (one per thread), whose
  // lines this block takes in their order
  // No write event and no C100 check is attached: nothing sees how a group is written.
  bool SemEventos() const;
  // Writes and frees the C001's C100 groups as WriteRegistroC001 writes a
  // batch, the context taken from block 0 and DT_INI first; no C001 line.
  void WriteRegistrosC100();
  // Lines of another block C of the same settings, as if written here.
  void AcrescentarLinhas(TLinhasGravadas&& ALinhas);
  // Finished document lines written straight from the file (the loading's
  // direct path, efd_import/carga/carregar_direto.h), counted as AcrescentarProntas does.
  void AcrescentarProntas(std::string_view AConteudo, int ALinhas, const char* const* ACodigos,
                          const int* AQuantidades, int ACodigosCount);
  // Cancelled, cancelled late, denied or number voided: the document's
  // dates, codes and amounts are written empty.
  static bool SituacaoAnulada(TZAVaCodSit s) { return s >= sdCancelado && s <= sdDoctoNumInutilizada; }

#include "efd_writer/bloco_c_members.inc"

 private:
  // The direct path writes the lines this block would write: it asks the
  // block's context and its hand-written codes.
  friend class TEscritaDiretaC;

  // What the gates and empty-for-zero rules of the current record read.
  struct CtxC {
    int ver = 0;         // ordinal of 0000's COD_VER
    double dtIni = 0;    // the block's DT_INI
    bool sit = false;    // cancelled, denied or voided document (C100, C800)
    bool mod65 = false;  // C100 of model "65"
  };

  void PreparaContexto();
  // Adds the line under construction (after AEvento) and counts it.
  void GravaLinhaC(const TWriteRegistroEvent& AEvento);
  // A before/after event of a list; a line it returns is added and counted.
  void EventoC(const TWriteRegistroEvent& AEvento);
  void Erro(std::string_view AMsg, std::initializer_list<std::string_view> AFmt);
  const TEventsBloco_C& Eventos() const { return *FEventos; }
  static bool TemDados(const TRegistroC815& r);
  static bool TemDados(const TRegistroC880& r);

  TBloco_0* FBloco_0;
  TEventsBloco_C* FEventos;
  TEventsBloco_C FSemEventos;
  TChecksBloco_C* FChecks;
  TChecksBloco_C FSemChecks;
  TRegistroFixo<TRegistroC001> FRegistroC001{this};
  TRegistroFixo<TRegistroC990> FRegistroC990{this, &TRegistroC990::QTD_LIN_C};
  CtxC FCtx;
  std::string FUF;
  TZAVaIndPerfil FPerfil = pfNenhum;
  const TRegistroC100* FC100Atual = nullptr;  // owner of the C170 being written
  mutable char FBufCodigo[24] = {};            // text of the code being written
  std::string FFinDoce;                        // C500 codes, converted before its line
  int64_t FIndDest = 0;
};
