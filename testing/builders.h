#pragma once
// Dates and amounts for test tables, built without the code under test's
// parsers: a calendar date from its parts, an amount from its exact decimal
// text ("1234,56", "-0,0001"; ',' or '.' before the decimals, no thousands
// separator), so that a table reads as the file would.
#include <string_view>

#include "helpers/core_types.h"

namespace tv::testing {

TDateTime Dia(int year, int month, int day);
TDateTime DiaHora(int year, int month, int day, int hour, int minute, int second = 0);
// Throws std::invalid_argument for anything else than digits with at most
// four decimals and an optional leading '-'.
Currency Moeda(std::string_view text);

}  // namespace tv::testing
