/*
 * Checks number formatting three ways: masks against expected texts, AppendFixed against the mask
 * formatter, and the ZAVaUtil helpers under changed process settings. FormatFloat and
 * FormatCurrency serve as the reference for AppendFixed, so the table tests come first and the
 * later ones only compare the two. Rounding is the main concern: halves go away from zero, and a
 * result that rounds to zero carries no sign.
 */
#include "helpers/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <random>

#include "helpers/zava_util.h"

namespace {

// The reverse of the default separators, so a result that ignores the settings shows up at once.
TFormatSettings Ponto() {
  TFormatSettings fs;
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ',';
  return fs;
}

struct MaskCase {
  double value;
  const char* mask;
  const char* expected;
};

TEST(FormatFloat, MasksUnderBrazilianSettings) {
  // In a mask '.' marks the decimal place and ',' asks for grouping; the characters written come
  // from the settings. So ",0.00" turns 1234.5 into "1.234,50".
  const MaskCase cases[] = {
      {1234.5, ",0.00", "1.234,50"},
      {1234.5, "0.00", "1234,50"},
      {1234.5, "#0.00", "1234,50"},
      {1234567.891, ",0.00", "1.234.567,89"},
      {1234567.891, "#,##0.00", "1.234.567,89"},
      {-1234567.891, ",0.00", "-1.234.567,89"},
      {0.125, "0.00", "0,13"},      // half away from zero
      {-0.125, "0.00", "-0,13"},
      {2.675, "0.00", "2,68"},      // 15 significant digits first
      {1.005, "0.00", "1,01"},
      {-0.5, "0.00", "-0,50"},
      {-0.001, "0.00", "0,00"},     // no sign on a zero
      {-0.0, "0.00", "0,00"},
      {0, "0.00", "0,00"},
      {0.5, "#.##", ",5"},
      {1, "0.##", "1"},
      {1.5, "0.0#", "1,5"},
      {1.257, "0.0#", "1,26"},
      {7, "000", "007"},
      {123456, "0", "123456"},
      {999.995, "0.00", "1000,00"},
      {999999.995, ",0.00", "1.000.000,00"},
      {1536.0 / 1024, "0.000 KBs", "1,500 KBs"},
      {12.3, "'R$ '0.00", "R$ 12,30"},
      {-5, "0.00;(0.00)", "(5,00)"},
      {0, "0.00;(0.00);'zero'", "zero"},
      {0.001, "0.00;(0.00);'zero'", "zero"},
      {1e20, ",0", "100.000.000.000.000.000.000"},
      {1234.5, "0.00E+00", "1,23E+03"},
      {0.00012, "0.0E-00", "1,2E-04"},
  };
  const TFormatSettings fs;
  for (const auto& c : cases)
    EXPECT_EQ(tv::FormatFloat(c.mask, c.value, fs), c.expected) << c.value << " " << c.mask;
}

TEST(FormatFloat, SeparatorsComeFromTheSettings) {
  EXPECT_EQ(tv::FormatFloat(",0.00", 1234.5, Ponto()), "1,234.50");
  EXPECT_EQ(tv::FloatToStr(0.1, Ponto()), "0.1");
}

TEST(FormatFloat, GeneralForm) {
  const TFormatSettings fs;
  // The general form keeps 15 significant digits, which turns 0.1 + 0.2 into "0,3". The cases fix
  // where the exponent appears: 1e15 and 0.00001 have one, 123456789012345 and 0.0001 do not.
  const std::pair<double, const char*> cases[] = {
      {0, "0"},          {1.5, "1,5"},           {-2, "-2"},
      {0.1 + 0.2, "0,3"}, {1.0 / 3, "0,333333333333333"},
      {123456789012345.0, "123456789012345"},    {1e15, "1E15"},
      {1.5e20, "1,5E20"},   {0.0001, "0,0001"},  {0.00001, "1E-5"},
      {-1.25e-10, "-1,25E-10"},
  };
  for (const auto& [v, expected] : cases) EXPECT_EQ(tv::FloatToStr(v, fs), expected) << v;
}

TEST(FormatCurrency, ExactFromTheInteger) {
  const TFormatSettings fs;
  // The raw integer counts ten-thousandths, so 12350 is 1.235. The two extreme values would lose
  // digits if they passed through a double.
  const std::pair<int64_t, const char*> cases[] = {
      {12345, "1,23"},       // 1.2345: the digit after is 4
      {12350, "1,24"},       // exact half, away from zero
      {-12350, "-1,24"},
      {-49, "0,00"},         // -0.0049 rounds to zero: no sign
      {INT64_MAX, "922.337.203.685.477,58"},
      {INT64_MIN, "-922.337.203.685.477,58"},
  };
  for (const auto& [raw, expected] : cases)
    EXPECT_EQ(tv::FormatCurrency(",0.00", Currency::FromRaw(raw), fs), expected) << raw;
}

TEST(AppendFixed, AgreesWithTheMasks) {
  const double values[] = {0, 0.125, -0.125, 1.005, 2.675, -0.001, 1234567.891, 1e-7, 99.995,
                           123456789.125, -7.5, 0.3, 1e15 + 0.5};
  const TFormatSettings fs;
  for (double v : values) {
    for (int dec = 0; dec <= 4; ++dec) {
      const std::string mask = ZAVaUtil::MascaraDecimal(static_cast<int16_t>(dec), true);
      // The text already in out must survive, since AppendFixed adds to the string.
      std::string out = "x";
      // MascaraDecimal gives plain "0" for no decimals, without grouping, so no thousand separator
      // is passed in that case.
      tv::AppendFixed(out, v, dec, ',', dec > 0 ? '.' : '\0');
      EXPECT_EQ(out, "x" + tv::FormatFloat(mask, v, fs)) << v << " " << mask;
    }
  }
  const int64_t raws[] = {0, 1, -1, 5000, -5000, 12345678, -99999, INT64_MAX};
  for (int64_t r : raws) {
    // Five and six decimals go beyond the four that Currency stores and must be filled with zeros.
    for (int dec = 0; dec <= 6; ++dec) {
      std::string mask = dec == 0 ? "0" : "0." + std::string(static_cast<size_t>(dec), '0');
      std::string out;
      tv::AppendFixed(out, Currency::FromRaw(r), dec, ',');
      EXPECT_EQ(out, tv::FormatCurrency(mask, Currency::FromRaw(r), fs)) << r << " " << dec;
    }
  }
}

TEST(AppendFixed, FastPathAgreesOnRandomValuesAndNearHalves) {
  // The fixed seed makes a failure repeatable.
  std::mt19937_64 rng(20240229);
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> exp(-6, 14), dec(0, 6), whole(0, 99999999);
  const TFormatSettings fs;
  for (int i = 0; i < 20000; ++i) {
    const int d = dec(rng);
    double v = mant(rng) * std::pow(10.0, exp(rng));
    // Every second value lies next to a rounding border: 123 with two decimals gives 123.5 / 100 =
    // 1.235. The sign alternates among these values.
    if (i % 2) v = (whole(rng) + 0.5) / std::pow(10.0, d) * (i % 4 == 1 ? 1 : -1);  // near a half
    std::string mask = d == 0 ? "0" : "0." + std::string(static_cast<size_t>(d), '0');
    std::string out;
    tv::AppendFixed(out, v, d, ',');
    ASSERT_EQ(out, tv::FormatFloat(mask, v, fs)) << std::hexfloat << v << " " << d;
  }
}

// The argument orders that other callers know must not compile.
template <typename A, typename B, typename C>
concept FormataDecimal = requires(A a, B b, C c) { ZAVaUtil::FormatarValorDecimal(a, b, c); };
// char and double convert to each other implicitly, so an ordinary parameter list would accept
// them swapped. These checks fail the build if the signature stops refusing that.
static_assert(FormataDecimal<double, const char*, char>);
static_assert(FormataDecimal<Currency, std::string, char>);
static_assert(!FormataDecimal<char, const char*, double>);
static_assert(!FormataDecimal<double, char, const char*>);

TEST(ZAVaUtilNumeros, FormatarDecimalBrIgnoresTheProcessSeparators) {
  // fs refers to the shared process settings, so the old ones are copied first and put back below;
  // otherwise later tests would run with swapped separators.
  TFormatSettings& fs = tv::ProcessFormatSettings();
  const TFormatSettings antes = fs;
  fs = Ponto();
  EXPECT_EQ(ZAVaUtil::FormatarDecimalBr(1234.5, ",0.00"), "1.234,50");
  EXPECT_EQ(ZAVaUtil::FormatarDecimalBr(0.0), "0,00");
  // An empty mask means two decimals with grouping here, whereas FormatarValorDecimal below falls
  // back to the general form.
  EXPECT_EQ(ZAVaUtil::FormatarDecimalBr(1234567.891, ""), "1.234.567,89");
  EXPECT_EQ(ZAVaUtil::FormatarDecimalBr(Currency::FromRaw(-12350), "0.00"), "-1,24");
  // FormatarValorDecimal follows the process settings, then swaps the point.
  EXPECT_EQ(ZAVaUtil::FormatarValorDecimal(1234.5, ",0.00", ';'), "1234;50");
  EXPECT_EQ(ZAVaUtil::FormatarValorDecimal(0.5, "", ','), "0,5");
  fs = antes;
  const struct {
    double v;
    const char* mask;
    char dec;
    const char* expected;
  } cases[] = {
      {1234.5, ",0.00", '.', "1234.50"},
      {1234.5, "0.00", ',', "1234,50"},
      {2.5, "", '.', "2.5"},
      {3.0, "0.00 KBs", '.', "3.00 KBs"},
      {-0.004, "0.00", '.', "0.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZAVaUtil::FormatarValorDecimal(c.v, c.mask, c.dec), c.expected) << c.v << c.mask;
  // 1234500 ten-thousandths are 123.45.
  EXPECT_EQ(ZAVaUtil::FormatarValorDecimal(Currency::FromRaw(1234500), ",0.00", '.'), "123.45");
}

TEST(ZAVaUtilNumeros, MascaraDecimal) {
  EXPECT_EQ(ZAVaUtil::MascaraDecimal(0, true), "0");
  // A negative number of decimals is treated as none.
  EXPECT_EQ(ZAVaUtil::MascaraDecimal(-1, false), "0");
  EXPECT_EQ(ZAVaUtil::MascaraDecimal(2, true), ",0.00");
  EXPECT_EQ(ZAVaUtil::MascaraDecimal(3, false), "0.000");
}

TEST(ZAVaUtilNumeros, Arredondamentos) {
  EXPECT_DOUBLE_EQ(ZAVaUtil::ArredondarPara(0, 2.5), 3);
  EXPECT_DOUBLE_EQ(ZAVaUtil::ArredondarPara(0, -2.5), -3);
  // The first argument is a power of ten: -2 rounds to hundredths, 0 to units and 2 to hundreds,
  // as 1250 to 1300 shows.
  EXPECT_NEAR(ZAVaUtil::ArredondarPara(-2, 1.125), 1.13, 1e-12);
  EXPECT_NEAR(ZAVaUtil::ArredondarPara(-2, -1.005), -1.00, 1e-12);  // the binary value is below the half
  EXPECT_DOUBLE_EQ(ZAVaUtil::ArredondarPara(2, 1250), 1300);
  EXPECT_EQ(ZAVaUtil::TruncarParaInteiro(-2.7), -2);
  EXPECT_EQ(ZAVaUtil::TruncarParaInteiro(2.7), 2);
  // A value this close to the next integer counts as that integer, so a small binary error does
  // not cost a whole unit; 2.7 is still cut to 2.
  EXPECT_EQ(ZAVaUtil::TruncarParaInteiro(2.9999999999), 3);
  EXPECT_EQ(ZAVaUtil::TruncarParaInteiro(7), 7);
}

}  // namespace
