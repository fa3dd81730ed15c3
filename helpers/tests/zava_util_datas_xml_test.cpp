/*
 * Covers date formatting and parsing, hexadecimal and byte conversions, and text-based XML
 * helpers. Dates are formatted from one known value and parsed back, including under altered
 * process settings. The XML tests feed small, often malformed fragments, because these helpers
 * search text for tags and must give a defined result when a tag is unclosed, prefixed or absent.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "helpers/date_time.h"
#include "helpers/zava_util.h"

using namespace ZAVaUtil;

namespace {

// Lets the argument order be checked at compile time, so a call with format and date swapped is
// rejected by the compiler.
template <typename A, typename B>
concept FormataData = requires(A a, B b) { FormatarData(a, b); };
static_assert(FormataData<TDateTime, const char*>);
static_assert(!FormataData<const char*, TDateTime>);  // the (format, date) order

TEST(ZAVaUtilDatas, FormatAndParse) {
  const TDateTime v = tv::EncodeDateTime(2024, 2, 29, 13, 4, 5, 0);
  EXPECT_EQ(FormatarData(v), "29/02/2024");
  EXPECT_EQ(FormatarData(v, "yyyy-mm-dd hh:nn"), "2024-02-29 00:00");  // the time is dropped
  EXPECT_EQ(FormatarDataHora(v), "29/02/2024 13:04:05");
  EXPECT_EQ(DataHoraCompacta(v), "20240229130405");

  // Separators are '/' and ':' whatever the process settings say.
  TFormatSettings& fs = tv::ProcessFormatSettings();
  const TFormatSettings antes = fs;
  // Values unlike the defaults are used so that any leak of the process settings into the output
  // or the parsing would show. The saved copy is restored below.
  fs.DateSeparator = '.';
  fs.TimeSeparator = 'h';
  EXPECT_EQ(FormatarDataHora(v), "29/02/2024 13:04:05");
  EXPECT_EQ(TextoParaDataHora("31-12-2023 10:11"), tv::EncodeDateTime(2023, 12, 31, 10, 11, 0, 0));
  fs = antes;

  // Empty text and "0" both mean no date and give zero, whereas an impossible date such as month
  // 13 throws.
  EXPECT_EQ(TextoParaDataHora(""), 0);
  EXPECT_EQ(TextoParaDataHora("0"), 0);
  EXPECT_EQ(TextoParaDataHora("31-12-2023", "dd/mm/yyyy"), tv::EncodeDate(2023, 12, 31));
  EXPECT_EQ(TextoParaDataHora("12/31/2023 10:11:12", "MM/DD/YYYY hh:nn:ss"),
            tv::EncodeDateTime(2023, 12, 31, 10, 11, 12, 0));
  // The slashes in the format also match dashes in the text; what counts is the order of the
  // fields.
  EXPECT_EQ(TextoParaDataHora("2023-12-31", "yyyy/mm/dd"), tv::EncodeDate(2023, 12, 31));
  try {
    TextoParaDataHora("31/13/2023");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'31/13/2023' is not a valid date");
  }

  EXPECT_EQ(TextoCompactoParaDataHora(" 20240229130405 "), v);
  EXPECT_EQ(TextoCompactoParaDataHora("20231301000000"), 0);  // month 13
  // Unreadable minutes count as zero while the rest is kept. An invalid month above instead makes
  // the whole result zero, without an exception.
  EXPECT_EQ(TextoCompactoParaDataHora("2024022913xx05"), tv::EncodeDateTime(2024, 2, 29, 13, 0, 5, 0));
  EXPECT_EQ(TextoCompactoParaDataHora("20240229"), tv::EncodeDate(2024, 2, 29));
  EXPECT_EQ(TextoCompactoParaDataHora(""), 0);
}

TEST(ZAVaUtilDatas, CodesAndBytes) {
  EXPECT_EQ(CodigoErroHexa(0x1F), "0000001F");
  // Code 0 makes the function fall back to errno, so errno must be set directly before the call.
  // ENOENT is 2, hence 00000002.
  errno = ENOENT;
  EXPECT_EQ(CodigoErroHexa(0), "00000002");
  EXPECT_EQ(BytesParaHexa(AnsiString("A\xFF")), "41FF");
  // Outer blanks are ignored and an unpaired last digit is dropped: "414" yields the byte 0x41
  // from its first two digits, and the 4 is left out.
  EXPECT_EQ(HexaParaBytes(" 414 "), AnsiString("A"));
  EXPECT_EQ(HexaParaBytes("4a4B"), AnsiString("JK"));
  EXPECT_THROW(HexaParaBytes("4G"), EConvertError);
  // Starts non-empty to show that a failed attempt clears the output instead of leaving the old
  // content.
  AnsiString out("x");
  EXPECT_FALSE(TentarHexaParaBytes("4G", out));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(HexaParaBytesOuPadrao("zz", AnsiString("p")), AnsiString("p"));

  EXPECT_EQ(TextoParaBytesUtf8("ç").bytes, "\xC3\xA7");
  EXPECT_EQ(BytesUtf8ParaTexto(AnsiString("\xC3\xA7")), "ç");
  // 0xC3 opens a two-byte sequence but "(" cannot continue it, so the whole text is read byte by
  // byte and 0xC3 becomes Ã.
  EXPECT_EQ(BytesUtf8ParaTexto(AnsiString("\xC3(")), "Ã(");  // not UTF-8: Windows-1252
  EXPECT_EQ(BytesParaTexto(AnsiString("\xE7"), false), "ç");
  EXPECT_EQ(BytesParaTexto(AnsiString("\xE7"), true), "ç");
}

TEST(ZAVaUtilXml, Tags) {
  EXPECT_EQ(RemoverTags("a <b>negrito</b> c"), "a negrito c");
  EXPECT_EQ(RemoverTags("1 < 2"), "1 < 2");
  // A second "<" restarts the tag, so just "<b>" is removed and the first "<" survives as text.
  EXPECT_EQ(RemoverTags("<<b>x"), "<x");
  AnsiString tag;
  int pos;
  // Positions count from 1: in "ab<c<d>e" the innermost opening bracket is the fifth character.
  // The "<" at position 3 is passed over because another one follows before any ">".
  ASSERT_TRUE(LocalizarTag(AnsiString("ab<c<d>e"), 1, tag, pos));
  EXPECT_EQ(tag, AnsiString("<d>"));
  EXPECT_EQ(pos, 5);
  EXPECT_FALSE(LocalizarTag(AnsiString("ab<c"), 1, tag, pos));
}

TEST(ZAVaUtilXml, ExtrairElemento) {
  // Names match regardless of case. inteiro returns the element with its tags instead of its
  // content, and prefixo allows a namespace prefix such as ns2: before the name. Absent, unclosed
  // and self-closed elements all give empty content, so a caller cannot tell them apart when
  // inteiro is false.
  const struct {
    const char* xml;
    const char* tag;
    bool inteiro, prefixo;
    const char* expected;
  } cases[] = {
      {"<a><Nome>x</nome></a>", "nome", false, false, "x"},
      {"<a><Nome>x</nome></a>", "nome", true, false, "<Nome>x</nome>"},
      {"<a><Nome id=\"1\">x</Nome ></a>", "Nome", false, false, "x"},
      {"<ns2:Nfse><n>1</n></ns2:Nfse>", "Nfse", false, true, "<n>1</n>"},
      {"<ns2:Nfse><n>1</n></ns2:Nfse>", "Nfse", true, true, "<ns2:Nfse><n>1</n></ns2:Nfse>"},
      {"<ns2:Nfse><n>1</n></ns2:Nfse>", "Nfse", false, false, ""},
      // The closing tag is sought after the opening one, names end at a boundary.
      {"<r xmlns=\"http://x/NFSE\"></NFSE><NFSE>ok</NFSE></r>", "NFSE", false, false, "ok"},
      {"<NomeX>n</NomeX><Nome>v</Nome>", "Nome", false, false, "v"},
      {"<a><Nome/></a>", "Nome", true, false, "<Nome/>"},
      {"<a><Nome/></a>", "Nome", false, false, ""},
      {"<a>sem</a>", "b", false, true, ""},
      {"<a><b>aberto</a>", "b", false, false, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExtrairElementoXml(c.xml, c.tag, c.inteiro, c.prefixo), c.expected) << c.xml;
}

TEST(ZAVaUtilXml, EntreTagsEMarcadores) {
  EXPECT_EQ(ConteudoEntreTags("x<a>1</a><a>2</a>", "a", false), "1");
  EXPECT_EQ(ConteudoEntreTags("x<A>1</a>", "a", true), "1");
  EXPECT_EQ(ConteudoEntreTags("x<A>1</a>", "a", false), "");
  // Without an end tag, the text runs to the end less its last character, so "resto!" loses the
  // "!". The next case shows that a whole character is dropped, not one byte of it.
  EXPECT_EQ(ConteudoEntreTags("<a>resto!", "a", false), "resto");  // no end tag
  EXPECT_EQ(ConteudoEntreTags("<a>ção", "a", false), "çã");

  // The end marker is searched for after the start marker, so the leading "]" in the last case
  // does not count.
  const struct {
    const char* texto;
    const char* inicio;
    const char* fim;
    bool incluir;
    const char* expected;
  } cases[] = {
      {"xx[abc]yy", "[", "]", false, "abc"},
      {"xx[abc]yy", "[", "]", true, "[abc]"},
      {"xx[abc", "[", "]", false, ""},
      {"xx[abc", "[", "]", true, ""},  // no end marker: empty, markers or not
      {"xxabc]", "[", "]", true, ""},
      {"]x[a]", "[", "]", false, "a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextoEntreMarcadores(c.texto, c.inicio, c.fim, c.incluir), c.expected) << c.texto;
}

TEST(ZAVaUtilXml, Entidades) {
  EXPECT_EQ(ConverterEntidadesXml(AnsiString("a<b & 'c'"), false, false), "a&lt;b &amp; &#39;c&#39;");
  EXPECT_EQ(ConverterEntidadesXml(AnsiString("\"\xE7>"), false, false), "&quot;ç&gt;");
  // The ampersand is decoded before the other entities: "&amp;lt;" first becomes "&lt;" and then
  // "<". Changing that order would change the result.
  EXPECT_EQ(ConverterEntidadesXml(AnsiString("&amp;lt;"), true, false), "<");  // kept so
  EXPECT_EQ(ConverterEntidadesXml(AnsiString("a&ccedil;&atilde;o &apos;x&#39; &quot;"), true, false),
            "ação 'x' \"");
  // The last argument says the bytes are UTF-8; 0xC3 0xA7 is then one ç rather than two
  // Windows-1252 characters.
  EXPECT_EQ(ConverterEntidadesXml(AnsiString("\xC3\xA7&amp;"), true, true), "ç&");
  // The text overload does not go through Windows-1252, so characters outside that code page
  // survive.
  EXPECT_EQ(ConverterEntidadesXml(std::string_view("中 & ç"), false), "中 &amp; ç");
  EXPECT_EQ(ConverterEntidadesXml(std::string_view("&lt;中&gt;"), true), "<中>");
}

TEST(ZAVaUtilXml, Declaracoes) {
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ç</a>";
  EXPECT_TRUE(TemDeclaracaoUtf8(utf8));
  EXPECT_FALSE(TemDeclaracaoUtf8("<a encoding>" + std::string(50, ' ') + "utf-8"));
  EXPECT_EQ(GarantirDeclaracaoUtf8(utf8).bytes, utf8);
  EXPECT_EQ(GarantirDeclaracaoUtf8("<a>ç</a>").bytes,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA7</a>");
  // Another declaration is replaced, never doubled.
  EXPECT_EQ(GarantirDeclaracaoUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a/>").bytes,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>");
  // The byte order mark is removed, since otherwise it would end up between the new declaration
  // and the root element.
  EXPECT_EQ(GarantirDeclaracaoUtf8("\xEF\xBB\xBF<a/>").bytes, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>");

  // The declaration is found even after other text, but without its closing "?>" the result is
  // empty.
  EXPECT_EQ(ObterDeclaracaoXml("x<?xml v?><a/>"), "<?xml v?>");
  EXPECT_EQ(ObterDeclaracaoXml("<?xml v"), "");
  EXPECT_EQ(RetirarDeclaracaoXml("<?xml v?><a/>"), "<a/>");
  EXPECT_EQ(RetirarDeclaracaoXml("<a/>"), "<a/>");
}

}  // namespace
