#include "helpers/core_types.h"

#include <gtest/gtest.h>

TEST(CurrencyTest, FromDoubleRoundsToFourDecimals) {
  EXPECT_EQ(Currency::FromDouble(1.23456).raw, 12346);
  EXPECT_EQ(Currency::FromDouble(0.00004).raw, 0);
  EXPECT_EQ(Currency::FromDouble(-2.5).raw, -25000);
  // Outside the 64-bit range: an error, never a wrapped number.
  for (const double v : {1e20, -1e20, 922337203685477.6, std::nan("")}) {
    Currency c = Currency::FromInt(3);
    EXPECT_FALSE(Currency::TryFromDouble(v, c)) << v;
    EXPECT_EQ(c.raw, 30000);
    EXPECT_THROW(Currency::FromDouble(v), EConvertError) << v;
  }
  EXPECT_EQ(Currency::FromDouble(-900000000000000.0).raw, -9000000000000000000);
  try {
    Currency::FromDouble(1e20);
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1e+20' is not a valid currency value");
  }
  EXPECT_EQ((Currency::FromInt(2) + Currency::FromRaw(5)).raw, 20005);
}

// A decimal read from a file is written back with exactly the digits it had.
TEST(DecimalTest, ReadFormsComeBackDigitForDigit) {
  struct Caso {
    const char* texto;
    int64_t digitos;
    int casas;
    const char* escrito;
  };
  const Caso casos[] = {
      {"896,000380", 896000380, 6, "896,000380"},  // trailing zero kept
      {"12,50", 1250, 2, "12,50"},                 // fewer decimals than a three-decimal format
      {"0,123456", 123456, 6, "0,123456"},
      {"-1,5", -15, 1, "-1,5"},
      {"834", 834, 0, "834"},  // a whole number stays whole
      {"0,0", 0, 1, "0,0"},
      {",5", 5, 1, "0,5"},
      {"0012,3400", 123400, 4, "12,3400"},  // zeros before the integer part are no decimals
      {"999999999999999999", 999999999999999999, 0, "999999999999999999"},
  };
  for (const Caso& c : casos) {
    TDecimal d;
    ASSERT_TRUE(TDecimal::Ler(c.texto, ',', d)) << c.texto;
    EXPECT_TRUE(d.TemForma());
    EXPECT_EQ(d.Digitos, c.digitos) << c.texto;
    EXPECT_EQ(d.Casas, c.casas) << c.texto;
    std::string out;
    d.Escrever(out);
    EXPECT_EQ(out, c.escrito);
  }
  // Anything but the plain form goes through the general conversion instead.
  for (const char* ruim : {"", "-", "5,", "1,2,3", "1.5", "1e5", " 1", "+1", "1234567890123456789"}) {
    TDecimal d;
    EXPECT_FALSE(TDecimal::Ler(ruim, ',', d)) << ruim;
  }
}

TEST(DecimalTest, ValuesAndTheProgramsOwnStates) {
  TDecimal lido;
  ASSERT_TRUE(TDecimal::Ler("1,234550", ',', lido));
  EXPECT_DOUBLE_EQ(lido.ToDouble(), 1.23455);
  EXPECT_EQ(lido.ToCurrency().raw, 12346);  // half to the even neighbour on the digits
  ASSERT_TRUE(TDecimal::Ler("1,234450", ',', lido));
  EXPECT_EQ(lido.ToCurrency().raw, 12344);
  ASSERT_TRUE(TDecimal::Ler("-1,234451", ',', lido));
  EXPECT_EQ(lido.ToCurrency().raw, -12345);

  EXPECT_TRUE(TDecimal::Nenhum().Vazio());
  EXPECT_FALSE(TDecimal::Nenhum().TemDado());
  EXPECT_TRUE(TDecimal::Lido(0, 2).TemDado());  // a zero the file gave counts
  const TDecimal moeda = Currency::FromRaw(25000);
  EXPECT_FALSE(moeda.TemForma());
  EXPECT_EQ(moeda.ToCurrency().raw, 25000);
  const TDecimal real = 0.125;
  EXPECT_DOUBLE_EQ(real.ToDouble(), 0.125);
  EXPECT_FALSE(TDecimal().TemDado());  // the zero a new record starts with
}
