#pragma once
// The field cursor of the EFD importers: the field list of one line and the
// base class TTulvoSpedFiscalImportar_Base with its readers (text, date,
// value, variant, integer). Every block importer derives from it and reads
// its record's fields in file order.
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/core_types.h"
#include "sped_model/entidades/sped_base.h"

struct Tsped_fiscal;

// The field list of one line, split in place at the delimiter "|": item 0 is
// the text before the first "|", item 1 the record code, item n the n-th
// field counting the code as the first; a final "|" adds no item. The items
// point into the line's bytes, which must outlive the list.
class TDelimitador {
 public:
  // Splits `linha` (bytes of the file's encoding: Windows-1252 when `ansi`,
  // otherwise UTF-8). False when the line holds no "|" (the list is then empty).
  bool Dividir(std::string_view linha, bool ansi);
  void Limpar() { FCount = 0; FLinha = {}; }

  int Count() const { return FCount; }
  std::string_view Item(int i) const {
    const uint32_t ini = i == 0 ? 0 : FFim[i - 1] + 1;
    return std::string_view(FLinha.data() + ini, FFim[i] - ini);
  }
  // Item i for i >= 1 (the text after the i-th "|").
  [[gnu::always_inline]] std::string_view ItemApos(int i) const {
    const uint32_t ini = FFim[i - 1] + 1;
    return std::string_view(FLinha.data() + ini, FFim[i] - ini);
  }
  bool Ansi() const { return FAnsi; }
  std::string_view Linha() const { return FLinha; }
  // Each item followed by CR LF, as UTF-8 (for failure texts).
  std::string Texto() const;

 private:
  // The count of the "|" found: the list closed with the last item.
  bool Fechar(size_t k);

  std::string_view FLinha;
  std::vector<uint32_t> FFim;  // end offset of every item (room for one per byte)
  int FCount = 0;
  bool FAnsi = true;
};

// UTF-8 text of bytes of the file's encoding.
std::string TextoUtf8(std::string_view bytes, bool ansi);
// The same, cut after `limite` characters (then ending with "..."): a failure
// text never carries a whole long line or field.
std::string TextoUtf8Curto(std::string_view bytes, bool ansi, size_t limite);
// The failure of the file's `indice`-th line (counting from 0; the text names
// it as an editor counts, from 1), with its text and the reason, both cut.
Exception FalhaLinha(int64_t indice, std::string_view linha, bool ansi, const char* motivo);

// The failure of a line of "|" alone: no record code to read.
inline constexpr const char* kSemCodigo = "a linha não tem o código do registro depois do primeiro \"|\".";

// A field of a record, as the failure texts name it: its name in the layout.
struct TCampoRegistro {
  const char* nome;
};

// The codes a field's converter takes (the loaders convert it after the
// import), and what is wrong with any other, in Portuguese.
template <class T>
struct TCodigosCampo {
  std::span<const T> codigos;
  const char* motivo;
};
// A value of a field refused for what it holds (not for its form): the reason.
class ECampoRecusado : public EConvertError {
 public:
  using EConvertError::EConvertError;
};

// A number of the file's decimal form ("," or "."), as the loaders read the
// fields they keep as text; false when it is none.
bool NumeroDeTexto(std::string_view s, double& v);
// H005's MOT_INV may be empty in layouts before 005 and in periods ending
// before July 2012 (the writer leaves it out there).
bool MotivoInventarioDispensado(int versao, TDateTime fimDoPeriodo);

class TTulvoSpedFiscalImportar_Base {
 public:
  TTulvoSpedFiscalImportar_Base() = default;
  virtual ~TTulvoSpedFiscalImportar_Base() = default;
  TTulvoSpedFiscalImportar_Base(const TTulvoSpedFiscalImportar_Base&) = delete;
  TTulvoSpedFiscalImportar_Base& operator=(const TTulvoSpedFiscalImportar_Base&) = delete;

  // Stores the list; overrides call this first, then dispatch on the code.
  virtual void AnalisaRegistro(const TDelimitador& inDelimitador) { Delimitador = &inDelimitador; }

  // Item 1 (the record code); does not move the cursor.
  std::string_view LerRegistro() const {
    if (Delimitador->Count() <= 1) [[unlikely]] FalhaSemRegistro();
    return Delimitador->ItemApos(1);
  }
  // The next item, unchanged (bytes of the file's encoding). A line that ends
  // before the field reads it as empty, whatever the layout.
  std::string_view LerTexto();
  TDateTime LerData();
  // The value times 10000, rounded half to even. The tree holds amounts as
  // doubles, which give back exactly the ten-thousandths of one below 2^52
  // of them; a larger one that would not come back the same (too many
  // digits, or beyond the writer's fixed point) is refused with its field.
  static constexpr int64_t kValorExato = int64_t{1} << 52;
  int64_t LerValor();
  std::optional<double> LerVariant();
  int32_t LerInteiro();

  // Readers into entity fields (text converted to UTF-8 into the tree's arena).
  void Texto(TText& campo) {
    const std::string_view s = Proximo();
    // Every byte is a Windows-1252 character: a check has nothing to look at.
    if (SoConferir && Delimitador->Ansi()) return;
    TextoGuardado(campo, s);
  }
  void Data(TDateTime& campo) { campo = LerData(); }
  // Rounded to four decimals. An empty field (or one missing) is kept as
  // -0.0, which no number read gives, so that it is written back empty.
  void Valor(double& campo) {
    const int64_t v = LerValor();
    campo = v < kValorExato && v > -kValorExato ? static_cast<double>(v) / 10000.0 : ValorGrande(v);
    if (v == 0 && CampoVazio()) campo = -0.0;
  }
  // The double nearest to the amount of `v` ten-thousandths (not exact as a double itself).
  static double ValorGrande(int64_t v) { return static_cast<double>(static_cast<long double>(v) / 10000.0L); }
  // The file's number with all its digits (values written with more than
  // four decimals); empty as in Valor.
  void ValorExato(double& campo);
  void Variante(TNullableFloat& campo);
  // The number with its digits and decimals as the file wrote them; empty stays empty.
  void Decimal(TDecimal& campo);
  void Inteiro(int32_t& campo) { campo = LerInteiro(); }
  // An integer written back as a number: an empty field is kept as kEmptyInteger.
  void InteiroOuVazio(int32_t& campo);

  // The last entity of a list; "Argument out of range" when it is empty.
  template <class T>
  T* Ultimo(const TSpedList<T>& lista) const {
    if (lista.empty()) FalhaListaVazia();
    return lista.Last();
  }
  // A new entity appended to the list.
  template <class T>
  T* Novo(TSpedList<T>& lista);
  // The list's only entity. A record its parent holds once that comes again
  // is refused: the tree keeps one, and the other line would be lost.
  template <class T>
  T* Unico(TSpedList<T>& lista) {
    if (!lista.empty()) [[unlikely]] FalhaRepetido();
    return Novo(lista);
  }
  // A record of the tree's own (0000, C001...): the list's only entity,
  // appended while the list is empty; a second line (the next part of a file
  // of several) overwrites it. Also the one entity a check-only reading fills
  // for every line of its record.
  template <class T>
  T* UnicoDaRaiz(TSpedList<T>& lista) {
    return lista.empty() ? Novo(lista) : lista.Last();
  }

  Tsped_fiscal& Raiz() const { return *sped_fiscal; }
  // COD_VER of the last 0000 as an integer; 0 without 0000 or for a text that is no integer.
  int VersaoLeiaute() const;
  // DT_FIN of the last 0000; 0 without 0000.
  TDateTime FimDoPeriodo() const;

  // After a record routine: an unknown code, or fields left over beyond the
  // layout, fail the line (their data would not reach the rewritten file).
  void ConferirRegistro(bool conhecido) const {
    // The usual line: a known record read up to its last field.
    if (conhecido && Indice + 1 >= Delimitador->Count()) [[likely]] return;
    ConferirRegistroGeral(conhecido);
  }

  // A field just read that its converter would refuse fails its line here,
  // where the failure can name it: the item's text among the codes, an
  // integer read among theirs, a number of the file's decimal form.
  void ConferirCodigo(const TCodigosCampo<std::string_view>& c) const {
    const std::string_view s = CampoVazio() ? std::string_view() : Delimitador->ItemApos(Indice);
    for (std::string_view codigo : c.codigos)
      if (codigo == s) return;
    FalhaCampo(c.motivo);
  }
  void ConferirCodigo(int32_t v, const TCodigosCampo<int32_t>& c) const {
    for (int32_t codigo : c.codigos)
      if (codigo == v) return;
    FalhaCampo(c.motivo);
  }
  void ConferirNumero() const;
  // The field just read was empty or missing.
  bool CampoVazio() const { return Indice >= Delimitador->Count() || Delimitador->ItemApos(Indice).empty(); }

  // The failure of the record routine being run, in Portuguese: the record,
  // and the field being read (`campo`, when one was) with what is wrong with
  // its value; `pai` the record the line's record stands under. Called from
  // the handler of `e`, which it throws on when it has nothing to add.
  [[noreturn]] void FalhaRegistro(const std::exception& e, const TCampoRegistro* campo, std::string_view pai) const;

  int32_t Indice = 1;
  const TDelimitador* Delimitador = nullptr;
  Tsped_fiscal* sped_fiscal = nullptr;
  // The decimal separator of the values (the process format settings').
  char SeparadorDecimal = ',';
  // Texts are checked but not kept, amounts checked without their values
  // (read as 0): a pass whose entities are dropped.
  bool SoConferir = false;

 private:
  [[noreturn]] static void FalhaListaVazia();
  [[noreturn]] static void FalhaSemRegistro();
  void ConferirRegistroGeral(bool conhecido) const;
  void ConferirValorGrande(int64_t v, std::string_view s) const;
  [[noreturn]] void FalhaValorLimite(std::string_view s) const;
  [[noreturn]] void FalhaRepetido() const;
  [[noreturn]] static void FalhaCampo(const char* motivo);
  // Trailing fields a line leaves out (older layouts end records earlier
  // than the field lists) read as empty.
  std::string_view Proximo() {
    ++Indice;
    if (Indice >= Delimitador->Count()) [[unlikely]]
      return {};
    return Delimitador->ItemApos(Indice);  // Indice counts from 1: past the code
  }
  // The forms the short-number paths leave (blanks, signs, long numbers...).
  int64_t LerValorGeral(std::string_view s) const;
  std::optional<double> LerVariantGeral(std::string_view s) const;
  void TextoGuardado(TText& campo, std::string_view s);
  void* NovaEntidade(size_t tamanho, size_t alinhamento);
  void Anexar(TSpedListBase& lista, void* e);

  std::string FTexto;  // conversion scratch
};

template <class T>
T* TTulvoSpedFiscalImportar_Base::Novo(TSpedList<T>& lista) {
  T* e = new (NovaEntidade(sizeof(T), alignof(T))) T();
  Anexar(lista, e);
  return e;
}
