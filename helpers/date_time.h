#pragma once
// TDateTime arithmetic, format engine and parser.
// Format letters: d dd (day), ddd dddd (day names), ddddd (short date),
// dddddd (long date), m mm (month; minutes right after h/hh), mmm mmmm (month
// names), yy, yyy/yyyy (four digits), h hh, n nn, s ss, z zzz, t (short time),
// tt (long time), c (short date + long time), am/pm and a/p (12-hour clock),
// '/' and ':' the settings' separators, "..." and '...' literal text.
#include <cstdint>
#include <string>
#include <string_view>

#include "helpers/core_types.h"
#include "helpers/format_settings.h"

namespace tv {

constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Days since 1970-01-01 of a proleptic Gregorian date; a day or month beyond
// its range carries over (no check).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int msec, TDateTime& out);
// These raise EConvertError on an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec);

struct TDateParts {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
  int DayOfWeek = 0;  // 1 Sunday .. 7 Saturday
};
// The value rounded to the nearest millisecond, then split.
TDateParts DecodeDateTime(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

TDateTime DateOf(TDateTime value);   // midnight of the day
TDateTime TimeOf(TDateTime value);   // fraction only
TDateTime EndOfTheMonth(TDateTime value);  // last day, 23:59:59.999
TDateTime StartOfTheMonth(TDateTime value);
TDateTime IncMonth(TDateTime value, int months);
TDateTime Now();   // local time
TDateTime Date();  // local date
// Local time of a Unix time in seconds (files' modification times).
TDateTime UnixToDateTimeLocal(int64_t seconds, int64_t nanoseconds = 0);

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& fs);
std::string FormatDateTime(std::string_view format, TDateTime value);  // process settings
void AppendFormatDateTime(std::string& out, std::string_view format, TDateTime value,
                          const TFormatSettings& fs);

// Date (day, month, year order from fs.ShortDateFormat, fs.DateSeparator
// between, two parts mean the current year, two-digit years through the
// century window), then optional time ("hh:nn[:ss[.zzz]]", fs.TimeSeparator,
// optional AM/PM). A text of a time alone is a time on day 0.
bool TryStrToDateTime(std::string_view text, TDateTime& out, const TFormatSettings& fs);
// "'%s' is not a valid date" on failure.
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& fs);
TDateTime StrToDateTime(std::string_view text);
bool TryStrToDate(std::string_view text, TDateTime& out, const TFormatSettings& fs);
TDateTime StrToDate(std::string_view text, const TFormatSettings& fs);
bool TryStrToTime(std::string_view text, TDateTime& out, const TFormatSettings& fs);

}  // namespace tv
