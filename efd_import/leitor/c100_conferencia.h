#pragma once
// Block C's document lines (a C100 and the records under it) checked on
// worker threads while the first pass reads on: the reading thread hands over
// where each such line lies and goes on with the next; the lines travel in
// chunks cut at a C100, as runs of consecutive lines (a byte range of the
// file each), which a worker reads from the file once and checks line by
// line with block C's importer, in a scratch tree of its own.
//
// A record that comes after other lines still belongs to the last C100 (as
// in the one scratch tree of the sequential pass): a chunk ends at a C100
// only. What a line's check reads besides its document, the layout version
// and period end of the tree's last 0000, travels with each run (it can only
// change on a line of another record, which ends the run).
//
// Failures come out in the file's order: the reading thread calls Concluir
// before it reports a failure of its own, before a status text changes and at
// the end of the file, so an earlier document line's failure comes first.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/core_types.h"
#include "helpers/fila_ordenada.h"

struct Tspedf_reg0000;
class TC100Adiados;

class TConferenciaC100 {
 public:
  // `ansi`: the lines are Windows-1252 (otherwise UTF-8); `separador`: the
  // values' decimal separator; `descritor`: the file being read, open while
  // this object lives (read with pread, its offset is left alone); `adiados`
  // gives the failure of a file that changed under the reading.
  TConferenciaC100(unsigned trabalhadores, bool ansi, char separador, int descritor, const TC100Adiados& adiados);
  ~TConferenciaC100();
  TConferenciaC100(const TConferenciaC100&) = delete;
  TConferenciaC100& operator=(const TConferenciaC100&) = delete;

  // The file's `indice`-th line, of code `reg`, `tamanho` bytes at
  // `posicao` (its break not counted), with the tree's last 0000 (nothing
  // without one) as it is now. May throw the failure of an earlier document line.
  void Linha(std::string_view reg, uint64_t posicao, size_t tamanho, int64_t indice, const Tspedf_reg0000* r0000) {
    // The usual line: the next one of the open run, no C100 (so the 0000 is
    // the same too, nothing coming between).
    if (!FAberto.trechos.empty() && reg != "C100") {
      TLote::TTrecho& t = FAberto.trechos.back();
      if (t.indice + t.linhas == indice) {
        ++FAberto.linhas;
        t.fim = posicao + tamanho;
        ++t.linhas;
        return;
      }
    }
    NovaLinha(reg, posicao, tamanho, indice, r0000);
  }
  // Waits until every line given is checked; throws the first failure.
  void Concluir();
  // Lines given whose check is not known yet.
  bool Pendente() const { return FAberto.enviadas < FAberto.linhas || FFila.Pendentes() > 0; }
  // The last throw was a document line's failure (already of its line).
  bool Falhou() const { return FFalhou; }

  // The code of a line that starts with the delimiter and a code of four
  // bytes before the next one: what TDelimitador::Dividir gives as item 1,
  // without splitting the rest. Empty for any other line.
  static std::string_view CodigoDe(std::string_view linha) {
    if (linha.size() < 6 || linha[0] != '|' || linha[5] != '|') return {};
    for (size_t i = 1; i < 5; ++i)
      if (linha[i] == '|') return {};
    return linha.substr(1, 4);
  }

 private:
  // What the readers take from the tree's last 0000.
  struct TVersao {
    bool tem = false;
    std::string cod_ver;
    TDateTime dt_fin = 0;
  };
  struct TLote {
    // Consecutive lines of the file: from the first one's start to the last
    // one's end, the breaks between them included.
    struct TTrecho {
      uint64_t inicio, fim;
      int64_t indice;  // of the first line
      uint32_t linhas;
      uint32_t versao;  // into `versoes`
    };
    std::vector<TTrecho> trechos;
    std::vector<TVersao> versoes;
    size_t linhas = 0;
    uint64_t bytes = 0;  // of the runs before the last one
    size_t enviadas = 0;  // lines already given to a worker in an earlier copy
    uint64_t Bytes() const { return trechos.empty() ? 0 : bytes + (trechos.back().fim - trechos.back().inicio); }
    // Emptied, keeping its storage for the next chunk.
    void Limpar() {
      trechos.clear();
      versoes.clear();
      linhas = 0;
      bytes = 0;
      enviadas = 0;
    }
  };
  class TRascunho;

  void NovaLinha(std::string_view reg, uint64_t posicao, size_t tamanho, int64_t indice, const Tspedf_reg0000* r0000);
  void Enviar(TLote lote);
  void Receber();
  // The open chunk is handed over (or dropped) and a new one begins.
  void Cortar(bool enviar);
  void Conferir(const TLote& lote, TRascunho& rascunho) const;
  // A run's bytes, read from the file.
  void Ler(const TLote::TTrecho& t, std::string& destino) const;

  const bool FAnsi;
  const char FSeparador;
  const int FDescritor;
  const TC100Adiados& FAdiados;
  TLote FAberto;  // since the last C100
  bool FFalhou = false;
  std::vector<std::unique_ptr<TRascunho>> FRascunhos;  // one per worker
  // Chunks checked come back to be filled again: their memory is reused
  // instead of taken fresh from the system for every chunk.
  std::vector<TLote> FLivres;
  tv::TFilaOrdenada<TLote> FFila;  // last: its threads end before the rest goes
};
