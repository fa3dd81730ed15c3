// The parts of zava_txt_class.h, in this order (from the second on, each opens with a "// ----" line):
// 1. text helpers of this file alone: trimming, ASCII runs, UTF-8 to
//    Windows-1252, a line's record code, message formatting, integer masks;
// 2. counting: TContagemRegistros, the lines of each record code;
// 3. TLinhaTXT: one record line built field by field (texts, numbers under
//    their key, dates, codes), a file's empty field kept empty where a record
//    is carried over;
// 4. TZAVaTXTClass: a block's buffer and file, lines added, counted and handed
//    between threads, the write events, writing and reading the file, the checks;
// 5. the original formatter forms (LFill, DFill, VDFill, RFill);
// 6. TZAVaSPED, the period a block writes, and ZAVaEFD's number and date
//    texts (fixed decimals, masks, ddmmyyyy), the fast formatters last.
#include "efd_writer/zava_txt_class.h"
#include "helpers/date_time.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "efd_writer/zava_saida_efd.h"
#include "helpers/number_format.h"
#include "helpers/win1252.h"

namespace {

// The cast makes bytes from 0x80 up count as large numbers, so the bytes of an accented UTF-8
// letter are not blanks, whatever the sign of char. Control characters count as blanks along with
// the space.
bool Branco(char c) { return static_cast<unsigned char>(c) <= 32; }

// Short texts compared in place: a call to memcmp costs more than the comparison.
bool MesmoTexto(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The result is a view into the caller's own text, with nothing copied, so that text must outlive
// it. A text of blanks alone gives an empty view.
std::string_view Aparar(std::string_view s) {
  size_t i = 0, f = s.size();
  while (i < f && Branco(s[i])) ++i;
  while (f > i && Branco(s[f - 1])) --f;
  return s.substr(i, f - i);
}

// One 0x01 in each of the eight bytes: multiplied by a byte value it repeats that byte eight
// times, which lets TextoLimpo test eight characters in one operation.
constexpr uint64_t kUns = 0x0101010101010101ull;
constexpr uint64_t kAltos = 0x8080808080808080ull;

// Goes through memcpy because p may have any alignment. Eight bytes from p must be readable, which
// the callers ensure by testing j + 8 <= n first.
uint64_t Ler8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Length of the leading run of bytes below 0x80, eight at a time.
size_t RunAscii(const char* p, size_t n) {
  // The word loop stops at the first group of eight holding a high byte; the byte loop then finds
  // the exact place in it, and also covers a tail shorter than eight.
  size_t j = 0;
  while (j + 8 <= n && (Ler8(p + j) & kAltos) == 0) j += 8;
  while (j < n && static_cast<unsigned char>(p[j]) < 0x80) ++j;
  return j;
}

// The text is plain ASCII with no control character and no byte ADelim: it
// can be copied as it is.
bool TextoLimpo(std::string_view s, char ADelim) {
  const char* p = s.data();
  const size_t n = s.size();
  const uint64_t d = kUns * static_cast<unsigned char>(ADelim);
  size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const uint64_t w = Ler8(p + j);
    // A byte equal to the delimiter becomes zero in x. Subtracting 1 from each byte then sets its
    // high bit; a borrow can mark a wrong byte only above one that truly matched, so the test of
    // the whole word for "any byte" stays exact.
    const uint64_t x = w ^ d;
    // high bit, a byte below 0x20, a byte equal to the delimiter
    if (((w & kAltos) | ((w - kUns * 0x20) & ~w & kAltos) | ((x - kUns) & ~x & kAltos)) != 0) return false;
  }
  // The last one to seven bytes, under the same three conditions as the words above.
  for (; j < n; ++j) {
    const unsigned char c = static_cast<unsigned char>(p[j]);
    if (c < 32 || c >= 0x80 || p[j] == ADelim) return false;
  }
  return true;
}

// UTF-8 to Windows-1252, runs of ASCII copied at once.
void AcrescentarAnsi(std::string& AOut, std::string_view ATexto) {
  size_t i = 0;
  const size_t n = ATexto.size();
  while (i < n) {
    size_t j = i + RunAscii(ATexto.data() + i, n - i);
    AOut.append(ATexto.data() + i, j - i);
    if (j >= n) break;
    // All bytes of a multi-byte UTF-8 character are 0x80 or more, so taking the whole run of them
    // hands complete characters to the conversion and cannot cut one in two.
    size_t k = j;
    while (k < n && static_cast<unsigned char>(ATexto[k]) >= 0x80) ++k;
    tv::AppendUtf8AsWin1252(AOut, ATexto.substr(j, k - j));
    i = k;
  }
}

// The register code of a line: the text after a leading delimiter up to the next one.
std::string_view CodigoDaLinha(std::string_view ALinha, std::string_view ADelim) {
  // With no delimiter there is nothing to search for, so the code is taken as the first four
  // characters, or fewer in a shorter line.
  if (ADelim.empty()) return ALinha.substr(0, 4);
  // "|C170|1|" loses its first "|" and is cut at the next, giving "C170". A line that has no
  // further delimiter is returned whole as its own code.
  if (ALinha.substr(0, ADelim.size()) == ADelim) ALinha.remove_prefix(ADelim.size());
  size_t p = ALinha.find(ADelim);
  return p == std::string_view::npos ? ALinha : ALinha.substr(0, p);
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "Não" is 3 characters in 4
// bytes. Field sizes are meant in characters, while size() would give bytes.
size_t ContarCaracteres(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// FNV-1a over the bytes, with 32-bit wrap-around. TContagemRegistros keeps only the low bits of
// it, as its table size is a power of two.
uint32_t Hash(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// Both %s and %d take the next text of AFmt as it stands, so numbers must already be texts. A
// placeholder with no text left writes nothing, and "%%" gives "%".
std::string Formatar(std::string_view AMsg, std::initializer_list<std::string_view> AFmt) {
  std::string r;
  r.reserve(AMsg.size() + 32);
  auto arg = AFmt.begin();
  for (size_t i = 0; i < AMsg.size(); ++i) {
    if (AMsg[i] == '%' && i + 1 < AMsg.size() && (AMsg[i + 1] == 's' || AMsg[i + 1] == 'd')) {
      if (arg != AFmt.end()) r.append(*arg++);
      ++i;
    } else if (AMsg[i] == '%' && i + 1 < AMsg.size() && AMsg[i + 1] == '%') {
      r.push_back('%');
      ++i;
    } else {
      r.push_back(AMsg[i]);
    }
  }
  return r;
}

// Indexed by a number of decimals from 0 to 4, or by 4 minus it, to move between Currency's
// ten-thousandths and the decimals asked for.
constexpr int64_t kPot10[] = {1,         10,         100,         1000,         10000,
                              100000,    1000000,    10000000,    100000000,    1000000000,
                              10000000000LL};

// Fills with zeros on the left up to AMinimo digits and never cuts: 7 with a minimum of 2 gives
// "07", and 123 stays "123". This keeps the zero of ",05" when the decimals are held as the number
// 5.
void AcrescentarDigitos(std::string& AOut, uint64_t AValor, int AMinimo) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, AValor);
  int n = static_cast<int>(r.ptr - buf);
  if (n < AMinimo) AOut.append(static_cast<size_t>(AMinimo - n), '0');
  AOut.append(buf, r.ptr);
}

using TMascara = ZAVaEFD::TMascaraDecimal;

// In the mask '.' parts the decimals and ',' asks for thousands, while the text written uses ','
// for decimals and '.' for thousands. "#,##0.00" gives MinInteiros 1, Milhar and Fixas 2; "#0.##"
// gives Fixas 0 and Opcionais 2. Without a '.' the whole mask describes the integer part.
TMascara LerMascara(std::string_view m) {
  TMascara r;
  size_t p = m.find('.');
  std::string_view inteira = m.substr(0, p);
  r.MinInteiros = 0;
  for (char c : inteira) {
    if (c == '0') ++r.MinInteiros;
    if (c == ',') r.Milhar = true;
  }
  r.Fixas = 0;
  if (p != std::string_view::npos) {
    for (char c : m.substr(p + 1)) {
      if (c == '0') ++r.Fixas;
      else if (c == '#') ++r.Opcionais;
    }
  }
  return r;
}

void AcrescentarInteiroMascara(std::string& AOut, uint64_t AInt, const TMascara& AM) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, AInt);
  std::string_view dig(buf, static_cast<size_t>(r.ptr - buf));
  // Zero has no digits of its own here: only the mask's '0' places write it, so an integer part of
  // "#" leaves nothing before the comma.
  if (AInt == 0) dig = std::string_view();
  std::string tmp;
  if (static_cast<int>(dig.size()) < AM.MinInteiros) tmp.append(static_cast<size_t>(AM.MinInteiros) - dig.size(), '0');
  tmp.append(dig);
  if (!AM.Milhar) {
    AOut.append(tmp);
    return;
  }
  size_t n = tmp.size();
  for (size_t i = 0; i < n; ++i) {
    // A separator goes in wherever the digits still to come are a multiple of three: 1234567 gets
    // one before index 1 and one before index 4, giving "1.234.567". Zeros filled in by the mask
    // are grouped too.
    if (i > 0 && (n - i) % 3 == 0) AOut.push_back('.');
    AOut.push_back(tmp[i]);
  }
}

}  // namespace

// ---------------------------------------------------------------- counting

int TContagemRegistros::Procurar(std::string_view ACodigo) const {
  // The table holds indexes into FEntradas, with -1 for a free place. A search starts at the hash
  // and steps on until it meets the code or a free place; it ends because Contar never lets the
  // table get more than half full.
  if (FTabela.empty()) return -1;
  const size_t mascara = FTabela.size() - 1;
  for (size_t i = Hash(ACodigo) & mascara;; i = (i + 1) & mascara) {
    int32_t e = FTabela[i];
    if (e < 0) return -1;
    if (MesmoTexto(FEntradas[static_cast<size_t>(e)].Codigo, ACodigo)) return e;
  }
}

void TContagemRegistros::Contar(std::string_view ACodigo, int AQuantidade) {
  // Lines of one code tend to follow each other, so the entry counted last is tried before any
  // hashing.
  if (FUltimo >= 0 && MesmoTexto(FEntradas[static_cast<size_t>(FUltimo)].Codigo, ACodigo)) {
    FEntradas[static_cast<size_t>(FUltimo)].Quantidade += AQuantidade;
    return;
  }
  int e = Procurar(ACodigo);
  if (e < 0) {
    // Grows before the table would be more than half full: 64 places take 32 codes, and the 33rd
    // (33 * 2 = 66) doubles it to 128. The places depend on the table's size, so every entry is
    // placed again; FEntradas itself keeps the order in which codes were first seen.
    if ((FEntradas.size() + 1) * 2 > FTabela.size()) {
      size_t tam = FTabela.empty() ? 64 : FTabela.size() * 2;
      FTabela.assign(tam, -1);
      for (size_t k = 0; k < FEntradas.size(); ++k) {
        size_t i = Hash(FEntradas[k].Codigo) & (tam - 1);
        while (FTabela[i] >= 0) i = (i + 1) & (tam - 1);
        FTabela[i] = static_cast<int32_t>(k);
      }
    }
    // Entered with quantity 0, since the addition at the end serves new and known codes alike.
    FEntradas.push_back({std::string(ACodigo), 0});
    e = static_cast<int>(FEntradas.size() - 1);
    const size_t mascara = FTabela.size() - 1;
    // The free place is searched for again, as the table may just have been rebuilt at another
    // size.
    size_t i = Hash(ACodigo) & mascara;
    while (FTabela[i] >= 0) i = (i + 1) & mascara;
    FTabela[i] = e;
  }
  FEntradas[static_cast<size_t>(e)].Quantidade += AQuantidade;
  FUltimo = e;
}

// Codes not yet known here are added in the order the other count first saw them.
void TContagemRegistros::Somar(const TContagemRegistros& AOutra) {
  for (const TEntrada& e : AOutra.FEntradas) Contar(e.Codigo, e.Quantidade);
}

int TContagemRegistros::Quantidade(std::string_view ACodigo) const {
  int e = Procurar(ACodigo);
  return e < 0 ? 0 : FEntradas[static_cast<size_t>(e)].Quantidade;
}

void TContagemRegistros::Limpar() {
  FEntradas.clear();
  FTabela.clear();
  // FUltimo is an index into the entries just cleared; left set, the next Contar would read an
  // entry that no longer exists.
  FUltimo = -1;
}

// ---------------------------------------------------------------- TLinhaTXT

TLinhaTXT& TLinhaTXT::Iniciar(std::string_view ACodigo) {
  // The line starts as delimiter plus code, and each field then writes its delimiter before its
  // value. The line therefore has no closing delimiter until GravaLinha adds it, which is why a
  // write event sees it without one.
  FTexto.clear();
  FTexto.append(FDono.Delimitador);
  FTexto.append(ACodigo);
  if (!MesmoTexto(FCodigo, ACodigo)) FCodigo.assign(ACodigo);  // lines of one code come in runs
  // The code itself is field 1, so the first value after it is reported as field 2.
  FCampo = 1;
  return *this;
}

void TLinhaTXT::Excedeu(std::string_view AValor, int ASize) {
  // A value that is too long is reported, never cut: the callers write it in full. Without a
  // handler the message is not even put together.
  if (!FDono.OnError) return;
  // Formatar takes texts alone, so both numbers are turned into text first; 12 bytes hold any
  // 32-bit int with its sign.
  char campo[12], tam[12];
  auto r1 = std::to_chars(campo, campo + sizeof campo, FCampo);
  auto r2 = std::to_chars(tam, tam + sizeof tam, ASize);
  FDono.Check(false, "Registro %s, campo %d: o valor \"%s\" excede o tamanho de %d caracteres.",
              {FCodigo, std::string_view(campo, static_cast<size_t>(r1.ptr - campo)), AValor,
               std::string_view(tam, static_cast<size_t>(r2.ptr - tam))});
}

void TLinhaTXT::TextoCampo(std::string_view AValue, int ASize) {
  // Where this field's value starts. The trimming, filling and measuring below work from here on,
  // so the fields already in the line are not touched.
  const size_t p0 = FTexto.size();
  const std::string& delim = FDono.Delimitador;
  if (delim.size() == 1 && TextoLimpo(AValue, delim[0])) {
    // Plain ASCII needing no cleaning: trimmed, filled and copied at once.
    std::string_view v = AValue;
    // Trimming comes before the size is looked at, so blanks around the value do not count towards
    // ASize.
    if (FDono.TrimString) v = Aparar(v);
    // Fills with zeros on the left: "42" with size 6 becomes "000042". An empty value stays an
    // empty field, and a record carried over keeps its own length. Bytes can be counted as
    // characters because the text is ASCII.
    if (ASize > 0 && !FDono.ManterForma && !v.empty() && v.size() < static_cast<size_t>(ASize))
      FTexto.append(static_cast<size_t>(ASize) - v.size(), '0');
    FTexto.append(v);
    if (ASize > 0 && v.size() > static_cast<size_t>(ASize)) Excedeu(std::string_view(FTexto).substr(p0), ASize);
    return;
  }
  // The delimiter never reaches a field and control characters become blanks,
  // so a value cannot move the fields or split the line.
  if (delim.size() == 1) {
    // Copies up to the next delimiter or control character; the delimiter is dropped and a control
    // character leaves a blank, so with '|' the value "a|b", tab, "c" becomes "ab c".
    const char d = delim[0];
    size_t i = 0;
    while (i < AValue.size()) {
      size_t j = i;
      while (j < AValue.size() && AValue[j] != d && static_cast<unsigned char>(AValue[j]) >= 32) ++j;
      FTexto.append(AValue.data() + i, j - i);
      if (j < AValue.size() && AValue[j] != d) FTexto.push_back(' ');
      // Steps over the character that stopped the run, which was dropped or replaced just above.
      i = j + 1;
    }
  } else {
    std::string tmp;
    for (char c : AValue) tmp.push_back(static_cast<unsigned char>(c) < 32 ? ' ' : c);
    if (!delim.empty()) {
      for (size_t p = tmp.find(delim); p != std::string::npos; p = tmp.find(delim, p)) tmp.erase(p, delim.size());
    }
    FTexto.append(tmp);
  }
  // Done after the cleaning, so that control characters turned into blanks at either end go as
  // well. The p0 limits keep an all-blank value from eating into the delimiter before it.
  if (FDono.TrimString) {
    while (FTexto.size() > p0 && Branco(FTexto.back())) FTexto.pop_back();
    size_t k = p0;
    while (k < FTexto.size() && Branco(FTexto[k])) ++k;
    if (k > p0) FTexto.erase(p0, k - p0);
  }
  if (ASize > 0 && FTexto.size() > p0) {
    // The line is still UTF-8 here, so the size is compared in characters: "São" with size 5 has 3
    // and gets two zeros, although it takes 4 bytes.
    size_t n = ContarCaracteres(std::string_view(FTexto).substr(p0));
    if (n < static_cast<size_t>(ASize)) {
      if (!FDono.ManterForma) FTexto.insert(p0, static_cast<size_t>(ASize) - n, '0');
    } else if (n > static_cast<size_t>(ASize)) {
      Excedeu(std::string_view(FTexto).substr(p0), ASize);
    }
  }
}

// ANulo has no effect on a text: an empty value gives an empty field either way.
TLinhaTXT& TLinhaTXT::T(std::string_view AValue, int ASize, bool /*ANulo*/) {
  Delim();
  TextoCampo(AValue, ASize);
  return *this;
}

// Zero is written as "0", filled up to ASize, unless ANulo asks for an empty field: 7 with size 3
// gives "007". A number longer than ASize is written whole and reported.
TLinhaTXT& TLinhaTXT::N(int64_t AValue, int ASize, bool ANulo) {
  Delim();
  if (AValue == kEmptyInteger) [[unlikely]] {
    if (FDono.ManterForma) return *this;  // the file's empty field
    // Outside a carried-over record the empty marker counts as zero and so still follows ANulo
    // below.
    AValue = 0;
  }
  if (ANulo && AValue == 0) return *this;
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  int n = static_cast<int>(r.ptr - buf);
  if (ASize > 0 && n < ASize) FTexto.append(static_cast<size_t>(ASize - n), '0');
  FTexto.append(buf, r.ptr);
  if (ASize > 0 && n > ASize) Excedeu(std::string_view(buf, static_cast<size_t>(n)), ASize);
  return *this;
}

void TLinhaTXT::SemMascara(Currency AValue, int ADecimal, bool ANulo, int ASize) {
  // Mask "#" or empty: the digits without the separator.
  std::string dig;
  // 12,34 with two decimals becomes "12,34" and then "1234": the reader has to know the number of
  // decimals.
  ZAVaEFD::AcrescentarFixo(dig, AValue, ADecimal);
  std::erase(dig, ',');
  if (ANulo) {
    // Read back as a number so that ANulo acts on the rounded value: 0,004 with two decimals gives
    // "000", hence 0 and an empty field. Without ANulo the digits go through T, which keeps their
    // leading zeros.
    int64_t n = 0;
    std::from_chars(dig.data(), dig.data() + dig.size(), n);
    N(n, ASize, true);
  } else {
    T(dig, ASize);
  }
}

// Keeps the masks read lately, since the same few come back on record after record. A mask too
// long for a slot is read anew at each call.
ZAVaEFD::TMascaraDecimal TLinhaTXT::Mascara(std::string_view AMascara) {
  if (AMascara.size() > sizeof FMascaras[0].Texto) return ZAVaEFD::LerMascaraDecimal(AMascara);
  const int n = static_cast<int>(AMascara.size());
  for (const TMascaraGuardada& g : FMascaras) {
    if (g.Tamanho != n) continue;
    int i = 0;
    while (i < n && g.Texto[i] == AMascara[static_cast<size_t>(i)]) ++i;
    if (i == n) return g.Lida;
  }
  // No slot matched: the slots are overwritten in turn. Texto has no terminator, so Tamanho must
  // be stored with it for the comparison above to be right.
  TMascaraGuardada& g = FMascaras[FProximaMascara];
  FProximaMascara = (FProximaMascara + 1) % static_cast<int>(std::size(FMascaras));
  std::memcpy(g.Texto, AMascara.data(), AMascara.size());
  g.Tamanho = n;
  g.Lida = ZAVaEFD::LerMascaraDecimal(AMascara);
  return g.Lida;
}

void TLinhaTXT::Mascarar(Currency AValue, std::string_view AMascara, bool ADelim) {
  const ZAVaEFD::TMascaraDecimal m = Mascara(AMascara);
  // The direct form puts the delimiter in the same buffer as the number, so it needs a delimiter
  // of exactly one byte. Masks with thousands take the general path below.
  if (m.Direta && (!ADelim || FDono.Delimitador.size() == 1)) {
    // Filled from the end backwards. EscreverMascara needs 48 bytes, which leaves room for the
    // delimiter in front of the number.
    char buf[56];
    char* const fim = buf + sizeof buf;
    char* ini = ZAVaEFD::EscreverMascara(fim, AValue, m);
    if (ADelim) {
      *--ini = FDono.Delimitador[0];
      // The delimiter was written here and not by Delim, so the field number that Excedeu reports
      // is advanced by hand.
      ++FCampo;
    }
    FTexto.append(ini, static_cast<size_t>(fim - ini));
    return;
  }
  if (ADelim) Delim();
  // Reads the mask text again itself, as this function also handles the thousands that
  // EscreverMascara does not write.
  ZAVaEFD::AcrescentarMascara(FTexto, AValue, AMascara);
}

// A file's empty field carried in a number: empty again in a record carried
// over (ManterForma), zero otherwise.
bool TLinhaTXT::VazioDoArquivo(Currency& AValue) {
  if (!AValue.IsEmpty()) [[likely]]
    return false;
  if (FDono.ManterForma) return true;
  // AValue is a reference so that the caller goes on with a plain zero, and its own ANulo test
  // then applies to it.
  AValue = Currency();
  return false;
}

// For a double the empty field is marked by negative zero, which compares equal to 0 and differs
// only in its sign bit. Outside ManterForma it is treated as any other zero.
bool TLinhaTXT::VazioDoArquivo(double AValue) const {
  return AValue == 0 && std::signbit(AValue) && FDono.ManterForma;
}

TLinhaTXT& TLinhaTXT::D(Currency AValue, int ADecimal, bool ANulo, int ASize) {
  // Has to come before the ANulo test, because it may turn the empty marker into the zero that
  // test looks for.
  if (VazioDoArquivo(AValue)) return Vazio();
  if (ANulo && AValue.raw == 0) return Vazio();
  // More than two decimals bypass the writer's mask and are written with exactly ADecimal places.
  // Up to two, the mask decides the decimals; ADecimal and ASize then matter only in SemMascara.
  if (ADecimal > 2) return DF(AValue, ADecimal);
  const std::string& m = FDono.CurMascara;
  // The writer's mask is read again only when it changes (most fields are amounts under it).
  if (!FCurLida || !MesmoTexto(m, FCurTexto)) {
    FCurTexto = m;
    FCur = ZAVaEFD::LerMascaraDecimal(m);
    FCurSem = m.empty() || m == "#";
    FCurLida = true;
  }
  if (FCurSem) {
    SemMascara(AValue, ADecimal, ANulo, ASize);
    return *this;
  }
  // The same direct form as in Mascarar, repeated here to spare the search among the stored masks
  // for the most frequent kind of field.
  if (FCur.Direta && FDono.Delimitador.size() == 1) {
    char buf[56];
    char* const fim = buf + sizeof buf;
    char* ini = ZAVaEFD::EscreverMascara(fim, AValue, FCur);
    *--ini = FDono.Delimitador[0];
    ++FCampo;
    FTexto.append(ini, static_cast<size_t>(fim - ini));
    return *this;
  }
  // Reached with a mask that asks for thousands or a delimiter that is not a single byte.
  Mascarar(AValue, m, true);
  return *this;
}

TLinhaTXT& TLinhaTXT::D(double AValue, int ADecimal, bool ANulo, int ASize) {
  // ANulo is tested on the double itself. A tiny value such as 0.00001, lost in Currency's four
  // decimals, is not zero here and is written as "0,00" under the mask "#0.00"; that is why false
  // is passed on below.
  if ((ANulo && AValue == 0) || VazioDoArquivo(AValue)) return Vazio();
  // Stays a double on this path, because going through Currency would lose any decimal after the
  // fourth.
  if (ADecimal > 2) return DF(AValue, ADecimal);
  const std::string& m = FDono.CurMascara;
  if (m.empty() || m == "#") {
    SemMascara(Currency::FromDouble(AValue), ADecimal, ANulo, ASize);
    return *this;
  }
  return D(Currency::FromDouble(AValue), ADecimal, false, ASize);
}

// Uses the mask given for this field in place of CurMascara, with the same order of tests as D.
TLinhaTXT& TLinhaTXT::DM(Currency AValue, std::string_view AMascara, bool ANulo) {
  if (VazioDoArquivo(AValue)) return Vazio();
  if (ANulo && AValue.raw == 0) return Vazio();
  Mascarar(AValue, AMascara, true);
  return *this;
}

TLinhaTXT& TLinhaTXT::DM(double AValue, std::string_view AMascara, bool ANulo) {
  if ((ANulo && AValue == 0) || VazioDoArquivo(AValue)) return Vazio();
  // ANulo has been settled on the double above, so a value that only becomes zero as Currency is
  // still written.
  return DM(Currency::FromDouble(AValue), AMascara, false);
}

TLinhaTXT& TLinhaTXT::DF(double AValue, int ADecimal, bool ANulo) {
  // The delimiter goes first in every case, so returning early leaves an empty field and the later
  // fields keep their positions.
  Delim();
  if ((ANulo && AValue == 0) || VazioDoArquivo(AValue)) return *this;
  ZAVaEFD::AcrescentarFixoDireto(FTexto, AValue, ADecimal);
  return *this;
}

TLinhaTXT& TLinhaTXT::DF(Currency AValue, int ADecimal, bool ANulo) {
  Delim();
  if (VazioDoArquivo(AValue)) return *this;
  if (ANulo && AValue.raw == 0) return *this;
  ZAVaEFD::AcrescentarFixoDireto(FTexto, AValue, ADecimal);
  return *this;
}

// ANulo is not consulted: a zero date leaves the field empty with either setting.
TLinhaTXT& TLinhaTXT::DT(TDateTime AValue, bool /*ANulo*/) {
  Delim();
  // A zero date is "no date": never written as 30121899.
  if (AValue == 0) return *this;
  ZAVaEFD::AcrescentarDDMMAAAA(FTexto, AValue);
  return *this;
}

TLinhaTXT& TLinhaTXT::VL(const std::optional<double>& AValue, int ASize, int ADecimal) {
  // A missing value is an empty field, while a zero that is present is written as zero, since D is
  // called with ANulo false.
  if (!AValue) return Vazio();
  return D(*AValue, ADecimal, false, ASize);
}

// True means the field is already in the line and the caller must write nothing more. A value that
// has a form of its own goes in through Escrever, past masks, decimals and sizes.
bool TLinhaTXT::ComoLido(const TDecimal& AValue) {
  if (AValue.Vazio()) {
    Vazio();
    return true;
  }
  if (!AValue.TemForma()) return false;
  Delim();
  AValue.Escrever(FTexto);
  return true;
}

TLinhaTXT& TLinhaTXT::D(const TDecimal& AValue, int ADecimal, bool ANulo, int ASize) {
  if (ComoLido(AValue)) return *this;
  // An amount held as Currency stays in whole ten-thousandths and never passes through a double,
  // which could change how a half is rounded.
  if (AValue.Estado == TDecimal::TEstado::Moeda) return D(AValue.ToCurrency(), ADecimal, ANulo, ASize);
  return D(AValue.ToDouble(), ADecimal, ANulo, ASize);
}

TLinhaTXT& TLinhaTXT::DM(const TDecimal& AValue, std::string_view AMascara, bool ANulo) {
  if (ComoLido(AValue)) return *this;
  if (AValue.Estado == TDecimal::TEstado::Moeda) return DM(AValue.ToCurrency(), AMascara, ANulo);
  return DM(AValue.ToDouble(), AMascara, ANulo);
}

TLinhaTXT& TLinhaTXT::DF(const TDecimal& AValue, int ADecimal, bool ANulo) {
  if (ComoLido(AValue)) return *this;
  if (AValue.Estado == TDecimal::TEstado::Moeda) return DF(AValue.ToCurrency(), ADecimal, ANulo);
  return DF(AValue.ToDouble(), ADecimal, ANulo);
}

TLinhaTXT& TLinhaTXT::VL(const TDecimal& AValue, int ASize, int ADecimal) {
  if (ComoLido(AValue)) return *this;
  return D(AValue.ToDouble(), ADecimal, false, ASize);
}

// Copied as it is, without the cleaning, filling or size check of T, so ACodigo must not contain
// the delimiter or a line break.
TLinhaTXT& TLinhaTXT::C(std::string_view ACodigo) {
  Delim();
  FTexto.append(ACodigo);
  return *this;
}

// Just the delimiter: the next field's own delimiter, or the closing one, follows at once and
// shows the field as empty.
TLinhaTXT& TLinhaTXT::Vazio() {
  Delim();
  return *this;
}

// ---------------------------------------------------------------- TZAVaTXTClass

TZAVaTXTClass::TZAVaTXTClass() : FLinha(*this) {}
TZAVaTXTClass::~TZAVaTXTClass() = default;

// Returns the line's position among the lines pending in the buffer, or -1 for an empty text,
// which is neither written nor counted. Up to this point lines are UTF-8; FConteudo holds
// Windows-1252 with CR LF after each line.
int TZAVaTXTClass::Add(std::string_view AString, bool AddDelimiter) {
  std::string_view s = TrimString ? Aparar(AString) : AString;
  if (s.empty()) return -1;
  AcrescentarAnsi(FConteudo, s);
  if (AddDelimiter) AcrescentarAnsi(FConteudo, Delimitador);
  FConteudo.append("\r\n", 2);
  // Counted from the text as it is finally added, so a code changed by a write event is counted
  // under the new one.
  FContagem.Contar(CodigoDaLinha(s, Delimitador));
  ++FLinhasGravadas;
  // Taken before the flush below, which sets FPendentes back to zero.
  int indice = FPendentes++;
  if (FLinhasBuffer > 0 && FPendentes >= FLinhasBuffer) WriteBuffer();
  return indice;
}

TZAVaTXTClass::TLinhasGravadas TZAVaTXTClass::Entregar() {
  // A copy of the lines' size: the buffer keeps its room for the next ones.
  TLinhasGravadas r{std::string(FConteudo), FLinhasGravadas, std::move(FContagem), FLinhasProntas};
  FConteudo.clear();
  // FContagem has just been moved from; Limpar gives it a defined empty state again, FUltimo
  // included, before the next line is counted.
  FContagem.Limpar();
  FPendentes = 0;
  FLinhasGravadas = 0;
  FLinhasProntas = 0;
  return r;
}

// Counterpart of Entregar: lines built in one object join another with their counts. Calls must
// come in file order, as the lines go in right after those already here.
void TZAVaTXTClass::Acrescentar(TLinhasGravadas&& ALinhas) {
  FContagem.Somar(ALinhas.Contagem);
  FLinhasGravadas += ALinhas.Linhas;
  FLinhasProntas += ALinhas.Prontas;
  // Both conditions matter: WriteBuffer empties FConteudo only when there is a line limit. Without
  // one, the lines join the buffer and wait for a later WriteBuffer.
  if (FSaida && FLinhasBuffer > 0) {
    // The buffer goes out now, and the lines after it from where they lie:
    // the same bytes in the same order, without copying them twice.
    if (!FConteudo.empty()) WriteBuffer();
    FSaida->Escrever(std::move(ALinhas.Conteudo));
    return;
  }
  FConteudo.append(ALinhas.Conteudo);
  FPendentes += ALinhas.Linhas;
  if (FLinhasBuffer > 0 && FPendentes >= FLinhasBuffer) WriteBuffer();
}

// Takes bytes already in their final form, Windows-1252 with line ends, and adds them unchecked.
// ALinhas and the two parallel arrays must agree with the text, because block totals and block 9
// rest on them and nothing here counts the lines.
void TZAVaTXTClass::AcrescentarProntas(std::string_view AConteudo, int ALinhas, const char* const* ACodigos,
                                       const int* AQuantidades, int ACodigosCount) {
  for (int i = 0; i < ACodigosCount; ++i)
    if (AQuantidades[i] > 0) FContagem.Contar(ACodigos[i], AQuantidades[i]);
  FLinhasGravadas += ALinhas;
  FLinhasProntas += ALinhas;
  if (FSaida && FLinhasBuffer > 0) {
    // As lines handed over (Acrescentar): the buffer goes out, then these,
    // which the output copies only into a chunk not yet full.
    if (!FConteudo.empty()) WriteBuffer();
    FSaida->Escrever(AConteudo);
    return;
  }
  FConteudo.append(AConteudo);
  FPendentes += ALinhas;
  if (FLinhasBuffer > 0 && FPendentes >= FLinhasBuffer) WriteBuffer();
}

// The event works on the record line itself, before it is closed. If it leaves the text empty, Add
// writes and counts nothing and returns -1.
int TZAVaTXTClass::GravaLinha(const TWriteRegistroEvent& AEvento) {
  if (AEvento) AEvento(FLinha.FTexto);
  return Add(FLinha.FTexto, true);
}

void TZAVaTXTClass::EventoLinha(const TWriteRegistroEvent& AEvento) {
  if (!AEvento) return;
  // A text of its own, not FLinha, so a record line under construction is left alone.
  std::string linha;
  AEvento(linha);
  if (!linha.empty()) Add(linha, true);
}

// Asks as EventoLinha does but hands the answer back instead of adding it; without an event the
// answer is empty.
std::string TZAVaTXTClass::PerguntarLinha(const TWriteRegistroEvent& AEvento) {
  std::string linha;
  if (AEvento) AEvento(linha);
  return linha;
}

// The same test Add makes, for knowing beforehand whether a text would become a line.
bool TZAVaTXTClass::LinhaValida(std::string_view AString) const {
  return !(TrimString ? Aparar(AString) : AString).empty();
}

// Sends the pending bytes to the output when one is set, otherwise appends them to the file named
// by FNomeArquivo. Errors are raised before the buffer is cleared, so its text is still in memory
// after a failure.
void TZAVaTXTClass::WriteBuffer() {
  if (FSaida) {
    FSaida->Escrever(FConteudo);
  } else {
    if (FNomeArquivo.empty()) throw EZAVaTXTClassErro("\"NomeArquivo\" não especificado");
    // O_APPEND makes each flush follow the one before, and also keeps whatever an existing file
    // held; Reset is what removes an old file.
    int fd = ::open(FNomeArquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
      throw EZAVaTXTClassErro("Não foi possível abrir o arquivo \"" + FNomeArquivo + "\": " + std::strerror(errno));
    // Fails at once instead of waiting when another open of the file holds the lock. The lock goes
    // when the descriptor is closed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Kept aside because close may overwrite errno before the message is made.
      int e = errno;
      ::close(fd);
      throw EZAVaTXTClassErro("Não foi possível abrir o arquivo \"" + FNomeArquivo + "\": " + std::strerror(e));
    }
    const char* p = FConteudo.data();
    size_t resta = FConteudo.size();
    // write may take only part of the bytes, so it goes on from where it stopped; a call
    // interrupted by a signal is simply repeated.
    while (resta > 0) {
      ssize_t n = ::write(fd, p, resta);
      if (n < 0) {
        if (errno == EINTR) continue;
        int e = errno;
        ::close(fd);
        throw EZAVaTXTClassErro("Não foi possível gravar o arquivo \"" + FNomeArquivo + "\": " + std::strerror(e));
      }
      p += n;
      resta -= static_cast<size_t>(n);
    }
    ::close(fd);
  }
  // With a limit of 0 the text stays in memory after being written, so Conteudo can still show it.
  if (FLinhasBuffer > 0) LimparConteudo();
}

void TZAVaTXTClass::LoadFromFile() {
  if (FNomeArquivo.empty()) throw EZAVaTXTClassErro("\"Nome do Arquivo\" não especificado");
  std::ifstream f(FNomeArquivo, std::ios::binary);
  if (!f) throw EZAVaTXTClassErro("Não foi possível abrir o arquivo \"" + FNomeArquivo + "\"");
  // The file is read in full before the buffer is emptied, so a file that cannot be opened leaves
  // the content as it was.
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  LimparConteudo();
  size_t i = 0;
  while (i < bytes.size()) {
    size_t j = bytes.find('\n', i);
    if (j == std::string::npos) j = bytes.size();
    // Accepts lines ending in LF or CR LF and stores them all with CR LF, adding one to a last
    // line that lacks it. The bytes are not converted, as the buffer is Windows-1252 already.
    // Empty lines are kept, and the record counts are not changed.
    size_t f2 = j;
    if (f2 > i && bytes[f2 - 1] == '\r') --f2;
    FConteudo.append(bytes, i, f2 - i);
    FConteudo.append("\r\n", 2);
    ++FPendentes;
    i = j + 1;
  }
}

void TZAVaTXTClass::Reset() {
  LimparConteudo();
  if (!FNomeArquivo.empty()) {
    // With an error code, a file that is not there raises nothing.
    std::error_code ec;
    std::filesystem::remove(FNomeArquivo, ec);
  }
}

// Leaves the record and line counts alone: it runs at each flush, and the totals must cover the
// lines already sent out.
void TZAVaTXTClass::LimparConteudo() {
  FConteudo.clear();
  FPendentes = 0;
}

// Shows only what is still in memory, turned back into UTF-8; lines flushed earlier are no longer
// in it.
std::vector<std::string> TZAVaTXTClass::Conteudo() const {
  std::vector<std::string> r;
  size_t i = 0;
  while (i < FConteudo.size()) {
    size_t j = FConteudo.find("\r\n", i);
    if (j == std::string::npos) j = FConteudo.size();
    r.push_back(tv::Win1252ToUtf8(std::string_view(FConteudo).substr(i, j - i)));
    i = j + 2;
  }
  return r;
}

void TZAVaTXTClass::ZerarContagens() {
  FContagem.Limpar();
  FLinhasGravadas = 0;
}

// ACondicao true means all is well. A failed check only calls the handler: nothing is raised here,
// so writing goes on unless the handler itself stops it.
void TZAVaTXTClass::Check(bool ACondicao, std::string_view AMsg) {
  if (ACondicao || !OnError) return;
  OnError(std::string(AMsg));
}

void TZAVaTXTClass::Check(bool ACondicao, std::string_view AMsg, std::initializer_list<std::string_view> AFmt) {
  // Tested before formatting, so checks that pass cost no text building.
  if (ACondicao || !OnError) return;
  OnError(Formatar(AMsg, AFmt));
}

// ---------------------------------------------------------------- the original formatter forms

std::string TZAVaTXTClass::LFill(std::string_view Value, int Size, bool Nulo, char Caracter) {
  // These forms build a line without calling Iniciar, so the result is one delimiter followed by
  // the one field, ready to be joined to others.
  TLinhaTXT l(*this);
  l.T(Value, Size, Nulo);
  if (Caracter != '0' && Size > 0) {
    std::string& t = l.Texto();
    size_t p = Delimitador.size();
    while (p < t.size() && t[p] == '0') t[p++] = Caracter;
  }
  return std::move(l.Texto());
}

std::string TZAVaTXTClass::LFill(double Value, int Size, int Decimal, bool Nulo, char /*Caracter*/,
                                 std::string_view Mascara) {
  TLinhaTXT l(*this);
  // A mask given in the call wins over CurMascara. Under a real mask the decimals come from it;
  // Decimal and Size count only for an empty mask or "#".
  std::string_view m = Mascara.empty() ? std::string_view(CurMascara) : Mascara;
  if (Nulo && Value == 0) return std::move(l.Vazio().Texto());
  if (m.empty() || m == "#") {
    l.SemMascara(Currency::FromDouble(Value), Decimal, Nulo, Size);
    return std::move(l.Texto());
  }
  return std::move(l.DM(Value, m).Texto());
}

std::string TZAVaTXTClass::LFill(int64_t Value, int Size, bool Nulo, char /*Caracter*/) {
  TLinhaTXT l(*this);
  return std::move(l.N(Value, Size, Nulo).Texto());
}

std::string TZAVaTXTClass::LFillData(TDateTime Value, std::string_view /*Mask*/, bool Nulo) {
  TLinhaTXT l(*this);
  return std::move(l.DT(Value, Nulo).Texto());
}

std::string TZAVaTXTClass::DFill(double Value, int Decimal, bool Nulo) {
  TLinhaTXT l(*this);
  return std::move(l.DF(Value, Decimal, Nulo).Texto());
}

std::string TZAVaTXTClass::VLFill(const std::optional<double>& Value, int Size, int Decimal, char Caracter,
                                  std::string_view Mascara) {
  // The delimiter alone, which reads as an empty field. A zero that is present is written, as Nulo
  // is passed as false.
  if (!Value) return Delimitador;
  return LFill(*Value, Size, Decimal, false, Caracter, Mascara);
}

std::string TZAVaTXTClass::VDFill(const std::optional<double>& Value, int Decimal) {
  if (!Value) return Delimitador;
  return DFill(*Value, Decimal, false);
}

// Fits the text to Size characters, cutting or filling on the right, where LFill fills on the left
// and never cuts. With Size 0 the length is left as it is.
std::string TZAVaTXTClass::RFill(std::string_view Value, int Size, char Caracter) {
  std::string v(TrimString ? Aparar(Value) : Value);
  size_t n = ContarCaracteres(v);
  if (Size > 0 && n > static_cast<size_t>(Size)) {
    // Looks for the byte where character Size + 1 starts, so the cut never falls inside a UTF-8
    // character: "São" cut to 2 keeps the 3 bytes of "Sã".
    size_t cont = 0, i = 0;
    for (; i < v.size(); ++i) {
      if ((static_cast<unsigned char>(v[i]) & 0xC0) != 0x80) {
        if (cont == static_cast<size_t>(Size)) break;
        ++cont;
      }
    }
    v.resize(i);
  } else if (Size > 0) {
    v.append(static_cast<size_t>(Size) - n, Caracter);
  }
  // With '?' as filler the blanks inside the value become '?' as well, not just the added places.
  if (Caracter == '?')
    for (char& c : v)
      if (c == ' ') c = '?';
  return Delimitador + v;
}

// ---------------------------------------------------------------- TZAVaSPED

void TZAVaSPED::LimpaRegistros() {
  // The order matters to the two hooks: the first still finds the lines and counts in place, the
  // second finds them cleared.
  AntesLimparRegistros();
  LimparConteudo();
  ZerarContagens();
  AposLimparRegistros();
}

bool TZAVaSPED::APartirDe(int AAno, int AMes, int ADia) const {
  // The time of day is cut from DT_INI, and a period starting on the very day given already
  // counts.
  return std::trunc(DT_INI) >= ZAVaEFD::Data(AAno, AMes, ADia);
}

// ---------------------------------------------------------------- number and date texts

namespace ZAVaEFD {

// Gives a day number counted from 30/12/1899, the base of TDateTime, in which 01/01/1970 is 25569.
TDateTime Data(int AAno, int AMes, int ADia) {
  // Day and month beyond their range carry over (the gates compute edges).
  return static_cast<TDateTime>(tv::DaysFromCivil(AAno, static_cast<unsigned>(AMes), static_cast<unsigned>(ADia)) + 25569);
}

void AcrescentarDDMMAAAA(std::string& AOut, TDateTime AValue) {
  int y, m, d;
  // The time of day is dropped before decoding, so a date with hours gives the same text as the
  // plain date.
  tv::DecodeDate(std::trunc(AValue), y, m, d);
  char buf[8] = {static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10),
                 static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10),
                 '0', '0', '0', '0'};
  int a = y < 0 ? -y : y;
  // Always four year digits, filled from the right: year 800 becomes "0800", and of a longer year
  // the last four digits remain.
  for (int i = 7; i >= 4; --i) {
    buf[i] = static_cast<char>('0' + a % 10);
    a /= 10;
  }
  AOut.append(buf, 8);
}

void AcrescentarFixo(std::string& AOut, double AValue, int ADecimais) {
  if (ADecimais < 0) ADecimais = 0;
  // Infinity and NaN have no digits to take apart below, so they are written as zero.
  if (!std::isfinite(AValue)) AValue = 0;
  // 15 significant digits, then halves away from zero on those digits.
  char buf[40];
  // Rounding to 15 digits first hides the binary error: 1.005 is stored slightly below itself but
  // gives 100500000000000, so with two decimals the digit 5 rounds it up to "1,01".
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(AValue), std::chars_format::scientific, 14);
  char dig[17];
  int nd = 0;
  dig[nd++] = buf[0];
  const char* p = buf + 2;
  while (p < r.ptr && *p != 'e') dig[nd++] = *p++;
  int exp = 0;
  // from_chars accepts a minus sign but not a plus, so the plus is skipped.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exp);
  int pontos = exp + 1;  // digits before the decimal point
  // How many of the digits survive. It is negative when the value starts beyond the digit next to
  // the last decimal: 0.001 with one decimal gives -2 + 1 = -1, so nothing is kept and "0,0"
  // results.
  int manter = pontos + ADecimais;
  char ds[40];
  int len = 0;
  if (manter < 0) {
    len = 0;
  } else if (manter >= nd) {
    for (int i = 0; i < nd; ++i) ds[len++] = dig[i];
  } else {
    // The first digit dropped decides. With none kept it can still produce one: 0.06 with one
    // decimal has manter 0 and a 6, which becomes the digit 1 and "0,1".
    bool sobe = dig[manter] >= '5';
    for (int i = 0; i < manter; ++i) ds[len++] = dig[i];
    if (sobe) {
      // Carries over the nines. When all were nines a 1 goes in front and the point moves: 9.996
      // with two decimals goes from "999" to "1000" with two integer digits, so "10,00".
      int i = len - 1;
      while (i >= 0 && ds[i] == '9') ds[i--] = '0';
      if (i >= 0) {
        ++ds[i];
      } else {
        std::memmove(ds + 1, ds, static_cast<size_t>(len));
        ds[0] = '1';
        ++len;
        ++pontos;
      }
    }
  }
  // Judged after rounding, so that a small negative value comes out as "0,00" and not "-0,00".
  bool zero = true;
  for (int i = 0; i < len; ++i)
    if (ds[i] != '0') zero = false;
  if (AValue < 0 && !zero) AOut.push_back('-');
  if (pontos <= 0 || len == 0) {
    AOut.push_back('0');
  } else {
    bool algum = false;
    for (int i = 0; i < pontos; ++i) {
      char c = i < len ? ds[i] : '0';
      // Leading zeros are skipped, except the last integer digit, which must be written.
      if (c == '0' && !algum && i + 1 < pontos) continue;
      algum = true;
      AOut.push_back(c);
    }
  }
  if (ADecimais > 0) {
    AOut.push_back(',');
    for (int i = 0; i < ADecimais; ++i) {
      // Places before the first digit kept, where idx is negative, and places after the last one
      // are zeros: 0.05 has pontos -1, so its decimals read index -1 and 0 and give "05".
      int idx = pontos + i;
      AOut.push_back(idx >= 0 && idx < len ? ds[idx] : '0');
    }
  }
}

void AcrescentarFixo(std::string& AOut, Currency AValue, int ADecimais) {
  if (ADecimais < 0) ADecimais = 0;
  const bool neg = AValue.raw < 0;
  // Negated as unsigned, which is also right for the lowest int64 value, whose positive
  // counterpart does not fit in an int64.
  uint64_t a = neg ? 0 - static_cast<uint64_t>(AValue.raw) : static_cast<uint64_t>(AValue.raw);
  uint64_t inteiro, frac;
  // Currency has four decimals; any asked for beyond them are added as zeros at the end.
  int casas = ADecimais > 4 ? 4 : ADecimais;
  uint64_t div = static_cast<uint64_t>(kPot10[4 - casas]);
  // 12,345 is raw 123450; for two decimals div is 100, q is 1234 and the rest 50 is exactly half,
  // so q becomes 1235 and the text "12,35".
  uint64_t q = a / div, resto = a % div;
  if (2 * resto >= div && div > 1) ++q;  // halves away from zero
  inteiro = q / static_cast<uint64_t>(kPot10[casas]);
  frac = q % static_cast<uint64_t>(kPot10[casas]);
  if (neg && q != 0) AOut.push_back('-');
  AcrescentarDigitos(AOut, inteiro, 1);
  if (ADecimais > 0) {
    AOut.push_back(',');
    if (casas > 0) AcrescentarDigitos(AOut, frac, casas);
    if (ADecimais > casas) AOut.append(static_cast<size_t>(ADecimais - casas), '0');
  }
}

void AcrescentarMascara(std::string& AOut, Currency AValue, std::string_view AMascara) {
  const TMascara m = LerMascara(AMascara);
  // Limited to 8 decimals by the size of fr, of which at most the first four can come from the
  // value.
  const int k = m.Fixas + m.Opcionais > 8 ? 8 : m.Fixas + m.Opcionais;
  const int casas = k > 4 ? 4 : k;
  const bool neg = AValue.raw < 0;
  uint64_t a = neg ? 0 - static_cast<uint64_t>(AValue.raw) : static_cast<uint64_t>(AValue.raw);
  uint64_t div = static_cast<uint64_t>(kPot10[4 - casas]);
  uint64_t q = a / div, resto = a % div;
  // Unlike AcrescentarFixo, an exact half goes to the even neighbour: 0,125 gives q 12 and stays
  // "0,12", while 0,135 gives 13 and becomes "0,14".
  if (div > 1 && (2 * resto > div || (2 * resto == div && (q & 1)))) ++q;  // halves to even
  uint64_t inteiro = q / static_cast<uint64_t>(kPot10[casas]);
  uint64_t frac = q % static_cast<uint64_t>(kPot10[casas]);
  char fr[8] = {};  // g++ -O3 cannot tell every read is of a digit written above
  int nf = 0;
  for (int i = casas - 1; i >= 0; --i) {
    fr[i] = static_cast<char>('0' + frac % 10);
    frac /= 10;
  }
  nf = casas;
  while (nf < k && nf < 8) fr[nf++] = '0';
  // Optional decimals are dropped while they are trailing zeros, but never below the fixed ones:
  // 1,5 under "#0.00##" goes from "5000" to "50", hence "1,50". When none remain, the comma is
  // left out too.
  int mostrar = nf;
  while (mostrar > m.Fixas && fr[mostrar - 1] == '0') --mostrar;
  if (neg && q != 0) AOut.push_back('-');
  AcrescentarInteiroMascara(AOut, inteiro, m);
  if (mostrar > 0) {
    AOut.push_back(',');
    AOut.append(fr, static_cast<size_t>(mostrar));
  }
}

TMascaraDecimal LerMascaraDecimal(std::string_view AMascara) {
  TMascaraDecimal r = LerMascara(AMascara);
  // Direta marks the masks EscreverMascara can write: it puts in no thousands separators, and 24
  // integer places, comma, 8 decimals and sign fit in its 48 bytes.
  r.Direta = !r.Milhar && r.MinInteiros <= 24;
  r.DuasCasas = r.Direta && r.Fixas == 2 && r.Opcionais == 0 && r.MinInteiros == 1;
  return r;
}

namespace {
constexpr char kPares[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Digits of v (none for zero) at the end of a 20-byte buffer; returns their start.
inline char* DigitosAoFim(char* AFim, uint64_t v) {
  // Two digits per division, from the right: 12345 writes "45", then "23", then the single "1".
  // Zero writes nothing, so callers add a '0' where they need one.
  while (v >= 100) {
    const unsigned r = static_cast<unsigned>(v % 100);
    v /= 100;
    AFim -= 2;
    std::memcpy(AFim, kPares + 2 * r, 2);
  }
  if (v >= 10) {
    AFim -= 2;
    std::memcpy(AFim, kPares + 2 * v, 2);
  } else if (v > 0) {
    *--AFim = static_cast<char>('0' + v);
  }
  return AFim;
}

// Rounds the ten-thousandths to ACasas decimals (constant divisors).
template <int ACasas>
uint64_t Arredondar(uint64_t a, bool APar, uint64_t& AFrac) {
  constexpr uint64_t div = static_cast<uint64_t>(kPot10[4 - ACasas]);
  // With two decimals, a = 1250 gives q 12 and a rest of exactly half: APar keeps the even 12,
  // otherwise it becomes 13. AFrac takes those decimals and the integer part 0 is returned.
  uint64_t q = a / div;
  if constexpr (div > 1) {
    const uint64_t resto = a % div;
    if (APar ? (2 * resto > div || (2 * resto == div && (q & 1))) : 2 * resto >= div) ++q;
  }
  AFrac = q % static_cast<uint64_t>(kPot10[ACasas]);
  return q / static_cast<uint64_t>(kPot10[ACasas]);
}

// Integer part of a (ten-thousandths) rounded to ACasas decimals, those decimals in AFrac.
uint64_t Arredondar(uint64_t a, int ACasas, bool APar, uint64_t& AFrac) {
  // Turns the run-time number of decimals into a template constant, which lets the compiler
  // replace the divisions. Any value outside 0 to 3 is handled as 4.
  switch (ACasas) {
    case 0: return Arredondar<0>(a, APar, AFrac);
    case 1: return Arredondar<1>(a, APar, AFrac);
    case 2: return Arredondar<2>(a, APar, AFrac);
    case 3: return Arredondar<3>(a, APar, AFrac);
    default: return Arredondar<4>(a, APar, AFrac);
  }
}
}  // namespace

// The masked text written backwards so that it ends at AFim (at least 48
// bytes after the buffer's start); returns its start. Built in one buffer and
// appended at once: per-character appends cost more than the formatting.
char* EscreverMascara(char* AFim, Currency AValue, const TMascaraDecimal& m) {
  if (m.DuasCasas) {
    // "#0.00": halves to even on the hundredths, at least one integer digit.
    const bool neg = AValue.raw < 0;
    const uint64_t a = neg ? 0 - static_cast<uint64_t>(AValue.raw) : static_cast<uint64_t>(AValue.raw);
    // Raw 123450 gives q 1234 and a rest of 50; 1234 is even and stays, so the text is "12,34",
    // where AcrescentarFixo gives "12,35".
    uint64_t q = a / 100;
    const uint64_t resto = a % 100;
    if (resto > 50 || (resto == 50 && (q & 1))) ++q;
    char* o = AFim - 2;
    std::memcpy(o, kPares + 2 * (q % 100), 2);
    *--o = ',';
    const uint64_t inteiro = q / 100;
    if (inteiro == 0)
      *--o = '0';
    else
      o = DigitosAoFim(o, inteiro);
    // q is tested after rounding, so -0,004 is written as "0,00" without a sign.
    if (neg && q != 0) *--o = '-';
    return o;
  }
  // The same limits and rounding as AcrescentarMascara; the two must agree, since the mask alone
  // decides which of them writes a field.
  const int k = m.Fixas + m.Opcionais > 8 ? 8 : m.Fixas + m.Opcionais;
  const int casas = k > 4 ? 4 : k;
  const bool neg = AValue.raw < 0;
  const uint64_t a = neg ? 0 - static_cast<uint64_t>(AValue.raw) : static_cast<uint64_t>(AValue.raw);
  uint64_t frac;
  const uint64_t inteiro = Arredondar(a, casas, true, frac);
  const bool nulo = inteiro == 0 && frac == 0;
  char* o = AFim;
  // Up to four fixed decimals all come from the value, so casas equals Fixas and there is nothing
  // to fill or trim.
  if (m.Opcionais == 0 && m.Fixas <= 4) {
    // Only fixed decimals (the usual "#0.00"): every one is written, none trimmed.
    if (casas == 2) {
      o -= 2;
      std::memcpy(o, kPares + 2 * frac, 2);
      *--o = ',';
    } else if (casas > 0) {
      for (int i = 0; i < casas; ++i) {
        *--o = static_cast<char>('0' + frac % 10);
        frac /= 10;
      }
      *--o = ',';
    }
    // Marks the end of the integer part, so the zero filling after it counts only integer digits.
    // With MinInteiros 0 and a value below one, the text starts at the comma.
    char* const fimInteiro = o;
    o = DigitosAoFim(o, inteiro);
    while (fimInteiro - o < m.MinInteiros) *--o = '0';
    if (neg && !nulo) *--o = '-';
    return o;
  }
  char fr[8] = {};  // g++ -O3 cannot tell every read is of a digit written above
  for (int i = casas - 1; i >= 0; --i) {
    fr[i] = static_cast<char>('0' + frac % 10);
    frac /= 10;
  }
  // Decimals beyond the four of Currency are zeros, and the optional ones among them are trimmed
  // again just below.
  int nf = casas;
  while (nf < k) fr[nf++] = '0';
  int mostrar = nf;
  while (mostrar > m.Fixas && fr[mostrar - 1] == '0') --mostrar;
  if (mostrar > 0) {
    for (int i = mostrar - 1; i >= 0; --i) *--o = fr[i];
    *--o = ',';
  }
  char* const fimInteiro = o;
  o = DigitosAoFim(o, inteiro);
  while (fimInteiro - o < m.MinInteiros) *--o = '0';
  if (neg && !nulo) *--o = '-';
  return o;
}

// Only for a mask whose Direta is set: EscreverMascara ignores Milhar, and the buffer has just the
// 48 bytes it requires.
void AcrescentarMascaraDireta(std::string& AOut, Currency AValue, const TMascaraDecimal& m) {
  char buf[48];
  char* const fim = buf + sizeof buf;
  const char* ini = EscreverMascara(fim, AValue, m);
  AOut.append(ini, static_cast<size_t>(fim - ini));
}

void AcrescentarFixoDireto(std::string& AOut, double AValue, int ADecimais) {
  // Values that are not finite, and decimals outside 0 to 15, go to the slower form, which turns
  // them into zero or copes with the count.
  if (!std::isfinite(AValue) || ADecimais < 0 || ADecimais > 15) {
    AcrescentarFixo(AOut, AValue, ADecimais);
    return;
  }
  tv::AppendFixed(AOut, AValue, ADecimais, ',');
}

void AcrescentarFixoDireto(std::string& AOut, Currency AValue, int ADecimais) {
  if (ADecimais < 0) ADecimais = 0;
  const bool neg = AValue.raw < 0;
  const uint64_t a = neg ? 0 - static_cast<uint64_t>(AValue.raw) : static_cast<uint64_t>(AValue.raw);
  const int casas = ADecimais > 4 ? 4 : ADecimais;
  uint64_t frac;
  const uint64_t inteiro = Arredondar(a, casas, false, frac);  // halves away from zero
  // Beyond 24 decimals the digit-by-digit form takes over, which keeps the text below well within
  // its 64 bytes.
  if (ADecimais > 24) {
    AcrescentarFixo(AOut, AValue, ADecimais);
    return;
  }
  char buf[64];
  char* const fim = buf + sizeof buf;
  char* o = fim;
  // The buffer is filled from the end, so the zeros past the fourth decimal come first: 1,5 with
  // six decimals writes "00", then "5000" before it, giving "1,500000".
  for (int i = casas; i < ADecimais; ++i) *--o = '0';
  const bool nulo = inteiro == 0 && frac == 0;
  for (int i = 0; i < casas; ++i) {
    *--o = static_cast<char>('0' + frac % 10);
    frac /= 10;
  }
  if (ADecimais > 0) *--o = ',';
  if (inteiro == 0)
    *--o = '0';
  else
    o = DigitosAoFim(o, inteiro);
  // nulo is taken from the rounded parts, so a negative value that rounds to zero carries no sign.
  if (neg && !nulo) *--o = '-';
  AOut.append(o, static_cast<size_t>(fim - o));
}

}  // namespace ZAVaEFD
