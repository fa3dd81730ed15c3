/*
 * Fixes which number texts the parsers accept, which value each accepted text yields and what
 * happens to the output on failure. The tables run the throwing, Try and Def variants over the
 * same kinds of text, so the variants cannot drift apart unnoticed. The fast decimal parser is
 * compared with the general one, and the last test covers the lenient reader, which works the same
 * under different process-wide format settings.
 */
#include "helpers/number_parse.h"

#include <gtest/gtest.h>

#include <cstring>

#include "helpers/zava_util.h"
#include "testing/excecao.h"

namespace {

using tv::testing::MensagemDaExcecao;

TEST(StrToInt, StrictWithTheClassLibraryText) {
  EXPECT_EQ(tv::StrToInt("42"), 42);
  EXPECT_EQ(tv::StrToInt(" -7"), -7);
  EXPECT_EQ(tv::StrToInt("+7"), 7);
  EXPECT_EQ(tv::StrToInt64("-9223372036854775808"), INT64_MIN);
  // A leading blank or sign is accepted above, but a trailing blank or a blank after the sign is
  // not. 2147483648 is one past the largest 32-bit value, so it must be refused rather than
  // wrapped.
  for (const char* bad : {"", "abc", "12a", "1.5", "0x10", "$10", "2147483648", "7 ", "- 1",
                          "9223372036854775808"}) {
    int v;
    EXPECT_FALSE(tv::TryStrToInt(bad, v)) << bad;
  }
  EXPECT_EQ(MensagemDaExcecao<EConvertError>([] { tv::StrToInt("abc"); }), "'abc' is not a valid integer value");
  EXPECT_EQ(tv::StrToIntDef("x", 9), 9);
}

TEST(StrToInt64Hex, TheClassLibraryReadingWithHexadecimal) {
  // Hexadecimal digits fill a 64-bit pattern first and the sign is applied afterwards:
  // $FFFFFFFFFFFFFFFF is -1, so putting a minus before it gives 1. Decimal texts get no such
  // wrapping and must fit the signed range.
  const struct {
    const char* texto;
    int64_t valor;
  } aceitos[] = {
      {"0", 0},
      {"-0", 0},
      {"007", 7},
      {"   +42", 42},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"$ff", 255},
      {"xFF", 255},
      {"XfF", 255},
      {"0x10", 16},
      {"0X10", 16},
      {"-$10", -16},
      {"+0x10", 16},
      {"$0000000000000000000001", 1},            // leading zeros do not count
      {"$FFFFFFFFFFFFFFFF", -1},                  // a two's complement pattern
      {"$8000000000000000", INT64_MIN},
      {"-$8000000000000000", INT64_MIN},          // negation wraps like the pattern
      {"-$FFFFFFFFFFFFFFFF", 1},
  };
  for (const auto& c : aceitos) {
    int64_t v = 0;
    EXPECT_TRUE(tv::TryStrToInt64Hex(c.texto, v)) << c.texto;
    EXPECT_EQ(v, c.valor) << c.texto;
    EXPECT_EQ(tv::StrToInt64Hex(c.texto), c.valor) << c.texto;
  }
  // The limit is on significant digits: $1 followed by sixteen zeros needs 65 bits and fails,
  // although a longer text padded with leading zeros passes above. "00x1" fails because just a
  // single zero may stand before the x.
  for (const char* ruim : {"", " ", "-", "+", "$", "x", "0x", "-$", "7 ", " 7 ", "\t7", "- 7", "--7",
                           "+-7", "$ 1", "0x-1", "$G", "1.0", "1e3", "0b1", "9223372036854775808",
                           "-9223372036854775809", "$10000000000000000", "00x1", "7\n"}) {
    // The start value 99 differs from the default -5 used below, so a failed parse that writes to
    // its output is noticed.
    int64_t v = 99;
    EXPECT_FALSE(tv::TryStrToInt64Hex(ruim, v)) << ruim;
    EXPECT_EQ(v, 99) << "untouched on failure: " << ruim;
    EXPECT_EQ(tv::StrToInt64HexDef(ruim, -5), -5) << ruim;
  }
  EXPECT_EQ(MensagemDaExcecao<EConvertError>([] { tv::StrToInt64Hex(" 7 "); }), "' 7 ' is not a valid integer value");
}

TEST(StrToFloat, StrictUnderTheSettings) {
  const TFormatSettings fs;
  EXPECT_DOUBLE_EQ(tv::StrToFloat("1234,56", fs), 1234.56);
  EXPECT_DOUBLE_EQ(tv::StrToFloat(" -0,5 ", fs), -0.5);
  EXPECT_DOUBLE_EQ(tv::StrToFloat("1,5E3", fs), 1500);
  EXPECT_DOUBLE_EQ(tv::StrToFloat(",5", fs), 0.5);
  // The point is refused even as a thousands separator, as in "1.234,5". "1e999" is well formed
  // but exceeds the range of a double, and counts as a failure instead of giving infinity.
  for (const char* bad : {"", "inf", "nan", "INF", "0x10", "1.5", "1,2,3", "1.234,5", "1,5x",
                          "e5", "1e", "--1", "1e999"}) {
    double v;
    EXPECT_FALSE(tv::TryStrToFloat(bad, v, fs)) << bad;
  }
  EXPECT_EQ(MensagemDaExcecao<EConvertError>([] { tv::StrToFloat("x1", TFormatSettings{}); }),
            "'x1' is not a valid floating point value");
}

TEST(ParseDecimal, FastPathsAgreeWithTheGeneralParser) {
  const char* texts[] = {"0",      "1234,56",  "-1234,56", "0,1",   "123456789012,3456",
                         "0,0001", "99999999999999999999,5", "+3",    "1,",
                         "12345678901234567890123,25", "0,30000000000000004"};
  const TFormatSettings fs;
  for (const char* t : texts) {
    double fast, slow;
    ASSERT_TRUE(tv::ParseDecimal(t, ',', fast)) << t;
    ASSERT_TRUE(tv::TryStrToFloat(t, slow, fs)) << t;
    // Plain equality is deliberate: a tolerance of a few units in the last place would hide a fast
    // path that rounds differently from the general parser.
    EXPECT_EQ(fast, slow) << t;
  }
  for (const char* bad : {"", "-", ",", "1,2,3", "1e5", " 1", "1 ", "1.5", "abc"}) {
    double v = 7;
    EXPECT_FALSE(tv::ParseDecimal(bad, ',', v)) << bad;
    EXPECT_EQ(v, 7);
  }
}

TEST(ParseDecimal, ScaledRoundsHalvesToEven) {
  // The value is multiplied by ten to the scale and then rounded: 12,34565 gives 123456.5, a tie
  // that goes to the even 123456, while 12,34575 gives 123457.5 and goes to 123458. One further
  // digit, as in 12,345651, breaks the tie upwards.
  const struct {
    const char* text;
    int scale;
    int64_t expected;
  } cases[] = {
      {"12,34565", 4, 123456}, {"12,34575", 4, 123458}, {"12,345651", 4, 123457},
      {"-0,00005", 4, 0},      {"-0,00015", 4, -2},     {"7", 4, 70000},
      {"1234,5", 2, 123450},   {"922337203685477,5807", 4, INT64_MAX},
  };
  for (const auto& c : cases) {
    int64_t v;
    ASSERT_TRUE(tv::ParseDecimalScaled(c.text, ',', c.scale, v)) << c.text;
    EXPECT_EQ(v, c.expected) << c.text;
  }
  int64_t v;
  // One unit above the last accepted value in the table; it would be 9223372036854775808 after
  // scaling, which does not fit in an int64_t.
  EXPECT_FALSE(tv::ParseDecimalScaled("922337203685477,5808", ',', 4, v));
  EXPECT_FALSE(tv::ParseDecimalScaled("1,2x", ',', 4, v));
}

TEST(ZAVaUtilNumeros, TextoParaDecimal) {
  // Both notations are understood: with a point and a comma present, the one that comes last is
  // read as the decimal mark.
  EXPECT_DOUBLE_EQ(ZAVaUtil::TextoParaDecimal("1.234,56"), 1234.56);
  EXPECT_DOUBLE_EQ(ZAVaUtil::TextoParaDecimal("1,234.56"), 1234.56);
  EXPECT_DOUBLE_EQ(ZAVaUtil::TextoParaDecimal(" 12 "), 12);
  EXPECT_THROW(ZAVaUtil::TextoParaDecimal("abc"), EConvertError);
  EXPECT_THROW(ZAVaUtil::TextoParaDecimal("inf"), EConvertError);
  EXPECT_DOUBLE_EQ(ZAVaUtil::TextoParaDecimalOuPadrao("abc", 5), 5);
  EXPECT_DOUBLE_EQ(ZAVaUtil::TextoParaDecimalOuPadrao("", 5), 5);
  EXPECT_DOUBLE_EQ(ZAVaUtil::TextoParaDecimalOuPadrao("0x10", 5), 5);
  // The same whatever the process decimal separator.
  TFormatSettings& fs = tv::ProcessFormatSettings();
  // The settings are shared by the whole process, so a copy is kept and put back before later
  // tests run.
  const TFormatSettings antes = fs;
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ',';
  EXPECT_DOUBLE_EQ(ZAVaUtil::TextoParaDecimalOuPadrao("1,5", 5), 1.5);
  EXPECT_DOUBLE_EQ(ZAVaUtil::TextoParaDecimal("1.234,56"), 1234.56);
  fs = antes;
  EXPECT_DOUBLE_EQ(ZAVaUtil::TextoParaDecimalOuPadrao("1,5", 5), 1.5);
}

}  // namespace
