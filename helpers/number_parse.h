#pragma once
// Strict text to number conversion: optional blanks around, optional sign,
// decimal digits; no "inf", "nan", hexadecimal or trailing garbage. Failures
// raise EConvertError with the class library's English texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "helpers/core_types.h"
#include "helpers/format_settings.h"

namespace tv {

// "'%s' is not a valid integer value" on failure (also out of range).
int StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
bool TryStrToInt(std::string_view text, int& out);
bool TryStrToInt64(std::string_view text, int64_t& out);
int StrToIntDef(std::string_view text, int def);
int64_t StrToInt64Def(std::string_view text, int64_t def);

// The class library's own reading of a 64-bit integer, hexadecimal included,
// for codes that other systems write with its conventions: blanks (U+0020
// only) before, one optional sign, then either decimal digits within range or
// one of the prefixes "$", "x", "X", "0x", "0X" and at most 16 significant
// hexadecimal digits, taken as a two's complement pattern and negated after a
// "-". Nothing may follow, not even a blank.
bool TryStrToInt64Hex(std::string_view text, int64_t& out);
int64_t StrToInt64Hex(std::string_view text);  // "'%s' is not a valid integer value"
int64_t StrToInt64HexDef(std::string_view text, int64_t def);

// Digits with at most one decimal separator (fs.DecimalSeparator) and an
// optional exponent ("1,5E3"); thousand separators are not accepted.
// "'%s' is not a valid floating point value" on failure.
double StrToFloat(std::string_view text, const TFormatSettings& fs);
double StrToFloat(std::string_view text);  // process settings
bool TryStrToFloat(std::string_view text, double& out, const TFormatSettings& fs);
bool TryStrToFloat(std::string_view text, double& out);
double StrToFloatDef(std::string_view text, double def, const TFormatSettings& fs);

// Hot path for importers: "-1234,56" style text (sign, digits, optional
// `decimalSep` and digits; no blanks, no exponent), correctly rounded, no
// allocation. False on anything else, `out` untouched.
bool ParseDecimal(std::string_view text, char decimalSep, double& out);
// The same text as an integer scaled by 10^scale (scale 0..9), the dropped
// digits rounded half to even: ("12,34565", ',', 4) gives 123456.
bool ParseDecimalScaled(std::string_view text, char decimalSep, int scale, int64_t& out);
// Plain optional sign and digits, no blanks, no allocation.
bool ParseInt64(std::string_view text, int64_t& out);

// The conversion-error texts.
[[noreturn]] void ThrowInvalidInteger(std::string_view text);
[[noreturn]] void ThrowInvalidFloat(std::string_view text);
[[noreturn]] void ThrowInvalidDate(std::string_view text);

}  // namespace tv
