/*
 * Generates the complete EFD file by driving ten block writers that share one output.
 * IniciaGeracao checks the settings, opens the output and resets the blocks; EscreverBloco then
 * writes the blocks in FCadeia order, and each finished block leaves its 9900 entries in block 9.
 * WriteBloco_9 comes last, since its totals need the line counts of the other blocks, and it
 * completes the output. Property setters copy their values into the blocks, so the blocks must
 * exist first.
 */
#include "efd_writer/zava_spedfiscal.h"

#include <cmath>
#include <filesystem>

#include "efd_writer/bloco_0.h"
#include "efd_writer/bloco_1.h"
#include "efd_writer/bloco_9.h"
#include "efd_writer/bloco_b.h"
#include "efd_writer/bloco_c.h"
#include "efd_writer/bloco_d.h"
#include "efd_writer/bloco_e.h"
#include "efd_writer/bloco_g.h"
#include "efd_writer/bloco_h.h"
#include "efd_writer/bloco_k.h"
#include "efd_writer/zava_ordem_9900.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"

namespace {

// AMes must be 1 to 12, as it indexes the table. Century years are leap only when divisible by
// 400: February has 29 days in 2000 but 28 in 1900.
int UltimoDiaDoMes(int AAno, int AMes) {
  static const int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (AMes == 2 && ((AAno % 4 == 0 && AAno % 100 != 0) || AAno % 400 == 0)) return 29;
  return kDias[AMes - 1];
}

// Day, month and year of a date's day part.
void Decodificar(TDateTime AData, int& AAno, int& AMes, int& ADia) {
  // The date is formatted and its digits are read back: 31012024 gives day 31, month 1, year 2024.
  std::string t;
  ZAVaEFD::AcrescentarDDMMAAAA(t, AData);
  ADia = std::stoi(t.substr(0, 2));
  AMes = std::stoi(t.substr(2, 2));
  AAno = std::stoi(t.substr(4, 4));
}

}  // namespace

TZAVaSPEDFiscal::TZAVaSPEDFiscal() {
  FZAVaTXT.SetLinhasBuffer(1000);
  // Block 0 is made first because the blocks from 1 to K receive its pointer.
  FBloco_0 = std::make_unique<TBloco_0>(&FEventsBloco_0);
  FBloco_1 = std::make_unique<TBloco_1>(FBloco_0.get());
  FBloco_B = std::make_unique<TBloco_B>(FBloco_0.get());
  FBloco_C = std::make_unique<TBloco_C>(FBloco_0.get(), &FEventsBloco_C, &FChecksBloco_C);
  FBloco_D = std::make_unique<TBloco_D>(FBloco_0.get(), &FEventsBloco_D);
  FBloco_E = std::make_unique<TBloco_E>(FBloco_0.get(), &FEventsBloco_E);
  FBloco_G = std::make_unique<TBloco_G>(FBloco_0.get());
  FBloco_H = std::make_unique<TBloco_H>(FBloco_0.get());
  FBloco_K = std::make_unique<TBloco_K>(FBloco_0.get());
  FBloco_9 = std::make_unique<TBloco_9>();
  // The blocks before block 9 in file order, with the first day of the
  // periods each is written for.
  FCadeia = {{FBloco_0.get(), '0', 0, 0, 0},    {FBloco_B.get(), 'B', 2019, 1, 1},
             {FBloco_C.get(), 'C', 0, 0, 0},    {FBloco_D.get(), 'D', 0, 0, 0},
             {FBloco_E.get(), 'E', 0, 0, 0},    {FBloco_G.get(), 'G', 2011, 1, 1},
             {FBloco_H.get(), 'H', 0, 0, 0},    {FBloco_K.get(), 'K', 2016, 1, 1},
             {FBloco_1.get(), '1', 0, 0, 0}};
  // With an error code read_symlink reports failure instead of throwing, and the path falls back
  // to the current folder.
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  FPath = ec ? std::string("./") : ZAVaUtil::IncluiBarraFinal(exe.parent_path().string());
  // These defaults go through the setters so that they reach the blocks as well; they must stay
  // below the block creation.
  SetDelimitador("|");
  SetReplaceDelimitador(false);
  SetCurMascara("#0.00");
  SetTrimString(true);
}

TZAVaSPEDFiscal::~TZAVaSPEDFiscal() { FSaida.Descartar(); }

std::vector<TZAVaSPED*> TZAVaSPEDFiscal::Blocos() const {
  return {FBloco_0.get(), FBloco_B.get(), FBloco_C.get(), FBloco_D.get(), FBloco_E.get(),
          FBloco_G.get(), FBloco_H.get(), FBloco_K.get(), FBloco_1.get(), FBloco_9.get()};
}

// ---------------------------------------------------------------- properties

void TZAVaSPEDFiscal::SetPath(const std::string& AValue) {
  if (AValue.empty()) throw EZAVaSPEDFiscalException("Campo não pode ser vazio!");
  FPath = ZAVaUtil::IncluiBarraFinal(tv::Trim(AValue));
}

void TZAVaSPEDFiscal::SetArquivo(const std::string& AValue) {
  if (AValue == FArquivo) return;
  // The last separator of either kind splits the value: /tmp/efd.txt sets the path to /tmp/ and
  // the name to efd.txt. Without a separator the current path stays.
  size_t p = AValue.find_last_of("/\\");
  if (p == std::string::npos) {
    FArquivo = AValue;
  } else {
    FArquivo = AValue.substr(p + 1);
    std::string pasta = AValue.substr(0, p + 1);
    if (!pasta.empty()) SetPath(pasta);
  }
}

void TZAVaSPEDFiscal::SetDelimitador(const std::string& AValue) {
  if (AValue.empty()) throw EZAVaSPEDFiscalException("Campo não pode ser vazio!");
  FDelimitador = AValue;
  for (TZAVaSPED* b : Blocos()) b->Delimitador = AValue;
}

void TZAVaSPEDFiscal::SetReplaceDelimitador(bool AValue) {
  FReplaceDelimitador = AValue;
  for (TZAVaSPED* b : Blocos()) b->ReplaceDelimitador = AValue;
}

void TZAVaSPEDFiscal::SetManterForma(bool AValue) {
  FManterForma = AValue;
  for (TZAVaSPED* b : Blocos())
    if (b != FBloco_K.get()) b->ManterForma = AValue;
}

void TZAVaSPEDFiscal::SetTrimString(bool AValue) {
  FTrimString = AValue;
  for (TZAVaSPED* b : Blocos()) b->TrimString = AValue;
}

void TZAVaSPEDFiscal::SetCurMascara(const std::string& AValue) {
  if (AValue.empty())
    throw EZAVaSPEDFiscalException("Campo não pode ser vazio! Para deixar sem mascara digite #");
  FCurMascara = AValue;
  for (TZAVaSPED* b : Blocos()) b->CurMascara = AValue;
}

void TZAVaSPEDFiscal::SetOnError(TErrorEvent AValue) {
  FOnError = std::move(AValue);
  for (TZAVaSPED* b : Blocos()) b->OnError = FOnError;
  FZAVaTXT.OnError = FOnError;
}

void TZAVaSPEDFiscal::SetDT_INI(TDateTime AValue) {
  FDT_INI = AValue;
  for (TZAVaSPED* b : Blocos()) b->DT_INI = AValue;
  // Record 0000 carries its own copy of the date, so it is set along with the blocks' copies.
  FBloco_0->Registro0000()->DT_INI = AValue;
}

void TZAVaSPEDFiscal::SetDT_FIN(TDateTime AValue) {
  FDT_FIN = AValue;
  for (TZAVaSPED* b : Blocos()) b->DT_FIN = AValue;
  FBloco_0->Registro0000()->DT_FIN = AValue;
}

// ---------------------------------------------------------------- generation

void TZAVaSPEDFiscal::IniciaGeracao() {
  // Makes a second call harmless: SaveFileTXT calls this even when the caller has already started
  // the generation.
  if (FInicializado) return;
  if (FDT_INI == 0) throw EZAVaSPEDFiscalException("Informe a data inicial das informações contidas no arquivo!");
  if (FDT_FIN == 0) throw EZAVaSPEDFiscalException("Informe a data final das informações contidas no arquivo!");
  if (tv::Trim(FArquivo).empty() || tv::Trim(FPath).empty())
    throw EZAVaSPEDFiscalException("Caminho ou nome do arquivo não informado!");
  FZAVaTXT.SetNomeArquivo(FPath + FArquivo);
  FZAVaTXT.LimparConteudo();
  // The target stays untouched until the new file is complete.
  if (FDestinoExterno)
    FSaida.Abrir(*FDestinoExterno);
  else
    FSaida.Abrir(std::filesystem::path(FZAVaTXT.NomeArquivo()));
  // Each block is pointed at the same output and loses the buffer, counts and Gravado mark of an
  // earlier run; a leftover mark would make EscreverBloco skip the block.
  for (TZAVaSPED* b : Blocos()) {
    b->SetNomeArquivo(FZAVaTXT.NomeArquivo());
    b->SetLinhasBuffer(FZAVaTXT.LinhasBuffer());
    b->SetSaida(&FSaida);
    b->Gravado = false;
    b->LimparConteudo();
    b->ZerarContagens();
  }
  int ai, mi, di, af, mf, df;
  Decodificar(FDT_INI, ai, mi, di);
  Decodificar(FDT_FIN, af, mf, df);
  FZAVaTXT.Check(di == 1, "CHECAGEM INICIAL: A data inicial deve corresponder ao primeiro dia do mês informado!");
  // Only whole days are compared, so a time of day in either date cannot affect the order.
  FZAVaTXT.Check(std::trunc(FDT_INI) <= std::trunc(FDT_FIN),
                 "CHECAGEM INICIAL: A data final deve se maior que a data inicial!");
  FZAVaTXT.Check(df == UltimoDiaDoMes(af, mf),
                 "CHECAGEM INICIAL: A data final deve corresponder ao último dia do mês informado!");
  for (const TElo& e : FCadeia) e.Bloco->ZerarEncerramento();
  // Block 9 is not in FCadeia, so its counts are reset here. Entries left in the 9900 list would
  // be written again and inflate its count.
  FBloco_9->Registro9990()->QTD_LIN_9 = 0;
  FBloco_9->Registro9999()->QTD_LIN = 0;
  FBloco_9->Registro9900()->Clear();
  // Set last, so an exception above leaves the generation not started and a new call repeats the
  // whole preparation.
  FInicializado = true;
}

void TZAVaSPEDFiscal::LimparTudo() {
  for (TZAVaSPED* b : Blocos()) {
    b->LimpaRegistros();
    b->SetSaida(nullptr);
  }
  FZAVaTXT.LimparConteudo();
  FInicializado = false;
}

void TZAVaSPEDFiscal::SaveFileTXT() {
  try {
    IniciaGeracao();
    WriteBloco_0();
    WriteBloco_B();
    WriteBloco_C(true);
    WriteBloco_D();
    WriteBloco_E();
    WriteBloco_G();
    WriteBloco_H();
    WriteBloco_K();
    WriteBloco_1();
    WriteBloco_9();
  } catch (...) {
    // The output is dropped before the blocks are cleared, and the original exception then goes on
    // to the caller.
    FSaida.Descartar();
    LimparTudo();
    throw;
  }
  LimparTudo();
}

void TZAVaSPEDFiscal::SaveFileTXT(tv::files::TFileReplacement& ADestino) {
  // IniciaGeracao picks the output from this pointer, so it is set before the call. It is reset on
  // success and on failure because the object belongs to the caller.
  FDestinoExterno = &ADestino;
  try {
    SaveFileTXT();
  } catch (...) {
    FDestinoExterno = nullptr;
    throw;
  }
  FDestinoExterno = nullptr;
}

void TZAVaSPEDFiscal::CancelaGeracao() {
  FSaida.Descartar();
  LimparTudo();
}

void TZAVaSPEDFiscal::NovaEntrada9900(const std::string& ACodigo, int AQuantidade) {
  TRegistro9900* e = FBloco_9->Registro9900()->New();
  e->REG_BLC = ACodigo;
  e->QTD_REG_BLC = AQuantidade;
}

// The block's 9900 entries from the lines it wrote: codes in the entry order
// of the block, any other code before the closing record, which comes last.
void TZAVaSPEDFiscal::Entradas9900(const TZAVaSPED& ABloco, char ALetra) {
  int n = 0;
  const char* const* ordem = ZAVaEFD::Ordem9900(ALetra, n);
  // Stops one short of the end to hold back the closing code. Codes with no lines get no entry.
  for (int i = 0; i + 1 < n; ++i) {
    int q = ABloco.Contagem(ordem[i]);
    if (q > 0) NovaEntrada9900(ordem[i], q);
  }
  // Adds codes absent from the order list. The inner search includes the closing code, so that one
  // is not entered twice; with an empty list every code with lines is added here.
  for (const auto& e : ABloco.Contagens().Entradas()) {
    bool conhecido = false;
    for (int i = 0; i < n && !conhecido; ++i) conhecido = e.Codigo == ordem[i];
    if (!conhecido && e.Quantidade > 0) NovaEntrada9900(e.Codigo, e.Quantidade);
  }
  if (n > 0) {
    int q = ABloco.Contagem(ordem[n - 1]);
    if (q > 0) NovaEntrada9900(ordem[n - 1], q);
  }
}

void TZAVaSPEDFiscal::ConcluirBloco(TBlocoSPED& ABloco, char ALetra) {
  // Entries come from the block's counts, so the closing record must already be written.
  // WriteBloco_9 sums these counts later, so they have to outlive this step.
  Entradas9900(ABloco, ALetra);
  ABloco.WriteBuffer();
  ABloco.LimparConteudo();
  ABloco.Gravado = true;
}

void TZAVaSPEDFiscal::EscreverBloco(size_t AElo, bool AFecha) {
  const TElo& e = FCadeia[AElo];
  TBlocoSPED& b = *e.Bloco;
  if (b.Gravado) return;
  if (AElo == 0) {
    if (!FInicializado) throw EZAVaSPEDFiscalException("Métodos \"IniciaGeracao\" não foi executado");
  } else if (!FCadeia[AElo - 1].Bloco->Gravado) {
    // Recursion closes the earlier blocks first: asking for E when only 0 is written produces B,
    // C, D and then E. A block C left open is closed this way when D is requested.
    EscreverBloco(AElo - 1, true);
  }
  // Ano 0 means no starting date. A block that does not apply to the period is marked as written,
  // with no lines or 9900 entries, so the chain can move on.
  if (e.Ano != 0 && !b.APartirDe(e.Ano, e.Mes, e.Dia)) {
    b.Gravado = true;
    return;
  }
  b.WriteAbertura();
  if (!AFecha && b.PodeFicarAberto()) {
    // Left open: what is written so far goes out, the closing record comes with the closing call.
    b.WriteBuffer();
    b.LimparConteudo();
    return;
  }
  b.WriteEncerramento();
  ConcluirBloco(b, e.Letra);
}

void TZAVaSPEDFiscal::WriteBloco_0() { EscreverBloco(0, true); }
void TZAVaSPEDFiscal::WriteBloco_B() { EscreverBloco(1, true); }
void TZAVaSPEDFiscal::WriteBloco_C(bool FechaBloco) { EscreverBloco(2, FechaBloco); }
void TZAVaSPEDFiscal::WriteBloco_D() { EscreverBloco(3, true); }
void TZAVaSPEDFiscal::WriteBloco_E() { EscreverBloco(4, true); }
void TZAVaSPEDFiscal::WriteBloco_G() { EscreverBloco(5, true); }
void TZAVaSPEDFiscal::WriteBloco_H() { EscreverBloco(6, true); }
void TZAVaSPEDFiscal::WriteBloco_K() { EscreverBloco(7, true); }
void TZAVaSPEDFiscal::WriteBloco_1() { EscreverBloco(8, true); }

void TZAVaSPEDFiscal::WriteBloco_9() {
  if (FBloco_9->Gravado) return;
  // Asking for block 1 pulls in whatever is still unwritten before it.
  if (!FBloco_1->Gravado) WriteBloco_1();
  TBloco_9& b9 = *FBloco_9;
  b9.WriteRegistro9001();
  NovaEntrada9900("9001", b9.Contagem("9001"));
  // 9900 counts its own lines: every entry so far plus 9900, 9990 and 9999.
  const int entradas = b9.Registro9900()->Count() + 3;
  // With 10 entries so far, 9001 included, the 9900 records will number 13, and that is the
  // quantity stored here.
  NovaEntrada9900("9900", entradas);
  NovaEntrada9900("9990", 1);
  NovaEntrada9900("9999", 1);
  b9.WriteRegistro9900();
  // The two added lines are 9990 itself and 9999, which also belongs to block 9: 14 lines so far
  // give 16.
  b9.Registro9990()->QTD_LIN_9 = b9.LinhasGravadas() + 2;
  b9.WriteRegistro9990();
  int total = 0;
  for (TZAVaSPED* b : Blocos()) total += b->LinhasGravadas();
  // At this point only the 9999 line is not yet in the sum, hence the one added. Blocks skipped
  // for the period contribute zero.
  b9.Registro9999()->QTD_LIN = total + 1;
  b9.WriteRegistro9999();
  b9.WriteBuffer();
  b9.LimparConteudo();
  b9.Gravado = true;
  // Must follow the last WriteBuffer, because it flushes the shared output and closes it.
  FSaida.Concluir();
}
