#include "helpers/core_types.h"

#include <gtest/gtest.h>

TEST(CurrencyTest, FromDoubleRoundsToFourDecimals) {
  EXPECT_EQ(Currency::FromDouble(1.23456).raw, 12346);
  EXPECT_EQ(Currency::FromDouble(0.00004).raw, 0);
  EXPECT_EQ(Currency::FromDouble(-2.5).raw, -25000);
  EXPECT_EQ((Currency::FromInt(2) + Currency::FromRaw(5)).raw, 20005);
}
