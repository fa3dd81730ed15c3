#pragma once
// Text, number, date, encoding and XML-text helpers shared by both programs.
// Text is UTF-8; widths, positions (1-based, 0 = not found) and counts are in
// characters (code points). AnsiString holds Windows-1252 or raw bytes.
// Dates as text and byte strings are in helpers/zava_util_datas.h, XML text
// in helpers/zava_util_xml.h (both included here), file and folder helpers in
// helpers/zava_util_arquivos.h.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/core_types.h"
#include "helpers/format_settings.h"

namespace ZAVaUtil {

// ---- Numbers ----------------------------------------------------------------

// A copy of the process format settings; callers change their copy only.
TFormatSettings CopiarFormatoLocal();
void CopiarFormatoLocal(TFormatSettings& out);

// The value under `mascara` with ',' decimals and '.' thousands whatever the
// process settings; an empty mask means ",0.00".
std::string FormatarDecimalBr(double valor, std::string_view mascara = {});
std::string FormatarDecimalBr(Currency valor, std::string_view mascara = {});
// Appends the same text to `out` (hot path: no temporary string).
void AcrescentarDecimalBr(std::string& out, double valor, std::string_view mascara);
void AcrescentarDecimalBr(std::string& out, Currency valor, std::string_view mascara);

// "0" for decimais < 1; else optional "," then "0." and `decimais` zeros.
std::string MascaraDecimal(int16_t decimais, bool milhar);

// The value under `mascara` (general form when empty) with the process
// settings, their thousand separator removed and their decimal separator
// replaced by `decimal`. One argument order: value, mask, decimal character.
std::string FormatarValorDecimal(double valor, std::string_view mascara, char decimal);
std::string FormatarValorDecimal(Currency valor, std::string_view mascara, char decimal);
void AcrescentarValorDecimal(std::string& out, double valor, std::string_view mascara,
                             char decimal);
void AcrescentarValorDecimal(std::string& out, Currency valor, std::string_view mascara,
                             char decimal);
// The (decimal character, mask, value) order does not compile.
std::string FormatarValorDecimal(char, std::string_view, double) = delete;
std::string FormatarValorDecimal(char, std::string_view, Currency) = delete;

// '.' and ',' both taken as the decimal separator (all but the last dropped),
// then a strict conversion; EConvertError
// "'%s' is not a valid floating point value" on failure.
double TextoParaDecimal(std::string_view texto);
// The default for an empty text or a failed conversion.
double TextoParaDecimalOuPadrao(std::string_view texto, double padrao);

// Rounded at 10^expoente, halves away from zero.
double ArredondarPara(int8_t expoente, double valor);
// Rounded to 9 decimals, then the fraction dropped toward zero.
int64_t TruncarParaInteiro(double valor);

// ---- Padding and cutting ----------------------------------------------------

// Fill put in front (behind) up to `largura`; a longer text keeps its first
// `largura` characters; largura < 1 gives "".
std::string CompletarEsquerda(std::string_view texto, int largura, char32_t preenchimento);
std::string CompletarDireita(std::string_view texto, int largura, char32_t preenchimento);
// The trimmed text through CompletarEsquerda with '0'.
std::string CompletarZerosEsquerda(std::string_view texto, int largura);

// A width that cannot be swapped with the number: InteiroComZeros(7, Largura(3)).
struct Largura {
  int n;
  constexpr explicit Largura(int v) : n(v) {}
};
// The number in decimal through CompletarZerosEsquerda ("-5" at 4 gives "00-5").
std::string InteiroComZeros(int64_t valor, Largura largura);
std::string NumeroComZeros(int64_t valor, Largura largura);

// Leading '0' removed, the last character kept: "000" gives "0".
std::string RetirarZerosEsquerda(std::string_view texto);
std::string TextoDeEspacos(int quantidade);
std::string TextoAEsquerda(std::string_view texto, int quantidade);
int TamanhoTexto(std::string_view texto);

// ---- Character filters and tests ----------------------------------------------

std::string SomenteDigitos(std::string_view texto);
std::string SomenteAlfanumericos(std::string_view texto);
// Without blank, '(', ')', ',', '-', '.' and '/'.
std::string RetirarSinaisFormatacao(std::string_view texto);
bool TextoNumerico(std::string_view texto);      // false for ""
bool TextoAlfanumerico(std::string_view texto);  // true for ""
bool TextoEhBase64(std::string_view texto);
bool CaractereLetra(char32_t c);
bool CaractereDigito(char32_t c);
bool CaractereAlfanumerico(char32_t c);
bool CaractereBase64(char32_t c);
bool TextoVazio(std::string_view texto);
bool TextoPreenchido(std::string_view texto);
// The default when the text (trimmed first with `aparar`) is empty; else the
// text untrimmed.
std::string TextoOuPadrao(std::string_view texto, std::string_view padrao, bool aparar);

// ---- Conversions of text ------------------------------------------------------

std::string TextoNativo(std::string_view texto);
// Characters that Windows-1252 lacks become '?'.
std::string TextoAnsi(std::string_view texto);
char CaractereAnsi(uint8_t byte);
// Accented letters to plain ones; every other character outside 8, 10, 13 and
// 32..126 becomes a blank, characters without a Windows-1252 form '?'.
std::string RemoverAcentos(std::string_view texto);
uint8_t LetraSemAcento(uint8_t byte);
// CR LF and lone CR to LF, then LF to `quebra` (unless it is LF).
std::string TrocarQuebrasDeLinha(std::string_view texto, std::string_view quebra);
// Control and high bytes as "[TAB]", "[200]" and so on.
std::string TextoLegivel(const AnsiString& bytes);

// ---- Search and replace -------------------------------------------------------

enum TOpcoesSubstituicao : unsigned {
  soPrimeira = 0,      // only the first occurrence
  soTodas = 1,         // every occurrence
  soIgnorarCaixa = 2,  // letter case ignored in the search
};
constexpr TOpcoesSubstituicao operator|(TOpcoesSubstituicao a, TOpcoesSubstituicao b) {
  return static_cast<TOpcoesSubstituicao>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// Non-overlapping hits; an empty pattern leaves the text as it is.
std::string SubstituirOcorrencias(std::string_view texto, std::string_view antigo,
                                  std::string_view novo, TOpcoesSubstituicao opcoes);
std::string SubstituirTodas(std::string_view texto, std::string_view antigo,
                            std::string_view novo);
std::string RemoverOcorrencias(std::string_view substring, std::string_view texto);
// Overlapping occurrences ("aaa" holds "aa" twice); 0 for an empty substring.
int ContarOcorrencias(std::string_view texto, std::string_view substring);
// Byte position (1-based) of `substring` at or after `inicio`.
int PosicaoAnsi(const AnsiString& substring, const AnsiString& texto, int inicio);
int PosicaoEnesimaOcorrencia(std::string_view substring, std::string_view texto, int n);
int PosicaoUltimaOcorrencia(std::string_view substring, std::string_view texto);
// First of `candidatos` (";,|" when empty) found in the text; ' ' when none.
char DetectarSeparador(std::string_view texto, std::string_view candidatos = {});
// Pieces appended to `lista` (quoted pieces may hold the delimiter; blanks do
// not split); returns their count, 0 for an empty text.
int DividirTexto(std::string_view texto, char delimitador, std::vector<std::string>& lista,
                 char aspas = '"');
// The lines of a text: one per CR LF, lone CR or LF; a final line break adds
// no line.
std::vector<std::string> DividirEmLinhas(std::string_view texto);
// The lines, each followed by CR LF.
std::string JuntarLinhas(const std::vector<std::string>& linhas);
// Exact, case-sensitive membership.
bool TextoNaLista(std::string_view texto, std::initializer_list<std::string_view> lista);
bool TextoNaLista(std::string_view texto, const std::vector<std::string>& lista);
// Every occurrence of each part removed, longest parts first (works on bytes).
std::string RemoveSubstrings(std::string_view texto, std::initializer_list<std::string_view> partes);
std::string RemoveSubstrings(std::string_view texto, const std::vector<std::string>& partes);

// ---- Versions and bytes -------------------------------------------------------

// +-10^k for each differing part k (counted from the right); 0 for equal
// trimmed texts. Positive when the first is the later version.
double CompararVersoes(std::string_view versao1, std::string_view versao2, char separador = '.');
std::string NormalizarParteVersao(std::string_view parte);
// Repeating-key XOR; applied twice with the same key it gives the data back.
// Empty data or an empty key return the data unchanged.
AnsiString EmbaralharXor(const AnsiString& dados, const AnsiString& chave);

// ---- Paths --------------------------------------------------------------------

// The trimmed path with a final '/' (a final '/' or '\' counts as present);
// "" for an empty or blank path.
std::string IncluiBarraFinal(std::string_view caminho);

}  // namespace ZAVaUtil

#include "helpers/zava_util_datas.h"
#include "helpers/zava_util_xml.h"
