#pragma once
// Decimal masks, general number text and the fast fixed-decimal writers.
// Masks: '0' mandatory digit, '#' optional digit, '.' decimal point, ','
// anywhere before the point switches grouping on, "E+"/"E-" exponent, text in
// quotes and any other character literal, ';' separates positive;negative;zero
// sections. A double is first reduced to 15 significant digits, then rounded
// half away from zero; a value that rounds to zero carries no sign.
#include <cstdint>
#include <string>
#include <string_view>

#include "helpers/core_types.h"
#include "helpers/format_settings.h"

namespace tv {

std::string FormatFloat(std::string_view mask, double value, const TFormatSettings& fs);
std::string FormatFloat(std::string_view mask, double value);  // process settings
void AppendFormatFloat(std::string& out, std::string_view mask, double value,
                       const TFormatSettings& fs);

// The same masks for a fixed-point value, exact from its integer.
std::string FormatCurrency(std::string_view mask, Currency value, const TFormatSettings& fs);
std::string FormatCurrency(std::string_view mask, Currency value);
void AppendFormatCurrency(std::string& out, std::string_view mask, Currency value,
                          const TFormatSettings& fs);

// General form: at most 15 significant digits, no trailing zeros, plain
// notation from 0,0001 to below 1E15, else "1,5E20" / "1E-5".
std::string FloatToStr(double value, const TFormatSettings& fs);
std::string FloatToStr(double value);
// Whole numbers.
std::string IntToStr(int64_t value);
void AppendInt(std::string& out, int64_t value);

// Fast paths for the hot writers: the value with exactly `decimals` decimals
// (0..15 for double, 0..4 for Currency is exact; more pads with zeros),
// `decimalSep` between, and `thousandsSep` between groups of three when it is
// not '\0'. Same rounding and sign rule as the masks ("0.00" / ",0.00").
void AppendFixed(std::string& out, double value, int decimals, char decimalSep,
                 char thousandsSep = '\0');
void AppendFixed(std::string& out, Currency value, int decimals, char decimalSep,
                 char thousandsSep = '\0');

}  // namespace tv
