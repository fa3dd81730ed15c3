/*
 * Converts between day-count values and calendar fields, and formats and parses them as text.
 * Encoding and decoding share one convention: before day 0 the whole part is negative but the time
 * of day still counts forward, so a time is subtracted from a negative date and its sign dropped
 * on the way back. Formatting decodes the value once and walks the format string, expanding nested
 * formats by recursion. Parsing moves one Scanner through the date and then the time, and accepts
 * the text only when nothing is left over.
 */
#include "helpers/date_time.h"

#include <cmath>
#include <ctime>

#include "helpers/number_parse.h"

namespace tv {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int kUnixEpochSerial = 25569;  // 1970-01-01

// Days since 1970-01-01 back to a proleptic Gregorian date.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  // Moves the origin to 0000-03-01. With years starting in March the leap day comes last, so it
  // never shifts the months before it. For z = 0 the steps below give era 4, doe 135080, yoe 369,
  // doy 306 and mp 10, which is 1970-01-01.
  z += 719468;
  // 400 Gregorian years have 146097 days. Subtracting 146096 from a negative z makes the division
  // round down, so doe stays within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out of doe first, so that dividing by 365 gives the year of the era, 0 to
  // 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // From March on, each five months span 153 days, which lets a linear formula replace a table; mp
  // 0 is March and 11 is February.
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year that began in the calendar year before.
  year = static_cast<int>(y + (month <= 2));
}

// Whole days (toward zero) and the millisecond of the day of a value, rounded
// to the millisecond; the fraction counts from the day's start whatever the
// sign of the day.
void Split(TDateTime v, int64_t& days, int64_t& ms) {
  // Rounding comes before the split so that a value just short of midnight carries into the next
  // day instead of giving 24:00.
  const int64_t total = static_cast<int64_t>(std::llround(v * MSecsPerDay));
  days = total / kMsPerDay;  // toward zero
  ms = total % kMsPerDay;
  if (ms < 0) ms = -ms;  // -1.25 is 1899-12-29 06:00
}

}  // namespace

// The inverse of CivilFromDays, with the same March-based years: 1970-01-01 becomes year 1969, doy
// 306 and doe 135080, and the result is 0. The arguments are not checked here; TryEncodeDate does
// that first.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Maps March to 0 and February to 11. The -3 wraps as unsigned and the sum wraps back to the
  // right month.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// 0 for a month outside 1 to 12, which also keeps the table index in range.
int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Accepts years 1 to 9999 and real calendar days only; on false `out` is unchanged.
bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  out = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month),
                                          static_cast<unsigned>(day)) +
                            kUnixEpochSerial);
  return true;
}

// Neither 24:00 nor second 60 is accepted. The largest sum, 86399999 ms, fits in an int.
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      msec < 0 || msec > 999)
    return false;
  out = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / MSecsPerDay;
  return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int msec, TDateTime& out) {
  TDateTime d, t;
  if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, minute, second, msec, t))
    return false;
  // 1899-12-29 06:00 has d = -1 and t = 0.25 and must become -1.25; adding would give -0.75, which
  // decodes as 18:00 of day 0.
  out = d < 0 ? d - t : d + t;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime v;
  if (!TryEncodeDate(year, month, day, v)) throw EConvertError("Invalid argument to date encode");
  return v;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime v;
  if (!TryEncodeTime(hour, minute, second, msec, v))
    throw EConvertError("Invalid argument to time encode");
  return v;
}

// Follows the sign rule of TryEncodeDateTime, but raises EConvertError with a text that tells
// whether the date or the time was wrong.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec) {
  return EncodeDate(year, month, day) < 0
             ? EncodeDate(year, month, day) - EncodeTime(hour, minute, second, msec)
             : EncodeDate(year, month, day) + EncodeTime(hour, minute, second, msec);
}

TDateParts DecodeDateTime(TDateTime value) {
  TDateParts p;
  int64_t days, ms;
  Split(value, days, ms);
  CivilFromDays(days - kUnixEpochSerial, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MSec = static_cast<int>(ms % 1000);
  // Sunday is 1 and Saturday 7: day 0, a Saturday, gives (0 + 6) % 7 + 1 = 7. The second modulo
  // brings negative days back into range.
  p.DayOfWeek = static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
  return p;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  const TDateParts p = DecodeDateTime(value);
  year = p.Year, month = p.Month, day = p.Day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  const TDateParts p = DecodeDateTime(value);
  hour = p.Hour, minute = p.Minute, second = p.Second, msec = p.MSec;
}

// Truncation goes toward zero, as in Split: -1.25 has date -1 and, through the fabs in TimeOf,
// time 0.25. Unlike DecodeDateTime, neither function rounds to the millisecond.
TDateTime DateOf(TDateTime value) { return std::trunc(value); }
TDateTime TimeOf(TDateTime value) { return std::fabs(value - std::trunc(value)); }

// The last representable millisecond of the month, not the midnight after it.
TDateTime EndOfTheMonth(TDateTime value) {
  const TDateParts p = DecodeDateTime(value);
  return EncodeDateTime(p.Year, p.Month, DaysInMonth(p.Year, p.Month), 23, 59, 59, 999);
}

TDateTime StartOfTheMonth(TDateTime value) {
  const TDateParts p = DecodeDateTime(value);
  return EncodeDate(p.Year, p.Month, 1);
}

TDateTime IncMonth(TDateTime value, int months) {
  const TDateParts p = DecodeDateTime(value);
  // Counts months from year 0 in one number so that the year carries by division: 2024-01-31 plus
  // 1 gives 24289, which is year 2024, month 2.
  int64_t m = static_cast<int64_t>(p.Year) * 12 + (p.Month - 1) + months;
  const int year = static_cast<int>(m / 12), month = static_cast<int>(m % 12) + 1;
  // A day the target month lacks falls back to its last one, here 31 to 29.
  const int day = p.Day > DaysInMonth(year, month) ? DaysInMonth(year, month) : p.Day;
  return EncodeDate(year, month, day) + TimeOf(value);
}

// Uses the process's local time zone and drops what is below a millisecond. A moment that cannot
// be encoded gives 0, the "no date" value.
TDateTime UnixToDateTimeLocal(int64_t seconds, int64_t nanoseconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  localtime_r(&t, &tm);
  // tm_sec can be 60 in a leap second, which TryEncodeTime would refuse, so it is held at 59.
  TDateTime v;
  if (!TryEncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                         tm.tm_sec > 59 ? 59 : tm.tm_sec,
                         static_cast<int>(nanoseconds / 1000000), v))
    return 0;
  return v;
}

TDateTime Now() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return UnixToDateTimeLocal(ts.tv_sec, ts.tv_nsec);
}

TDateTime Date() { return DateOf(Now()); }

// ---- format engine -----------------------------------------------------------

namespace {

// Writes the last two digits only; higher ones are dropped.
void Append2(std::string& out, int v) {
  out.push_back(static_cast<char>('0' + v / 10 % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

void AppendNum(std::string& out, int v, int minWidth) {
  char buf[12];
  int n = 0;
  // Negating as unsigned also covers the lowest int. The minimum width below counts digits, not
  // the sign.
  unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
  do {
    buf[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0) out.push_back('-');
  for (int i = n; i < minWidth; ++i) out.push_back('0');
  while (n) out.push_back(buf[--n]);
}

// Changes a to z only, whatever the locale, so the bytes of UTF-8 text are left alone.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool StartsWithNoCase(std::string_view s, size_t pos, std::string_view what) {
  if (pos + what.size() > s.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (Upper(s[pos + i]) != Upper(what[i])) return false;
  return true;
}

// True when an am/pm marker appears anywhere in the format (12-hour clock).
bool HasAmPm(std::string_view f) {
  // Quoted text is skipped, as a literal "am/pm" must not switch the hours to the 12-hour clock.
  char quote = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (quote) {
      if (f[i] == quote) quote = 0;
      continue;
    }
    if (f[i] == '"' || f[i] == '\'') {
      quote = f[i];
      continue;
    }
    if (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") ||
        StartsWithNoCase(f, i, "ampm"))
      return true;
  }
  return false;
}

// Takes one run of equal characters at a time; the run's length picks the form, and `count` ends
// up as the number of characters consumed. The fields in `p` were decoded by the caller and serve
// the nested formats too.
void AppendFormat(std::string& out, std::string_view f, const TDateParts& p, TDateTime value,
                  const TFormatSettings& fs, int depth) {
  // The settings' own formats may contain 'c', 't' or 'ddddd' and so lead back to themselves;
  // expansion stops after two nested levels.
  if (depth > 2) return;
  // Decided for each level apart: a marker in the outer format does not change the hours of a
  // nested one.
  const bool twelve = HasAmPm(f);
  char lastToken = ' ';
  size_t i = 0;
  while (i < f.size()) {
    const char starter = f[i];
    if (starter == '"' || starter == '\'') {
      size_t j = f.find(starter, i + 1);
      // An unclosed quote takes the rest of the format as literal text.
      if (j == std::string_view::npos) j = f.size();
      out.append(f.substr(i + 1, j - i - 1));
      i = j < f.size() ? j + 1 : j;
      continue;
    }
    size_t count = 1;
    while (i + count < f.size() && f[i + count] == starter) ++count;
    char token = Upper(starter);
    if (token >= 'A' && token <= 'Z') {
      // In "hh:mm" the m means minutes, since separators and quoted text leave lastToken alone. It
      // then becomes N, so an m after the minutes is a month again.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    switch (token) {
      case 'Y':
        if (count <= 2)
          Append2(out, p.Year % 100);
        else
          AppendNum(out, p.Year, 4);
        break;
      case 'M':
        if (count == 1)
          AppendNum(out, p.Month, 1);
        else if (count == 2)
          Append2(out, p.Month);
        else if (count == 3)
          out += fs.ShortMonthNames[p.Month - 1];
        else
          out += fs.LongMonthNames[p.Month - 1];
        break;
      case 'D':
        if (count == 1)
          AppendNum(out, p.Day, 1);
        else if (count == 2)
          Append2(out, p.Day);
        else if (count == 3)
          out += fs.ShortDayNames[p.DayOfWeek - 1];
        else if (count == 4)
          out += fs.LongDayNames[p.DayOfWeek - 1];
        else if (count == 5)
          AppendFormat(out, fs.ShortDateFormat, p, value, fs, depth + 1);
        else
          AppendFormat(out, fs.LongDateFormat, p, value, fs, depth + 1);
        break;
      case 'H': {
        int h = p.Hour;
        if (twelve) {
          // 0 and 12 both show as 12, and 13 as 1.
          h %= 12;
          if (h == 0) h = 12;
        }
        if (count == 1)
          AppendNum(out, h, 1);
        else
          Append2(out, h);
        // At most two letters are consumed; the rest of a longer run is read as a new token, so
        // "hhh" prints the hour twice.
        count = count > 2 ? 2 : count;
        break;
      }
      case 'N':
        if (count == 1)
          AppendNum(out, p.Minute, 1);
        else
          Append2(out, p.Minute);
        count = count > 2 ? 2 : count;
        break;
      case 'S':
        if (count == 1)
          AppendNum(out, p.Second, 1);
        else
          Append2(out, p.Second);
        count = count > 2 ? 2 : count;
        break;
      case 'Z':
        AppendNum(out, p.MSec, count == 1 ? 1 : 3);
        count = count > 3 ? 3 : count;
        break;
      case 'T':
        AppendFormat(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, value, fs,
                     depth + 1);
        count = count > 2 ? 2 : count;
        break;
      case 'C':
        AppendFormat(out, fs.ShortDateFormat, p, value, fs, depth + 1);
        // At exactly midnight 'c' shows the date alone.
        if (p.Hour || p.Minute || p.Second || p.MSec) {
          out.push_back(' ');
          AppendFormat(out, fs.LongTimeFormat, p, value, fs, depth + 1);
        }
        count = 1;
        break;
      case 'A': {
        const bool pm = p.Hour >= 12;
        if (StartsWithNoCase(f, i, "am/pm")) {
          // The marker is copied from the format itself, so its case is kept: "am/pm" gives "pm"
          // and "AM/PM" gives "PM". `count` becomes the marker's length, not that of the run of
          // a's.
          const size_t k = pm ? 3 : 0;
          out.append(f.substr(i + k, 2));
          count = 5;
        } else if (StartsWithNoCase(f, i, "a/p")) {
          out.push_back(f[i + (pm ? 2 : 0)]);
          count = 3;
        } else if (StartsWithNoCase(f, i, "ampm")) {
          // Only this form takes the texts from the settings, with AM and PM standing in for empty
          // ones.
          out += pm ? (fs.TimePMString.empty() ? "PM" : fs.TimePMString)
                    : (fs.TimeAMString.empty() ? "AM" : fs.TimeAMString);
          count = 4;
        } else {
          out.push_back(starter);
          count = 1;
        }
        break;
      }
      case '/':
        // '/' and ':' stand for the configured separators; to get the character itself, quote it
        // in the format.
        out.push_back(fs.DateSeparator);
        count = 1;
        break;
      case ':':
        out.push_back(fs.TimeSeparator);
        count = 1;
        break;
      default:
        out.push_back(starter);
        count = 1;
    }
    i += count;
  }
}

}  // namespace

void AppendFormatDateTime(std::string& out, std::string_view format, TDateTime value,
                          const TFormatSettings& fs) {
  const TDateParts p = DecodeDateTime(value);
  // An empty format means "c": the short date, then the long time unless it is midnight.
  AppendFormat(out, format.empty() ? std::string_view("c") : format, p, value, fs, 0);
}

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& fs) {
  std::string out;
  AppendFormatDateTime(out, format, value, fs);
  return out;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, ProcessFormatSettings());
}

// ---- parser ------------------------------------------------------------------

namespace {

// A cursor over the text, shared by the date, time and marker readers. A failed read may already
// have moved past blanks or digits, so another attempt needs a new Scanner.
struct Scanner {
  std::string_view s;
  size_t pos = 0;

  void SkipBlanks() {
    while (pos < s.size() && s[pos] == ' ') ++pos;
  }
  // Reads up to 99999. `len` counts the digits as typed, leading zeros included, which callers
  // need to tell "24" from "0024" and ".5" from ".005".
  bool Number(int& v, int& len) {
    SkipBlanks();
    const size_t start = pos;
    int64_t n = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Stops growing at 100000 or more so that a long run of digits cannot overflow, while `pos`
      // still passes all of it.
      if (n < 100000) n = n * 10 + (s[pos] - '0');
      ++pos;
    }
    len = static_cast<int>(pos - start);
    if (len == 0 || n >= 100000) return false;
    v = static_cast<int>(n);
    return true;
  }
  bool Char(char c) {
    SkipBlanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos == s.size();
  }
};

enum class Order { DMY, MDY, YMD };

// The first d, m or y in the short date format decides; day first when none appears.
Order DateOrder(std::string_view shortDate) {
  for (char c : shortDate) {
    switch (Upper(c)) {
      case 'D':
        return Order::DMY;
      case 'M':
        return Order::MDY;
      case 'Y':
        return Order::YMD;
    }
  }
  return Order::DMY;
}

bool ScanDate(Scanner& sc, TDateTime& out, const TFormatSettings& fs) {
  const Order order = DateOrder(fs.ShortDateFormat);
  int n1, n2, n3 = 0, l1, l2, l3 = 0;
  if (!sc.Number(n1, l1) || !sc.Char(fs.DateSeparator) || !sc.Number(n2, l2)) return false;
  const bool three = sc.Char(fs.DateSeparator);
  if (three && !sc.Number(n3, l3)) return false;
  int y, m, d, yl;
  // Without a third number the current year is taken, and the year-first order reads the two as
  // month and day.
  if (!three) {
    y = DecodeDateTime(Date()).Year;
    yl = 4;
    if (order == Order::DMY)
      d = n1, m = n2;
    else
      m = n1, d = n2;
  } else {
    switch (order) {
      case Order::DMY:
        d = n1, m = n2, y = n3, yl = l3;
        break;
      case Order::MDY:
        m = n1, d = n2, y = n3, yl = l3;
        break;
      default:
        y = n1, yl = l1, m = n2, d = n3;
    }
  }
  // Only a year typed with one or two digits gets a century; "0024" remains year 24.
  if (y <= 99 && yl <= 2) {
    // With current year 2025 and a window of 50 the base is 1975: 80 becomes 1980, while 24
    // becomes 1924 and, being below the base, 2024. A window of 0 uses the current century.
    const int base = DecodeDateTime(Date()).Year - fs.TwoDigitYearCenturyWindow;
    y += base / 100 * 100;
    if (fs.TwoDigitYearCenturyWindow > 0 && y < base) y += 100;
  }
  return TryEncodeDate(y, m, d, out);
}

bool ScanAmPm(Scanner& sc, int& hour) {
  sc.SkipBlanks();
  const std::string_view rest = sc.s.substr(sc.pos);
  // The two-letter marker is tried before the single letter; otherwise the M of "PM" would be left
  // over and the text refused.
  for (int pm = 0; pm < 2; ++pm) {
    for (std::string_view marker : {pm ? std::string_view("PM") : std::string_view("AM"),
                                    pm ? std::string_view("P") : std::string_view("A")}) {
      if (StartsWithNoCase(rest, 0, marker)) {
        if (hour < 1 || hour > 12) return false;
        // 12 AM becomes 0 and 12 PM stays 12.
        hour = hour % 12 + (pm ? 12 : 0);
        sc.pos += marker.size();
        return true;
      }
    }
  }
  // A missing marker is no failure; a caller that requires one compares the position.
  return true;
}

bool ScanTime(Scanner& sc, TDateTime& out, const TFormatSettings& fs) {
  int h, m = 0, s = 0, ms = 0, len;
  if (!sc.Number(h, len)) return false;
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(m, len)) return false;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(s, len)) return false;
      // A point is accepted whatever the settings say, besides their own decimal separator.
      if (sc.Char('.') || (fs.DecimalSeparator != '.' && sc.Char(fs.DecimalSeparator))) {
        if (!sc.Number(ms, len) || len > 3) return false;
        // The digits are a decimal fraction of a second: ".5" is 500 ms and ".05" is 50 ms.
        for (; len < 3; ++len) ms *= 10;
      }
    }
  } else {
    // An hour alone needs its am/pm marker.
    const size_t before = sc.pos;
    // The failed Char above has already skipped the blanks, so an unchanged position means that no
    // marker was read.
    if (!ScanAmPm(sc, h) || sc.pos == before) return false;
    return TryEncodeTime(h, 0, 0, 0, out);
  }
  if (!ScanAmPm(sc, h)) return false;
  return TryEncodeTime(h, m, s, ms, out);
}

}  // namespace

// The whole text must be a date, trailing blanks aside; otherwise `out` is left as it was.
bool TryStrToDate(std::string_view text, TDateTime& out, const TFormatSettings& fs) {
  Scanner sc{text};
  TDateTime d;
  if (!ScanDate(sc, d, fs) || !sc.AtEnd()) return false;
  out = d;
  return true;
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToDate(text, v, fs)) ThrowInvalidDate(text);
  return v;
}

bool TryStrToTime(std::string_view text, TDateTime& out, const TFormatSettings& fs) {
  Scanner sc{text};
  TDateTime t;
  if (!ScanTime(sc, t, fs) || !sc.AtEnd()) return false;
  out = t;
  return true;
}

// Accepts a date, a date followed by a time, or a time alone. Once a date has been read, a bad
// remainder fails outright.
bool TryStrToDateTime(std::string_view text, TDateTime& out, const TFormatSettings& fs) {
  Scanner sc{text};
  TDateTime d;
  if (ScanDate(sc, d, fs)) {
    if (sc.AtEnd()) {
      out = d;
      return true;
    }
    TDateTime t;
    if (!ScanTime(sc, t, fs) || !sc.AtEnd()) return false;
    out = d < 0 ? d - t : d + t;
    return true;
  }
  // "10:30" fails as a date at its separator, so the text is read again from its start as a time.
  return TryStrToTime(text, out, fs);
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToDateTime(text, v, fs)) ThrowInvalidDate(text);
  return v;
}

TDateTime StrToDateTime(std::string_view text) {
  return StrToDateTime(text, ProcessFormatSettings());
}

}  // namespace tv
