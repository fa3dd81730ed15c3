/*
 * Checks the conversions between UTF-8 and Windows-1252, using the system's iconv as an
 * independent reference for all 256 byte values. Further tests cover characters without a
 * Windows-1252 byte, malformed UTF-8, in-place conversion and the character-based text helpers.
 */
#include "helpers/win1252.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "helpers/utf8.h"

namespace {

// The system converter's reading of one byte; empty when it refuses it.
std::string Iconv(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "unavailable";
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* pin = in;
  char* pout = out;
  size_t nin = 1, nout = sizeof out;
  const size_t r = iconv(cd, &pin, &nin, &pout, &nout);
  iconv_close(cd);
  // iconv moves pout past what it wrote, so the range from out to pout is exactly the converted
  // text.
  return r == static_cast<size_t>(-1) ? std::string() : std::string(out, pout);
}

TEST(Win1252, AllBytesRoundTripAndMatchTheSystemConverter) {
  int undefined = 0;
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = tv::Win1252ToUtf8(byte);
    EXPECT_EQ(tv::Utf8ToWin1252(utf8), byte) << b;
    const std::string system = Iconv(static_cast<unsigned char>(b));
    ASSERT_NE(system, "unavailable");
    if (system.empty()) {
      ++undefined;  // undefined in the code page: the C1 control of that value
      EXPECT_EQ(tv::Win1252ToCodePoint(static_cast<unsigned char>(b)), static_cast<char32_t>(b));
    } else {
      EXPECT_EQ(utf8, system) << b;
    }
  }
  // Keeps the fallback branch honest: if the reference refused more bytes than these five, the
  // comparison above would quietly shrink.
  EXPECT_EQ(undefined, 5);
}

TEST(Win1252, MissingCharactersBecomeQuestionMarks) {
  EXPECT_EQ(tv::Utf8ToWin1252("Ação €"), "A\xE7\xE3o \x80");
  // U+0080 has no byte of its own because 0x80 is the euro sign. The last character takes four
  // UTF-8 bytes yet yields one question mark, so replacement is per character.
  EXPECT_EQ(tv::Utf8ToWin1252("a\u4E2Db\u0080c\U0001F600"), "a?b?c?");
  EXPECT_EQ(tv::Win1252ToUtf8("\x93x\x94"), "\u201Cx\u201D");
  // Invalid UTF-8 input bytes are taken as Windows-1252 characters.
  EXPECT_EQ(tv::Utf8ToWin1252("\xE7\xE3"), "\xE7\xE3");
  EXPECT_EQ(tv::FromAnsi(tv::ToAnsi("José")), "José");
}

// Converted where it stands, a text gives what the copying conversion gives.
TEST(Win1252, InPlaceConversionMatchesTheCopy) {
  for (const std::string& t : {std::string(), std::string("abc"), std::string("a\xC3\xA7\xC3\xA3o \xE2\x82\xAC 1"),
                              std::string("\xE4\xB8\xAD\xF0\x9F\x98\x80x"), std::string("\xFF\xC3z\x80"),
                              std::string(100, 'x') + "\xC3\xA9" + std::string(9, 'y')})
    EXPECT_EQ(tv::ToAnsiInPlace(t).bytes, tv::ToAnsi(t).bytes) << t;
}

TEST(Utf8, CountsCutsAndCases) {
  EXPECT_TRUE(tv::IsValidUtf8("Ação \U0001F600"));
  // In order: a wrong continuation byte, an overlong form, a surrogate, a value above U+10FFFF and
  // a truncated sequence.
  for (const char* bad : {"\xC3(", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
    EXPECT_FALSE(tv::IsValidUtf8(bad)) << bad;
  EXPECT_EQ(tv::Utf8Length("Ação"), 4u);
  EXPECT_EQ(tv::Utf8Left("Ação", 2), "Aç");
  // The capital of ÿ is U+0178, outside Latin-1, so it stays. × and ÷ are 0x20 apart like a letter
  // pair but must not be swapped.
  EXPECT_EQ(tv::UpperLatin("ação ÿ x÷"), "AÇÃO ÿ X÷");
  EXPECT_EQ(tv::LowerLatin("AÇÃO"), "ação");
  EXPECT_EQ(tv::Trim("\t a b \r\n"), "a b");
}

}  // namespace
