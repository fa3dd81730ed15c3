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

#include "efd_import/c100_adiados.h"
#include "efd_import/tulvo_efd_base.h"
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

  bool Antes_C100(const TDelimitador& d);
  TZAVaIndFrt Manual_C100_IND_FRT(std::string_view s) const;

  // ---- the line under construction, written at FCur in FSaida (room made
  // for the line beforehand: a field grows by at most kFolga bytes)
  static constexpr size_t kFolga = 32;
  void Reservar(size_t n) {
    if (FSaida.size() < FTamanho + n) FSaida.resize(std::max(FSaida.size() * 2, FTamanho + n));
    FCur = FSaida.data() + FTamanho;
  }
  void Iniciar(std::string_view reg) {
    *FCur++ = '|';
    std::memcpy(FCur, reg.data(), reg.size());
    FCur += reg.size();
  }
  bool Terminar() {
    std::memcpy(FCur, "|\r\n", 3);
    FCur += 3;
    FTamanho = static_cast<size_t>(FCur - FSaida.data());
    return true;
  }
  void Campo(std::string_view v) {
    *FCur++ = '|';
    std::memcpy(FCur, v.data(), v.size());
    FCur += v.size();
  }
  // A field of the line as it is: a short one copied sixteen bytes at once
  // (the line's bytes are followed by readable ones, and the room per field
  // is larger).
  void CampoLido(std::string_view v) {
    *FCur++ = '|';
    if (v.size() <= kLegiveis)
      std::memcpy(FCur, v.data(), kLegiveis);
    else
      std::memcpy(FCur, v.data(), v.size());
    FCur += v.size();
  }
  // ---- fields (false: the general path decides)
  // A text written as it is: no control character, no blank to trim, no
  // byte the file's encoding would change, at most `n` characters.
  bool Texto(std::string_view s, int n);
  // A code given to a converter: plain ASCII.
  bool Codigo(std::string_view s);
  // An integer of plain digits (its decimal text in FInteiro).
  bool Inteiro(std::string_view s);
  void Numero(int64_t v, bool nulo);
  // "ddmmyyyy" of a day other than day 0, or empty.
  bool Data(std::string_view s);
  // An amount read as ten-thousandths, written under a mask of `casas`
  // decimals (Moeda: the writer's "#0.00"); with `nulo` zero is empty.
  bool Mascara(std::string_view s, int casas, bool nulo);
  // Every other form Mascara takes, apart so that the usual case stays short.
  [[gnu::noinline]] bool MascaraGeral(std::string_view s, int casas, bool nulo);
  bool Moeda(std::string_view s, bool nulo) { return Mascara(s, 2, nulo); }
  // A number read with all its digits, written with `casas` decimals.
  bool Fixo(std::string_view s, int casas, bool nulo);

#include "efd_import/carregar_direto_gen.inc"

  TBloco_C& FBloco;
  const TDateTime FDtIniCarga;
  TContexto FCtx;
  bool FAnsi = true;
  bool FTrim = true;
  std::string FInteiro;
  TDelimitador FCampos;
  std::string FSaida;  // the batch's direct lines: its first FTamanho bytes
  size_t FTamanho = 0;
  char* FCur = nullptr;
  std::string FNumero;  // scratch of Fixo
  std::vector<TTrecho> FTrechos;
  size_t FGerais = 0;  // documents of the batch that took the general path
  int64_t FEscritos = 0;
  ZAVaEFD::TMascaraDecimal FMascaras[5];
};
