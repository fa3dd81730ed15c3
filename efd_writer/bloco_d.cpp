/*
 * Keeps block D as a tree of records under a single D001 and turns that tree into lines of the
 * SPED file. The creation calls hang a new record under the last parent of each level, so a caller
 * builds the tree in file order, parent before child. WriteRegistroD001 then walks it depth first:
 * a LinhaDxxx function fills the line under construction and GravaLinha ends it before the next
 * one begins. WriteRegistroD990 closes the block and has to come last. The period start DT_INI
 * selects the freight codes, and the profile held by block 0 decides whether D600 records are
 * accepted.
 */
#include "efd_writer/bloco_d.h"

#include "efd_writer/bloco_0.h"
#include "efd_writer/bloco_d_linhas.h"
#include "helpers/zava_util.h"

using namespace BlocoDLinhas;

// The comparison is against the text already converted, so assigning the stored value again, or
// the object's own text, costs no conversion. Any other text is converted before it is kept, and
// FValor never holds the raw input of such an assignment.
TCfopSemSinais& TCfopSemSinais::operator=(const std::string& AValor) {
  if (AValor != FValor) FValor = ZAVaUtil::RetirarSinaisFormatacao(AValor);
  return *this;
}

namespace BlocoD {

namespace {
// D100's IND_FRT codes from 01/07/2012 and before, in the enumeration's order.
struct TCodigoFrete {
  // Lookups go through the table from the top, so where several values share a code the row order
  // decides which value a reader gets.
  TZAVaIndFrt Valor;
  const char* Depois;
  const char* Antes;
};
#include "efd_writer/bloco_d_frete.inc"

// Only the start of the period counts, and the limit is inclusive: a period starting on 30/06/2012
// uses the old codes to its end, one starting on 01/07/2012 uses the new ones.
bool NovoFrete(TDateTime ADT_INI) { return ADT_INI >= ZAVaEFD::Data(2012, 7, 1); }
}  // namespace

std::string IndFrtToStr(TZAVaIndFrt AValor, TDateTime ADT_INI) {
  // The table is tried first, so a listed value gets the code of its period; the plain number
  // below is reached only by values that have no row.
  for (const auto& c : CODIGOS_FRETE)
    if (c.Valor == AValor) return NovoFrete(ADT_INI) ? c.Depois : c.Antes;
  // A number outside the list, read from a file, is written back as it came.
  return std::to_string(static_cast<int64_t>(AValor));
}

TZAVaIndFrt StrToIndFrt(const std::string& ACodigo, TDateTime ADT_INI) {
  // Several values share a code; the first of the table (the freight kind
  // without "próprio") is the one a reader gets back.
  for (const auto& c : CODIGOS_FRETE)
    if (ACodigo == (NovoFrete(ADT_INI) ? c.Depois : c.Antes)) return c.Valor;
  // The number is kept as an enumeration value even without a row in the table, which lets
  // IndFrtToStr write the same number back. Text that is neither a listed code nor a whole number
  // ends as tfNenhum.
  int64_t n = 0;
  if (ZAVaEFDBlocos::LerInteiro(ACodigo, n)) return static_cast<TZAVaIndFrt>(n);
  return tfNenhum;
}

}  // namespace BlocoD

namespace {
// Documents in situations "02" to "05" (cancelled, cancelled late, denied,
// number voided) write zero amounts as empty fields.
bool SituacaoSemValores(TZAVaCodSit ACodSit) {
  // The test works on the ordinal, so it relies on the enumeration being declared in the order of
  // the official codes, starting at 0. Inserting a value in the middle would shift which documents
  // lose their amounts.
  int n = static_cast<int>(ACodSit);
  return n >= 2 && n <= 5;
}

std::string CodSitDoisDigitos(TZAVaCodSit ACodSit) {
  // The code is the ordinal padded to two places: 2 gives "02", while 10 is already long enough
  // and stays "10". It depends on the same enumeration order as SituacaoSemValores.
  std::string s = std::to_string(static_cast<int>(ACodSit));
  return s.size() < 2 ? "0" + s : s;
}

// The last record of a list; an empty list raises the list's index error.
template <class L>
auto Ultimo(const L* ALista) {
  return ALista->Last();
}
}  // namespace

// Without events from the caller, FEventos points to the block's own empty set, so the write
// methods can read it with no null test. FEventos is initialised before FSemEventos, which is fine
// because only the address is taken here.
TBloco_D::TBloco_D(TBloco_0* ABloco_0, TEventsBloco_D* AEventos)
    : FBloco_0(ABloco_0), FEventos(AEventos ? AEventos : &FSemEventos) {}

// ---- record creation: always under the LAST record of each level above

TRegistroD001* TBloco_D::RegistroD001New() { return FRegistroD001.get(); }
// The new D100 becomes the parent for every D1xx record created after it. Earlier D100 records can
// no longer receive children through these calls, so a document must be completed before the next
// one is started.
TRegistroD100* TBloco_D::RegistroD100New() { return FRegistroD001->RegistroD100()->New(); }
TRegistroD101* TBloco_D::RegistroD101New() { return Ultimo(FRegistroD001->RegistroD100())->RegistroD101()->New(); }
// The count is tested first so that a missing D100 is reported by naming the parent, instead of
// with the list's index error that the other creation calls give.
TRegistroD110* TBloco_D::RegistroD110New() {
  if (FRegistroD001->RegistroD100()->Count() <= 0)
    throw EZAVaSPEDFiscalException(
        "O registro D110 deve ser filho do registro D100, e não existe nenhum D100 pai!");
  return Ultimo(FRegistroD001->RegistroD100())->RegistroD110()->New();
}
// With the calls D110, D120, D110, D120, the second D120 goes under the second D110.
TRegistroD120* TBloco_D::RegistroD120New() {
  return Ultimo(Ultimo(FRegistroD001->RegistroD100())->RegistroD110())->RegistroD120()->New();
}
TRegistroD130* TBloco_D::RegistroD130New() { return Ultimo(FRegistroD001->RegistroD100())->RegistroD130()->New(); }
TRegistroD140* TBloco_D::RegistroD140New() { return Ultimo(FRegistroD001->RegistroD100())->RegistroD140()->New(); }
TRegistroD150* TBloco_D::RegistroD150New() { return Ultimo(FRegistroD001->RegistroD100())->RegistroD150()->New(); }
TRegistroD160* TBloco_D::RegistroD160New() { return Ultimo(FRegistroD001->RegistroD100())->RegistroD160()->New(); }
// The D160 must belong to the last D100. After a new D100 is created this fails until that
// document has its own D160, even if earlier documents had one.
TRegistroD161* TBloco_D::RegistroD161New() {
  return Ultimo(Ultimo(FRegistroD001->RegistroD100())->RegistroD160())->RegistroD161()->New();
}
TRegistroD162* TBloco_D::RegistroD162New() {
  return Ultimo(Ultimo(FRegistroD001->RegistroD100())->RegistroD160())->RegistroD162()->New();
}
TRegistroD170* TBloco_D::RegistroD170New() { return Ultimo(FRegistroD001->RegistroD100())->RegistroD170()->New(); }
TRegistroD180* TBloco_D::RegistroD180New() { return Ultimo(FRegistroD001->RegistroD100())->RegistroD180()->New(); }
TRegistroD190* TBloco_D::RegistroD190New() { return Ultimo(FRegistroD001->RegistroD100())->RegistroD190()->New(); }
TRegistroD195* TBloco_D::RegistroD195New() { return Ultimo(FRegistroD001->RegistroD100())->RegistroD195()->New(); }
TRegistroD197* TBloco_D::RegistroD197New() {
  return Ultimo(Ultimo(FRegistroD001->RegistroD100())->RegistroD195())->RegistroD197()->New();
}
// The top-level lists are independent: adding a D300 does not change which D100 is the last, so
// groups of different kinds may be created interleaved.
TRegistroD300* TBloco_D::RegistroD300New() { return FRegistroD001->RegistroD300()->New(); }
TRegistroD301* TBloco_D::RegistroD301New() { return Ultimo(FRegistroD001->RegistroD300())->RegistroD301()->New(); }
TRegistroD310* TBloco_D::RegistroD310New() { return Ultimo(FRegistroD001->RegistroD300())->RegistroD310()->New(); }
TRegistroD350* TBloco_D::RegistroD350New() { return FRegistroD001->RegistroD350()->New(); }
TRegistroD355* TBloco_D::RegistroD355New() { return Ultimo(FRegistroD001->RegistroD350())->RegistroD355()->New(); }
TRegistroD360* TBloco_D::RegistroD360New() {
  return Ultimo(Ultimo(FRegistroD001->RegistroD350())->RegistroD355())->RegistroD360()->New();
}
TRegistroD365* TBloco_D::RegistroD365New() {
  return Ultimo(Ultimo(FRegistroD001->RegistroD350())->RegistroD355())->RegistroD365()->New();
}
// Three parents must exist already, created in the order D350, D355, D365. A D390 created in
// between does no harm, as it sits beside D365 under the same D355.
TRegistroD370* TBloco_D::RegistroD370New() {
  return Ultimo(Ultimo(Ultimo(FRegistroD001->RegistroD350())->RegistroD355())->RegistroD365())->RegistroD370()->New();
}
TRegistroD390* TBloco_D::RegistroD390New() {
  return Ultimo(Ultimo(FRegistroD001->RegistroD350())->RegistroD355())->RegistroD390()->New();
}
TRegistroD400* TBloco_D::RegistroD400New() { return FRegistroD001->RegistroD400()->New(); }
TRegistroD410* TBloco_D::RegistroD410New() { return Ultimo(FRegistroD001->RegistroD400())->RegistroD410()->New(); }
TRegistroD411* TBloco_D::RegistroD411New() {
  return Ultimo(Ultimo(FRegistroD001->RegistroD400())->RegistroD410())->RegistroD411()->New();
}
TRegistroD420* TBloco_D::RegistroD420New() { return Ultimo(FRegistroD001->RegistroD400())->RegistroD420()->New(); }
TRegistroD500* TBloco_D::RegistroD500New() { return FRegistroD001->RegistroD500()->New(); }
TRegistroD510* TBloco_D::RegistroD510New() { return Ultimo(FRegistroD001->RegistroD500())->RegistroD510()->New(); }
TRegistroD530* TBloco_D::RegistroD530New() { return Ultimo(FRegistroD001->RegistroD500())->RegistroD530()->New(); }
TRegistroD590* TBloco_D::RegistroD590New() { return Ultimo(FRegistroD001->RegistroD500())->RegistroD590()->New(); }
TRegistroD600* TBloco_D::RegistroD600New() { return FRegistroD001->RegistroD600()->New(); }
TRegistroD610* TBloco_D::RegistroD610New() { return Ultimo(FRegistroD001->RegistroD600())->RegistroD610()->New(); }
TRegistroD690* TBloco_D::RegistroD690New() { return Ultimo(FRegistroD001->RegistroD600())->RegistroD690()->New(); }
TRegistroD695* TBloco_D::RegistroD695New() { return FRegistroD001->RegistroD695()->New(); }
TRegistroD696* TBloco_D::RegistroD696New() { return Ultimo(FRegistroD001->RegistroD695())->RegistroD696()->New(); }
TRegistroD697* TBloco_D::RegistroD697New() {
  return Ultimo(Ultimo(FRegistroD001->RegistroD695())->RegistroD696())->RegistroD697()->New();
}

// ---- writing

void TBloco_D::WriteRegistroD001() {
  if (!FRegistroD001) return;
  // IND_MOV is written as its ordinal, so the enumeration's values must equal the codes of the
  // layout.
  Linha("D001").N(static_cast<int64_t>(FRegistroD001->IND_MOV));
  GravaLinha();
  // Any other indicator leaves the block with its opening line alone, and records already created
  // under D001 are not written.
  if (FRegistroD001->IND_MOV != imComDados) return;
  const TRegistroD001& d001 = *FRegistroD001;
  // The calls follow the record order of the layout, which is independent of the order in which
  // the groups were created.
  WriteRegistroD100(d001);
  WriteRegistroD300(d001);
  WriteRegistroD350(d001);
  WriteRegistroD400(d001);
  WriteRegistroD500(d001);
  WriteRegistroD600(d001);
  WriteRegistroD695(d001);
}

void TBloco_D::WriteRegistroD990() {
  // The closing record carries the block's line count, held in QTD_LIN_D, so a D line added after
  // this call would not be in it.
  GravaEncerramento("D990");
}

void TBloco_D::WriteRegistroD100(const TRegistroD001& AD001) {
  // The before and after events surround the whole list, once each and even when it is empty;
  // OnWriteRegistroD100 goes with each D100 line.
  EventoLinha(FEventos->OnBeforeWriteRegistroD100);
  // Asked once for the whole list, since the answer depends on the date and not on the document.
  const bool municipios = APartirDe(2018, 1, 1);
  for (const TRegistroD100& d100 : *AD001.RegistroD100()) {
    const std::string codSit = CodSitDoisDigitos(d100.COD_SIT);
    // Only a voided number drops the key; a cancelled or denied document keeps it although its
    // zero amounts are written empty. The record itself is not changed, just this copy.
    const std::string chvCte = d100.COD_SIT == sdDoctoNumInutilizada ? std::string() : d100.CHV_CTE;
    LinhaD100(*this, d100, codSit, chvCte, SituacaoSemValores(d100.COD_SIT),
              BlocoD::IndFrtToStr(d100.IND_FRT, DT_INI), municipios);
    GravaLinha(FEventos->OnWriteRegistroD100);
    // D101 right after D100, in the layout's order.
    for (const auto& r : *d100.RegistroD101()) { LinhaD101(*this, r); GravaLinha(); }
    // Children have to follow their own D100 before the next one begins, because the file shows
    // parentage by position alone.
    WriteRegistroD110(d100);
    for (const auto& r : *d100.RegistroD130()) { LinhaD130(*this, r); GravaLinha(); }
    for (const auto& r : *d100.RegistroD140()) { LinhaD140(*this, r); GravaLinha(); }
    for (const auto& r : *d100.RegistroD150()) { LinhaD150(*this, r); GravaLinha(); }
    WriteRegistroD160(d100);
    for (const auto& r : *d100.RegistroD170()) { LinhaD170(*this, r); GravaLinha(); }
    for (const auto& r : *d100.RegistroD180()) { LinhaD180(*this, r); GravaLinha(); }
    for (const auto& r : *d100.RegistroD190()) { LinhaD190(*this, r); GravaLinha(); }
    for (const auto& d195 : *d100.RegistroD195()) {
      LinhaD195(*this, d195);
      GravaLinha();
      for (const auto& r : *d195.RegistroD197()) { LinhaD197(*this, r); GravaLinha(); }
    }
  }
  EventoLinha(FEventos->OnAfterWriteRegistroD100);
}

void TBloco_D::WriteRegistroD110(const TRegistroD100& AD100) {
  // This runs once per D100, so with three documents the D110 before and after events are raised
  // three times, also for a document that has no D110.
  EventoLinha(FEventos->OnBeforeWriteRegistroD110);
  for (const auto& d110 : *AD100.RegistroD110()) {
    LinhaD110(*this, d110);
    GravaLinha(FEventos->OnWriteRegistroD110);
    for (const auto& r : *d110.RegistroD120()) { LinhaD120(*this, r); GravaLinha(); }
  }
  EventoLinha(FEventos->OnAfterWriteRegistroD110);
}

void TBloco_D::WriteRegistroD160(const TRegistroD100& AD100) {
  for (const auto& d160 : *AD100.RegistroD160()) {
    LinhaD160(*this, d160);
    GravaLinha();
    // All D161 lines of a D160 come before its D162 lines, whatever order they were created in.
    for (const auto& r : *d160.RegistroD161()) { LinhaD161(*this, r); GravaLinha(); }
    for (const auto& r : *d160.RegistroD162()) { LinhaD162(*this, r); GravaLinha(); }
  }
}

void TBloco_D::WriteRegistroD300(const TRegistroD001& AD001) {
  for (const auto& d300 : *AD001.RegistroD300()) {
    LinhaD300(*this, d300);
    GravaLinha();
    for (const auto& r : *d300.RegistroD301()) { LinhaD301(*this, r); GravaLinha(); }
    for (const auto& r : *d300.RegistroD310()) { LinhaD310(*this, r); GravaLinha(); }
  }
}

void TBloco_D::WriteRegistroD350(const TRegistroD001& AD001) {
  for (const auto& d350 : *AD001.RegistroD350()) {
    LinhaD350(*this, d350);
    GravaLinha();
    WriteRegistroD355(d350);
  }
}

void TBloco_D::WriteRegistroD355(const TRegistroD350& AD350) {
  for (const auto& d355 : *AD350.RegistroD355()) {
    LinhaD355(*this, d355);
    GravaLinha();
    // D360, D365 with its D370 children, and D390 are siblings under D355 and are written in that
    // order, so the D390 lines close each D355.
    for (const auto& r : *d355.RegistroD360()) { LinhaD360(*this, r); GravaLinha(); }
    for (const auto& d365 : *d355.RegistroD365()) {
      LinhaD365(*this, d365);
      GravaLinha();
      for (const auto& r : *d365.RegistroD370()) { LinhaD370(*this, r); GravaLinha(); }
    }
    for (const auto& r : *d355.RegistroD390()) { LinhaD390(*this, r); GravaLinha(); }
  }
}

void TBloco_D::WriteRegistroD400(const TRegistroD001& AD001) {
  for (const auto& d400 : *AD001.RegistroD400()) {
    // D400 takes the two-digit situation code but, unlike D100 and D500, no flag for empty
    // amounts.
    LinhaD400(*this, d400, CodSitDoisDigitos(d400.COD_SIT));
    GravaLinha();
    for (const auto& d410 : *d400.RegistroD410()) {
      LinhaD410(*this, d410);
      GravaLinha();
      for (const auto& r : *d410.RegistroD411()) { LinhaD411(*this, r); GravaLinha(); }
    }
    for (const auto& r : *d400.RegistroD420()) { LinhaD420(*this, r); GravaLinha(); }
  }
}

void TBloco_D::WriteRegistroD500(const TRegistroD001& AD001) {
  for (const auto& d500 : *AD001.RegistroD500()) {
    // A document with situation 2 is written with "02" and its zero amounts empty; with situation
    // 0 it gets "00" and the flag is false.
    LinhaD500(*this, d500, CodSitDoisDigitos(d500.COD_SIT), SituacaoSemValores(d500.COD_SIT));
    GravaLinha();
    WriteRegistroD510(d500);
    for (const auto& r : *d500.RegistroD530()) { LinhaD530(*this, r); GravaLinha(); }
    for (const auto& r : *d500.RegistroD590()) { LinhaD590(*this, r); GravaLinha(); }
  }
}

void TBloco_D::WriteRegistroD510(const TRegistroD500& AD500) {
  // Raised once per D500, as the D110 events are per D100; the D530 and D590 lines that follow
  // have no events.
  EventoLinha(FEventos->OnBeforeWriteRegistroD510);
  for (const auto& r : *AD500.RegistroD510()) {
    LinhaD510(*this, r);
    GravaLinha(FEventos->OnWriteRegistroD510);
  }
  EventoLinha(FEventos->OnAfterWriteRegistroD510);
}

void TBloco_D::WriteRegistroD600(const TRegistroD001& AD001) {
  // Tested before the first D600 line, but after the groups from D100 to D500 have been written,
  // so the exception leaves those lines behind. An empty list passes under any profile.
  if (AD001.RegistroD600()->Count() > 0 && PerfilA())
    throw EZAVaSPEDFiscalException(
        "O RegistroD600, não deve ser gerado em movimentações de entrada nem saída, no PerfilA");
  for (const auto& d600 : *AD001.RegistroD600()) {
    LinhaD600(*this, d600);
    GravaLinha();
    for (const auto& r : *d600.RegistroD610()) { LinhaD610(*this, r); GravaLinha(); }
    for (const auto& r : *d600.RegistroD690()) { LinhaD690(*this, r); GravaLinha(); }
  }
}

void TBloco_D::WriteRegistroD695(const TRegistroD001& AD001) {
  for (const auto& d695 : *AD001.RegistroD695()) {
    LinhaD695(*this, d695);
    GravaLinha();
    // Each D696 is followed by its own D697 lines before the next D696, giving the three-level
    // nesting that RegistroD697New builds.
    for (const auto& d696 : *d695.RegistroD696()) {
      LinhaD696(*this, d696);
      GravaLinha();
      for (const auto& r : *d696.RegistroD697()) { LinhaD697(*this, r); GravaLinha(); }
    }
  }
}

bool TBloco_D::PerfilA() const {
  // A block created without block 0 counts as not being profile A, so its D600 records are
  // accepted. The profile is read at the time of writing and may be set after the records are
  // created.
  return FBloco_0 && FBloco_0->Registro0000()->IND_PERFIL == pfPerfilA;
}
