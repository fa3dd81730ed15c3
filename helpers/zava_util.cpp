// Numbers, padding, filters, conversions, search and versions.
#include "helpers/zava_util.h"

#include <algorithm>
#include <type_traits>
#include <cmath>

#include "helpers/busca_texto.h"
#include "helpers/number_format.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"

namespace ZAVaUtil {

namespace {

// Stands in for an empty mask in AcrescentarDecimalBr: thousands grouped, two decimals.
constexpr std::string_view kMascaraPadrao = ",0.00";

// Decimals of a plain mask ("0.00", ",0.00", "#0.00", "#,##0.00", "0"):
// -1 when the mask is anything else. `milhar` tells whether it groups.
int MascaraSimples(std::string_view m, bool& milhar) {
  // In "#,##0.00" the comma sets `milhar`, the 0 sets `zero`, the loop stops at the point and the
  // two zeros after it give 2. A '#' after a 0 makes the mask not plain. `milhar` may be set even
  // when -1 comes back, so it counts only with a result of 0 or more.
  milhar = false;
  size_t i = 0;
  bool zero = false;
  for (; i < m.size() && m[i] != '.'; ++i) {
    if (m[i] == ',')
      milhar = true;
    else if (m[i] == '0')
      zero = true;
    else if (m[i] != '#' || zero)
      return -1;
  }
  // A mask with no 0 before the point, such as "#.00", is left to the general formatter.
  if (!zero) return -1;
  if (i == m.size()) return 0;
  int decimais = 0;
  // Optional decimals such as "0.0#" are not plain either; "0." gives 0.
  for (++i; i < m.size(); ++i, ++decimais)
    if (m[i] != '0') return -1;
  return decimais;
}

// Turns a 0-based byte offset into a 1-based character position. In "ção" the "o" is at byte 4,
// after two characters of two bytes, so the result is 3.
size_t PosicaoEmCaracteres(std::string_view texto, size_t byte) {
  return tv::Utf8IndexOf(texto, byte) + 1;
}

}  // namespace

// ---- Numbers ----------------------------------------------------------------

TFormatSettings CopiarFormatoLocal() { return tv::ProcessFormatSettings(); }
void CopiarFormatoLocal(TFormatSettings& out) { out = tv::ProcessFormatSettings(); }

// Plain masks take the short way through AppendFixed and the others go to the mask formatter. Both
// use Brazilian separators, whatever the process settings are; '\0' is passed when the mask does
// not group.
void AcrescentarDecimalBr(std::string& out, double valor, std::string_view mascara) {
  if (mascara.empty()) mascara = kMascaraPadrao;
  bool milhar;
  const int decimais = MascaraSimples(mascara, milhar);
  if (decimais >= 0)
    tv::AppendFixed(out, valor, decimais, ',', milhar ? '.' : '\0');
  else
    tv::AppendFormatFloat(out, mascara, valor, tv::BrazilianFormatSettings());
}

// Same choice of route as for double, with the value handed on as Currency instead of being turned
// into a double first.
void AcrescentarDecimalBr(std::string& out, Currency valor, std::string_view mascara) {
  if (mascara.empty()) mascara = kMascaraPadrao;
  bool milhar;
  const int decimais = MascaraSimples(mascara, milhar);
  if (decimais >= 0)
    tv::AppendFixed(out, valor, decimais, ',', milhar ? '.' : '\0');
  else
    tv::AppendFormatCurrency(out, mascara, valor, tv::BrazilianFormatSettings());
}

std::string FormatarDecimalBr(double valor, std::string_view mascara) {
  std::string out;
  AcrescentarDecimalBr(out, valor, mascara);
  return out;
}

std::string FormatarDecimalBr(Currency valor, std::string_view mascara) {
  std::string out;
  AcrescentarDecimalBr(out, valor, mascara);
  return out;
}

// Builds masks that MascaraSimples recognises: 2 with grouping gives ",0.00". Below one decimal
// the result is "0", and `milhar` has no effect.
std::string MascaraDecimal(int16_t decimais, bool milhar) {
  if (decimais < 1) return "0";
  std::string m = milhar ? ",0." : "0.";
  m.append(static_cast<size_t>(decimais), '0');
  return m;
}

namespace {

// Thousand separators dropped and the decimal separator swapped, in place
// from `inicio` on.
void AjustarSeparadores(std::string& out, size_t inicio, const TFormatSettings& fs, char decimal) {
  // When both separators are the same character, erasing it would also remove the decimal one. The
  // erase has to come before the swap: for a '.' result, "1.234,50" becomes "1234,50" and then
  // "1234.50", while swapping first would make both marks points and lose both.
  if (fs.ThousandSeparator != fs.DecimalSeparator)
    out.erase(std::remove(out.begin() + static_cast<std::ptrdiff_t>(inicio), out.end(),
                          fs.ThousandSeparator),
              out.end());
  if (fs.DecimalSeparator != decimal)
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(inicio), out.end(),
                 fs.DecimalSeparator, decimal);
}

}  // namespace

namespace {
// Shared by the double and Currency overloads. Unlike AcrescentarDecimalBr, it takes the decimal
// separator from the caller, and an empty mask goes to the general formatter instead of standing
// for two decimals.
template <class Valor>
void AcrescentarValor(std::string& out, Valor valor, std::string_view mascara, char decimal) {
  const TFormatSettings& fs = tv::ProcessFormatSettings();
  // Marks where the new text starts, so that separators already in `out` are left alone by
  // AjustarSeparadores.
  const size_t inicio = out.size();
  bool milhar;
  const int decimais = mascara.empty() ? -1 : MascaraSimples(mascara, milhar);
  if (decimais >= 0) {
    // `milhar` is not passed on, so ",0.00" and "0.00" take the same path here. The wanted
    // separator is given directly and needs no later adjustment.
    tv::AppendFixed(out, valor, decimais, decimal);
    return;
  }
  if constexpr (std::is_same_v<Valor, Currency>)
    tv::AppendFormatCurrency(out, mascara, valor, fs);
  else
    tv::AppendFormatFloat(out, mascara, valor, fs);
  AjustarSeparadores(out, inicio, fs, decimal);
}
}  // namespace

void AcrescentarValorDecimal(std::string& out, double valor, std::string_view mascara,
                             char decimal) {
  AcrescentarValor(out, valor, mascara, decimal);
}

void AcrescentarValorDecimal(std::string& out, Currency valor, std::string_view mascara,
                             char decimal) {
  AcrescentarValor(out, valor, mascara, decimal);
}

std::string FormatarValorDecimal(double valor, std::string_view mascara, char decimal) {
  std::string out;
  AcrescentarValorDecimal(out, valor, mascara, decimal);
  return out;
}

std::string FormatarValorDecimal(Currency valor, std::string_view mascara, char decimal) {
  std::string out;
  AcrescentarValorDecimal(out, valor, mascara, decimal);
  return out;
}

// The last separator is taken as the decimal one, whether it is a point or a comma. With ',' as
// the process separator, "1.234,56" becomes "1,234,56" and then "1234,56". A single separator is
// therefore read as decimal: "1.234" is a little over one, not a thousand.
double TextoParaDecimal(std::string_view texto) {
  const TFormatSettings& fs = tv::ProcessFormatSettings();
  const char d = fs.DecimalSeparator;
  std::string t(tv::Trim(texto));
  for (char& c : t)
    if (c == '.' || c == ',') c = d;
  size_t n = static_cast<size_t>(std::count(t.begin(), t.end(), d));
  while (n > 1) {
    t.erase(t.find(d), 1);
    --n;
  }
  return tv::StrToFloat(t, fs);
}

// Only an empty text skips the conversion. Blank text is still parsed, and `padrao` comes back
// only if that raises EConvertError; other exceptions pass through.
double TextoParaDecimalOuPadrao(std::string_view texto, double padrao) {
  if (texto.empty()) return padrao;
  try {
    return TextoParaDecimal(texto);
  } catch (const EConvertError&) {
    return padrao;
  }
}

// `expoente` is the power of ten to round to: 2 means hundreds and -2 two decimals. Halves go away
// from zero: with 2, 1250 gives 12.5 + 0.5 = 13 and so 1300, and -1250 gives -1300.
double ArredondarPara(int8_t expoente, double valor) {
  static constexpr double kPot[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const int e = expoente < 0 ? -expoente : expoente;
  // 1e22 is the largest power of ten a double holds exactly, so the table ends there and larger
  // ones come from pow.
  const double pot = e <= 22 ? kPot[e] : std::pow(10.0, e);
  const double p = expoente < 0 ? 1.0 / pot : pot;
  return valor >= 0 ? p * std::trunc(valor / p + 0.5) : p * std::trunc(valor / p - 0.5);
}

// Rounding to nine decimals first keeps tiny binary errors from costing a whole unit:
// 2.9999999999996 becomes 3 before it is cut, not 2. The cut goes towards zero, so -2.7 gives -2.
int64_t TruncarParaInteiro(double valor) {
  return static_cast<int64_t>(std::trunc(ArredondarPara(-9, valor)));
}

// ---- Padding and cutting ----------------------------------------------------

std::string CompletarEsquerda(std::string_view texto, int largura, char32_t preenchimento) {
  // Width is counted in characters, not bytes. "123" padded with '0' to 5 gives "00123"; a longer
  // text is cut to its first `largura` characters, so "1234567" gives "12345". A width below 1
  // gives an empty text.
  if (largura < 1) return {};
  const size_t n = tv::Utf8Length(texto);
  const size_t w = static_cast<size_t>(largura);
  if (n >= w) return std::string(tv::Utf8Left(texto, w));
  std::string out;
  // Four bytes is the most AppendCodePoint writes for one character, so this is an upper bound for
  // non-ASCII padding.
  out.reserve(texto.size() + (w - n) * (preenchimento < 0x80 ? 1 : 4));
  for (size_t i = n; i < w; ++i) tv::AppendCodePoint(out, preenchimento);
  out.append(texto);
  return out;
}

// Cuts and counts like CompletarEsquerda, but the padding follows the text: "ab" to 4 with '.'
// gives "ab..".
std::string CompletarDireita(std::string_view texto, int largura, char32_t preenchimento) {
  if (largura < 1) return {};
  const size_t n = tv::Utf8Length(texto);
  const size_t w = static_cast<size_t>(largura);
  if (n >= w) return std::string(tv::Utf8Left(texto, w));
  std::string out(texto);
  for (size_t i = n; i < w; ++i) tv::AppendCodePoint(out, preenchimento);
  return out;
}

// Outer blanks are dropped before measuring, so they neither take up width nor end up between the
// zeros and the digits: " 42 " to 5 gives "00042".
std::string CompletarZerosEsquerda(std::string_view texto, int largura) {
  return CompletarEsquerda(tv::Trim(texto), largura, U'0');
}

std::string InteiroComZeros(int64_t valor, Largura largura) {
  return CompletarZerosEsquerda(tv::IntToStr(valor), largura.n);
}

std::string NumeroComZeros(int64_t valor, Largura largura) {
  return InteiroComZeros(valor, largura);
}

// Stopping before the last character leaves one zero of "000", while an empty text stays empty.
std::string RetirarZerosEsquerda(std::string_view texto) {
  size_t i = 0;
  while (i + 1 < texto.size() && texto[i] == '0') ++i;
  return std::string(texto.substr(i));
}

std::string TextoDeEspacos(int quantidade) {
  return quantidade < 1 ? std::string() : std::string(static_cast<size_t>(quantidade), ' ');
}

// Cuts between characters, so a multi-byte letter is kept whole or left out.
std::string TextoAEsquerda(std::string_view texto, int quantidade) {
  if (quantidade < 1) return {};
  return std::string(tv::Utf8Left(texto, static_cast<size_t>(quantidade)));
}

int TamanhoTexto(std::string_view texto) { return static_cast<int>(tv::Utf8Length(texto)); }

// ---- Character filters and tests ----------------------------------------------

bool CaractereLetra(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool CaractereDigito(char32_t c) { return c >= '0' && c <= '9'; }
// ASCII only: accented letters are not letters for this test nor for the filters built on it.
bool CaractereAlfanumerico(char32_t c) { return CaractereLetra(c) || CaractereDigito(c); }
bool CaractereBase64(char32_t c) { return CaractereAlfanumerico(c) || c == '+' || c == '/'; }

// Going byte by byte is enough, since no byte of a multi-byte UTF-8 character falls in the ASCII
// range.
std::string SomenteDigitos(std::string_view texto) {
  std::string out;
  for (char c : texto)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

// Accented letters are dropped whole, not reduced to their base letter: "ção1" gives "o1".
// RemoverAcentos must come first if they are to survive.
std::string SomenteAlfanumericos(std::string_view texto) {
  std::string out;
  for (char c : texto)
    if (CaractereAlfanumerico(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

// Removes only the listed signs and blanks and keeps letters: "12.345-6/A" gives "123456A".
std::string RetirarSinaisFormatacao(std::string_view texto) {
  std::string out;
  for (char c : texto)
    if (std::string_view(" (),-./").find(c) == std::string_view::npos) out.push_back(c);
  return out;
}

// An empty text is not numeric, and neither is one with a sign, a separator or a blank.
bool TextoNumerico(std::string_view texto) {
  return !texto.empty() &&
         std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// all_of holds for an empty range, so an empty text passes here, unlike in TextoNumerico.
bool TextoAlfanumerico(std::string_view texto) {
  return std::all_of(texto.begin(), texto.end(), [](char c) {
    return CaractereAlfanumerico(static_cast<unsigned char>(c));
  });
}

// Checks the form only, without decoding: a length that is a multiple of four, the Base64 alphabet
// and at most two '=' at the end. "QUI=" passes; in "====" two signs are stripped and the other
// two fail the alphabet test. Line breaks fail too.
bool TextoEhBase64(std::string_view texto) {
  if (texto.empty() || texto.size() % 4 != 0) return false;
  size_t fim = texto.size();
  int iguais = 0;
  while (fim > 0 && texto[fim - 1] == '=' && iguais < 2) --fim, ++iguais;
  for (size_t i = 0; i < fim; ++i)
    if (!CaractereBase64(static_cast<unsigned char>(texto[i]))) return false;
  return true;
}

// Text made only of blanks is not empty here; TextoOuPadrao with `aparar` treats it as such.
bool TextoVazio(std::string_view texto) { return texto.empty(); }
bool TextoPreenchido(std::string_view texto) { return !texto.empty(); }

// `aparar` affects the test, not the result: " a " comes back with its blanks, while "   " gives
// `padrao`.
std::string TextoOuPadrao(std::string_view texto, std::string_view padrao, bool aparar) {
  const std::string_view teste = aparar ? tv::Trim(texto) : texto;
  return std::string(teste.empty() ? padrao : texto);
}

// ---- Conversions of text ------------------------------------------------------

std::string TextoNativo(std::string_view texto) { return std::string(texto); }

// The round trip leaves UTF-8 holding only what Windows-1252 can express: other characters become
// '?', and invalid bytes come back as proper characters.
std::string TextoAnsi(std::string_view texto) {
  return tv::Win1252ToUtf8(tv::Utf8ToWin1252(texto));
}

char CaractereAnsi(uint8_t byte) { return static_cast<char>(byte); }

// Works on Windows-1252 so that each character is one byte that LetraSemAcento can map. The result
// therefore has one byte for each character of the input.
std::string RemoverAcentos(std::string_view texto) {
  std::string bytes = tv::Utf8ToWin1252(texto);
  for (char& c : bytes) {
    const uint8_t b = LetraSemAcento(static_cast<uint8_t>(c));
    // Besides printable ASCII, only backspace, line feed and carriage return survive; any other
    // value becomes a blank, which keeps the positions of what follows.
    c = (b == 8 || b == 10 || b == 13 || (b >= 32 && b <= 126)) ? static_cast<char>(b) : ' ';
  }
  return bytes;  // plain ASCII now
}

std::string TrocarQuebrasDeLinha(std::string_view texto, std::string_view quebra) {
  // Text of nothing but blanks and breaks comes back untouched, with its old breaks.
  if (tv::Trim(texto).empty()) return std::string(texto);
  // First every break becomes a single '\n', then '\n' becomes `quebra`. Counting CR LF as one
  // break here keeps it from being doubled: "a\r\nb\rc" gives "a\nb\nc". An empty `quebra` joins
  // the lines.
  std::string lf;
  lf.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '\r') {
      lf.push_back('\n');
      if (i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
    } else {
      lf.push_back(texto[i]);
    }
  }
  if (quebra == "\n") return lf;
  std::string out;
  out.reserve(lf.size());
  for (char c : lf) {
    if (c == '\n')
      out.append(quebra);
    else
      out.push_back(c);
  }
  return out;
}

std::string TextoLegivel(const AnsiString& bytes) {
  // The index is the byte value. Entries without a name, like bytes from 127 up, are shown in
  // decimal: 13 gives "[CR]", 4 gives "[4]" and 200 gives "[200]". A '[' in the data is copied as
  // it is, so the output cannot be reliably turned back.
  static const char* const kNomes[32] = {
      "NUL", "SOH", "STX", "ETX", nullptr, "ENQ", "ACK", nullptr, "BS",  "TAB", "LF",
      nullptr, "FF", "CR", nullptr, nullptr, nullptr, "WAK", nullptr, nullptr, nullptr, "NAK",
      nullptr, nullptr, nullptr, nullptr, nullptr, "ESC", "FS", "GS", nullptr, nullptr};
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes.bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b <= 126) {
      out.push_back(c);
    } else {
      out.push_back('[');
      if (b < 32 && kNomes[b])
        out += kNomes[b];
      else
        tv::AppendInt(out, b);
      out.push_back(']');
    }
  }
  return out;
}

// ---- Search and replace -------------------------------------------------------

std::string SubstituirOcorrencias(std::string_view texto, std::string_view antigo,
                                  std::string_view novo, TOpcoesSubstituicao opcoes) {
  if (texto.empty()) return {};
  if (antigo.empty()) return std::string(texto);
  const bool todas = opcoes & soTodas;
  std::string maiusculoTexto, maiusculoAntigo;
  std::string_view onde = texto, oque = antigo;
  if (opcoes & soIgnorarCaixa) {
    maiusculoAntigo = tv::UpperLatin(antigo);
    // If upper and lower case are equal, the searched text has no letters to fold, so an exact
    // search finds the same hits and mapping all of `texto` is spared.
    if (maiusculoAntigo != tv::LowerLatin(antigo)) {
      maiusculoTexto = tv::UpperLatin(texto);  // same byte length as texto
      onde = maiusculoTexto;
      oque = maiusculoAntigo;
    }
  }
  // Hits first, so that the result takes one allocation.
  std::vector<size_t> hits;
  hits.reserve(32);
  // The search goes on after the whole hit, so hits do not overlap: "aa" is found once in "aaa".
  // Offsets refer to `onde` but are used on `texto`, which requires case mapping to keep the byte
  // length.
  auto achar = [&](size_t de) { return tv::BuscarTexto(onde, oque, de); };
  for (size_t p = achar(0); p != std::string_view::npos; p = achar(p + oque.size())) {
    hits.push_back(p);
    if (!todas) break;
  }
  if (hits.empty()) return std::string(texto);
  std::string out;
  // With equal lengths each replacement leaves the later offsets valid, so the copy can be
  // overwritten in place.
  if (novo.size() == antigo.size()) {
    out.assign(texto);
    for (size_t p : hits) out.replace(p, novo.size(), novo);
    return out;
  }
  // The exact final size: replacing "-" by "--" in "a-b-c" gives 5 + 2*2 - 2*1 = 7.
  out.reserve(texto.size() + hits.size() * novo.size() - hits.size() * antigo.size());
  // `de` is the end of the last hit in the original; the text between hits is copied from there,
  // with its original case.
  size_t de = 0;
  for (size_t p : hits) {
    out.append(texto.substr(de, p - de));
    out.append(novo);
    de = p + antigo.size();
  }
  out.append(texto.substr(de));
  return out;
}

std::string SubstituirTodas(std::string_view texto, std::string_view antigo,
                            std::string_view novo) {
  if (antigo.empty() || texto.find(antigo) == std::string_view::npos) return std::string(texto);
  return SubstituirOcorrencias(texto, antigo, novo, soTodas);
}

// Takes the substring first, unlike SubstituirTodas. It is a single pass, so a match formed by the
// removal stays: removing "ab" from "aabb" leaves "ab".
std::string RemoverOcorrencias(std::string_view substring, std::string_view texto) {
  return SubstituirOcorrencias(texto, substring, {}, soTodas);
}

int ContarOcorrencias(std::string_view texto, std::string_view substring) {
  if (substring.empty()) return 0;
  int n = 0;
  // Moves on by one byte, so overlapping hits count: "aa" occurs twice in "aaa", though
  // SubstituirTodas would replace it once.
  for (size_t p = texto.find(substring); p != std::string_view::npos; p = texto.find(substring, p + 1))
    ++n;
  return n;
}

// Positions are 1-based bytes, and 0 means not found. A start below 1 searches from the beginning,
// and a found position counts from the start of the text, not from `inicio`.
int PosicaoAnsi(const AnsiString& substring, const AnsiString& texto, int inicio) {
  if (substring.empty()) return 0;
  const size_t de = inicio < 1 ? 0 : static_cast<size_t>(inicio - 1);
  if (de > texto.size()) return 0;
  const size_t p = texto.bytes.find(substring.bytes, de);
  return p == std::string::npos ? 0 : static_cast<int>(p + 1);
}

int PosicaoEnesimaOcorrencia(std::string_view substring, std::string_view texto, int n) {
  if (substring.empty()) return 0;
  size_t p = texto.find(substring);
  // Hits may overlap: the second "aba" in "ababa" is at 3. An `n` of 1 or less gives the first
  // hit.
  for (int i = 1; i < n && p != std::string_view::npos; ++i) p = texto.find(substring, p + 1);
  return p == std::string_view::npos ? 0 : static_cast<int>(PosicaoEmCaracteres(texto, p));
}

int PosicaoUltimaOcorrencia(std::string_view substring, std::string_view texto) {
  if (substring.empty()) return 0;
  const size_t p = texto.rfind(substring);
  return p == std::string_view::npos ? 0 : static_cast<int>(PosicaoEmCaracteres(texto, p));
}

// The order of the candidates decides, not their place in the text: "a,b;c" gives ';' by default.
// A blank means none was found.
char DetectarSeparador(std::string_view texto, std::string_view candidatos) {
  if (candidatos.empty()) candidatos = ";,|";
  for (char c : candidatos)
    if (texto.find(c) != std::string_view::npos) return c;
  return ' ';
}

// Appends to `lista` without clearing it and returns only the number of parts added. With ';' and
// '"', the text "a""b";c gives a"b and c, so 2. A quote counts as such only at the start of a
// part; further in it is an ordinary character.
int DividirTexto(std::string_view texto, char delimitador, std::vector<std::string>& lista,
                 char aspas) {
  if (texto.empty()) return 0;
  const size_t antes = lista.size();
  size_t p = 0;
  while (p < texto.size()) {
    std::string parte;
    if (texto[p] == aspas) {
      // Quoted part: a doubled quote stands for one.
      ++p;
      // Delimiters in here are part of the text. A quote that is not closed takes everything up to
      // the end.
      while (p < texto.size()) {
        if (texto[p] == aspas) {
          if (p + 1 < texto.size() && texto[p + 1] == aspas) {
            parte.push_back(aspas);
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        parte.push_back(texto[p++]);
      }
    } else {
      const size_t de = p;
      while (p < texto.size() && texto[p] != delimitador) ++p;
      parte.assign(texto.substr(de, p - de));
    }
    lista.push_back(std::move(parte));
    if (p < texto.size() && texto[p] == delimitador) {
      // A delimiter at the very end leaves one more, empty part: "a;" gives "a" and "". The outer
      // loop would stop before adding it.
      if (p + 1 == texto.size()) lista.emplace_back();
      ++p;
    }
  }
  return static_cast<int>(lista.size() - antes);
}

// Exact comparison: case, accents and blanks count.
bool TextoNaLista(std::string_view texto, std::initializer_list<std::string_view> lista) {
  return std::find(lista.begin(), lista.end(), texto) != lista.end();
}

bool TextoNaLista(std::string_view texto, const std::vector<std::string>& lista) {
  return std::find(lista.begin(), lista.end(), texto) != lista.end();
}

namespace {

// `partes` is a copy, so sorting leaves the caller's order alone; the views still point to the
// caller's strings, which live through the call.
std::string RemoverPartes(std::string_view texto, std::vector<std::string_view> partes) {
  std::string out(texto);
  if (out.empty() || partes.empty()) return out;
  std::stable_sort(partes.begin(), partes.end(),
                   [](std::string_view a, std::string_view b) { return a.size() < b.size(); });
  // Walking the ascending order backwards takes the longest part first. Removing "a" and "ab" from
  // "abc" leaves "c"; with "a" first, "bc" would remain.
  for (auto it = partes.rbegin(); it != partes.rend(); ++it) {
    // An empty part would be found at the same place again and again without shortening the text,
    // and the loop would not end.
    if (it->empty()) continue;
    for (size_t p = out.find(*it); p != std::string::npos; p = out.find(*it, p)) out.erase(p, it->size());
  }
  return out;
}

}  // namespace

std::string RemoveSubstrings(std::string_view texto, std::initializer_list<std::string_view> partes) {
  return RemoverPartes(texto, std::vector<std::string_view>(partes));
}

std::string RemoveSubstrings(std::string_view texto, const std::vector<std::string>& partes) {
  return RemoverPartes(texto, std::vector<std::string_view>(partes.begin(), partes.end()));
}

// ---- Versions and bytes -------------------------------------------------------

std::string NormalizarParteVersao(std::string_view parte) {
  // A missing part equals a zero one, so "1.2" and "1.2.0" compare as equal.
  if (parte.empty()) return "000000000";
  const std::string_view t = tv::Trim(parte);
  // With equal widths, comparing text orders numbers by value: "000000010" is above "000000009",
  // while "10" would sort below "9". Parts that are not all digits stay text and compare byte by
  // byte.
  if (TextoNumerico(t)) return CompletarEsquerda(t, 9, U'0');
  return std::string(t);
}

double CompararVersoes(std::string_view versao1, std::string_view versao2, char separador) {
  if (tv::Trim(versao1) == tv::Trim(versao2)) return 0;
  const auto n1 = std::count(versao1.begin(), versao1.end(), separador);
  const auto n2 = std::count(versao2.begin(), versao2.end(), separador);
  const int n = static_cast<int>(std::max(n1, n2));
  // Cuts the next part off `resto`. Once a version has run out it yields empty parts, which
  // NormalizarParteVersao reads as zero. npos needs its own case: adding 1 would wrap to 0 and
  // start over.
  auto proxima = [separador](std::string_view& resto) {
    const size_t p = resto.find(separador);
    const std::string_view parte = resto.substr(0, p);
    resto = p == std::string_view::npos ? std::string_view() : resto.substr(p + 1);
    return parte;
  };
  double resultado = 0;
  std::string_view r1 = versao1, r2 = versao2;
  for (int k = n; k >= 0; --k) {
    const std::string a = NormalizarParteVersao(proxima(r1));
    const std::string b = NormalizarParteVersao(proxima(r2));
    // Each differing level adds or subtracts a power of ten, larger towards the left. "1.2.3"
    // against "1.3.0" gives -10 + 1 = -9. The lower levels together never outweigh a higher one,
    // so the sign tells which version is newer, but the size is not a distance.
    if (a != b) resultado += (a > b ? 1 : -1) * std::pow(10.0, k);
  }
  return resultado;
}

std::vector<std::string> DividirEmLinhas(std::string_view texto) {
  std::vector<std::string> linhas;
  size_t i = 0;
  while (i < texto.size()) {
    // CR, LF and CR LF each end a line. Two breaks in a row give an empty line between them, but a
    // break at the end adds none: "a\r\nb\r\n" gives two lines.
    const size_t fim = texto.find_first_of("\r\n", i);
    if (fim == std::string_view::npos) {
      linhas.emplace_back(texto.substr(i));
      break;
    }
    linhas.emplace_back(texto.substr(i, fim - i));
    i = fim + 1;
    if (texto[fim] == '\r' && i < texto.size() && texto[i] == '\n') ++i;
  }
  return linhas;
}

// The last line gets a break too. DividirEmLinhas gives back the same list as long as no line
// contains a break itself.
std::string JuntarLinhas(const std::vector<std::string>& linhas) {
  std::string out;
  for (const std::string& l : linhas) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// Applying it twice with the same key restores the data: 0x41 ^ 0x0F is 0x4E, and 0x4E ^ 0x0F is
// 0x41 again. The key repeats over longer data, and with an empty key the data comes back
// unchanged, which also avoids a remainder by zero.
AnsiString EmbaralharXor(const AnsiString& dados, const AnsiString& chave) {
  AnsiString out = dados;
  if (dados.empty() || chave.empty()) return out;
  // A plain XOR: skipping bytes equal to their key byte would turn every zero
  // byte into the key byte on the way back.
  for (size_t i = 0; i < out.bytes.size(); ++i) {
    out.bytes[i] = static_cast<char>(out.bytes[i] ^ chave.bytes[i % chave.bytes.size()]);
  }
  return out;
}

// ---- Paths --------------------------------------------------------------------

std::string IncluiBarraFinal(std::string_view caminho) {
  // An empty or blank path stays empty; adding the slash would turn it into the root. A final
  // backslash is accepted as it is, but the one added is '/'.
  std::string out(tv::Trim(caminho));
  if (!out.empty() && out.back() != '/' && out.back() != '\\') out.push_back('/');
  return out;
}

}  // namespace ZAVaUtil
