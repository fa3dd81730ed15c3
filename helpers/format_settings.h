#pragma once
// Number and date format settings of the process. One record of our own with
// Brazilian defaults; the C and C++ locales are never read nor changed.
#include <array>
#include <string>

struct TFormatSettings {
  std::string CurrencyString = "R$";
  unsigned char CurrencyFormat = 2;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  unsigned char NegCurrFormat = 9;
  unsigned char CurrencyDecimals = 2;
  char ThousandSeparator = '.';
  char DecimalSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ListSeparator = ';';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  std::string TimeAMString = "";
  std::string TimePMString = "";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  // A two-digit year lands in the 100 years that start this many years
  // before the current year (0: the current century).
  int TwoDigitYearCenturyWindow = 50;
  std::array<std::string, 12> ShortMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                              "jul", "ago", "set", "out", "nov", "dez"};
  std::array<std::string, 12> LongMonthNames{
      "janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
      "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  std::array<std::string, 7> ShortDayNames{"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  std::array<std::string, 7> LongDayNames{"domingo",      "segunda-feira", "terça-feira",
                                          "quarta-feira", "quinta-feira",  "sexta-feira",
                                          "sábado"};
};

namespace tv {

// The Brazilian defaults, as a fresh record.
TFormatSettings DefaultFormatSettings();

// The process-wide record. The program never changes it; tests may, to show
// that a routine does not depend on it (restore it afterwards).
TFormatSettings& ProcessFormatSettings();

// A fixed record with the Brazilian defaults (decimal ',', thousands '.'),
// for routines whose output must not depend on the process record.
const TFormatSettings& BrazilianFormatSettings();

}  // namespace tv
