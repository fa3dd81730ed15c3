// Dates as text, error codes, byte strings and hexadecimal.
#include "helpers/zava_util_datas.h"

#include <cerrno>

#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"

namespace ZAVaUtil {

namespace {

// Turns dates into text and back, error codes into hexadecimal, and byte strings into text or
// hexadecimal. The date functions change only a copy of the process settings, or use fixed ones,
// so the process settings stay as they are. Of the hexadecimal readers, HexaParaBytes raises on a
// bad pair, TentarHexaParaBytes turns that into false, and HexaParaBytesOuPadrao into a default.
TFormatSettings FormatoComBarras() {
  TFormatSettings fs = CopiarFormatoLocal();
  fs.DateSeparator = '/';
  fs.TimeSeparator = ':';
  return fs;
}

std::string Substituir(std::string s, char de, char para) {
  for (char& c : s)
    if (c == de) c = para;
  return s;
}

}  // namespace

std::string FormatarData(TDateTime valor, std::string_view formato) {
  return FormatarDataHora(tv::DateOf(valor), formato.empty() ? "DD/MM/YYYY" : formato);
}

std::string FormatarDataHora(TDateTime valor, std::string_view formato) {
  return tv::FormatDateTime(formato.empty() ? "DD/MM/YYYY hh:nn:ss" : formato, valor,
                            FormatoComBarras());
}

TDateTime TextoParaDataHora(std::string_view texto, std::string_view formatoData) {
  if (texto.empty() || texto == "0") return 0;
  TFormatSettings fs = CopiarFormatoLocal();
  if (!formatoData.empty()) fs.ShortDateFormat = std::string(formatoData);
  const char ds = fs.DateSeparator, ts = fs.TimeSeparator;
  std::string t(texto);
  // Both '-' and '/' become the process date separator: with '/', "05-03-2024" is read as
  // "05/03/2024". The separator cannot equal both, so at least one of these two lines runs and the
  // text is trimmed.
  if (ds != '-') t = std::string(tv::Trim(Substituir(std::move(t), '-', ds)));
  if (ds != '/') t = std::string(tv::Trim(Substituir(std::move(t), '/', ds)));
  if (ts != ':') t = Substituir(std::move(t), ':', ts);
  return tv::StrToDateTime(t, fs);
}

TDateTime TextoCompactoParaDataHora(std::string_view texto) {
  const std::string_view t = tv::Trim(texto);
  // A part that is absent or not a number counts as 0, and the test on `de` keeps substr from
  // throwing. "20240305" thus gives midnight of that day, while "202403" has day 0 and ends as 0.
  auto parte = [t](size_t de, size_t n) {
    return de < t.size() ? tv::StrToIntDef(t.substr(de, n), 0) : 0;
  };
  TDateTime v;
  if (!tv::TryEncodeDateTime(parte(0, 4), parte(4, 2), parte(6, 2), parte(8, 2), parte(10, 2),
                             parte(12, 2), 0, v))
    return 0;
  return v;
}

std::string DataHoraCompacta(TDateTime valor) {
  // Fixed width with the largest unit first, so comparing these texts compares the times;
  // ListarArquivos relies on it for its sort key.
  return tv::FormatDateTime("yyyymmddhhnnss", valor, tv::BrazilianFormatSettings());
}

std::string CodigoErroHexa(uint32_t codigo) {
  // Read before anything else here can change errno; a caller must likewise make no other call
  // after the failing one.
  if (codigo == 0) codigo = static_cast<uint32_t>(errno);
  static const char kHexa[] = "0123456789ABCDEF";
  std::string out(8, '0');
  // Fills from the right, four bits a step: 0x1F gives "0000001F".
  for (int i = 7; i >= 0; --i, codigo >>= 4) out[static_cast<size_t>(i)] = kHexa[codigo & 0xF];
  return out;
}

// ---- Byte strings and encodings -----------------------------------------------

AnsiString TextoParaBytesUtf8(std::string_view texto) { return AnsiString(std::string(texto)); }

std::string BytesUtf8ParaTexto(const AnsiString& bytes) {
  // A lone byte E7 is not valid UTF-8, so it is read as Windows-1252 and gives "ç".
  if (!bytes.empty() && tv::IsValidUtf8(bytes.bytes)) return bytes.bytes;
  return tv::Win1252ToUtf8(bytes.bytes);
}

std::string BytesAnsiParaTexto(const AnsiString& bytes) { return tv::Win1252ToUtf8(bytes.bytes); }

std::string BytesParaTexto(const AnsiString& bytes, bool utf8) {
  return utf8 ? BytesUtf8ParaTexto(bytes) : BytesAnsiParaTexto(bytes);
}

namespace {

int ValorHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

AnsiString HexaParaBytes(std::string_view hexa) {
  const std::string_view t = tv::Trim(hexa);
  AnsiString out;
  out.bytes.reserve(t.size() / 2);
  // Stops when fewer than two digits are left: "ABC" gives the single byte AB. Blanks are trimmed
  // only at the ends, so one between pairs makes a bad pair.
  for (size_t i = 0; i + 1 < t.size(); i += 2) {
    const int a = ValorHexa(t[i]), b = ValorHexa(t[i + 1]);
    if (a < 0 || b < 0) tv::ThrowInvalidInteger(t.substr(i, 2));
    out.bytes.push_back(static_cast<char>(a * 16 + b));
  }
  return out;
}

bool TentarHexaParaBytes(std::string_view hexa, AnsiString& saida) {
  // Cleared before reading, so `hexa` must not point into the bytes of `saida`.
  saida = AnsiString();
  try {
    saida = HexaParaBytes(hexa);
    return true;
  } catch (const EConvertError&) {
    saida = AnsiString();
    return false;
  }
}

AnsiString HexaParaBytesOuPadrao(std::string_view hexa, const AnsiString& padrao) {
  AnsiString out;
  // Empty hexadecimal text is a success and gives empty bytes, not the default.
  return TentarHexaParaBytes(hexa, out) ? out : padrao;
}

std::string BytesParaHexa(const AnsiString& bytes) {
  static const char kHexa[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes.bytes) {
    // Without the unsigned type, bytes from 80 up could be negative and index outside the table.
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kHexa[b >> 4]);
    out.push_back(kHexa[b & 0xF]);
  }
  return out;
}

}  // namespace ZAVaUtil
