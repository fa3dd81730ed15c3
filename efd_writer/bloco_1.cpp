/*
 * Writes block 1 and decides which of its records the file gets. WriteRegistro1001 writes the
 * opening line, stops there if the block has no data, and otherwise goes through the lists in
 * ascending order of code. The reports at the end depend on the layout version and state held in
 * block 0's 0000, so that record must be filled first.
 */
#include "efd_writer/bloco_1.h"

#include "efd_writer/bloco_0.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"

TBloco_1::TBloco_1(TBloco_0* ABloco_0) : FBloco_0(ABloco_0) {}

// Without block 0 or its 0000 the answer is false, so records tied to a version are left out.
bool TBloco_1::VersaoAPartirDe(TZAVaVersaoLeiauteSPEDFiscal AVersao) const {
  return FBloco_0 && FBloco_0->Registro0000() &&
         static_cast<int>(FBloco_0->Registro0000()->COD_VER) >= static_cast<int>(AVersao);
}

bool TBloco_1::GeraRelatoriosPE() const {
  // The version test must stay on the left: it is false when FBloco_0 is null, which keeps the
  // right side from following that pointer.
  return VersaoAPartirDe(vlVersao112) && FBloco_0->Registro0000()->UF == "PE";
}

void TBloco_1::WriteRegistro1001() {
  if (!FRegistro1001) return;
  TRegistro1001& r = *FRegistro1001;
  Linha("1001").N(static_cast<int64_t>(r.IND_MOV));
  GravaLinha();
  if (r.IND_MOV != imComDados) return;
  WriteRegistro1010(r);
  WriteRegistro1100(r);
  WriteRegistro1200(r);
  WriteRegistro1250(r);
  WriteRegistro1300(r);
  WriteRegistro1350(r);
  WriteRegistro1390(r);
  WriteRegistro1400(r);
  WriteRegistro1500(r);
  WriteRegistro1600(r);
  WriteRegistro1601(r);
  WriteRegistro1700(r);
  WriteRegistro1800(r);
  WriteRegistro1900(r);
  if (GeraRelatoriosPE()) {
    WriteRegistro1960(r);
    WriteRegistro1970(r);
    WriteRegistro1980(r);
  }
}

void TBloco_1::WriteRegistro1990() {
  GravaEncerramento("1990");
}

void TBloco_1::TFixo(TLinhaTXT& ALinha, std::string_view AValor, int ASize) {
  // A record of the file keeps its text: neither cut, nor filled, nor zeros for an empty one.
  if (ManterForma) {
    ALinha.T(AValor, ASize);
    return;
  }
  // With ASize 3 and trimming on, " 12 " becomes "012", "12345" becomes "123" and a blank value
  // becomes "000".
  std::string_view v = TrimString ? tv::Trim(AValor) : AValor;
  if (v.empty()) {
    ALinha.T(std::string(static_cast<size_t>(ASize), '0'));
    return;
  }
  ALinha.T(tv::Utf8Left(v, static_cast<size_t>(ASize)), ASize);
}

// ---- numbering checks of 1700 and 1710: reported through OnError only

namespace {
// Trimmed first, so blanks around a number are not reported.
bool Numeracao(const std::string& AValor) { return ZAVaUtil::TextoNumerico(tv::Trim(AValor)); }
}  // namespace

void TBloco_1::Checar1700(const TRegistro1001&, const TRegistro1700& r) {
  Check(Numeracao(r.NUM_DOC_INI), "(1-1700) Documento Fiscal: Numeração incorreta \"%s\" para Documento Inicial",
        {r.NUM_DOC_INI});
  Check(Numeracao(r.NUM_DOC_FIN), "(1-1700) Documento Fiscal: Numeração incorreta \"%s\" para Documento Final",
        {r.NUM_DOC_FIN});
  Check(Numeracao(r.NUM_AUT), "(1-1700) Documento Fiscal: Numeração incorreta \"%s\" para Número Autorização",
        {r.NUM_AUT});
}

void TBloco_1::Checar1710(const TRegistro1700&, const TRegistro1710& r) {
  Check(Numeracao(r.NUM_DOC_INI),
        "(1-1710) Documento Fiscal Cancelado: Numeração incorreta \"%s\" para Documento Inicial", {r.NUM_DOC_INI});
  Check(Numeracao(r.NUM_DOC_FIN),
        "(1-1710) Documento Fiscal Cancelado: Numeração incorreta \"%s\" para Documento Final", {r.NUM_DOC_FIN});
}
