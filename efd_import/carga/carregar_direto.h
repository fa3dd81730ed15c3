#pragma once
// The direct path of block C's documents carried over unchanged: a document
// whose records all have a direct routine (C100, C101, C170, C190, C191, C195, C197; the list is
// gen_direto.py's) is written from its split lines into block C's lines,
// without the entity tree and the writer's records. Each routine, generated
// from the record table, writes a field by the rules the general path
// applies to it (the importer's reader, the loader's copy or converter, the
// writer's key, empty-for-zero rule and gates) and answers false where it
// cannot be sure of them (a form the fast readers do not take, a text the
// writer would clean or report, a cancelled document, a rule with a message):
// the document then takes the general path, whole.
//
// Per batch: the reading offers each document (Documento); those written
// here keep their place among the others, which the loader copies into the
// C001's list as before; Gravar then writes the batch in file order.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "efd_import/leitor/c100_adiados.h"
#include "efd_import/leitor/tulvo_efd_base.h"
#include "efd_writer/bloco_c.h"

class TEscritaDiretaC : public TDiretoC100 {
 public:
  // `bloco`'s settings allow the direct path: no write event or check, the
  // delimiter "|", the writer's mask "#0.00", texts kept in their form, and
  // values read with the separator ','.
  static bool Possivel(const TBloco_C& bloco, char separador);
  // `dtIniCarga`: the period start the loader converts the period's codes with.
  TEscritaDiretaC(TBloco_C& bloco, TDateTime dtIniCarga);

  bool Documento(const std::vector<std::string_view>& linhas, bool ansi) override;
  // Writes the batch: the documents in the C001's list that came before or
  // between the ones written here, and these, in file order; the list keeps
  // those after the last one written here (and the earlier ones the list
  // held before the batch) for the block's own writing.
  void Gravar();
  // Drops what the batch wrote here (a batch that failed).
  void Descartar() {
    FTamanho = 0;
    FTrechos.clear();
    FGerais = 0;
  }
  // Documents written directly since the object was made.
  int64_t Escritos() const { return FEscritos; }

 private:
  struct TContexto {
    int ver = 0;
    double dtIni = 0;
    bool sit = false;
    bool mod65 = false;
  };
  // A run of documents written here after `gerais` documents of the batch
  // that took the general path: its bytes end at `fim`.
  struct TTrecho {
    size_t gerais = 0;
    size_t fim = 0;
    int linhas = 0;
    int quantidades[8] = {};
  };

  // A line's items in order, each found from the sixteen bytes its field's
  // writer reads anyway, after one count of the line's "|" (no offsets kept).
  // The same items as TDelimitador's split: item 0 the text before the first
  // "|", none after a final "|". The line ends with "|" (Documento appends
  // one to a copy of a line without it), so every item ends at one.
  struct TItens {
    const char* p;  // the next item's first byte
    int n;          // the count of items
    int Count() const { return n; }
    // The next item; the routine asks for no more than Count() - 1 of them.
    std::string_view Proximo();
  };
  // A copy of a line without its final "|", with one, and kLegiveis bytes after it.
  std::string FCopia;

  // `v`: the C100's items up to kAntes_C100.
  bool Antes_C100(const std::string_view* v);
  TZAVaIndFrt Manual_C100_IND_FRT(std::string_view s) const;

  // ---- the line under construction: each routine writes it at its own
  // cursor `o` (FCur between lines) in FSaida, room made for the whole line
  // beforehand (a field grows by at most kFolga bytes). Each field's writer
  // takes the cursor and gives it back past the field, or nullptr where the
  // general path decides. The field writers' bodies are in
  // carregar_direto_campos.h, for the routines to inline.
  static constexpr size_t kFolga = 32;
  void Reservar(size_t n) {
    if (FSaida.size() < FTamanho + n) FSaida.resize(std::max(FSaida.size() * 2, FTamanho + n));
    FCur = FSaida.data() + FTamanho;
  }
  static char* Iniciar(char* o, const char (&reg)[5]) {
    *o = '|';
    std::memcpy(o + 1, reg, 4);
    return o + 5;
  }
  bool Terminar(char* o) {
    std::memcpy(o, "|\r\n", 3);
    FCur = o + 3;
    FTamanho = static_cast<size_t>(FCur - FSaida.data());
    return true;
  }
  static char* Campo(char* o, std::string_view v);
  // A text written as it is: no control character, no blank to trim, no
  // byte the file's encoding would change, at most `n` characters.
  char* Texto(char* o, std::string_view s, int n) const;
  char* TextoLongo(char* o, std::string_view s) const;
  // A code given to a converter: plain ASCII.
  static bool Codigo(std::string_view s);
  // An integer of plain digits (its decimal text in FInteiro).
  bool Inteiro(std::string_view s);
  static char* Numero(char* o, int64_t v, bool nulo);
  // "ddmmyyyy" of a day other than day 0, or empty.
  char* Data(char* o, std::string_view s);
  // An amount read as ten-thousandths, written under a mask of `casas`
  // decimals (Moeda: the writer's "#0.00"); with `nulo` zero is empty, and
  // an empty field stays empty.
  template <int casas>
  char* Mascara(char* o, std::string_view s, bool nulo) const;
  // Every other form Mascara takes, apart so that the usual case stays short.
  [[gnu::noinline]] char* MascaraGeral(char* o, std::string_view s, int casas, bool nulo) const;
  char* Moeda(char* o, std::string_view s, bool nulo) const { return Mascara<2>(o, s, nulo); }
  // A number read with all its digits, written with `casas` decimals (empty stays empty).
  template <int casas>
  char* Fixo(char* o, std::string_view s, bool nulo);
  [[gnu::noinline]] char* FixoGeral(char* o, std::string_view s, int casas, bool nulo);

  // What an enumeration's code converts to, and the text the writer gives
  // it, learnt from the first line that holds it: the same few codes come on
  // almost every line. Keyed by the code: one digit or empty (a code read as
  // text, ChaveTexto) or a number below kChavesInteiro (read as an integer,
  // ChaveInteiro); -1 for any other code, which is converted every time.
  struct TVisto {
    int32_t valor = 0;
    uint8_t n = 0;  // length of texto (kept for the writer's texts only)
    bool visto = false;
    char texto[16] = {};
  };
  static constexpr int kChavesTexto = 11, kChavesInteiro = 100;
  static int ChaveTexto(std::string_view s) {
    if (s.empty()) return 10;
    const unsigned d = static_cast<unsigned char>(s[0]) - unsigned{'0'};
    return s.size() == 1 && d < 10 ? static_cast<int>(d) : -1;
  }
  static int ChaveInteiro(std::string_view s) {
    const unsigned a = s.size() >= 1 ? static_cast<unsigned char>(s[0]) - unsigned{'0'} : 0;
    const unsigned b = s.size() == 2 ? static_cast<unsigned char>(s[1]) - unsigned{'0'} : 0;
    if (s.size() > 2 || a > 9 || b > 9) return -1;
    return static_cast<int>(s.size() == 2 ? a * 10 + b : a);
  }
  // The code's value, and with `comTexto` the writer's text (one that
  // depends on nothing but the code and the block's period; a longer text
  // than the room kept is not learnt).
  static void Aprender(TVisto& v, int32_t valor, std::string_view texto, bool comTexto) {
    if (comTexto) {
      if (texto.size() > sizeof v.texto) return;
      std::memcpy(v.texto, texto.data(), texto.size());
      v.n = static_cast<uint8_t>(texto.size());
    }
    v.valor = valor;
    v.visto = true;
  }
  static char* CampoVisto(char* o, const TVisto& v) {
    *o = '|';
    std::memcpy(o + 1, v.texto, sizeof v.texto);
    return o + 1 + v.n;
  }

#include "efd_import/carga/carregar_direto_gen.inc"

  TBloco_C& FBloco;
  const TDateTime FDtIniCarga;
  TContexto FCtx;
  bool FAnsi = true;
  bool FTrim = true;
  unsigned FAltos = 0;  // all ones for a UTF-8 file: bytes >= 0x80 take the general path
  uint64_t FDataBoa = 0;  // the last date found good (its eight bytes)
  std::string FInteiro;
  std::string FSaida;  // the batch's direct lines: its first FTamanho bytes
  size_t FTamanho = 0;
  char* FCur = nullptr;
  std::string FNumero;  // scratch of FixoGeral
  std::vector<TTrecho> FTrechos;
  size_t FGerais = 0;  // documents of the batch that took the general path
  int64_t FEscritos = 0;
  ZAVaEFD::TMascaraDecimal FMascaras[5];
};
