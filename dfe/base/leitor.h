#pragma once
// The XML field reader: reads fields out of the text of an XML document by
// text search, without parsing it. Its owner cuts groups out level by level
// (rExtrai), then reads the simple elements and attributes of the current
// group. Groups are matched with letter case as written, elements without
// regard to the case of A to Z. A missing group, element or attribute is no
// failure: it gives an empty text or zero. Both search the texts in place,
// and the item-th group of a list is searched from where the last one ended,
// so reading a document costs about its length.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dfe/base/dfe_conversao.h"
#include "dfe/base/dfe_variante.h"

class TLeitorTexto;

// The document a reader scans. Every assignment is counted, so that the
// reader knows when the places it remembers in the text no longer hold; it
// reads as a const std::string otherwise. The text is shared with the groups
// cut out of it, which keep it while they live, so that a new document leaves
// them as they were. A document given as a place in a text it shares (a
// group another reader cut) is read there without a copy; asked for as a
// std::string, it is copied once.
class TLeitorDocumento {
 public:
  TLeitorDocumento& operator=(const std::string& texto) { return Trocar(std::string(texto)); }
  TLeitorDocumento& operator=(std::string&& texto) { return Trocar(std::move(texto)); }
  TLeitorDocumento& operator=(std::string_view texto) { return Trocar(std::string(texto)); }
  TLeitorDocumento& operator=(const char* texto) { return Trocar(std::string(texto)); }
  TLeitorDocumento& operator=(const TLeitorTexto& parte);

  operator const std::string&() const { return Texto(); }
  operator std::string_view() const { return FVista; }
  const std::string& Texto() const;
  std::string_view Vista() const { return FVista; }
  // The text the document lies in (the whole document, or the text shared).
  const std::shared_ptr<const std::string>& Compartilhado() const { return FDono; }
  uint64_t Versao() const { return FVersao; }
  // The text, moved out when the document alone holds it whole, else
  // copied; the document is left empty.
  std::string Tomar();

  size_t size() const { return FVista.size(); }
  bool empty() const { return FVista.empty(); }
  const char* data() const { return FVista.data(); }
  const char* c_str() const { return Texto().c_str(); }
  size_t find(std::string_view s, size_t de = 0) const { return FVista.find(s, de); }
  size_t find(char c, size_t de = 0) const { return FVista.find(c, de); }
  size_t rfind(std::string_view s, size_t de = std::string::npos) const { return FVista.rfind(s, de); }
  std::string substr(size_t de, size_t n = std::string::npos) const { return std::string(FVista.substr(de, n)); }
  friend bool operator==(const TLeitorDocumento& a, std::string_view b) { return a.FVista == b; }

 private:
  TLeitorDocumento& Trocar(std::string&& texto) {
    FDono = std::make_shared<std::string>(std::move(texto));
    FVista = *FDono;
    FProprio = true;
    ++FVersao;
    return *this;
  }
  // The text owned, or the text shared that the document is a part of; the
  // copy Texto() makes of a part becomes the text owned (the same characters).
  mutable std::shared_ptr<const std::string> FDono = std::make_shared<std::string>();
  mutable std::string_view FVista = *FDono;
  mutable bool FProprio = true;  // FDono was made here, as a string that may change
  uint64_t FVersao = 0;
};

// A text the reader reads: a place in a text it shares (the document, or a
// text given to it), so that cutting a group or passing one on copies
// nothing. Assigning a std::string or a view copies it once; assigning the
// document or another TLeitorTexto shares it.
class TLeitorTexto {
 public:
  TLeitorTexto() = default;
  TLeitorTexto(std::shared_ptr<const std::string> dono, std::string_view texto)
      : FDono(std::move(dono)), FTexto(texto) {}

  TLeitorTexto& operator=(const TLeitorDocumento& d) {
    FDono = d.Compartilhado();
    FTexto = d.Vista();
    return *this;
  }
  TLeitorTexto& operator=(std::string&& texto) { return Possuir(std::move(texto)); }
  TLeitorTexto& operator=(const std::string& texto) { return Possuir(std::string(texto)); }
  TLeitorTexto& operator=(std::string_view texto) { return Possuir(std::string(texto)); }
  TLeitorTexto& operator=(const char* texto) { return Possuir(std::string(texto)); }

  operator std::string_view() const { return FTexto; }
  operator std::string() const { return std::string(FTexto); }
  std::string_view Texto() const { return FTexto; }
  const std::shared_ptr<const std::string>& Dono() const { return FDono; }

  size_t size() const { return FTexto.size(); }
  bool empty() const { return FTexto.empty(); }
  const char* data() const { return FTexto.data(); }
  size_t find(std::string_view s, size_t de = 0) const { return FTexto.find(s, de); }
  size_t find(char c, size_t de = 0) const { return FTexto.find(c, de); }
  void clear() {
    FDono.reset();
    FTexto = {};
  }
  friend bool operator==(const TLeitorTexto& a, std::string_view b) { return a.FTexto == b; }
  friend bool operator==(const TLeitorTexto& a, const TLeitorTexto& b) { return a.FTexto == b.FTexto; }
  friend std::ostream& operator<<(std::ostream& o, const TLeitorTexto& t);

 private:
  TLeitorTexto& Possuir(std::string&& texto) {
    FDono = std::make_shared<const std::string>(std::move(texto));
    FTexto = *FDono;
    return *this;
  }
  std::shared_ptr<const std::string> FDono;
  std::string_view FTexto;
};

class TLeitor {
 public:
  // The whole document.
  TLeitorDocumento Arquivo;
  // The current group, which rCampo, rCampoCNPJCPF and rAtributo read.
  TLeitorTexto Grupo;

  // Level 0 is the document; level n (1 to 10) holds the group last cut at
  // level n. "List index out of bounds (%d)" outside 0 to 10.
  TLeitorTexto Nivel(int n) const;
  // Levels 1 to 10 and Grupo emptied: a new document starts from nothing
  // that an earlier one left.
  void LimparNiveis();

  // The file as lines, each followed by CR LF: UTF-8 or UTF-16 by its
  // byte-order mark, else UTF-8 when it is valid UTF-8, else Windows-1252.
  // Raises when the file cannot be read.
  bool CarregarArquivo(const std::string& CaminhoArquivo);
  bool CarregarArquivo(std::istream& Stream);

  // Cuts the item-th group TagInicio .. TagFim (TagFim empty: TagInicio) out
  // of level nivel - 1 and makes it level nivel and Grupo. Empty when the
  // group is absent or has no closing tag; level nivel then keeps its text.
  TLeitorTexto rExtrai(int32_t nivel, std::string_view TagInicio, std::string_view TagFim = {},
                      int32_t item = 1);
  // One element of Grupo, converted by its kind; an element standing after
  // the stop tag TAGparada is not read; a TAG that is empty or begins with
  // '<' or '/' names no element. Malformed dates, times and numbers
  // raise EConvertError; tcBoolStr, tcStrOrig and tcNumStr are not read and
  // raise Exception.
  TDFeVariante rCampo(TDFeTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = {});
  // The "CNPJ" element, else the "CPF" element.
  std::string rCampoCNPJCPF(std::string_view TAGparada = {});
  // The value of an attribute in Grupo ("versao", or "Confirmacao Id="), in
  // double or single quotes, decoded; searched from Tag when Tag stands
  // before the attribute's first occurrence.
  std::string rAtributo(std::string_view Atributo, std::string_view Tag = {});
  // The document is `parte` (given as it or as a copy), a text that `outro`
  // reads: what `outro` knows of the names closed in the text `parte` lies
  // in holds for the document too (a part of a text closes no name the text
  // does not), so reading it needs no look of its own at those names.
  // Nothing when the document is not that text.
  void HerdarNomesFechados(const TLeitor& outro, const TLeitorTexto& parte);
  // 1-based character position of the last occurrence; 0 when none or empty.
  int32_t PosLast(std::string_view SubStr, std::string_view S) const;

 private:
  // Where the search for an item of a list starts: after the (item - 1)-th
  // closing tag "</" + Fim + ">" of the parent level, npos when there are
  // fewer. Walking items 1, 2, 3... of a list then reads the parent once.
  struct TCursor {
    std::string Fim;
    int32_t Item = 1;
    size_t De = 0;
  };
  size_t InicioDoItem(int32_t nivel, std::string_view pai, uint64_t versaoPai,
                      std::string_view fim, std::string_view fecha, int32_t item);

  // Which names a closing tag of a text holds ("</NAME>" or "</NAME:"),
  // letters in upper case, as a filter of 1,024 bits: a name it lacks is
  // closed nowhere in that text, so no group or element of that name stands
  // in any part of it, and looking for one costs no search. Kept for the
  // last two texts asked about; `Dono` tells which.
  struct TNomesFechados {
    std::weak_ptr<const std::string> Dono;
    std::array<uint64_t, 16> Bits{};
  };
  // False when no closing tag of `nome` stands in `parte` of the text `dono`.
  bool PodeFechar(const std::shared_ptr<const std::string>& dono, std::string_view parte,
                  std::string_view nome);

  std::array<TNomesFechados, 2> FNomes;
  size_t FNomesProximo = 0;
  std::array<TLeitorTexto, 11> FNivel;  // level 0 is Arquivo itself
  std::array<uint64_t, 11> FVersao{};   // changes whenever the level's text does
  // The cursors of the cuts at each level, and the parent text version they hold for.
  std::array<std::vector<TCursor>, 11> FCursores;
  std::array<uint64_t, 11> FVersaoDosCursores{};
};
