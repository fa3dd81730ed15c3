#pragma once
// Line buffer and field formatters on which every EFD block writer rests.
//
// A record line is built in one reusable buffer (TLinhaTXT) by appending its
// fields, then handed to Add, which encodes it to Windows-1252 into the
// block's byte buffer and counts it under its register code. Counting is done
// here for every line that reaches the file, so block 9 never depends on a
// block writer remembering to count.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "efd_writer/zava_efd_blocos.h"
#include "helpers/core_types.h"

using TErrorEvent = std::function<void(const std::string& MsnError)>;
// A write event receives a line (without its closing delimiter) and may change it.
using TWriteRegistroEvent = std::function<void(std::string& ALinha)>;

class TZAVaTXTClass;
class TSaidaEFD;

namespace ZAVaEFD {
// A decimal mask read once ('0' mandatory digit, '#' optional, '.' point, ','
// before the point for grouping). Direta: the direct formatter covers it.
struct TMascaraDecimal {
  int MinInteiros = 1;
  int Fixas = 2;      // '0' after the point
  int Opcionais = 0;  // '#' after the fixed ones
  bool Milhar = false;
  bool Direta = false;
  bool DuasCasas = false;  // "#0.00" itself: the most frequent field of a file
};
TMascaraDecimal LerMascaraDecimal(std::string_view AMascara);
}  // namespace ZAVaEFD

// Lines per register code, in order of first appearance.
class TContagemRegistros {
 public:
  struct TEntrada {
    std::string Codigo;
    int Quantidade = 0;
  };
  void Contar(std::string_view ACodigo, int AQuantidade = 1);
  // Another count's lines after this one's (codes new here in its order).
  void Somar(const TContagemRegistros& AOutra);
  int Quantidade(std::string_view ACodigo) const;
  const std::vector<TEntrada>& Entradas() const { return FEntradas; }
  void Limpar();

 private:
  int Procurar(std::string_view ACodigo) const;
  std::vector<TEntrada> FEntradas;
  std::vector<int32_t> FTabela;  // open addressing over FEntradas, -1 = free
  int FUltimo = -1;
};

// The record line under construction. Every field method appends the
// delimiter followed by the field's text, formatted by its key:
//   T(v) T   T(v,n) T(n)   T(v,n,true) T(n)?     N(v) N   N(v,n) N(n)   N(v,0,true) N?
//   D(v,d) D(d)/D(n,d)   D(v,d,true) D(d)?       DM(v,"#0.000") D(d,"#0.000")
//   DF(v,d) DF(d)        DF(v,d,true) DF(d)?     DT(v) DT/DT?   VL(opt,n,d) VL(n,d)
//   C(code) or C(enum) C:<enum>                  Vazio() an empty field
class TLinhaTXT {
 public:
  explicit TLinhaTXT(TZAVaTXTClass& ADono) : FDono(ADono) {}

  // Starts a new line with the register code ("|C100").
  TLinhaTXT& Iniciar(std::string_view ACodigo);

  // Text: the delimiter is removed and control characters become blanks;
  // trimmed; with n > 0 a non-empty text is left-filled with '0' to n
  // characters. An empty text always gives an empty field. A longer text is
  // written whole and reported through OnError.
  TLinhaTXT& T(std::string_view AValue, int ASize = 0, bool ANulo = false);
  // Integer: digits with '-' for negatives, left-filled with '0' to n; with
  // ANulo, zero gives an empty field. A longer number is written whole and
  // reported through OnError.
  TLinhaTXT& N(int64_t AValue, int ASize = 0, bool ANulo = false);
  // Decimal under the writer's mask (CurMascara, "#0.00"): two decimals, halves
  // to even on the four-decimal value. A key with d above 2 writes d decimals
  // as DF does. ANulo: exactly zero gives an empty field.
  TLinhaTXT& D(Currency AValue, int ADecimal = 2, bool ANulo = false, int ASize = 0);
  TLinhaTXT& D(double AValue, int ADecimal = 2, bool ANulo = false, int ASize = 0);
  // Decimal under a mask of its own ("#0.000").
  TLinhaTXT& DM(Currency AValue, std::string_view AMascara, bool ANulo = false);
  TLinhaTXT& DM(double AValue, std::string_view AMascara, bool ANulo = false);
  // Exactly d decimals with ',' (15 significant digits, then halves away from zero).
  TLinhaTXT& DF(double AValue, int ADecimal, bool ANulo = false);
  TLinhaTXT& DF(Currency AValue, int ADecimal, bool ANulo = false);
  // Date "ddmmyyyy"; a zero date gives an empty field (DT and DT? alike).
  TLinhaTXT& DT(TDateTime AValue, bool ANulo = true);
  // Optional number: none gives an empty field, a number is written as D(n,d).
  TLinhaTXT& VL(const std::optional<double>& AValue, int ASize, int ADecimal);
  TLinhaTXT& VL(double AValue, int ASize, int ADecimal) { return VL(std::optional<double>(AValue), ASize, ADecimal); }
  // A decimal as read is written digit for digit whatever the key says, an
  // empty one as an empty field; a value set by the program goes through the
  // key's own formatting above.
  TLinhaTXT& D(const TDecimal& AValue, int ADecimal = 2, bool ANulo = false, int ASize = 0);
  TLinhaTXT& DM(const TDecimal& AValue, std::string_view AMascara, bool ANulo = false);
  TLinhaTXT& DF(const TDecimal& AValue, int ADecimal, bool ANulo = false);
  TLinhaTXT& VL(const TDecimal& AValue, int ASize, int ADecimal);
  // A file's empty field carried in a number (Currency::Empty(), -0.0 or
  // kEmptyInteger) is written empty in records carried over (ManterForma),
  // as zero otherwise.
  // A code as it is (C:<enum>); an empty code gives an empty field.
  TLinhaTXT& C(std::string_view ACodigo);
  template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
  TLinhaTXT& C(E AValue) {
    return C(std::string_view(ZAVaEFDBlocos::Codigo(AValue)));
  }
  // An empty field.
  TLinhaTXT& Vazio();

  std::string& Texto() { return FTexto; }
  const std::string& Texto() const { return FTexto; }
  std::string_view Codigo() const { return FCodigo; }

 private:
  friend class TZAVaTXTClass;
  void Delim();
  void TextoCampo(std::string_view AValue, int ASize);
  void Excedeu(std::string_view AValor, int ASize);
  void SemMascara(Currency AValue, int ADecimal, bool ANulo, int ASize);
  bool VazioDoArquivo(Currency& AValue);
  bool VazioDoArquivo(double AValue) const;
  // True when the decimal was written (as read, or empty).
  bool ComoLido(const TDecimal& AValue);
  // The mask as read, from a few recently used ones (compared by content).
  ZAVaEFD::TMascaraDecimal Mascara(std::string_view AMascara);
  // The field's text under AMascara, after the delimiter when ADelim.
  void Mascarar(Currency AValue, std::string_view AMascara, bool ADelim);
  struct TMascaraGuardada {
    char Texto[16];
    int Tamanho = -1;
    ZAVaEFD::TMascaraDecimal Lida;
  };
  TMascaraGuardada FMascaras[4];
  // The owner's CurMascara as last read.
  std::string FCurTexto;
  ZAVaEFD::TMascaraDecimal FCur;
  bool FCurSem = false;  // empty or "#": digits without the separator
  bool FCurLida = false;
  int FProximaMascara = 0;
  TZAVaTXTClass& FDono;
  std::string FTexto;
  std::string FCodigo;
  int FCampo = 0;
};

class TZAVaTXTClass {
 public:
  TZAVaTXTClass();
  virtual ~TZAVaTXTClass();
  TZAVaTXTClass(const TZAVaTXTClass&) = delete;
  TZAVaTXTClass& operator=(const TZAVaTXTClass&) = delete;

  // ---- settings
  int LinhasBuffer() const { return FLinhasBuffer; }
  void SetLinhasBuffer(int AValue) { FLinhasBuffer = AValue < 0 ? 0 : AValue; }
  const std::string& NomeArquivo() const { return FNomeArquivo; }
  void SetNomeArquivo(const std::string& AValue) { FNomeArquivo = AValue; }
  TErrorEvent OnError;
  std::string Delimitador;
  bool TrimString = false;
  // Records carried over from a file: a text keeps its own form (no zero
  // fill to a fixed width; an over-long one is still reported).
  bool ManterForma = false;
  std::string CurMascara;
  bool ReplaceDelimitador = false;

  // ---- lines
  // Adds a line (trimmed when TrimString; with AddDelimiter the closing
  // delimiter is appended); -1 for an empty line. Counts the line under its
  // register code. Appends the buffer to the output every LinhasBuffer lines.
  int Add(std::string_view AString, bool AddDelimiter = true);
  // Starts the record line ACodigo in the reusable line buffer.
  TLinhaTXT& Linha(std::string_view ACodigo) { return FLinha.Iniciar(ACodigo); }
  TLinhaTXT& LinhaAtual() { return FLinha; }
  // Adds the line under construction, after AEvento (when assigned) has seen
  // and possibly changed it. Returns Add's result.
  int GravaLinha(const TWriteRegistroEvent& AEvento = nullptr);
  // A before/after write event: called with an empty line; a non-empty
  // answer is added (and counted) as it comes back.
  void EventoLinha(const TWriteRegistroEvent& AEvento);
  // The line a before/after event answers (empty when unassigned), not added.
  std::string PerguntarLinha(const TWriteRegistroEvent& AEvento);
  // Add would add this line (it is not empty after trimming).
  bool LinhaValida(std::string_view AString) const;

  // Appends the buffer to the output (the component's file, or NomeArquivo).
  void WriteBuffer();
  void SaveToFile() { WriteBuffer(); }
  void LoadFromFile();
  // Clears the buffer and deletes the file NomeArquivo (stand-alone use only;
  // the component never deletes its target).
  void Reset();
  void LimparConteudo();
  // Lines not yet written, as UTF-8 text without line ends.
  std::vector<std::string> Conteudo() const;
  int LinhasPendentes() const { return FPendentes; }

  // Lines added, taken out of one writer and added to another of the same
  // settings as if added there (a block written on several threads).
  struct TLinhasGravadas {
    std::string Conteudo;  // Windows-1252 lines, each ending in CR LF
    int Linhas = 0;
    TContagemRegistros Contagem;
    int Prontas = 0;  // of Linhas, taken finished (AcrescentarProntas)
  };
  // The lines added since the last call (or ZerarContagens), with their
  // counts; the buffer (which keeps its room) and the counts are then empty.
  TLinhasGravadas Entregar();
  // Appends and counts lines another writer handed over; the buffer goes to
  // the output once it holds LinhasBuffer lines or more. With an output and
  // a line buffer, the buffer goes out at once and the lines after it, their
  // string taken as it is (not copied).
  void Acrescentar(TLinhasGravadas&& ALinhas);
  // Appends finished lines (Windows-1252, each ending in the closing
  // delimiter and CR LF), counted as ALinhas lines, AQuantidades[i] of them
  // under ACodigos[i]: lines written without the line buffer. With an
  // output and a line buffer, as Acrescentar: the buffer goes out at once and
  // these lines after it.
  void AcrescentarProntas(std::string_view AConteudo, int ALinhas, const char* const* ACodigos,
                          const int* AQuantidades, int ACodigosCount);

  // ---- counting: every line added since the last ZerarContagens
  int LinhasGravadas() const { return FLinhasGravadas; }
  // Lines taken finished (AcrescentarProntas), here or in a writer that
  // handed them over, since this writer was made (kept by ZerarContagens).
  int LinhasProntas() const { return FLinhasProntas; }
  int Contagem(std::string_view ACodigo) const { return FContagem.Quantidade(ACodigo); }
  const TContagemRegistros& Contagens() const { return FContagem; }
  void ZerarContagens();

  // ---- checks: report through OnError only
  void Check(bool ACondicao, std::string_view AMsg);
  // "%s" (and "%d") in AMsg take the arguments in order.
  void Check(bool ACondicao, std::string_view AMsg, std::initializer_list<std::string_view> AFmt);

  // ---- the formatters in their original form (each returns delimiter + text)
  std::string LFill(std::string_view Value, int Size = 0, bool Nulo = false, char Caracter = '0');
  std::string LFill(double Value, int Size, int Decimal = 2, bool Nulo = false, char Caracter = '0',
                    std::string_view Mascara = {});
  std::string LFill(int64_t Value, int Size, bool Nulo = false, char Caracter = '0');
  std::string LFill(int Value, int Size, bool Nulo = false, char Caracter = '0') {
    return LFill(static_cast<int64_t>(Value), Size, Nulo, Caracter);
  }
  std::string LFillData(TDateTime Value, std::string_view Mask = "ddmmyyyy", bool Nulo = true);
  std::string DFill(double Value, int Decimal, bool Nulo = false);
  std::string VLFill(const std::optional<double>& Value, int Size, int Decimal, char Caracter = '0',
                     std::string_view Mascara = {});
  std::string VDFill(const std::optional<double>& Value, int Decimal);
  std::string RFill(std::string_view Value, int Size = 0, char Caracter = ' ');

  // The output shared by every block of one file (set by the component).
  void SetSaida(TSaidaEFD* ASaida) { FSaida = ASaida; }
  TSaidaEFD* Saida() const { return FSaida; }

 private:
  friend class TLinhaTXT;
  TLinhaTXT FLinha;
  std::string FConteudo;  // Windows-1252 lines, each ending in CR LF
  int FPendentes = 0;
  int FLinhasBuffer = 0;
  std::string FNomeArquivo;
  TSaidaEFD* FSaida = nullptr;
  int FLinhasGravadas = 0;
  int FLinhasProntas = 0;
  TContagemRegistros FContagem;
};

// Every field starts with one: inline, it is the most frequent call of a line.
inline void TLinhaTXT::Delim() {
  if (FDono.Delimitador.size() == 1)
    FTexto.push_back(FDono.Delimitador[0]);
  else
    FTexto.append(FDono.Delimitador);
  ++FCampo;
}

// Base of every block writer: the period and whether the block is written.
class TZAVaSPED : public TZAVaTXTClass {
 public:
  TDateTime DT_INI = 0;
  TDateTime DT_FIN = 0;
  bool Gravado = false;

  // Clears the buffer and the line counts. Block writers override it to free
  // their records and create the fixed ones anew, calling this first.
  virtual void LimpaRegistros();

  // DT_INI is on or after the given day (the date gates of the writers).
  bool APartirDe(int AAno, int AMes, int ADia) const;

 protected:
  virtual void AposLimparRegistros() {}
  virtual void AntesLimparRegistros() {}
};

namespace ZAVaEFD {
// Day number of a calendar date (days since 1899-12-30).
TDateTime Data(int AAno, int AMes, int ADia);
// "ddmmyyyy" of a date's day part appended to AOut.
void AcrescentarDDMMAAAA(std::string& AOut, TDateTime AValue);
// Fixed-point text, ',' as separator, no thousands separator.
void AcrescentarFixo(std::string& AOut, double AValue, int ADecimais);    // halves away from zero
void AcrescentarFixo(std::string& AOut, Currency AValue, int ADecimais);  // halves away from zero
void AcrescentarMascara(std::string& AOut, Currency AValue, std::string_view AMascara);  // halves to even
// The same texts written at once: the mask read beforehand (AMascara.Direta
// must hold), and the fixed forms with the rounding of the ones above.
void AcrescentarMascaraDireta(std::string& AOut, Currency AValue, const TMascaraDecimal& AMascara);
// The same text written backwards to end at AFim (48 bytes of room before it); returns its start.
char* EscreverMascara(char* AFim, Currency AValue, const TMascaraDecimal& AMascara);
void AcrescentarFixoDireto(std::string& AOut, double AValue, int ADecimais);
void AcrescentarFixoDireto(std::string& AOut, Currency AValue, int ADecimais);
}  // namespace ZAVaEFD
