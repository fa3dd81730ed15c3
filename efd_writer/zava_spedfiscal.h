#pragma once
// TZAVaSPEDFiscal: writes one period's EFD ICMS/IPI file from the record model
// held by its ten blocks, in the order 0, B, C, D, E, G, H, K, 1, 9.
#include <memory>
#include <string>
#include <vector>

#include "efd_writer/zava_saida_efd.h"
#include "efd_writer/zava_spedfiscal_eventos.h"
#include "efd_writer/zava_txt_class.h"

// The blocks are only named here: a caller that fills or reads a block's
// records includes that block's header (efd_writer/bloco_<letter>.h), so
// that a caller of the component alone does not compile the record model.
class TBlocoSPED;
class TBloco_0;
class TBloco_1;
class TBloco_9;
class TBloco_B;
class TBloco_C;
class TBloco_D;
class TBloco_E;
class TBloco_G;
class TBloco_H;
class TBloco_K;

class TZAVaSPEDFiscal {
 public:
  TZAVaSPEDFiscal();
  ~TZAVaSPEDFiscal();
  TZAVaSPEDFiscal(const TZAVaSPEDFiscal&) = delete;
  TZAVaSPEDFiscal& operator=(const TZAVaSPEDFiscal&) = delete;

  // ---- properties
  const std::string& Path() const { return FPath; }
  // Empty raises "Campo não pode ser vazio!"; otherwise trimmed, with a final '/'.
  void SetPath(const std::string& AValue);
  const std::string& Arquivo() const { return FArquivo; }
  // Keeps the file-name part; a folder part also sets Path.
  void SetArquivo(const std::string& AValue);
  int LinhasBuffer() const { return FZAVaTXT.LinhasBuffer(); }
  void SetLinhasBuffer(int AValue) { FZAVaTXT.SetLinhasBuffer(AValue); }
  const std::string& Delimitador() const { return FDelimitador; }
  void SetDelimitador(const std::string& AValue);
  bool ReplaceDelimitador() const { return FReplaceDelimitador; }
  void SetReplaceDelimitador(bool AValue);
  bool TrimString() const { return FTrimString; }
  void SetTrimString(bool AValue);
  // On: the records are carried over from a file, and their texts keep the
  // form they were given (TZAVaTXTClass::ManterForma); block K, which the
  // program builds itself, keeps the writer's own formats.
  bool ManterForma() const { return FManterForma; }
  void SetManterForma(bool AValue);
  const std::string& CurMascara() const { return FCurMascara; }
  void SetCurMascara(const std::string& AValue);
  const TErrorEvent& OnError() const { return FOnError; }
  void SetOnError(TErrorEvent AValue);
  TDateTime DT_INI() const { return FDT_INI; }
  void SetDT_INI(TDateTime AValue);
  TDateTime DT_FIN() const { return FDT_FIN; }
  void SetDT_FIN(TDateTime AValue);
  std::vector<std::string> Conteudo() const { return FZAVaTXT.Conteudo(); }
  bool Inicializado() const { return FInicializado; }

  TChecksBloco_C& ChecksBloco_C() { return FChecksBloco_C; }
  TEventsBloco_0& EventsBloco_0() { return FEventsBloco_0; }
  TEventsBloco_B& EventsBloco_B() { return FEventsBloco_B; }
  TEventsBloco_C& EventsBloco_C() { return FEventsBloco_C; }
  TEventsBloco_D& EventsBloco_D() { return FEventsBloco_D; }
  TEventsBloco_E& EventsBloco_E() { return FEventsBloco_E; }

  TBloco_0* Bloco_0() const { return FBloco_0.get(); }
  TBloco_1* Bloco_1() const { return FBloco_1.get(); }
  TBloco_9* Bloco_9() const { return FBloco_9.get(); }
  TBloco_B* Bloco_B() const { return FBloco_B.get(); }
  TBloco_C* Bloco_C() const { return FBloco_C.get(); }
  TBloco_D* Bloco_D() const { return FBloco_D.get(); }
  TBloco_E* Bloco_E() const { return FBloco_E.get(); }
  TBloco_G* Bloco_G() const { return FBloco_G.get(); }
  TBloco_H* Bloco_H() const { return FBloco_H.get(); }
  TBloco_K* Bloco_K() const { return FBloco_K.get(); }

  // ---- operations
  // Checks the period and the name and opens a new temporary file beside the
  // target; idempotent while initialised.
  void IniciaGeracao();
  // Writes the whole file and clears the record model (also after a failure,
  // when the temporary file is removed and the target stays as it was).
  void SaveFileTXT();
  // The same into the caller's replacement, which the caller puts in place
  // (the file is complete and synced when this returns).
  void SaveFileTXT(tv::files::TFileReplacement& ADestino);
  void WriteBloco_0();
  void WriteBloco_B();
  void WriteBloco_C(bool FechaBloco);
  void WriteBloco_D();
  void WriteBloco_E();
  void WriteBloco_G();
  void WriteBloco_H();
  void WriteBloco_K();
  void WriteBloco_1();
  // Writes block 9 and puts the finished file in place of the target.
  void WriteBloco_9();
  // Discards every block's records (and an unfinished temporary file).
  void CancelaGeracao();

 private:
  std::vector<TZAVaSPED*> Blocos() const;  // in file order 0, B, C, D, E, G, H, K, 1, 9
  void LimparTudo();
  void NovaEntrada9900(const std::string& ACodigo, int AQuantidade);
  void Entradas9900(const TZAVaSPED& ABloco, char ALetra);
  void ConcluirBloco(TBlocoSPED& ABloco, char ALetra);
  // A block of the chain before block 9: its letter and the first day of the
  // periods it is written for (Ano 0: every period); a block of an earlier
  // period is not in the file.
  struct TElo {
    TBlocoSPED* Bloco;
    char Letra;
    int Ano, Mes, Dia;
  };
  // Writes the block AElo of the chain after the ones before it and closes
  // it (with its 9900 entries), unless AFecha is false and the block can be
  // left open.
  void EscreverBloco(size_t AElo, bool AFecha);

  TZAVaTXTClass FZAVaTXT;
  TSaidaEFD FSaida;
  tv::files::TFileReplacement* FDestinoExterno = nullptr;
  std::string FArquivo;
  bool FInicializado = false;
  TErrorEvent FOnError;
  TChecksBloco_C FChecksBloco_C;
  TEventsBloco_0 FEventsBloco_0;
  TEventsBloco_B FEventsBloco_B;
  TEventsBloco_C FEventsBloco_C;
  TEventsBloco_D FEventsBloco_D;
  TEventsBloco_E FEventsBloco_E;
  TDateTime FDT_INI = 0;
  TDateTime FDT_FIN = 0;
  std::string FPath;
  std::string FDelimitador;
  bool FReplaceDelimitador = false;
  bool FTrimString = false;
  bool FManterForma = false;
  std::string FCurMascara;
  std::unique_ptr<TBloco_0> FBloco_0;
  std::unique_ptr<TBloco_1> FBloco_1;
  std::unique_ptr<TBloco_B> FBloco_B;
  std::unique_ptr<TBloco_C> FBloco_C;
  std::unique_ptr<TBloco_D> FBloco_D;
  std::unique_ptr<TBloco_E> FBloco_E;
  std::unique_ptr<TBloco_G> FBloco_G;
  std::unique_ptr<TBloco_H> FBloco_H;
  std::unique_ptr<TBloco_K> FBloco_K;
  std::unique_ptr<TBloco_9> FBloco_9;
  std::vector<TElo> FCadeia;  // 0, B, C, D, E, G, H, K, 1: each writes the ones before it first
};
