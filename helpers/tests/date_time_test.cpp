/*
 * Exercises the date functions on TDateTime, a count of days whose fraction is the time of day.
 * Encoding and decoding are checked against known numbers and against each other, then month
 * arithmetic, formatting by mask and parsing under several settings. Results are mostly compared
 * for exact equality, so the functions must reproduce the same double, not a close one.
 */
#include "helpers/date_time.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTime, EncodeAndDecode) {
  // Day zero is 30 December 1899; earlier dates are negative.
  EXPECT_EQ(tv::EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(tv::EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(tv::EncodeDate(2024, 2, 29), 45351);
  EXPECT_EQ(tv::EncodeDate(1, 1, 1), -693593);
  // The last millisecond of the day is 86399999 / 86400000 of it, hence the fraction
  // .999999988424.
  EXPECT_EQ(tv::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), 45351.999999988424);
  // Before day zero the fraction still counts forward in time: -1.25 is day -1 at 06:00, not six
  // hours before that day.
  EXPECT_EQ(tv::EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  TDateTime v;
  EXPECT_FALSE(tv::TryEncodeDate(2023, 2, 29, v));
  EXPECT_FALSE(tv::TryEncodeDate(2024, 13, 1, v));
  EXPECT_FALSE(tv::TryEncodeTime(24, 0, 0, 0, v));
  EXPECT_THROW(tv::EncodeDate(0, 1, 1), EConvertError);

  const tv::TDateParts p = tv::DecodeDateTime(45351.999999988424);
  EXPECT_EQ((std::array{p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MSec}),
            (std::array{2024, 2, 29, 23, 59, 59, 999}));
  // Days of the week count from Sunday as 1.
  EXPECT_EQ(p.DayOfWeek, 5);  // Thursday
  const tv::TDateParts n = tv::DecodeDateTime(-1.25);
  EXPECT_EQ((std::array{n.Year, n.Month, n.Day, n.Hour}), (std::array{1899, 12, 29, 6}));
  // Round trip of every day of four years and a few times.
  for (TDateTime d = tv::EncodeDate(2023, 1, 1); d < tv::EncodeDate(2027, 1, 1); d += 1) {
    // Noon adds exactly one half, which a double holds without error, so the round trip can be
    // compared with ==. The range includes the leap day of 2024.
    const tv::TDateParts q = tv::DecodeDateTime(d + 0.5);
    ASSERT_EQ(tv::EncodeDateTime(q.Year, q.Month, q.Day, q.Hour, q.Minute, q.Second, q.MSec), d + 0.5);
  }
}

TEST(DateTime, MonthArithmetic) {
  // The end of a month is its last millisecond, not the midnight that follows.
  EXPECT_EQ(tv::EndOfTheMonth(tv::EncodeDate(2024, 2, 10)), 45351.999999988424);
  EXPECT_EQ(tv::EndOfTheMonth(tv::EncodeDate(2023, 12, 31) + 0.5),
            tv::EncodeDateTime(2023, 12, 31, 23, 59, 59, 999));
  EXPECT_EQ(tv::StartOfTheMonth(tv::EncodeDate(2024, 2, 10)), tv::EncodeDate(2024, 2, 1));
  // 31 January has no counterpart in February, so the day is cut to the last one, the 29th in a
  // leap year.
  EXPECT_EQ(tv::IncMonth(tv::EncodeDate(2024, 1, 31), 1), tv::EncodeDate(2024, 2, 29));
  EXPECT_EQ(tv::IncMonth(tv::EncodeDate(2024, 1, 15), -13), tv::EncodeDate(2022, 12, 15));
}

TEST(DateTime, Format) {
  const TFormatSettings fs;
  const TDateTime v = tv::EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
  const std::pair<const char*, const char*> cases[] = {
      {"dd/mm/yyyy", "05/03/2024"},
      {"d/m/yy", "5/3/24"},
      {"dd/mm/yyy", "05/03/2024"},
      {"DD/MM/YYYY hh:nn:ss", "05/03/2024 07:08:09"},
      {"hh:mm", "07:08"},  // minutes right after the hour
      {"h:m:s", "7:8:9"},
      {"hh:nn:ss.zzz", "07:08:09.045"},
      {"z", "45"},
      {"yyyymmddhhnnss", "20240305070809"},
      {"yyyy-mm-dd\"T\"hh:nn:ss", "2024-03-05T07:08:09"},
      {"'dia' d 'de' mmmm", "dia 5 de março"},
      {"ddd mmm", "ter mar"},
      {"ddddd", "05/03/2024"},
      {"c", "05/03/2024 07:08:09"},
      {"t", "07:08"},
      {"h:nn am/pm", "7:08 am"},
  };
  for (const auto& [f, expected] : cases) EXPECT_EQ(tv::FormatDateTime(f, v, fs), expected) << f;
  TFormatSettings outro = fs;
  // '/' and ':' in a mask stand for the separators of the settings, so the same mask now writes
  // '-' and '.'.
  outro.DateSeparator = '-';
  outro.TimeSeparator = '.';
  EXPECT_EQ(tv::FormatDateTime("dd/mm/yyyy hh:nn", v, outro), "05-03-2024 07.08");
  EXPECT_EQ(tv::FormatDateTime("hh:nn am/pm", v + 0.5, fs), "07:08 pm");
  // At midnight "c" leaves out the time.
  EXPECT_EQ(tv::FormatDateTime("c", tv::EncodeDate(2024, 3, 5), fs), "05/03/2024");
}

TEST(DateTime, Parse) {
  const TFormatSettings fs;
  TFormatSettings mdy = fs;
  // The order of day, month and year is taken from ShortDateFormat; the time fields in it must not
  // disturb that.
  mdy.ShortDateFormat = "MM/DD/YYYY hh:nn:ss";
  TFormatSettings ymd = fs;
  ymd.ShortDateFormat = "yyyy/mm/dd";
  const struct {
    const char* text;
    const TFormatSettings* fs;
    TDateTime expected;
  } cases[] = {
      {"31/12/2023", &fs, tv::EncodeDate(2023, 12, 31)},
      {" 1/2/2024 ", &fs, tv::EncodeDate(2024, 2, 1)},
      {"29/02/2024 23:59:59.999", &fs, 45351.999999988424},
      {"29/02/2024 10:30", &fs, tv::EncodeDateTime(2024, 2, 29, 10, 30, 0, 0)},
      {"12/31/2023 10:11:12", &mdy, tv::EncodeDateTime(2023, 12, 31, 10, 11, 12, 0)},
      {"2023/12/31", &ymd, tv::EncodeDate(2023, 12, 31)},
      {"10:11", &fs, tv::EncodeTime(10, 11, 0, 0)},
      {"1/1/2024 1:05 PM", &fs, tv::EncodeDateTime(2024, 1, 1, 13, 5, 0, 0)},
  };
  for (const auto& c : cases) {
    TDateTime v;
    ASSERT_TRUE(tv::TryStrToDateTime(c.text, v, *c.fs)) << c.text;
    EXPECT_EQ(v, c.expected) << c.text;
  }
  // "12/31/2023" is refused here because the default settings read the day first, which makes 31
  // the month. The same order of numbers passes above under mdy.
  for (const char* bad : {"", "abc", "31/02/2024", "2024-02-10", "10/02/2024x", "1/2/3/4",
                          "29/02/2024 25:00", "12/31/2023"}) {
    TDateTime v;
    EXPECT_FALSE(tv::TryStrToDateTime(bad, v, fs)) << bad;
  }
  try {
    tv::StrToDateTime("2024-02-10", fs);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'2024-02-10' is not a valid date");
  }
}

TEST(DateTime, TwoDigitYearsFollowTheWindow) {
  TFormatSettings fs;
  // The expected years are derived from today's date, so the test does not age.
  const int ano = tv::DecodeDateTime(tv::Date()).Year;
  TDateTime v;
  // With a window of 50 a two-digit year lands in [ano - 50, ano + 49].
  ASSERT_TRUE(tv::TryStrToDate("1/1/" + std::to_string((ano - 50) % 100), v, fs));
  EXPECT_EQ(tv::DecodeDateTime(v).Year, ano - 50);
  // One year further back leaves the window and moves a century on. If ano were 2024, "74" above
  // would give 1974 and "73" here 2073.
  ASSERT_TRUE(tv::TryStrToDate("1/1/" + std::to_string((ano - 51) % 100), v, fs));
  EXPECT_EQ(tv::DecodeDateTime(v).Year, ano + 49);
  // Written with four digits the year stands as it is; two parts take this year.
  ASSERT_TRUE(tv::TryStrToDate("1/1/0024", v, fs));
  EXPECT_EQ(tv::DecodeDateTime(v).Year, 24);
  ASSERT_TRUE(tv::TryStrToDate("3/4", v, fs));
  EXPECT_EQ(v, tv::EncodeDate(ano, 4, 3));
}

}  // namespace
