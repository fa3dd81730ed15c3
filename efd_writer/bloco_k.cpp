/*
 * Opens and closes block K and holds the checks on its production and stock records.
 * WriteRegistroK001 fixes the number of decimals, then hands the tree to the list writers. A check
 * gets the parent and the record, compares dates by whole day and throws at the first rule broken,
 * so the order of its tests decides which message the user sees.
 */
#include "efd_writer/bloco_k.h"

#include <cmath>

#include "efd_writer/bloco_0.h"
#include "helpers/utf8.h"

namespace {

// Dates are compared as day numbers: the time of day plays no part.
double Dia(TDateTime AData) { return std::floor(AData); }

bool ForaDoPeriodo(TDateTime AData, TDateTime AIni, TDateTime AFin) {
  // Both ends belong to the period: the first and the last day pass, at any hour.
  return Dia(AData) < Dia(AIni) || Dia(AData) > Dia(AFin);
}

// Text made of blanks alone counts as empty.
bool Vazio(const std::string& ATexto) { return tv::Trim(ATexto).empty(); }

}  // namespace

TBloco_K::TBloco_K(TBloco_0* ABloco_0) : FBloco_0(ABloco_0) {}

bool TBloco_K::VersaoAPartirDe(TZAVaVersaoLeiauteSPEDFiscal AVersao) const {
  // False when there is no block 0, so a stand-alone block is treated as older than any version
  // asked for.
  return FBloco_0 && FBloco_0->Registro0000() &&
         static_cast<int>(FBloco_0->Registro0000()->COD_VER) >= static_cast<int>(AVersao);
}

void TBloco_K::WriteRegistroK001() {
  if (!FRegistroK001) return;
  Linha("K001").N(static_cast<int64_t>(FRegistroK001->IND_MOV));
  GravaLinha();
  if (FRegistroK001->IND_MOV == imComDados) {
    // Set ahead of the child lines, because their quantities depend on it: 6 decimals from
    // vlVersao112 on, otherwise 3.
    FCasasQtd = VersaoAPartirDe(vlVersao112) ? 6 : 3;
    WriteRegistroK100(*FRegistroK001);
  }
}

void TBloco_K::WriteRegistroK990() {
  GravaEncerramento("K990");
}

// ---- checks, run before each line; a failure ends the file's generation

void TBloco_K::ChecarK100(const TRegistroK001&, const TRegistroK100& r) {
  // The period comes from block 0 if there is one, else from this block. The cast gives both
  // branches one type, so the reference binds to the existing object.
  const TZAVaSPED& periodo = FBloco_0 ? static_cast<const TZAVaSPED&>(*FBloco_0) : *this;
  if (ForaDoPeriodo(r.DT_INI, periodo.DT_INI, periodo.DT_FIN)) throw Exception(kMsgK100[0]);
  if (ForaDoPeriodo(r.DT_FIN, periodo.DT_INI, periodo.DT_FIN)) throw Exception(kMsgK100[1]);
}

void TBloco_K::ChecarK200(const TRegistroK100& k100, const TRegistroK200& r) {
  if (Dia(r.DT_EST) != Dia(k100.DT_FIN)) throw Exception(kMsgK200[0]);
  // A participant is required just for these two kinds of stock, where goods and owner are in
  // different hands.
  if ((r.IND_EST == estPropInformanteTerceiros || r.IND_EST == estPropTerceirosInformante) &&
      Vazio(r.COD_PART))
    throw Exception(kMsgK200[1]);
}

void TBloco_K::ChecarK210(const TRegistroK100& k100, const TRegistroK210& r) {
  const bool temDoc = !r.COD_DOC_OS.empty();
  // Unlike the other checks, this one throws EZAVaSPEDFiscalException. A date counts as filled
  // when it is above zero.
  if ((temDoc || r.DT_FIN_OS > 0) && !(r.DT_INI_OS > 0)) throw EZAVaSPEDFiscalException(kMsgK210[0]);
  if (r.DT_INI_OS > 0 && !temDoc) throw EZAVaSPEDFiscalException(kMsgK210[1]);
  // The order may start before the period but not after its end, while its end must fall inside
  // the period.
  if (temDoc && Dia(r.DT_INI_OS) > Dia(k100.DT_FIN)) throw EZAVaSPEDFiscalException(kMsgK210[2]);
  if (temDoc && ForaDoPeriodo(r.DT_FIN_OS, k100.DT_INI, k100.DT_FIN))
    throw EZAVaSPEDFiscalException(kMsgK210[3]);
  // An order without a document gets here with neither date filled, so it compares 0 with 0 and
  // passes.
  if (Dia(r.DT_INI_OS) > Dia(r.DT_FIN_OS)) throw EZAVaSPEDFiscalException(kMsgK210[4]);
}

void TBloco_K::ChecarK220(const TRegistroK100& k100, const TRegistroK220& r) {
  if (ForaDoPeriodo(r.DT_MOV, k100.DT_INI, k100.DT_FIN)) throw Exception(kMsgK220[0]);
}

void TBloco_K::ChecarK230(const TRegistroK100&, const TRegistroK230& r) {
  // A document with a start and no end passes, so an order may still be open. An end date alone
  // fails here, before the missing document is looked at.
  if ((!r.COD_DOC_OP.empty() || r.DT_FIN_OP > 0) && !(r.DT_INI_OP > 0)) throw Exception(kMsgK230[0]);
  if ((r.DT_INI_OP > 0 || r.DT_FIN_OP > 0) && r.COD_DOC_OP.empty()) throw Exception(kMsgK230[1]);
}

void TBloco_K::ChecarK235(const TRegistroK230& k230, const TRegistroK235& r) {
  // There is no upper limit. For an order without a start date the limit is day 0, so an ordinary
  // date passes.
  if (Dia(r.DT_SAIDA) < Dia(k230.DT_INI_OP)) throw Exception(kMsgK235[0]);
}

void TBloco_K::ChecarK250(const TRegistroK100& k100, const TRegistroK250& r) {
  if (ForaDoPeriodo(r.DT_PROD, k100.DT_INI, k100.DT_FIN)) throw Exception(kMsgK250[0]);
}

void TBloco_K::ChecarK260(const TRegistroK100& k100, const TRegistroK260& r) {
  // Dates before the period are accepted; just the end is a limit.
  if (Dia(r.DT_SAIDA) > Dia(k100.DT_FIN)) throw Exception(kMsgK260[0]);
}

void TBloco_K::ChecarK280(const TRegistroK100& k100, const TRegistroK280& r) {
  // The stock date must lie strictly before the period: for one starting on 1 March, 28 February
  // passes and 1 March fails.
  if (Dia(r.DT_EST) >= Dia(k100.DT_INI)) throw Exception(kMsgK280[0]);
}

void TBloco_K::ChecarK290(const TRegistroK100&, const TRegistroK290& r) {
  if ((!r.COD_DOC_OP.empty() || r.DT_FIN_OP > 0) && !(r.DT_INI_OP > 0)) throw Exception(kMsgK290[0]);
  if ((r.DT_INI_OP > 0 || r.DT_FIN_OP > 0) && r.COD_DOC_OP.empty()) throw Exception(kMsgK290[1]);
}

void TBloco_K::ChecarK291(const TRegistroK290&, const TRegistroK291& r) {
  // Zero is refused as well as negative quantities.
  if (!(r.QTD > 0)) throw Exception(kMsgK291[0]);
}

void TBloco_K::ChecarK292(const TRegistroK290&, const TRegistroK292& r) {
  if (!(r.QTD > 0)) throw Exception(kMsgK292[0]);
}

void TBloco_K::ChecarK300(const TRegistroK100& k100, const TRegistroK300& r) {
  if (ForaDoPeriodo(r.DT_PROD, k100.DT_INI, k100.DT_FIN)) throw Exception(kMsgK300[0]);
}

void TBloco_K::ChecarK301(const TRegistroK300&, const TRegistroK301& r) {
  if (!(r.QTD > 0)) throw Exception(kMsgK301[0]);
}

void TBloco_K::ChecarK302(const TRegistroK300&, const TRegistroK302& r) {
  if (!(r.QTD > 0)) throw Exception(kMsgK302[0]);
}
