#pragma once
// Part of ZAVaUtil (helpers/zava_util.h): dates as text, error codes, byte
// strings and hexadecimal.
#include <cstdint>
#include <string>
#include <string_view>

#include "helpers/core_types.h"

namespace ZAVaUtil {

// ---- Dates --------------------------------------------------------------------

// Date part only; default format "DD/MM/YYYY"; '/' and ':' separators.
std::string FormatarData(TDateTime valor, std::string_view formato = {});
// Default "DD/MM/YYYY hh:nn:ss"; '/' and ':' separators.
std::string FormatarDataHora(TDateTime valor, std::string_view formato = {});
// "" or "0" give 0; '-' and '/' count as date separators; day, month, year
// order from `formatoData` (process short date format when empty); EConvertError
// "'%s' is not a valid date" otherwise.
TDateTime TextoParaDataHora(std::string_view texto, std::string_view formatoData = {});
// "yyyymmddhhnnss"; 0 when the parts make no valid date-time.
TDateTime TextoCompactoParaDataHora(std::string_view texto);
std::string DataHoraCompacta(TDateTime valor);
// Eight upper-case hex digits; 0 means the calling thread's last error (errno).
std::string CodigoErroHexa(uint32_t codigo);

// ---- Byte strings and encodings -----------------------------------------------

AnsiString TextoParaBytesUtf8(std::string_view texto);
// UTF-8 decoding; Windows-1252 when the bytes are empty or not valid UTF-8.
std::string BytesUtf8ParaTexto(const AnsiString& bytes);
std::string BytesAnsiParaTexto(const AnsiString& bytes);
std::string BytesParaTexto(const AnsiString& bytes, bool utf8);
// Pairs of hex digits; an odd last digit ignored; EConvertError on a bad pair.
AnsiString HexaParaBytes(std::string_view hexa);
bool TentarHexaParaBytes(std::string_view hexa, AnsiString& saida);
AnsiString HexaParaBytesOuPadrao(std::string_view hexa, const AnsiString& padrao);
std::string BytesParaHexa(const AnsiString& bytes);

}  // namespace ZAVaUtil
