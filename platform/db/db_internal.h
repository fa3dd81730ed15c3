#pragma once
// Conversions shared by the database layer's translation units.
#include <string>

#include "helpers/core_types.h"

namespace tv::db::detail {
bool SameText(const std::string& a, const std::string& b);
std::string FloatToText(double v);
std::string CurrencyToText(Currency c);
int64_t TextToInt64(const std::string& s);
double TextToFloat(const std::string& s);
Currency TextToCurrency(const std::string& s);
TDateTime IsoToDateTime(const std::string& s);
std::string DateTimeToIso(TDateTime v);
}  // namespace tv::db::detail
