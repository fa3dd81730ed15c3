/*
 * Writes block C, from C001 down through its record lists, checking and converting values on the
 * way. WriteRegistroC001 loads version, state, profile and start date through PreparaContexto,
 * then writes the lists in ascending order, drawing further C100 batches from FonteC100 if one is
 * set. The Antes_ hooks check a record, may change it and can refuse it, the Codigo_ methods turn
 * enums into file codes, and the Verifica_ methods report records that do not suit the operation,
 * profile or state. These rules read the shared context, so it must be prepared first.
 */
#include "efd_writer/bloco_c.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "efd_writer/bloco_0.h"
#include "efd_writer/zava_txt_utils.h"

namespace {

// Day numbers of the dates at which block C changes its layout.
constexpr double k20120101 = 40909;  // IND_FRT codes, rate decimals
// The numbers count days from 30 December 1899, the base of TDateTime: 40909 plus the 182 days
// from January to June 2012 gives 41091.
constexpr double k20120701 = 41091;  // IND_PGTO codes
constexpr double k20140101 = 41640;  // Bahia check
constexpr double k20180101 = 43101;  // IND_FRT codes

// "00" .. "99" without building a string per record.
std::string_view DoisDigitos(int64_t v, char (&buf)[24]) {
  // 2 gives "02", 55 gives "55" and a negative value is printed with its sign. The returned view
  // points into buf, so it holds only until buf is written again.
  int n = v >= 0 && v < 10 ? std::snprintf(buf, sizeof buf, "0%d", static_cast<int>(v))
                           : std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
  return std::string_view(buf, static_cast<size_t>(n));
}

// Used for messages: the digits "05032020" become "05/03/2020".
std::string DataBarras(TDateTime d) {
  std::string s;
  ZAVaEFD::AcrescentarDDMMAAAA(s, d);
  return s.substr(0, 2) + "/" + s.substr(2, 2) + "/" + s.substr(4);
}

std::string_view Apara(std::string_view v) {
  // Drops blanks and control characters at both ends without copying, so the result lives no
  // longer than the text behind v. The casts to unsigned keep bytes of accented UTF-8 letters,
  // which may be negative as char, from being trimmed.
  size_t a = 0, b = v.size();
  while (a < b && static_cast<unsigned char>(v[a]) <= 32) ++a;
  while (b > a && static_cast<unsigned char>(v[b - 1]) <= 32) --b;
  return v.substr(a, b - a);
}

// Compares byte by byte after the length check, which suits the short model codes it is used for.
bool IgualSemCaixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The item is in block 0's 0200 list (true while block 0 keeps no such list).
template <class R0001>
bool Existe0200(const R0001& r, const std::string& cod) {
  // The form of access is chosen at compile time: first Registro0200 as a method that returns a
  // pointer, then as a plain field. If neither compiles, the last branch accepts any code and no
  // item is reported.
  if constexpr (requires { r.Registro0200()->LocalizaRegistro(cod); })
    return r.Registro0200()->LocalizaRegistro(cod);
  else if constexpr (requires { r.Registro0200.LocalizaRegistro(cod); })
    return r.Registro0200.LocalizaRegistro(cod);
  else
    return true;
}

// A template because C815 and C880 are separate types with the same field names. One field that is
// present is enough for true.
template <class R>
bool TemDadosRestituicao(const R& r) {
  // A value read from a file counts even when zero or empty (the writer's
  // own are never empty there): the file had the line.
  return !r.COD_MOT_REST_COMPL.empty() || r.QUANT_CONV.Vazio() || r.VL_UNIT_CONV.Vazio() || r.QUANT_CONV.TemDado() || !r.UNID.empty() || r.VL_UNIT_CONV.TemDado() ||
         r.VL_UNIT_ICMS_NA_OPERACAO_CONV.TemDado() || r.VL_UNIT_ICMS_OP_CONV.TemDado() ||
         r.VL_UNIT_ICMS_OP_ESTOQUE_CONV.TemDado() || r.VL_UNIT_ICMS_ST_ESTOQUE_CONV.TemDado() ||
         r.VL_UNIT_FCP_ICMS_ST_ESTOQUE_CONV.TemDado() || r.VL_UNIT_ICMS_ST_CONV_REST.TemDado() ||
         r.VL_UNIT_FCP_ST_CONV_REST.TemDado() || r.VL_UNIT_ICMS_ST_CONV_COMPL.TemDado() ||
         r.VL_UNIT_FCP_ST_CONV_COMPL.TemDado();
}

}  // namespace

// Walks the list and compares exactly, so case and blanks matter; an empty list gives false.
bool TRegistroC400List::LocalizaRegistro(const std::string& pECF_FAB) const {
  for (const auto& r : *this)
    if (r.ECF_FAB == pECF_FAB) return true;
  return false;
}

// Null arguments are replaced by the block's own empty objects, so the rest of the class uses
// FEventos and FChecks without null tests. Objects passed in are not copied and must outlive the
// block.
TBloco_C::TBloco_C(TBloco_0* ABloco_0, TEventsBloco_C* AEventos, TChecksBloco_C* AChecks)
    : FBloco_0(ABloco_0), FEventos(AEventos ? AEventos : &FSemEventos), FChecks(AChecks ? AChecks : &FSemChecks) {}

// The C100 source is dropped along with the records; otherwise the next file would go on pulling
// documents meant for this one.
void TBloco_C::LimpaRegistros() {
  FonteC100 = nullptr;
  AntesC100 = nullptr;
  TBlocoSPED::LimpaRegistros();
}

bool TBloco_C::TemDados(const TRegistroC815& r) { return TemDadosRestituicao(r); }
bool TBloco_C::TemDados(const TRegistroC880& r) { return TemDadosRestituicao(r); }

// ---------------------------------------------------------------- lines

// QTD_LIN_C follows the lines the buffer has taken, so lines that events add
// are in it too.
void TBloco_C::GravaLinhaC(const TWriteRegistroEvent& AEvento) {
  GravaLinha(AEvento);
  FRegistroC990->QTD_LIN_C = LinhasGravadas();
}

// For handlers that may add lines of their own. Without a handler nothing can have been added, so
// the total needs no refresh.
void TBloco_C::EventoC(const TWriteRegistroEvent& AEvento) {
  if (!AEvento) return;
  EventoLinha(AEvento);
  FRegistroC990->QTD_LIN_C = LinhasGravadas();
}

// The caller has already tested the condition, hence the fixed false. The values replace the %s
// marks in order, and the callers shown carry on with the record afterwards.
void TBloco_C::Erro(std::string_view AMsg, std::initializer_list<std::string_view> AFmt) {
  Check(false, AMsg, AFmt);
}

// Everything is reset first so that nothing from an earlier file remains. Without block 0 the
// state is empty and the profile is pfNenhum, which silences the checks that depend on them.
// DT_INI and 0000 must be filled in before this runs.
void TBloco_C::PreparaContexto() {
  FCtx = CtxC{};
  FCtx.dtIni = DT_INI;
  FUF.clear();
  FPerfil = pfNenhum;
  if (FBloco_0 && FBloco_0->Registro0000()) {
    const auto& r0000 = *FBloco_0->Registro0000();
    FCtx.ver = static_cast<int>(r0000.COD_VER);
    FUF = r0000.UF;
    FPerfil = r0000.IND_PERFIL;
  }
}

void TBloco_C::WriteRegistroC001() {
  if (!FRegistroC001) return;
  PreparaContexto();
  TRegistroC001& c001 = *FRegistroC001;
  // C001 is written only while the block has no lines, so a repeated call does not open the block
  // twice.
  if (FRegistroC990->QTD_LIN_C == 0) {
    Linha("C001").N(static_cast<int64_t>(c001.IND_MOV));
    GravaLinhaC(nullptr);
  }
  if (c001.IND_MOV != imComDados) return;
  // Runs once before any C100, and only if a source is set, as there is nothing to prepare for
  // otherwise.
  if (FonteC100 && AntesC100) AntesC100();
  WriteRegistroC100(c001);
  // Documents already in the list go out first, then each batch the source puts into c001. A
  // source that returns true twice and then false leads to three WriteRegistroC100 calls in all.
  // What it adds in the call that returns false is not written here.
  while (FonteC100) {
    if (!FonteC100(c001)) {
      // Forgotten once exhausted, so a later call does not ask it again.
      FonteC100 = nullptr;
      break;
    }
    WriteRegistroC100(c001);
  }
  WriteRegistroC300(c001);
  WriteRegistroC350(c001);
  WriteRegistroC400(c001);
  WriteRegistroC495(c001);
  WriteRegistroC500(c001);
  WriteRegistroC600(c001);
  WriteRegistroC700(c001);
  WriteRegistroC800(c001);
  WriteRegistroC860(c001);
}

// The C100 check lives in a separate object from the events, so both have to be asked.
bool TBloco_C::SemEventos() const { return FEventos->Nenhum() && !FChecks->OnCheckRegistroC100; }

// Writes only the C100 list: no C001, no source and no look at IND_MOV. The context is prepared
// here because WriteRegistroC001 may not have run.
void TBloco_C::WriteRegistrosC100() {
  if (!FRegistroC001) return;
  PreparaContexto();
  WriteRegistroC100(*FRegistroC001);
}

// The lines are moved in, so the caller must not rely on the contents of ALinhas afterwards. The
// total is read back from the buffer, not added up.
void TBloco_C::AcrescentarLinhas(TLinhasGravadas&& ALinhas) {
  Acrescentar(std::move(ALinhas));
  FRegistroC990->QTD_LIN_C = LinhasGravadas();
}

void TBloco_C::AcrescentarProntas(std::string_view AConteudo, int ALinhas, const char* const* ACodigos,
                                  const int* AQuantidades, int ACodigosCount) {
  // The class name in front is required: without it the method would call itself without end.
  TZAVaTXTClass::AcrescentarProntas(AConteudo, ALinhas, ACodigos, AQuantidades, ACodigosCount);
  FRegistroC990->QTD_LIN_C = LinhasGravadas();
}

void TBloco_C::WriteRegistroC990() {
  GravaEncerramento("C990");
}

// ---------------------------------------------------------------- codes

std::string_view TBloco_C::Codigo_C100_COD_SIT(const TRegistroC100& r) const {
  // The enum's number is the code itself. The view points into FBufCodigo, which other Codigo_
  // methods also use, so it must be consumed before the next one is called.
  return DoisDigitos(r.COD_SIT, FBufCodigo);
}

std::string_view TBloco_C::Codigo_C100_IND_PGTO(const TRegistroC100& r) const {
  switch (r.IND_PGTO) {
    case tpVista: return "0";
    case tpPrazo: return "1";
    // The period start decides: from 1 July 2012 "other" is "2" and "no payment" is blank, while
    // before that date "other" is blank and "no payment" is "9".
    case tpOutros: return FCtx.dtIni >= k20120701 ? "2" : "";
    case tpSemPagamento: return FCtx.dtIni >= k20120701 ? "" : "9";
    default: return "";
  }
}

namespace {
// Codes of tfPorContaEmitente .. tfSemCobrancaFrete by period.
const char* const* TabelaIndFrt(TDateTime ADT_INI) {
  // Indexed by the enum value. Before 2018 the fourth and fifth values have no code of their own
  // and share those of the first and second, so "1" appears twice here. Reordering the enum would
  // break all three tables.
  static const char* const antes2012[] = {"1", "2", "0", "1", "2", "9"};
  static const char* const ate2017[] = {"0", "1", "2", "0", "1", "9"};
  static const char* const desde2018[] = {"0", "1", "2", "3", "4", "9"};
  if (ADT_INI < k20120101) return antes2012;
  if (ADT_INI < k20180101) return ate2017;
  return desde2018;
}
}  // namespace

std::string_view ZAVaBlocoC::IndFrtToStr(TZAVaIndFrt AValue, TDateTime ADT_INI) {
  int i = static_cast<int>(AValue);
  // Values outside the table give an empty field. Inside it the period matters: value 2 is "0" in
  // 2011 and "2" in 2015.
  if (i < 0 || i > 5) return "";
  return TabelaIndFrt(ADT_INI)[i];
}

// Reverse of IndFrtToStr for the same period, but not one to one: in 2011 "1" comes back as value
// 0 even if value 3 was written. The text still survives a round trip, because both give "1".
TZAVaIndFrt ZAVaBlocoC::StrToIndFrt(const std::string& ATexto, TDateTime ADT_INI) {
  if (ATexto.empty()) return tfNenhum;
  const char* const* t = TabelaIndFrt(ADT_INI);
  for (int i = 0; i <= 5; ++i)  // the first value with the code
    if (ATexto == t[i]) return static_cast<TZAVaIndFrt>(i);
  // Codes that the period's table lacks, such as "3" in 2015, are left to the general converter.
  return ZAVaEFDBlocos::StrToIndFrt(ATexto);
}

std::string_view TBloco_C::Codigo_C100_IND_FRT(const TRegistroC100& r) const {
  return ZAVaBlocoC::IndFrtToStr(r.IND_FRT, FCtx.dtIni);
}

std::string_view TBloco_C::Codigo_C105_OPER(const TRegistroC105& r) const {
  std::snprintf(FBufCodigo, sizeof FBufCodigo, "%d", static_cast<int>(r.OPER));
  return FBufCodigo;
}

// Any value not named here, including one that was never set, is written as 9.
int64_t TBloco_C::Codigo_C111_IND_PROC(const TRegistroC111& r) const {
  switch (r.IND_PROC) {
    case opSefaz: return 0;
    case opJusticaFederal: return 1;
    case opJusticaEstadual: return 2;
    default: return 9;
  }
}

int64_t TBloco_C::Codigo_C115_IND_CARGA(const TRegistroC115& r) const {
  // ttOutros needs its own case because its code is 9; the other values are written as their enum
  // number.
  return r.IND_CARGA == ttOutros ? 9 : static_cast<int64_t>(r.IND_CARGA);
}

std::string_view TBloco_C::Codigo_C140_IND_TIT(const TRegistroC140& r) const {
  switch (r.IND_TIT) {
    case tcDuplicata: return "00";
    case tcCheque: return "01";
    case tcPromissoria: return "02";
    case tcRecibo: return "03";
    case tcOutros: return "99";
    default: return "";
  }
}

std::string_view TBloco_C::Codigo_C170_IND_APUR(const TRegistroC170& r) const {
  switch (r.IND_APUR) {
    case iaMensal: return "0";
    case iaDecendial: return "1";
    case iaNenhum: return "";
    default:  // a code read from a file outside the list is written back
      std::snprintf(FBufCodigo, sizeof FBufCodigo, "%d", static_cast<int>(r.IND_APUR));
      return FBufCodigo;
  }
}

int64_t TBloco_C::Codigo_C175_IND_VEIC_OPER(const TRegistroC175& r) const {
  return r.IND_VEIC_OPER == tovVendaOutros ? 9 : static_cast<int64_t>(r.IND_VEIC_OPER);
}

std::string_view TBloco_C::Codigo_C176_COD_MOT_RES(const TRegistroC176& r) const {
  int v = static_cast<int>(r.COD_MOT_RES);
  // 7 and 8 are not codes, so the range stops at 6 and 9 is tested separately.
  if ((v >= 1 && v <= 6) || v == 9) {
    std::snprintf(FBufCodigo, sizeof FBufCodigo, "%d", v);
    return FBufCodigo;
  }
  return "";  // 0 is "none"; other values have no code
}

std::string_view TBloco_C::Codigo_C460_COD_SIT(const TRegistroC460& r) const {
  return DoisDigitos(r.COD_SIT, FBufCodigo);
}

std::string_view TBloco_C::Codigo_C500_COD_SIT(const TRegistroC500& r) const {
  return DoisDigitos(r.COD_SIT, FBufCodigo);
}

int64_t TBloco_C::Codigo_C500_TP_LIGACAO(const TRegistroC500& r) const {
  return ZAVaEFDBlocos::TpLigacaoToInt(r.TP_LIGACAO);
}

std::string_view TBloco_C::Codigo_C500_COD_GRUPO_TENSAO(const TRegistroC500& r) const {
  // Tested first, because DoisDigitos would otherwise print a number for a field that must stay
  // blank.
  if (r.COD_GRUPO_TENSAO == gtNenhum) return "";
  return DoisDigitos(r.COD_GRUPO_TENSAO, FBufCodigo);
}

// Ignores its argument and returns what Antes_C500 stored, so that hook must have run for the same
// record. Codigo_C500_IND_DEST works the same way.
std::string_view TBloco_C::Codigo_C500_FIN_DOCe(const TRegistroC500&) const { return FFinDoce; }

int64_t TBloco_C::Codigo_C500_IND_DEST(const TRegistroC500&) const { return FIndDest; }

std::string_view TBloco_C::Codigo_C800_COD_SIT(const TRegistroC800& r) const {
  return DoisDigitos(r.COD_SIT, FBufCodigo);
}

// ---------------------------------------------------------------- per-record hooks

bool TBloco_C::Antes_C100(TRegistroC100& r) {
  // The check runs before anything else, so it sees the document with its dates, freight and
  // payment still in place. A refused document returns at once and leaves FCtx and FC100Atual as
  // the previous one set them.
  if (FChecks->OnCheckRegistroC100) {
    // The skip flag starts false for every document, so one skipped document
    // does not take the following ones with it.
    bool abortar = false;
    FChecks->OnCheckRegistroC100(r, abortar);
    if (abortar) return false;
  }
  // A key made only of blanks counts as missing. The document is reported but still written.
  if (r.COD_MOD == "55" && r.COD_SIT != sdDoctoNumInutilizada && Apara(r.CHV_NFE).empty()) {
    Erro("(C-C100) Nota: %s\r\n"
         "         Série: %s\r\n"
         "         Emitida no dia: %s\r\n"
         "         Modelo: %s\r\n"
         "         ChaveNF: %s\r\n",
         {r.NUM_DOC, r.SER, DataBarras(r.DT_DOC), r.COD_MOD, r.CHV_NFE});
  }
  // The result is kept in the context for later steps on this document. The four fields below are
  // blanked in the record itself, not just in its line, so the caller's values are gone
  // afterwards.
  FCtx.sit = TBloco_C::SituacaoAnulada(r.COD_SIT);
  if (FCtx.sit) {
    r.DT_DOC = 0;
    r.DT_E_S = 0;
    r.IND_FRT = tfNenhum;
    r.IND_PGTO = tpNenhum;
  }
  FCtx.mod65 = r.COD_MOD == "65";
  // Remembered for Verifica_C180 and Verifica_C181, whose direct parent is a C170 without the
  // operation. It points to the caller's record and is valid only as long as that record.
  FC100Atual = &r;
  return true;
}

bool TBloco_C::Antes_C105(TRegistroC105& r) {
  // An unknown state is reported, and the record is written all the same.
  if (!ZAVaTXTUtils::ConferirUF(r.UF))
    Erro("(C-C105) UF DESTINO: A UF \"%s\" informada é inválida!", {r.UF});
  return true;
}

bool TBloco_C::Antes_C425(TRegistroC425& r) {
  // Without block 0 or its 0001 there is no item table to compare with, so the check is skipped.
  if (FBloco_0 && FBloco_0->Registro0001() && !Existe0200(*FBloco_0->Registro0001(), r.COD_ITEM))
    Erro("(C-C425) ITENS: O código do item \"%s\" não existe no registro 0200!", {r.COD_ITEM});
  return true;
}

bool TBloco_C::Antes_C500(TRegistroC500& r) {
  if (!IgualSemCaixa(r.COD_MOD, "06") && !IgualSemCaixa(r.COD_MOD, "28") && !IgualSemCaixa(r.COD_MOD, "29"))
    Erro("Registro C500 : O código do modelo \"%s\" não está na lista de valores válidos \"%s\" !",
         {r.COD_MOD, "[06, 28, 29]"});
  if (!ZAVaTXTUtils::ConferirCodConsumo(r.COD_MOD, r.COD_CONS))
    Erro("Registro C500 : Se o modelo for 06 (energia elétrica) ou 28 (gás canalizado), os valores válidos são "
         "\"%s\". Se o modelo for 29 (água canalizada), o valor deve constar da Tabela 4.4.2 do Ato COTEPE/ICMS nº "
         "09, de 18 de abril de 2008. !",
         {"[01, 02, 03, 04, 05, 06, 07, 08]"});
  // Both converters raise on a value they do not know, whatever the layout.
  FFinDoce = r.COD_MOD == "66" ? ZAVaEFDBlocos::FinalidadeEmissaoDocumentoEletronicoToStr(r.FIN_DOCe) : "";
  // Converted only for outgoing documents: an incoming one gets 0, and a value unknown to the
  // converter raises nothing there.
  FIndDest = r.IND_OPER == tpSaidaPrestacao ? ZAVaEFDBlocos::IndicadorDestinatarioAcessanteToInt(r.IND_DEST) : 0;
  return true;
}

bool TBloco_C::Antes_C800(TRegistroC800& r) {
  // Uses the same context flag as C100, so each document has to set it anew. The four PIS and
  // COFINS amounts are cleared in the record itself.
  FCtx.sit = TBloco_C::SituacaoAnulada(r.COD_SIT);
  if (FCtx.sit) {
    r.VL_PIS.reset();
    r.VL_COFINS.reset();
    r.VL_PIS_ST.reset();
    r.VL_COFINS_ST.reset();
  }
  return true;
}

// Records carried over from a file are written as it had them, whatever its state.
bool TBloco_C::Grava_C177() const { return FUF == "PE" || ManterForma; }
// The version comes from PreparaContexto, so this answer is meaningful only after that call.
bool TBloco_C::Grava_C191() const { return FCtx.ver >= vlVersao112; }

// ---------------------------------------------------------------- profile checks

namespace {
// In these texts the first %s takes the register code and the later ones the profile names. The
// number of values passed must match: three here, two in the texts from kPerfilC on.
const char* const kSaidaA =
    "O Registro%s, não deve ser gerado em movimentações de saída, no %s e no %s, conforme ATO COTEPE 09/08";
const char* const kEntradaA =
    "O Registro%s, não deve ser gerado em movimentações de entrada, no %s e no %s, conforme ATO COTEPE 09/08";
const char* const kPerfilC =
    "O Registro%s, não deve ser gerado em movimentações de saída ou %s, conforme ATO COTEPE 09/08";
const char* const kPerfil =
    "O Registro%s, não deve ser gerado em movimentações de saída, no %s, conforme ATO COTEPE 09/08";
const char* const kPerfilNemNem =
    "O Registro%s, não deve ser gerado em movimentações de entrada nem saída, no %s , conforme ATO COTEPE 09/08";
}  // namespace

// Like the other Verifica_ methods it only reports and never holds the record back. The parent's
// operation alone decides; the profiles are just text for the message.
void TBloco_C::Verifica_C120(const TRegistroC100& p) {
  if (p.IND_OPER == tpSaidaPrestacao) Erro(kSaidaA, {"C120", "PerfilA", "PerfilB"});
}
void TBloco_C::Verifica_C130(const TRegistroC100& p) {
  if (p.IND_OPER == tpEntradaAquisicao) Erro(kEntradaA, {"C130", "PerfilA", "PerfilB"});
}
void TBloco_C::Verifica_C160(const TRegistroC100& p) {
  if (p.IND_OPER == tpEntradaAquisicao) Erro(kEntradaA, {"C160", "PerfilA", "PerfilB"});
}
void TBloco_C::Verifica_C165(const TRegistroC100& p) {
  if (p.IND_OPER == tpEntradaAquisicao) Erro(kEntradaA, {"C165", "PerfilA", "PerfilB"});
}
void TBloco_C::Verifica_C180(const TRegistroC170&) {
  // Two separate reasons lead to the same message: an outgoing document, or profile C whatever the
  // operation. The null test covers a call made before any C100 was accepted.
  if ((FC100Atual && FC100Atual->IND_OPER == tpSaidaPrestacao) || FPerfil == pfPerfilC)
    Erro(kPerfilC, {"C180", "PerfilC"});
}
void TBloco_C::Verifica_C181(const TRegistroC170&) {
  if ((FC100Atual && FC100Atual->IND_OPER == tpSaidaPrestacao) || FPerfil == pfPerfilC)
    Erro(kPerfilC, {"C181", "PerfilC"});
}
// Without block 0 the profile is pfNenhum, so none of the checks on profile A or B reports
// anything.
void TBloco_C::Verifica_C300(const TRegistroC001&) {
  if (FPerfil == pfPerfilA) Erro(kPerfil, {"C300", "PerfilA"});
}
void TBloco_C::Verifica_C310(const TRegistroC300&) {
  if (FPerfil == pfPerfilA) Erro(kPerfil, {"C310", "PerfilA"});
}
void TBloco_C::Verifica_C320(const TRegistroC300&) {
  if (FPerfil == pfPerfilA) Erro(kPerfil, {"C320", "PerfilA"});
}
void TBloco_C::Verifica_C321(const TRegistroC320&) {
  if (FPerfil == pfPerfilA) Erro(kPerfil, {"C321", "PerfilA"});
}
// Parent and children are checked separately, so one C350 can bring a message for itself and more
// for its C370 and C390.
void TBloco_C::Verifica_C350(const TRegistroC001&) {
  if (FPerfil == pfPerfilB) Erro(kPerfil, {"C350", "PerfilB"});
}
void TBloco_C::Verifica_C370(const TRegistroC350&) {
  if (FPerfil == pfPerfilB) Erro(kPerfil, {"C370", "PerfilB"});
}
void TBloco_C::Verifica_C390(const TRegistroC350&) {
  if (FPerfil == pfPerfilB) Erro(kPerfil, {"C390", "PerfilB"});
}
void TBloco_C::Verifica_C425(const TRegistroC420&) {
  if (FPerfil == pfPerfilA) Erro("O RegistroC425, não é obrigatório no %s.", {"PerfilA"});
}
// The parent passed in is not needed, because the profile belongs to the whole file.
void TBloco_C::Verifica_C460(const TRegistroC405&) {
  if (FPerfil == pfPerfilB) Erro(kPerfil, {"C460", "PerfilB"});
}
void TBloco_C::Verifica_C465(const TRegistroC460&) {
  if (FPerfil == pfPerfilB) Erro(kPerfil, {"C465", "PerfilB"});
}
void TBloco_C::Verifica_C470(const TRegistroC460&) {
  if (FPerfil == pfPerfilB) Erro(kPerfil, {"C470", "PerfilB"});
}
void TBloco_C::Verifica_C495(const TRegistroC001&) {
  // Both conditions must hold: a Bahia file starting on day 41639, the last of 2013, passes
  // without a message, and one starting on 41640 is reported.
  if (FCtx.dtIni >= k20140101 && FUF == "BA")
    Erro("A partir de 01/01/2014, os contribuintes situados na Bahia obrigados a este registro devem "
         "apresentar o registro C425.",
         {});
}
// Applies to incoming and outgoing documents alike, so the operation is not looked at.
void TBloco_C::Verifica_C510(const TRegistroC500&) {
  if (FPerfil == pfPerfilB) Erro(kPerfilNemNem, {"C510", "PerfilB"});
}
// The whole C600 family is barred for profile A, and each level reports for itself under its own
// register code.
void TBloco_C::Verifica_C600(const TRegistroC001&) {
  if (FPerfil == pfPerfilA) Erro(kPerfilNemNem, {"C600", "PerfilA"});
}
void TBloco_C::Verifica_C601(const TRegistroC600&) {
  if (FPerfil == pfPerfilA) Erro(kPerfilNemNem, {"C601", "PerfilA"});
}
void TBloco_C::Verifica_C610(const TRegistroC600&) {
  if (FPerfil == pfPerfilA) Erro(kPerfilNemNem, {"C610", "PerfilA"});
}
void TBloco_C::Verifica_C690(const TRegistroC600&) {
  if (FPerfil == pfPerfilA) Erro(kPerfilNemNem, {"C690", "PerfilA"});
}
