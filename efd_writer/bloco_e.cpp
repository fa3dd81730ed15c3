/*
 * Builds the tree of block E records in memory and later writes it out, one line per record,
 * parent before children. The creation methods append under the last record of each level, so
 * callers must create records in the order they belong together. WriteRegistroE001 starts the
 * output and walks the tree depth first, pairing a Linha... call that composes the line with a
 * GravaLinha call that stores it. The layout version from block 0 and the period's dates choose
 * the shape of some lines and leave other records out.
 */
#include "efd_writer/bloco_e.h"

#include "efd_writer/bloco_0.h"
#include "efd_writer/bloco_e_linhas.h"

using namespace BlocoELinhas;

namespace {
// Layout versions by ordinal: "001" is 0, "003" 2, "004" 3, "005" 4, "010" 9.
constexpr int V002 = 1, V003 = 2, V004 = 3, V005 = 4, V010 = 9;

// Marked noreturn because it ends in a throw, so UltimoOu needs no return value for the empty
// case.
[[noreturn]] void SemPai(const char* AFilho, const char* APai) {
  // The std::string comes first because two plain char pointers can't be joined with +. For "E112"
  // and "E111" the text reads "O registro E112 deve ser filho do registro E111, e não existe
  // nenhum E111 pai!".
  throw Exception(std::string("O registro ") + AFilho + " deve ser filho do registro " + APai +
                  ", e não existe nenhum " + APai + " pai!");
}

// The last record of a list whose absence the caller reports with a message.
template <class L>
auto UltimoOu(const L* ALista, const char* AFilho, const char* APai) {
  // The test has to precede Last(), which on an empty list raises its own index error instead of
  // this message. AFilho and APai serve the text alone, so each caller must name the records that
  // match the list it passes.
  if (ALista->Count() <= 0) SemPai(AFilho, APai);
  return ALista->Last();
}
}  // namespace

// With no events given, FEventos points to the block's own FSemEventos, so the writers can read
// handlers without a null test. Just the address is taken here, since FSemEventos is constructed
// after FEventos. The pointer may thus lead into the object itself, which has to stay at one
// address.
TBloco_E::TBloco_E(TBloco_0* ABloco_0, TEventsBloco_E* AEventos)
    : FBloco_0(ABloco_0), FEventos(AEventos ? AEventos : &FSemEventos) {}

// ---- record creation: under the LAST record of each level; only the direct
// parent is tested, a missing record further up raises the list's index error.

TRegistroE001* TBloco_E::RegistroE001New() { return FRegistroE001.get(); }

// Needs no parent test, as E001 is a fixed record of the block. Later calls for lower records go
// under this E100 until another one is added.
TRegistroE100* TBloco_E::RegistroE100New() { return FRegistroE001->RegistroE100()->New(); }

// Creates nothing: it hands back the E110 held by the last E100, so two calls in the same period
// give the same record. With no E100 yet, Last() raises the index error.
TRegistroE110* TBloco_E::RegistroE110New() { return FRegistroE001->RegistroE100()->Last()->RegistroE110(); }

TRegistroE111* TBloco_E::RegistroE111New() {
  // The E100 list is tested although the message names E110: an E110 is held by its E100, so one
  // exists as soon as the list has an entry.
  return UltimoOu(FRegistroE001->RegistroE100(), "E111", "E110")->RegistroE110()->RegistroE111()->New();
}
TRegistroE112* TBloco_E::RegistroE112New() {
  // Last() runs before the E111 test, so a missing E100 ends in the index error and the readable
  // message covers just the missing E111.
  const auto* e111 = FRegistroE001->RegistroE100()->Last()->RegistroE110()->RegistroE111();
  return UltimoOu(e111, "E112", "E111")->RegistroE112()->New();
}
TRegistroE113* TBloco_E::RegistroE113New() {
  const auto* e111 = FRegistroE001->RegistroE100()->Last()->RegistroE110()->RegistroE111();
  return UltimoOu(e111, "E113", "E111")->RegistroE113()->New();
}
TRegistroE115* TBloco_E::RegistroE115New() {
  return UltimoOu(FRegistroE001->RegistroE100(), "E115", "E110")->RegistroE110()->RegistroE115()->New();
}
TRegistroE116* TBloco_E::RegistroE116New() {
  return UltimoOu(FRegistroE001->RegistroE100(), "E116", "E110")->RegistroE110()->RegistroE116()->New();
}

TRegistroE200* TBloco_E::RegistroE200New() { return FRegistroE001->RegistroE200()->New(); }
TRegistroE210* TBloco_E::RegistroE210New() {
  return UltimoOu(FRegistroE001->RegistroE200(), "E210", "E200")->RegistroE210()->New();
}
TRegistroE220* TBloco_E::RegistroE220New() {
  return UltimoOu(FRegistroE001->RegistroE200()->Last()->RegistroE210(), "E220", "E210")->RegistroE220()->New();
}
TRegistroE230* TBloco_E::RegistroE230New() {
  // Both Last() calls need an entry: without an E200 or an E210 the index error comes up before
  // UltimoOu can test the E220 list.
  const auto* e220 = FRegistroE001->RegistroE200()->Last()->RegistroE210()->Last()->RegistroE220();
  return UltimoOu(e220, "E230", "E220")->RegistroE230()->New();
}
TRegistroE240* TBloco_E::RegistroE240New() {
  const auto* e220 = FRegistroE001->RegistroE200()->Last()->RegistroE210()->Last()->RegistroE220();
  return UltimoOu(e220, "E240", "E220")->RegistroE240()->New();
}
TRegistroE250* TBloco_E::RegistroE250New() {
  return UltimoOu(FRegistroE001->RegistroE200()->Last()->RegistroE210(), "E250", "E210")->RegistroE250()->New();
}

TRegistroE300* TBloco_E::RegistroE300New() { return FRegistroE001->RegistroE300()->New(); }
TRegistroE310* TBloco_E::RegistroE310New() {
  return UltimoOu(FRegistroE001->RegistroE300(), "E310", "E300")->RegistroE310()->New();
}
TRegistroE311* TBloco_E::RegistroE311New() {
  return UltimoOu(FRegistroE001->RegistroE300()->Last()->RegistroE310(), "E311", "E310")->RegistroE311()->New();
}
TRegistroE312* TBloco_E::RegistroE312New() {
  const auto* e311 = FRegistroE001->RegistroE300()->Last()->RegistroE310()->Last()->RegistroE311();
  return UltimoOu(e311, "E312", "E311")->RegistroE312()->New();
}
TRegistroE313* TBloco_E::RegistroE313New() {
  const auto* e311 = FRegistroE001->RegistroE300()->Last()->RegistroE310()->Last()->RegistroE311();
  return UltimoOu(e311, "E313", "E311")->RegistroE313()->New();
}
TRegistroE316* TBloco_E::RegistroE316New() {
  return UltimoOu(FRegistroE001->RegistroE300()->Last()->RegistroE310(), "E316", "E310")->RegistroE316()->New();
}

TRegistroE500* TBloco_E::RegistroE500New() { return FRegistroE001->RegistroE500()->New(); }
TRegistroE510* TBloco_E::RegistroE510New() {
  return UltimoOu(FRegistroE001->RegistroE500(), "E510", "E500")->RegistroE510()->New();
}
TRegistroE520* TBloco_E::RegistroE520New() {
  return UltimoOu(FRegistroE001->RegistroE500(), "E520", "E500")->RegistroE520()->New();
}
TRegistroE530* TBloco_E::RegistroE530New() {
  return UltimoOu(FRegistroE001->RegistroE500()->Last()->RegistroE520(), "E530", "E520")->RegistroE530()->New();
}
TRegistroE531* TBloco_E::RegistroE531New() {
  const auto* e530 = FRegistroE001->RegistroE500()->Last()->RegistroE520()->Last()->RegistroE530();
  return UltimoOu(e530, "E531", "E530")->RegistroE531()->New();
}

// ---- writing

void TBloco_E::WriteRegistroE001() {
  // Without an E001 record the whole block is skipped, its children included.
  if (!FRegistroE001) return;
  Linha("E001").N(static_cast<int64_t>(FRegistroE001->IND_MOV));
  GravaLinha();
  // Records already in the tree are not written unless IND_MOV is imComDados; the creation methods
  // here don't set it, so the caller has to.
  if (FRegistroE001->IND_MOV != imComDados) return;
  WriteRegistroE100(*FRegistroE001);
  WriteRegistroE200(*FRegistroE001);
  // Below ordinal 9 the E300 tree is passed over without an error: layout "009" (8) writes no E300
  // line, "010" (9) does.
  if (Versao() >= V010) WriteRegistroE300(*FRegistroE001);
  WriteRegistroE500(*FRegistroE001);
}

void TBloco_E::WriteRegistroE990() {
  // The three handlers are read straight from FEventos, which the constructor never leaves null.
  GravaEncerramento("E990", FEventos->OnBeforeWriteRegistroE990, FEventos->OnWriteRegistroE990,
                    FEventos->OnAfterWriteRegistroE990);
}

void TBloco_E::WriteRegistroE100(const TRegistroE001& AE001) {
  for (const auto& e100 : *AE001.RegistroE100()) {
    LinhaE100(*this, e100);
    GravaLinha();
    // An E110 line follows its E100 line even if no field was filled, because the record is a
    // fixed part of the E100 and not a list entry.
    WriteRegistroE110(*e100.RegistroE110());
  }
}

// Line order is E110, then each E111 followed by its own E112 and E113 lines, and after all of
// them E115 and E116. Children carry no link to their parent in this code, so their place right
// after it is what ties them together.
void TBloco_E::WriteRegistroE110(const TRegistroE110& AE110) {
  const int versao = Versao();
  LinhaE110(*this, AE110);
  GravaLinha();
  for (const auto& e111 : *AE110.RegistroE111()) {
    LinhaE111(*this, e111);
    GravaLinha();
    for (const auto& r : *e111.RegistroE112()) { LinhaE112(*this, r); GravaLinha(); }
    for (const auto& r : *e111.RegistroE113()) {
      // Just layout "003" takes the first shape. Every other version takes the second, the ones
      // below "003" too, with a flag that depends on the period and the date 1 January 2017.
      if (versao == V003)
        LinhaE113_1(*this, r);
      else
        LinhaE113_2(*this, r, APartirDe(2017, 1, 1));
      GravaLinha();
    }
  }
  for (const auto& r : *AE110.RegistroE115()) { LinhaE115(*this, r); GravaLinha(); }
  // E116 has no shape before "003".
  if (versao >= V003) {
    for (const auto& r : *AE110.RegistroE116()) {
      // The outer test has removed ordinals 0 and 1, so the else branch stands for "004" and
      // later.
      if (versao == V003) LinhaE116_1(*this, r); else LinhaE116_2(*this, r);
      GravaLinha();
    }
  }
}

void TBloco_E::WriteRegistroE200(const TRegistroE001& AE001) {
  const int versao = Versao();
  for (const auto& e200 : *AE001.RegistroE200()) {
    LinhaE200(*this, e200);
    GravaLinha();
    for (const auto& e210 : *e200.RegistroE210()) {
      LinhaE210(*this, e210);
      GravaLinha();
      for (const auto& e220 : *e210.RegistroE220()) {
        LinhaE220(*this, e220);
        GravaLinha();
        for (const auto& r : *e220.RegistroE230()) { LinhaE230(*this, r); GravaLinha(); }
        for (const auto& r : *e220.RegistroE240()) {
          // The limit differs from the other records here: "004" (3) still gets the first shape,
          // "005" (4) is the first with the second.
          if (versao >= V005) LinhaE240_2(*this, r); else LinhaE240_1(*this, r);
          GravaLinha();
        }
      }
      // E250 has no shape before "003".
      if (versao >= V003) {
        for (const auto& r : *e210.RegistroE250()) {
          if (versao == V003) LinhaE250_1(*this, r); else LinhaE250_2(*this, r);
          GravaLinha();
        }
      }
    }
  }
}

void TBloco_E::WriteRegistroE300(const TRegistroE001& AE001) {
  // The shape follows the period's end: the FCP fields came in 2017.
  const bool novo = DT_FIN > ZAVaEFD::Data(2016, 12, 31);
  // The choice is made once for the whole block and affects the E310 line alone. A period ending
  // on 31 December 2016 keeps the first shape, one ending on 31 January 2017 gets the second.
  for (const auto& e300 : *AE001.RegistroE300()) {
    LinhaE300(*this, e300);
    GravaLinha();
    for (const auto& e310 : *e300.RegistroE310()) {
      if (novo) LinhaE310_2(*this, e310); else LinhaE310_1(*this, e310);
      GravaLinha();
      for (const auto& e311 : *e310.RegistroE311()) {
        LinhaE311(*this, e311);
        GravaLinha();
        for (const auto& r : *e311.RegistroE312()) { LinhaE312(*this, r); GravaLinha(); }
        for (const auto& r : *e311.RegistroE313()) { LinhaE313(*this, r); GravaLinha(); }
      }
      for (const auto& r : *e310.RegistroE316()) { LinhaE316(*this, r); GravaLinha(); }
    }
  }
}

void TBloco_E::WriteRegistroE500(const TRegistroE001& AE001) {
  for (const auto& e500 : *AE001.RegistroE500()) {
    LinhaE500(*this, e500);
    GravaLinha();
    for (const auto& r : *e500.RegistroE510()) { LinhaE510(*this, r); GravaLinha(); }
    // E510 lines come before the E520 subtree of the same E500, whatever order the records were
    // created in, since the two are separate lists.
    for (const auto& e520 : *e500.RegistroE520()) {
      LinhaE520(*this, e520);
      GravaLinha();
      for (const auto& e530 : *e520.RegistroE530()) {
        LinhaE530(*this, e530);
        GravaLinha();
        for (const auto& r : *e530.RegistroE531()) { LinhaE531(*this, r); GravaLinha(); }
      }
    }
  }
}

int TBloco_E::Versao() const {
  // A block without block 0 counts as layout "001" (0), so it writes no E116, E250 or E300 lines.
  return FBloco_0 ? static_cast<int>(FBloco_0->Registro0000()->COD_VER) : 0;
}
