#pragma once
// Block C's document lines (a C100 and the records under it) checked on
// worker threads while the first pass reads on: the reading thread hands each
// such line over and goes on with the next; the lines travel in chunks cut
// at a C100, each checked by block C's importer, line by line, in a scratch
// tree of its worker's own.
//
// A record that comes after other lines still belongs to the last C100 (as
// in the one scratch tree of the sequential pass): a chunk ends at a C100
// only. What a line's check reads besides its document, the layout version
// and period end of the tree's last 0000, travels with the line.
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

class TConferenciaC100 {
 public:
  // `ansi`: the lines are Windows-1252 (otherwise UTF-8); `separador`: the
  // values' decimal separator.
  TConferenciaC100(unsigned trabalhadores, bool ansi, char separador);
  ~TConferenciaC100();
  TConferenciaC100(const TConferenciaC100&) = delete;
  TConferenciaC100& operator=(const TConferenciaC100&) = delete;

  // The file's `indice`-th line, of code `reg`, with the tree's last 0000
  // (nothing without one) as it is now. May throw the failure of an earlier
  // document line.
  void Linha(std::string_view reg, std::string_view linha, int64_t indice, const Tspedf_reg0000* r0000);
  // Waits until every line given is checked; throws the first failure.
  void Concluir();
  // Lines given whose check is not known yet.
  bool Pendente() const { return FAberto.enviadas < FAberto.linhas.size() || FFila.Pendentes() > 0; }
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
    std::string bytes;  // the lines one after another
    struct TLinha {
      size_t fim;  // end of the line in `bytes`
      int64_t indice;
      uint32_t versao;  // into `versoes`
    };
    std::vector<TLinha> linhas;
    std::vector<TVersao> versoes;
    size_t enviadas = 0;  // lines already given to a worker in an earlier copy
    // Emptied, keeping its storage for the next chunk.
    void Limpar() {
      bytes.clear();
      linhas.clear();
      versoes.clear();
      enviadas = 0;
    }
  };
  class TRascunho;

  void Enviar(TLote lote);
  void Receber();
  // The open chunk is handed over (or dropped) and a new one begins.
  void Cortar(bool enviar);
  void Conferir(const TLote& lote, TRascunho& rascunho) const;

  const bool FAnsi;
  const char FSeparador;
  TLote FAberto;  // since the last C100
  bool FFalhou = false;
  std::vector<std::unique_ptr<TRascunho>> FRascunhos;  // one per worker
  // Chunks checked come back to be filled again: their memory is reused
  // instead of taken fresh from the system for every chunk.
  std::vector<TLote> FLivres;
  tv::TFilaOrdenada<TLote> FFila;  // last: its threads end before the rest goes
};
