/*
 * Searches, fills and writes block 0 of the SPED file. The New methods hang each child record on
 * the last parent added, so records must be created in file order. The writers then walk that tree
 * depth first: a Linha call builds a record's line from its fields and the GravaLinha after it
 * takes that line before the next one is built. WriteRegistro0001 drives the records from 0002 to
 * 0600, while 0000 and 0990 have to be called separately, before and after it. The period dates
 * and ManterForma, shared by the writers, decide which records and values go out.
 */
#include "efd_writer/bloco_0.h"

#include "efd_writer/zava_txt_utils.h"
#include "helpers/date_time.h"

#include "efd_writer/bloco_0_linhas.inc"

namespace {
#include "efd_writer/bloco_0_mensagens.inc"

// A municipality code for a message: a file's empty field as empty.
std::string TextoMunicipio(int64_t ACodigo) { return ACodigo == kEmptyInteger ? std::string() : std::to_string(ACodigo); }

// Counts UTF-8 characters, not bytes: continuation bytes have the form 10xxxxxx and are skipped,
// so "AÇO", four bytes long, gives 3.
size_t Caracteres(const std::string& ATexto) {
  size_t n = 0;
  for (unsigned char c : ATexto) n += (c & 0xC0) != 0x80;
  return n;
}

// Position of the first match (1-based) as text, or an empty text.
template <class TLista>
std::string Posicao(const TLista& ALista, const std::string& AValue, bool ABuscaTxt,
                    std::string (*ACodigo)(const typename TLista::value_type&)) {
  int i = 0;
  for (const auto& r : ALista) {
    ++i;
    // With duplicates the lowest position wins. The counter was already raised for this record, so
    // a match on the first one returns "1".
    if ((ABuscaTxt ? r.TXT : ACodigo(r)) == AValue) return std::to_string(i);
  }
  return "";
}

// Linear search by exact comparison. The field comes in as a member pointer, so one template
// serves lists of different record types.
template <class TLista, class TCampo>
bool Existe(const TLista& ALista, const std::string& AValue, TCampo ACampo) {
  for (const auto& r : ALista)
    if (r.*ACampo == AValue) return true;
  return false;
}
}  // namespace

// ---- searches of the lists

bool TRegistro0150List::LocalizaRegistro(const std::string& AValue) const {
  // The length alone picks the single field searched. It is counted in characters so that accents
  // don't distort it: a participant code of ten letters with one "Ç" takes 11 bytes but counts as
  // 10, and is looked up in COD_PART rather than CPF.
  const size_t n = Caracteres(AValue);
  if (n == 14) return Existe(*this, AValue, &TRegistro0150::CNPJ);
  if (n == 11) return Existe(*this, AValue, &TRegistro0150::CPF);
  return Existe(*this, AValue, &TRegistro0150::COD_PART);
}
bool TRegistro0190List::LocalizaRegistro(const std::string& pUNID) const {
  return Existe(*this, pUNID, &TRegistro0190::UNID);
}
bool TRegistro0200List::LocalizaRegistro(const std::string& pCOD_ITEM) const {
  return Existe(*this, pCOD_ITEM, &TRegistro0200::COD_ITEM);
}
bool TRegistro0206List::LocalizaRegistro(const std::string& pCOD_COMB) const {
  return Existe(*this, pCOD_COMB, &TRegistro0206::COD_COMB);
}
bool TRegistro0300List::LocalizaRegistro(const std::string& pCOD_IND_BEM) const {
  return Existe(*this, pCOD_IND_BEM, &TRegistro0300::COD_IND_BEM);
}
bool TRegistro0400List::LocalizaRegistro(const std::string& pCOD_NAT) const {
  return Existe(*this, pCOD_NAT, &TRegistro0400::COD_NAT);
}
bool TRegistro0450List::LocalizaRegistro(const std::string& pCOD_INF) const {
  return Existe(*this, pCOD_INF, &TRegistro0450::COD_INF);
}
std::string TRegistro0450List::LocalizaRegistro(const std::string& AValue, bool ABuscaTxt) const {
  // The unary plus turns the captureless lambda into the plain function pointer that Posicao
  // takes.
  return Posicao(*this, AValue, ABuscaTxt, +[](const TRegistro0450& r) { return r.COD_INF; });
}
bool TRegistro0460List::LocalizaRegistro(const std::string& pCOD_OBS) const {
  return Existe(*this, pCOD_OBS, &TRegistro0460::COD_OBS);
}
std::string TRegistro0460List::LocalizaRegistro(const std::string& AValue, bool ABuscaTxt) const {
  return Posicao(*this, AValue, ABuscaTxt, +[](const TRegistro0460& r) { return r.COD_OBS; });
}

// ---- block

TBloco_0::TBloco_0(TEventsBloco_0* AEventos) : FEventos(AEventos ? AEventos : &FSemEventos) {}

// The new 0175 belongs to the 0150 added last, so a participant's changes must be added before the
// next participant is.
TRegistro0175* TBloco_0::Registro0175New() {
  if (FRegistro0001->Registro0150()->Empty()) throw EZAVaSPEDFiscalException(kMsgPai_Registro0175New);
  return FRegistro0001->Registro0150()->Last()->Registro0175()->New();
}

// The last 0200, or the "deve ser filho" error naming ACodigo.
TRegistro0200* TBloco_0::Ultimo0200(const char* ACodigo) {
  if (FRegistro0001->Registro0200()->Empty()) {
    // One text for 0205, 0206, 0210 and 0220, with the code of the record asked for.
    std::string msg = kMsgPai_Registro0205New;
    // The message constant must contain "0205": if it did not, find would return npos and replace
    // would throw out_of_range instead of the intended error. For ACodigo "0220" those four
    // characters become 0220.
    msg.replace(msg.find("0205"), 4, ACodigo);
    throw EZAVaSPEDFiscalException(msg);
  }
  return FRegistro0001->Registro0200()->Last();
}

TRegistro0205* TBloco_0::Registro0205New() { return Ultimo0200("0205")->Registro0205()->New(); }
TRegistro0206* TBloco_0::Registro0206New() { return Ultimo0200("0206")->Registro0206()->New(); }
TRegistro0210* TBloco_0::Registro0210New() { return Ultimo0200("0210")->Registro0210()->New(); }
TRegistro0220* TBloco_0::Registro0220New() { return Ultimo0200("0220")->Registro0220()->New(); }

bool TBloco_0::Gera0002() const {
  // FRegistro0000 is read without a null test once the date condition holds, so the 0000 must
  // exist by then.
  return APartirDe(2020, 1, 1) && FRegistro0000->IND_ATIV == atIndustrial;
}

// ---- writers, in file order

void TBloco_0::WriteRegistro0000() {
  // Without a 0000 nothing is written and no event fires.
  if (!FRegistro0000) return;
  const TRegistro0000& r = *FRegistro0000;
  using namespace ZAVaTXTUtils;
  Check(ConferirCNPJ(r.CNPJ), kMsg0000_1, {r.CNPJ});
  Check(ConferirCPF(r.CPF), kMsg0000_2, {r.CPF});
  Check(ConferirUF(r.UF), kMsg0000_3, {r.UF});
  Check(ConferirIE(r.IE, r.UF), kMsg0000_4, {r.IE});
  Check(ConferirCodMunicipio(r.COD_MUN), kMsg0000_5, {TextoMunicipio(r.COD_MUN)});
  // The checks above come before this event, so they see the record as it was before the handler
  // runs.
  EventoLinha(FEventos->OnBeforeWriteRegistro0000);
  Linha0000(r);
  GravaLinha(FEventos->OnWriteRegistro0000);
  EventoLinha(FEventos->OnAfterWriteRegistro0000);
}

void TBloco_0::WriteRegistro0001() {
  if (!FRegistro0001) return;
  Linha0001(*FRegistro0001);
  GravaLinha();
  // Placed ahead of the IND_MOV test, so an industrial establishment gets its 0002 even when the
  // block is marked as having no data.
  if (Gera0002()) {
    Check(!FRegistro0002->CLAS_ESTAB_IND.empty(), kMsg0002_1);
    Linha0002(*FRegistro0002);
    GravaLinha();
  }
  // From here on the calls follow the order of the records in the file; moving one moves its
  // lines.
  if (FRegistro0001->IND_MOV != imComDados) return;
  WriteRegistro0005();
  WriteRegistro0015();
  WriteRegistro0100();
  WriteRegistro0150();
  WriteRegistro0190();
  WriteRegistro0200();
  WriteRegistro0300();
  WriteRegistro0400();
  WriteRegistro0450();
  WriteRegistro0460();
  WriteRegistro0500();
  WriteRegistro0600();
}

void TBloco_0::WriteRegistro0005() {
  // 0005 is a single record, not a list, so its line goes out whenever the block has data, even if
  // nobody filled it in.
  const TRegistro0005& r = *FRegistro0001->Registro0005();
  const std::string& uf = FRegistro0000->UF;
  Check(ZAVaTXTUtils::ConferirCEP(r.CEP, uf), kMsg0005_1, {r.FANTASIA, r.CEP, uf});
  Linha0005(r);
  GravaLinha();
}

void TBloco_0::WriteRegistro0015() {
  for (const TRegistro0015& r : *FRegistro0001->Registro0015()) {
    Check(ZAVaTXTUtils::ConferirUF(r.UF_ST), kMsg0015_1, {r.UF_ST});
    // Each registration is checked against the state of its own record, not the state of the 0000.
    Check(ZAVaTXTUtils::ConferirIE(r.IE_ST, r.UF_ST), kMsg0015_2, {r.IE_ST});
    Linha0015(r);
    GravaLinha();
  }
}

void TBloco_0::WriteRegistro0100() {
  const TRegistro0100& r = *FRegistro0001->Registro0100();
  using namespace ZAVaTXTUtils;
  Check(ConferirCPF(r.CPF), kMsg0100_1, {r.NOME, r.CPF});
  Check(ConferirCNPJ(r.CNPJ), kMsg0100_2, {r.NOME, r.CNPJ});
  Check(ConferirCodMunicipio(r.COD_MUN), kMsg0100_3, {r.NOME, TextoMunicipio(r.COD_MUN)});
  Check(!r.NOME.empty(), kMsg0100_4);
  Linha0100(r);
  GravaLinha();
}

void TBloco_0::WriteRegistro0150() {
  for (TRegistro0150& r : *FRegistro0001->Registro0150()) {
    using namespace ZAVaTXTUtils;
    // Identifies the participant in messages: normally one of the two is empty, so the joined text
    // is simply the one that is filled.
    const std::string doc = r.CNPJ + r.CPF;
    Check(r.CNPJ.empty() || ConferirCNPJ(r.CNPJ), kMsg0150_1, {r.COD_PART, r.NOME, r.CNPJ});
    Check(r.CPF.empty() || ConferirCPF(r.CPF), kMsg0150_2, {r.COD_PART, r.NOME, r.CPF});
    Check(!r.NOME.empty(), kMsg0150_3, {doc});
    Check(!r.ENDERECO.empty(), kMsg0150_4, {r.COD_PART, r.NOME, doc});
    // A participant abroad has no municipality of its own; one carried over
    // from a file keeps the file's code (or its empty field).
    const bool brasil = r.COD_PAIS == "01058" || r.COD_PAIS == "1058";
    // For COD_MUN 3550308 and a country other than Brazil, the line gets 9999999, or 3550308 when
    // ManterForma is on. The record itself is not changed.
    Linha0150(r, brasil || ManterForma ? r.COD_MUN : 9999999);
    GravaLinha();
    WriteRegistro0175(r);
  }
}

void TBloco_0::WriteRegistro0175(TRegistro0150& A0150) {
  for (const TRegistro0175& r : *A0150.Registro0175()) {
    // Both ends of the period are accepted, so a change dated exactly DT_INI or DT_FIN passes.
    Check(r.DT_ALT >= DT_INI && r.DT_ALT <= DT_FIN, kMsg0175_1,
          {tv::FormatDateTime("ddddd", DT_INI), tv::FormatDateTime("ddddd", DT_FIN)});
    Linha0175(r);
    GravaLinha();
  }
}

void TBloco_0::WriteRegistro0190() {
  for (const TRegistro0190& r : *FRegistro0001->Registro0190()) {
    Linha0190(r);
    GravaLinha();
  }
}

void TBloco_0::WriteRegistro0200() {
  const bool cest = APartirDe(2017, 1, 1);
  // This event and the After one fire once for the whole list, even an empty one;
  // OnWriteRegistro0200 goes with each line.
  EventoLinha(FEventos->OnBeforeWriteRegistro0200);
  for (TRegistro0200& r : *FRegistro0001->Registro0200()) {
    // Changes the record in the tree, not just the line, and must come before the check so that
    // the padded code is what gets checked. An empty code stays empty.
    if (!r.COD_GEN.empty() && !ManterForma) r.COD_GEN = ZAVaTXTUtils::ZerosAEsquerda(r.COD_GEN, 2);
    Check(ZAVaTXTUtils::ConferirCodGenero(r.COD_GEN), kMsg0200_1, {r.COD_GEN, r.COD_BARRA, r.DESCR_ITEM});
    Linha0200(r, cest);
    GravaLinha(FEventos->OnWriteRegistro0200);
    // The children follow their own 0200 directly, before the next item, because their position is
    // what ties them to it.
    WriteRegistro0205(r);
    WriteRegistro0206(r);
    WriteRegistro0210(r);
    WriteRegistro0220(r);
  }
  EventoLinha(FEventos->OnAfterWriteRegistro0200);
}

void TBloco_0::WriteRegistro0205(TRegistro0200& A0200) {
  for (const TRegistro0205& r : *A0200.Registro0205()) {
    Linha0205(r);
    GravaLinha();
  }
}

void TBloco_0::WriteRegistro0206(TRegistro0200& A0200) {
  // Unlike the 0200 events, these fire once per item, including items with no 0206 at all.
  EventoLinha(FEventos->OnBeforeWriteRegistro0206);
  for (const TRegistro0206& r : *A0200.Registro0206()) {
    Linha0206(r);
    GravaLinha(FEventos->OnWriteRegistro0206);
  }
  EventoLinha(FEventos->OnAfterWriteRegistro0206);
}

void TBloco_0::WriteRegistro0210(TRegistro0200& A0200) {
  // In earlier periods any 0210 records in the tree are left out of the file without an error.
  if (!APartirDe(2015, 1, 1)) return;
  for (const TRegistro0210& r : *A0200.Registro0210()) {
    Linha0210(r);
    GravaLinha();
  }
}

void TBloco_0::WriteRegistro0220(TRegistro0200& A0200) {
  // Tested for equality, so only vlVersao115 turns the flag on.
  const bool codBarra = Versao() == vlVersao115;
  for (const TRegistro0220& r : *A0200.Registro0220()) {
    Linha0220(r, codBarra);
    GravaLinha();
  }
}

void TBloco_0::WriteRegistro0300() {
  if (!APartirDe(2010, 7, 1)) return;
  for (TRegistro0300& r : *FRegistro0001->Registro0300()) {
    Linha0300(r);
    GravaLinha();
    const TRegistro0305& f = *r.Registro0305();
    // Each 0300 carries one 0305, written only if both the cost centre and the function are
    // filled; with either one empty the line is left out.
    if (!f.COD_CCUS.empty() && !f.FUNC.empty()) {
      Linha0305(f);
      GravaLinha();
    }
  }
}

void TBloco_0::WriteRegistro0400() {
  for (const TRegistro0400& r : *FRegistro0001->Registro0400()) {
    Linha0400(r);
    GravaLinha();
  }
}

void TBloco_0::WriteRegistro0450() {
  for (const TRegistro0450& r : *FRegistro0001->Registro0450()) {
    Linha0450(r);
    GravaLinha();
  }
}

void TBloco_0::WriteRegistro0460() {
  for (const TRegistro0460& r : *FRegistro0001->Registro0460()) {
    Linha0460(r);
    GravaLinha();
  }
}

void TBloco_0::WriteRegistro0500() {
  // Returns ahead of the events, so in earlier periods the 0500 handlers are not called either.
  if (!APartirDe(2010, 7, 1)) return;
  // Searching for an empty text would succeed at position 0, which is why the check below tests
  // for an empty code separately.
  static const std::string naturezas = "01,02,03,04,05,09,10,99";
  EventoLinha(FEventos->OnBeforeWriteRegistro0500);
  for (const TRegistro0500& r : *FRegistro0001->Registro0500()) {
    // A text search inside the list of codes, as the check has always been made.
    Check(!r.COD_NAT_CC.empty() && naturezas.find(r.COD_NAT_CC) != std::string::npos, kMsg0500_1,
          {r.COD_NAT_CC});
    Check(r.IND_CTA == "S" || r.IND_CTA == "A", kMsg0500_2, {r.IND_CTA});
    Linha0500(r);
    GravaLinha(FEventos->OnWriteRegistro0500);
  }
  EventoLinha(FEventos->OnAfterWriteRegistro0500);
}

void TBloco_0::WriteRegistro0600() {
  EventoLinha(FEventos->OnBeforeWriteRegistro0600);
  for (const TRegistro0600& r : *FRegistro0001->Registro0600()) {
    Linha0600(r);
    GravaLinha(FEventos->OnWriteRegistro0600);
  }
  EventoLinha(FEventos->OnAfterWriteRegistro0600);
}

// WriteRegistro0001 does not call this; the caller does so once the other block 0 lines are
// written.
void TBloco_0::WriteRegistro0990() {
  GravaEncerramento("0990", FEventos->OnBeforeWriteRegistro0990, FEventos->OnWriteRegistro0990,
                    FEventos->OnAfterWriteRegistro0990);
}
