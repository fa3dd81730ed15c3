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
