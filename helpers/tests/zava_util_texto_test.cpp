/*
 * Checks the text helpers: padding, filtering, accent removal, search and replace, splitting,
 * version comparison and XOR scrambling. Most tests are tables of input and expected output, with
 * accented letters mixed in because lengths and positions count characters, not UTF-8 bytes.
 * Compile-time checks guard argument lists that are easy to mix up. Several expected values look
 * odd but are the behaviour callers get, so changing one changes a contract.
 */
#include <gtest/gtest.h>

#include "helpers/zava_util.h"

using namespace ZAVaUtil;

namespace {

// Used to prove that certain calls do not compile. Largura is a type of its own, so a width and a
// value, both integers, cannot be swapped silently.
template <typename A, typename B>
concept PreencheComZeros = requires(A a, B b) { InteiroComZeros(a, b); };
static_assert(PreencheComZeros<int64_t, Largura>);
static_assert(!PreencheComZeros<Largura, int64_t>);  // the (width, value) order
static_assert(!PreencheComZeros<int64_t, int>);

template <typename... A>
concept Substitui = requires(A... a) { SubstituirOcorrencias(a...); };
// Options must be passed as TOpcoesSubstituicao; bare booleans are refused, as their meaning could
// not be read at the call.
static_assert(Substitui<const char*, const char*, const char*, TOpcoesSubstituicao>);
static_assert(!Substitui<const char*, const char*, const char*, bool, bool>);
static_assert(!Substitui<const char*, const char*, const char*, bool>);

TEST(ZAVaUtilTexto, PaddingAndCutting) {
  // Padding helpers also cut: a text longer than the width keeps its first characters, so 12345 at
  // width 3 becomes 123. Zeros go before the sign as well, which turns -5 at width 4 into "00-5".
  const struct {
    std::string got, expected;
  } cases[] = {
      {CompletarEsquerda("12345", 3, '0'), "123"},
      {CompletarEsquerda("7", 3, '0'), "007"},
      {CompletarEsquerda("7", 0, '0'), ""},
      {CompletarEsquerda("ção", 5, U'·'), "··ção"},
      {CompletarDireita("ab", 4, '*'), "ab**"},
      {CompletarDireita("ação", 2, ' '), "aç"},
      {CompletarZerosEsquerda(" 42 ", 5), "00042"},
      {InteiroComZeros(7, Largura(3)), "007"},
      {InteiroComZeros(-5, Largura(4)), "00-5"},  // as callers expect
      {NumeroComZeros(12345, Largura(3)), "123"},
      {RetirarZerosEsquerda("00120"), "120"},
      {RetirarZerosEsquerda("000"), "0"},
      {RetirarZerosEsquerda(""), ""},
      {TextoDeEspacos(3), "   "},
      {TextoDeEspacos(-1), ""},
      {TextoAEsquerda("ação", 3), "açã"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
  EXPECT_EQ(TamanhoTexto("ação"), 4);
}

TEST(ZAVaUtilTexto, FiltersAndTests) {
  EXPECT_EQ(SomenteDigitos("12.345-6/7a"), "1234567");
  EXPECT_EQ(SomenteAlfanumericos("Aç-b 9!"), "Ab9");
  EXPECT_EQ(RetirarSinaisFormatacao("(11) 1.234-5/6,7x"), "111234567x");
  EXPECT_FALSE(TextoNumerico(""));
  EXPECT_TRUE(TextoNumerico("0123"));
  EXPECT_FALSE(TextoNumerico("12 "));
  EXPECT_TRUE(TextoAlfanumerico(""));
  EXPECT_FALSE(TextoAlfanumerico("ação"));
  // Valid text has a non-zero length divisible by four, with at most two "=" and those at the end.
  // Only the form is checked.
  const std::pair<const char*, bool> base64[] = {
      {"QQ==", true}, {"QUJD", true}, {"QQ=", false}, {"Q===", false}, {"", false},
      {"Q=Q=", false}, {"a+/9", true}, {"ab c", false}};
  for (const auto& [t, ok] : base64) EXPECT_EQ(TextoEhBase64(t), ok) << t;
  EXPECT_EQ(TextoOuPadrao("  ", "x", true), "x");
  EXPECT_EQ(TextoOuPadrao("  ", "x", false), "  ");
  // The trim flag affects just the test for emptiness; a text with content is returned with its
  // blanks.
  EXPECT_EQ(TextoOuPadrao(" a ", "x", true), " a ");
}

TEST(ZAVaUtilTexto, AccentsAndAnsi) {
  // The º has no plain letter and becomes a blank, which next to the existing one gives two.
  EXPECT_EQ(RemoverAcentos("Ação nº 1"), "Acao n  1");
  EXPECT_EQ(RemoverAcentos("Não é válida"), "Nao e valida");
  // Tab and euro sign turn into blanks, but a character outside Windows-1252 turns into a question
  // mark.
  EXPECT_EQ(RemoverAcentos("a\tb€c\u4E2D"), "a b c?");
  EXPECT_EQ(RemoverAcentos("ÀÉÎÕÜÇÑÝ àéîõüçñýÿ ß Ø÷"), "AEIOUCNY aeioucnyy B 0/");
  EXPECT_EQ(RemoverAcentos("l1\r\nl2"), "l1\r\nl2");
  EXPECT_EQ(LetraSemAcento(191), 191);
  EXPECT_EQ(TextoAnsi("x€\u4E2D"), "x€?");
  // A CR LF pair counts as one break, so it yields one replacement, not two.
  EXPECT_EQ(TrocarQuebrasDeLinha("a\r\nb\rc\nd", " "), "a b c d");
  EXPECT_EQ(TrocarQuebrasDeLinha("a\r\nb", ""), "ab");
  EXPECT_EQ(TrocarQuebrasDeLinha("a\r\nb", "\n"), "a\nb");
  // A text made up of nothing but blanks and breaks is returned unchanged.
  EXPECT_EQ(TrocarQuebrasDeLinha(" \r\n ", "x"), " \r\n ");
  // The explicit length 5 keeps the final NUL byte, which a plain literal would lose. 0xC8 is
  // shown in decimal as 200.
  EXPECT_EQ(TextoLegivel(AnsiString(std::string("a\x04\t\xC8\0", 5))), "a[4][TAB][200][NUL]");
}

TEST(ZAVaUtilTexto, SearchAndReplace) {
  const struct {
    const char* texto;
    const char* antigo;
    const char* novo;
    TOpcoesSubstituicao opcoes;
    const char* expected;
  } cases[] = {
      {"aXbxc", "x", "--", soTodas | soIgnorarCaixa, "a--b--c"},
      {"aXbxc", "x", "--", soTodas, "aXb--c"},
      {"axbxc", "x", "-", soPrimeira, "a-bxc"},
      {"axbxc", "x", "Y", soTodas, "aYbYc"},            // same length
      {"aaaa", "aa", "b", soTodas, "bb"},               // hits do not overlap
      {"", "x", "y", soTodas, ""},
      {"abc", "", "y", soTodas, "abc"},                 // empty pattern: unchanged
      {"Ação AÇÃO", "ção", "cao", soTodas | soIgnorarCaixa, "Acao Acao"},
      {"1.2.3", ".", ",", soTodas | soIgnorarCaixa, "1,2,3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SubstituirOcorrencias(c.texto, c.antigo, c.novo, c.opcoes), c.expected) << c.texto;
  EXPECT_EQ(SubstituirTodas("a.b", ".", ""), "ab");
  EXPECT_EQ(RemoverOcorrencias("ab", "xabyabz"), "xyz");
  EXPECT_EQ(RemoverOcorrencias("", "xy"), "xy");
  // Counting allows overlaps, with hits at positions 1 and 2, whereas replacement moves past each
  // hit. The count may therefore exceed the number of replacements.
  EXPECT_EQ(ContarOcorrencias("aaa", "aa"), 2);
  EXPECT_EQ(ContarOcorrencias("aaa", ""), 0);
  EXPECT_EQ(PosicaoEnesimaOcorrencia("a", "bababa", 2), 4);
  // Zero is treated like 1 and finds the first hit. Positions start at 1, which leaves 0 free to
  // mean not found.
  EXPECT_EQ(PosicaoEnesimaOcorrencia("a", "bababa", 0), 2);
  EXPECT_EQ(PosicaoEnesimaOcorrencia("a", "bababa", 4), 0);
  EXPECT_EQ(PosicaoEnesimaOcorrencia("x", "çãx", 1), 3);  // characters, not bytes
  EXPECT_EQ(PosicaoUltimaOcorrencia("aa", "aaa"), 2);
  EXPECT_EQ(PosicaoUltimaOcorrencia("z", "aaa"), 0);
  EXPECT_EQ(PosicaoAnsi(AnsiString("b"), AnsiString("abcb"), 3), 4);
  // The order of the candidates decides, not the order in the text: ";" wins although "|" comes
  // first. The third call reverses the preference.
  EXPECT_EQ(DetectarSeparador("a|b;c"), ';');
  EXPECT_EQ(DetectarSeparador("abc"), ' ');
  EXPECT_EQ(DetectarSeparador("a|b;c", "|;"), '|');
}

TEST(ZAVaUtilTexto, DividirTexto) {
  const struct {
    const char* texto;
    std::vector<std::string> partes;
  } cases[] = {
      {"a;b;c", {"a", "b", "c"}},
      {"a b;c", {"a b", "c"}},                   // blanks do not split
      {"\"x;y\";z", {"x;y", "z"}},               // quoted part keeps the delimiter
      {"\"a\"\"b\";c", {"a\"b", "c"}},
      {"a;;b", {"a", "", "b"}},
      {"a;", {"a", ""}},                         // a final delimiter adds an empty part
  };
  for (const auto& c : cases) {
    // The existing entry shows that parts are appended, while the returned count covers the new
    // parts alone.
    std::vector<std::string> lista{"antes"};
    EXPECT_EQ(DividirTexto(c.texto, ';', lista, '"'), static_cast<int>(c.partes.size())) << c.texto;
    lista.erase(lista.begin());
    EXPECT_EQ(lista, c.partes) << c.texto;
  }
  std::vector<std::string> vazia;
  // Empty text adds no part at all, unlike "a;", where the delimiter brings an empty one.
  EXPECT_EQ(DividirTexto("", ';', vazia), 0);
  EXPECT_TRUE(vazia.empty());
}

TEST(ZAVaUtilTexto, LinesSplitAndJoined) {
  // CR LF, CR and LF all end a line. The empty line in the middle is kept, but the final break
  // does not start another.
  EXPECT_EQ(DividirEmLinhas("a\r\nb\rc\n\nd\r\n"),
            (std::vector<std::string>{"a", "b", "c", "", "d"}));
  EXPECT_TRUE(DividirEmLinhas("").empty());
  EXPECT_EQ(JuntarLinhas({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(ZAVaUtilTexto, ListsAndSubstrings) {
  EXPECT_TRUE(TextoNaLista("b", {"a", "b"}));
  EXPECT_FALSE(TextoNaLista("B", {"a", "b"}));
  EXPECT_FALSE(TextoNaLista("a", std::vector<std::string>{}));
  EXPECT_EQ(RemoveSubstrings("SAO JOAO DO RIO", {"DO ", "SAO "}), "JOAO RIO");
  EXPECT_EQ(RemoveSubstrings("NOME=\"A/B>\"", {"\"", "/", ">"}), "NOME=AB");
  EXPECT_EQ(RemoveSubstrings("ababx", {"ab"}), "x");
  // The longer pattern is tried first whatever its place in the list; removing "SAO" first would
  // leave "DO  X".
  EXPECT_EQ(RemoveSubstrings("DO SAO X", {"SAO", "DO SAO"}), " X");  // longest first
  EXPECT_EQ(RemoveSubstrings("", {"a"}), "");
  EXPECT_EQ(RemoveSubstrings("abc", {""}), "abc");
}

TEST(ZAVaUtilTexto, VersionsAndXor) {
  const struct {
    const char* a;
    const char* b;
    double expected;
  } cases[] = {
      {"1.10", "1.9", 1}, {"2.0", "10.0", -10}, {"3.0.0.2", "3.0.0.2", 0},
      {" 1.2 ", "1.2", 0}, {"3.0.0.3", "3.0.0.2", 1}, {"2.9.9", "3.0.0.2", -1000 + 100 + 10 - 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompararVersoes(c.a, c.b, '.'), c.expected) << c.a << " " << c.b;
  EXPECT_EQ(NormalizarParteVersao(""), "000000000");
  EXPECT_EQ(NormalizarParteVersao(" 12 "), "000000012");
  EXPECT_EQ(NormalizarParteVersao("1234567890"), "123456789");
  // Text that is not a number is not padded to nine characters.
  EXPECT_EQ(NormalizarParteVersao("b2"), "b2");

  const AnsiString chave("k3y");
  EXPECT_EQ(EmbaralharXor(AnsiString("dados"), AnsiString()), AnsiString("dados"));
  EXPECT_EQ(EmbaralharXor(AnsiString(), chave), AnsiString());
  // Zero bytes and bytes equal to their key byte both come back.
  const AnsiString dados(std::string("k\x00" "AB\xFF" "y\x00\x00", 8));
  const AnsiString uma = EmbaralharXor(dados, chave);
  // The key repeats every three bytes: "k" xor "k" is 0, 0 xor "3" is "3", and "A" xor "y" is "8".
  // The literals are split so that a hexadecimal escape does not swallow the characters after it.
  EXPECT_EQ(uma.bytes, std::string("\x00" "3" "8" "\x29\xCC\x00" "k3", 8));
  EXPECT_EQ(EmbaralharXor(uma, chave), dados);
  std::string todos;
  for (int i = 0; i < 256; ++i) todos.push_back(static_cast<char>(i));
  EXPECT_EQ(EmbaralharXor(EmbaralharXor(AnsiString(todos), chave), chave).bytes, todos);
}

TEST(ZAVaUtilTexto, IncluiBarraFinal) {
  EXPECT_EQ(IncluiBarraFinal(" /dados "), "/dados/");
  EXPECT_EQ(IncluiBarraFinal("/dados/"), "/dados/");
  // A trailing backslash also counts as a final separator, so no slash is added.
  EXPECT_EQ(IncluiBarraFinal("C:\\dados\\"), "C:\\dados\\");
  // Blank input stays empty; a slash here would turn a missing folder into the root.
  EXPECT_EQ(IncluiBarraFinal("  "), "");
  EXPECT_EQ(IncluiBarraFinal(""), "");
}

}  // namespace
