#include "helpers/core_types.h"

#include <gtest/gtest.h>

TEST(CurrencyTest, FromDoubleRoundsHalvesToEven) {
  EXPECT_EQ(Currency::FromDouble(1.00005).raw, 10000);   // 10000.5 -> 10000
  EXPECT_EQ(Currency::FromDouble(1.00015).raw, 10002);   // 10001.5 -> 10002
  EXPECT_EQ(Currency::FromDouble(-2.5).raw, -25000);
  EXPECT_EQ((Currency::FromInt(2) + Currency::FromRaw(5)).raw, 20005);
}
