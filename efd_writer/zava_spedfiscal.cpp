#include "efd_writer/zava_spedfiscal.h"

#include <cmath>
#include <filesystem>

#include "efd_writer/zava_ordem_9900.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"

namespace {

int UltimoDiaDoMes(int AAno, int AMes) {
  static const int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (AMes == 2 && ((AAno % 4 == 0 && AAno % 100 != 0) || AAno % 400 == 0)) return 29;
  return kDias[AMes - 1];
}

// Day, month and year of a date's day part.
void Decodificar(TDateTime AData, int& AAno, int& AMes, int& ADia) {
  std::string t;
  ZAVaEFD::AcrescentarDDMMAAAA(t, AData);
  ADia = std::stoi(t.substr(0, 2));
  AMes = std::stoi(t.substr(2, 2));
  AAno = std::stoi(t.substr(4, 4));
}

}  // namespace

TZAVaSPEDFiscal::TZAVaSPEDFiscal() {
  FZAVaTXT.SetLinhasBuffer(1000);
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
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  FPath = ec ? std::string("./") : ZAVaUtil::IncluiBarraFinal(exe.parent_path().string());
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
  FBloco_0->Registro0000()->DT_INI = AValue;
}

void TZAVaSPEDFiscal::SetDT_FIN(TDateTime AValue) {
  FDT_FIN = AValue;
  for (TZAVaSPED* b : Blocos()) b->DT_FIN = AValue;
  FBloco_0->Registro0000()->DT_FIN = AValue;
}

// ---------------------------------------------------------------- generation

void TZAVaSPEDFiscal::IniciaGeracao() {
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
  FZAVaTXT.Check(std::trunc(FDT_INI) <= std::trunc(FDT_FIN),
                 "CHECAGEM INICIAL: A data final deve se maior que a data inicial!");
  FZAVaTXT.Check(df == UltimoDiaDoMes(af, mf),
                 "CHECAGEM INICIAL: A data final deve corresponder ao último dia do mês informado!");
  FBloco_0->Registro0990()->QTD_LIN_0 = 0;
  FBloco_1->Registro1990()->QTD_LIN_1 = 0;
  FBloco_B->RegistroB990()->QTD_LIN_B = 0;
  FBloco_C->RegistroC990()->QTD_LIN_C = 0;
  FBloco_D->RegistroD990()->QTD_LIN_D = 0;
  FBloco_E->RegistroE990()->QTD_LIN_E = 0;
  FBloco_G->RegistroG990()->QTD_LIN_G = 0;
  FBloco_H->RegistroH990()->QTD_LIN_H = 0;
  FBloco_K->RegistroK990()->QTD_LIN_K = 0;
  FBloco_9->Registro9990()->QTD_LIN_9 = 0;
  FBloco_9->Registro9999()->QTD_LIN = 0;
  FBloco_9->Registro9900()->Clear();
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
    FSaida.Descartar();
    LimparTudo();
    throw;
  }
  LimparTudo();
}

void TZAVaSPEDFiscal::SaveFileTXT(tv::files::TFileReplacement& ADestino) {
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
  for (int i = 0; i + 1 < n; ++i) {
    int q = ABloco.Contagem(ordem[i]);
    if (q > 0) NovaEntrada9900(ordem[i], q);
  }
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

void TZAVaSPEDFiscal::ConcluirBloco(TZAVaSPED& ABloco, char ALetra) {
  Entradas9900(ABloco, ALetra);
  ABloco.WriteBuffer();
  ABloco.LimparConteudo();
  ABloco.Gravado = true;
}

void TZAVaSPEDFiscal::WriteBloco_0() {
  if (FBloco_0->Gravado) return;
  if (!FInicializado) throw EZAVaSPEDFiscalException("Métodos \"IniciaGeracao\" não foi executado");
  FBloco_0->WriteRegistro0000();
  FBloco_0->WriteRegistro0001();
  FBloco_0->WriteRegistro0990();
  ConcluirBloco(*FBloco_0, '0');
}

void TZAVaSPEDFiscal::WriteBloco_B() {
  if (FBloco_B->Gravado) return;
  if (!FBloco_0->Gravado) WriteBloco_0();
  if (FBloco_B->APartirDe(2019, 1, 1)) {
    FBloco_B->WriteRegistroB001();
    FBloco_B->WriteRegistroB990();
    ConcluirBloco(*FBloco_B, 'B');
  } else {
    FBloco_B->Gravado = true;
  }
}

void TZAVaSPEDFiscal::WriteBloco_C(bool FechaBloco) {
  if (FBloco_C->Gravado) return;
  if (!FBloco_B->Gravado) WriteBloco_B();
  FBloco_C->WriteRegistroC001();
  if (FechaBloco || FBloco_C->RegistroC001()->IND_MOV == imSemDados) {
    FBloco_C->WriteRegistroC990();
    ConcluirBloco(*FBloco_C, 'C');
  } else {
    // Left open: what is written so far goes out, C990 comes with the closing call.
    FBloco_C->WriteBuffer();
    FBloco_C->LimparConteudo();
  }
}

void TZAVaSPEDFiscal::WriteBloco_D() {
  if (FBloco_D->Gravado) return;
  if (!FBloco_C->Gravado) WriteBloco_C(true);
  FBloco_D->WriteRegistroD001();
  FBloco_D->WriteRegistroD990();
  ConcluirBloco(*FBloco_D, 'D');
}

void TZAVaSPEDFiscal::WriteBloco_E() {
  if (FBloco_E->Gravado) return;
  if (!FBloco_D->Gravado) WriteBloco_D();
  FBloco_E->WriteRegistroE001();
  FBloco_E->WriteRegistroE990();
  ConcluirBloco(*FBloco_E, 'E');
}

void TZAVaSPEDFiscal::WriteBloco_G() {
  if (FBloco_G->Gravado) return;
  if (!FBloco_E->Gravado) WriteBloco_E();
  if (FBloco_G->APartirDe(2011, 1, 1)) {
    FBloco_G->WriteRegistroG001();
    FBloco_G->WriteRegistroG990();
    ConcluirBloco(*FBloco_G, 'G');
  } else {
    FBloco_G->Gravado = true;
  }
}

void TZAVaSPEDFiscal::WriteBloco_H() {
  if (FBloco_H->Gravado) return;
  if (!FBloco_G->Gravado) WriteBloco_G();
  FBloco_H->WriteRegistroH001();
  FBloco_H->WriteRegistroH990();
  ConcluirBloco(*FBloco_H, 'H');
}

void TZAVaSPEDFiscal::WriteBloco_K() {
  if (FBloco_K->Gravado) return;
  if (!FBloco_H->Gravado) WriteBloco_H();
  if (FBloco_K->APartirDe(2016, 1, 1)) {
    FBloco_K->WriteRegistroK001();
    FBloco_K->WriteRegistroK990();
    ConcluirBloco(*FBloco_K, 'K');
  } else {
    FBloco_K->Gravado = true;
  }
}

void TZAVaSPEDFiscal::WriteBloco_1() {
  if (FBloco_1->Gravado) return;
  if (!FBloco_K->Gravado) WriteBloco_K();
  FBloco_1->WriteRegistro1001();
  FBloco_1->WriteRegistro1990();
  ConcluirBloco(*FBloco_1, '1');
}

void TZAVaSPEDFiscal::WriteBloco_9() {
  if (FBloco_9->Gravado) return;
  if (!FBloco_1->Gravado) WriteBloco_1();
  TBloco_9& b9 = *FBloco_9;
  b9.WriteRegistro9001();
  NovaEntrada9900("9001", b9.Contagem("9001"));
  // 9900 counts its own lines: every entry so far plus 9900, 9990 and 9999.
  const int entradas = b9.Registro9900()->Count() + 3;
  NovaEntrada9900("9900", entradas);
  NovaEntrada9900("9990", 1);
  NovaEntrada9900("9999", 1);
  b9.WriteRegistro9900();
  b9.Registro9990()->QTD_LIN_9 = b9.LinhasGravadas() + 2;
  b9.WriteRegistro9990();
  int total = 0;
  for (TZAVaSPED* b : Blocos()) total += b->LinhasGravadas();
  b9.Registro9999()->QTD_LIN = total + 1;
  b9.WriteRegistro9999();
  b9.WriteBuffer();
  b9.LimparConteudo();
  b9.Gravado = true;
  FSaida.Concluir();
}
