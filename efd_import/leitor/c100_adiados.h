#pragma once
// Block C's documents (a C100 with the records under it, codes "C1..") left
// in the file by the importer (TTulvoSpedFiscalImportar::AdiarC100) and read
// again, a batch at a time, while block C is written. Only one document (on
// the first pass) or one batch per reading (later) is in memory at once, in a
// scratch tree whose arena is reused.
//
// The first pass reads and checks every line as the whole import does, into
// the scratch tree, and keeps only where the documents' lines are (and where
// every few documents start, for readings that start there); the later pass
// reads those lines once more in the same way, on the writer's thread (Ler)
// or on others (TLeitura). The tree's root holds this object
// (Tsped_fiscal::Adiados), so it lives as long as the tree.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "efd_import/leitor/tulvo_efd_base.h"
#include "sped_model/entidades/sped_base.h"

struct Tspedf_reg0000;
struct Tspedf_regc001;
struct Tspedf_regc100;
class TLeitorLinhasEFD;

// A path that writes a document straight from its lines, without the tree
// (the loading's direct path, carregar_direto.h).
class TDiretoC100 {
 public:
  virtual ~TDiretoC100() = default;
  // The document's lines as read (its C100 first; the lines the reading
  // skips left out), bytes of the file's encoding (Windows-1252 when
  // `ansi`), each followed by at least kLegiveis readable bytes: true when
  // it was written, false when it takes the tree.
  virtual bool Documento(const std::vector<std::string_view>& linhas, bool ansi) = 0;
  static constexpr size_t kLegiveis = 16;
};

class TC100Adiados : public TSpedAdiados {
 public:
  // `arquivo` holds Windows-1252 (`ansi`) or UTF-8 lines, with decimals
  // written with `separador`.
  TC100Adiados(std::string arquivo, bool ansi, char separador);
  ~TC100Adiados() override;

  // True when the code is a document's (a C100 or a record under it).
  static bool DoDocumento(std::string_view reg) { return reg.size() == 4 && reg[0] == 'C' && reg[1] == '1'; }

  // ---- first pass
  // The scratch root into which the line at `posicao` (the file's
  // `indice`-th line, code `reg`) is to be read; `r0000` is the tree's last
  // 0000 (the layout version the readers ask for).
  Tsped_fiscal& Linha(std::string_view reg, uint64_t posicao, int64_t indice, Tspedf_reg0000* r0000);
  // Only where that line lies (what Linha keeps), for a line read elsewhere.
  void Marcar(std::string_view reg, uint64_t posicao, int64_t indice, Tspedf_reg0000* r0000) {
    // The usual line, on the reading thread for every document line: the
    // next one of the open run, no C100.
    if (FAberto && FTrechos.back().r0000 == r0000 && reg != "C100") {
      FTrechos.back().ultima = indice;
      return;
    }
    MarcarOutra(reg, posicao, indice, r0000);
  }
  // A line of another code came: the documents' lines are no longer
  // consecutive (the last document stays open: the tree's single C001
  // keeps its last C100 for records that come later).
  void Interromper() { FAberto = false; }
  // Stat of the file read (size, change time, inode) to compare with later;
  // false when it is no regular file (a pipe cannot be read again).
  bool Identificar(std::FILE* arquivo);

  // ---- later pass
  // Reads the next documents, at most `n`, and hands each C100 to `copiar`
  // (valid until the next call); how many. The file must be unchanged.
  size_t Ler(size_t n, const std::function<void(const Tspedf_regc100&)>& copiar);
  // The same, each document offered first to `direto`: the ones it writes
  // are counted but neither read into the tree nor copied.
  size_t Ler(size_t n, const std::function<void(const Tspedf_regc100&)>& copiar, TDiretoC100* direto);
  // The decimal separator of the file's values.
  char Separador() const { return FSeparador; }
  // Documents seen by the first pass.
  int64_t Documentos() const { return FDocumentos; }
  // Documents Ler has handed out.
  int64_t Lidos() const { return FLidos; }
  // Ler is called no more (the rest is read by TLeitura): its file, buffer and scratch tree go.
  void EncerrarLer() { FSequencial.reset(); }
  // Other readings can open what Ler reads, through its descriptor. Without
  // that (no /proc) they would open the file by its name, which fails once it
  // has changed where Ler reads on through its own opening.
  bool OutrasLeituras() const;
  // The failure of a file whose bytes are no longer those the first pass read.
  [[noreturn]] void FalhaAlterado() const;

 private:
  // A scratch tree with a single C001, its arena reused.
  struct TRascunho {
    TRascunho();
    void Limpar();
    void Versao(Tspedf_reg0000* r0000);
    std::unique_ptr<Tsped_fiscal> raiz;
    Tspedf_regc001* c001 = nullptr;
    Tspedf_reg0000* r0000 = nullptr;
  };

 public:
  // A reader of its own (one per thread) for the documents from a given one
  // on, reading as Ler does: the same lines skipped, the same failures with
  // the same line numbers. Only reads this object, once the first pass is over.
  class TLeitura {
   public:
    // Reads `bloco` bytes at a time.
    TLeitura(const TC100Adiados& adiados, size_t bloco) : TLeitura(adiados, bloco, TRascunho()) {}
    ~TLeitura();
    TLeitura(const TLeitura&) = delete;
    TLeitura& operator=(const TLeitura&) = delete;
    // The next Ler starts at the `documento`-th document (from 0; at 0 with
    // the lines before the first C100, as Ler).
    void Posicionar(int64_t documento);
    size_t Ler(size_t n, const std::function<void(const Tspedf_regc100&)>& copiar, TDiretoC100* direto = nullptr);

   private:
    friend class TC100Adiados;
    TLeitura(const TC100Adiados& adiados, size_t bloco, TRascunho rascunho);
    bool ProximaLinha(std::string_view& linha, int64_t& indice);
    void Abrir(uint64_t posicao, int64_t indice);

    const TC100Adiados& FDono;
    const size_t FBloco;
    TRascunho FRascunho;
    // The file, its reader, the run being read and its next line.
    std::FILE* FEntrada = nullptr;
    std::unique_ptr<TLeitorLinhasEFD> FLeitor;
    size_t FTrecho = 0;
    int64_t FIndice = 0;
    bool FPendente = false;  // FLinha (a C100) is read and waits for the next batch
    std::string_view FLinha;
    int64_t FIndicePendente = 0;
    TDelimitador FCampos;
    // The document being gathered for the direct path: its lines' bytes,
    // where each ends and its index in the file.
    std::string FDocumento;
    std::vector<size_t> FFins;
    std::vector<int64_t> FIndices;
    std::vector<std::string_view> FLinhas;
  };

 private:
  // A run of consecutive document lines: the first line's offset and index, the last one's index.
  struct TTrecho {
    uint64_t posicao;
    int64_t primeira, ultima;
    Tspedf_reg0000* r0000;
  };
  // Where every kDocumentosPorCorte-th document's C100 lies, and in which run.
  struct TCorte {
    uint64_t posicao;
    int64_t indice;
    size_t trecho;
  };
  // The file opened again: the one the first reading reads (through its
  // descriptor, even when renamed or changed since: every reading sees the
  // same bytes), or by its name, unchanged since the first pass.
  std::FILE* AbrirDeNovo() const;
  std::FILE* AbrirDescritor() const;
  // Marcar's other lines: a run begins, or a document.
  void MarcarOutra(std::string_view reg, uint64_t posicao, int64_t indice, Tspedf_reg0000* r0000);

  std::string FArquivo;
  bool FAnsi;
  char FSeparador;
  struct TIdentidade {
    uint64_t dev = 0, ino = 0, tamanho = 0;
    int64_t seg = 0, nseg = 0;
    bool operator==(const TIdentidade&) const = default;
  } FIdentidade;
  static TIdentidade IdentidadeDe(std::FILE* arquivo);
  std::vector<TTrecho> FTrechos;
  std::vector<TCorte> FCortes;
  bool FAberto = false;  // the last run takes the next document line
  int64_t FDocumentos = 0;
  int64_t FLidos = 0;

  // The first pass's scratch tree.
  TRascunho FRascunho;

  // The later pass's own reading, and the file as it opened it.
  std::unique_ptr<TLeitura> FSequencial;
  std::FILE* FPrimeira = nullptr;
};
