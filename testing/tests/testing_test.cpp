// The shared test support itself: a table built with it must mean what it says.
#include <gtest/gtest.h>

#include <stdexcept>

#include "testing/builders.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using namespace tv::testing;

TEST(TTempFolder, IsPrivateAndGoesWithEverythingInItEvenReadOnlyParts) {
  // Declared outside the inner scope, so that the path can still be checked after pasta has been
  // destroyed.
  fs::path lugar;
  {
    TTempFolder pasta("tv_testing");
    lugar = pasta.Path();
    EXPECT_EQ(fs::status(lugar).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::create_directories(pasta / "a" / "b");
    // The length 5 keeps the zero byte; built from the literal alone, the string would end after
    // "x".
    WriteFile(pasta / "a" / "b" / "f.txt", std::string("x\0y\r\n", 5));
    EXPECT_EQ(ReadFile(pasta / "a" / "b" / "f.txt"), std::string("x\0y\r\n", 5));
    // Without the write right on "a", an ordinary user cannot remove "b" from it until RemoveTree
    // gives that right back.
    fs::permissions(pasta / "a", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  }
  EXPECT_FALSE(fs::exists(lugar));
  EXPECT_THROW(ReadFile(lugar / "f.txt"), std::runtime_error);
}

TEST(Builders, AmountsFromTheirExactText) {
  struct {
    const char* texto;
    int64_t bruto;
  } casos[] = {
      {"0", 0},          {"12", 120000},   {"1234,56", 12345600}, {"1234.56", 12345600},
      {"-0,0001", -1},   {",5", 5000},     {"7,", 70000},         {"99999999999,9999", 999999999999999},
  };
  // The raw value counts ten-thousandths, with comma or point as the decimal mark: 1234,56 times
  // 10000 is 12345600.
  for (const auto& c : casos) EXPECT_EQ(Moeda(c.texto).raw, c.bruto) << c.texto;
  for (const char* ruim : {"", "-", ",", "1,23456", "1.234,56", "1e3", " 1", "+1"})
    EXPECT_THROW(Moeda(ruim), std::invalid_argument) << ruim;
}

TEST(Builders, DatesCountDaysFrom1899_12_30) {
  EXPECT_EQ(Dia(1899, 12, 30), 0.0);
  EXPECT_EQ(Dia(2024, 2, 29), 45351.0);
  // 1 January 1900 is two days after the zero date, and 18:00 is three quarters of a day.
  EXPECT_EQ(DiaHora(1900, 1, 1, 18, 0), 2.75);
}
