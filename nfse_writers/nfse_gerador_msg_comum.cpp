/*
 * Text helpers for the message forms, which take a value and return a new string: escaping, date
 * text, a tail counted in characters, and removal of XML declarations.
 */
#include "nfse_writers/nfse_gerador_msg_comum.h"

#include "helpers/utf8.h"
#include "helpers/zava_util.h"

namespace NFSeMensagem {

std::string Escapar(std::string_view valor) { return ZAVaUtil::ConverterEntidadesXml(valor, false); }

std::string UltimosCaracteres(std::string_view texto, int n) {
  const int total = static_cast<int>(tv::Utf8Length(texto));
  if (total <= n) return std::string(texto);
  size_t pos = 0;
  // Skips whole UTF-8 characters: one lead byte, then its continuation bytes (10xxxxxx). With
  // "ação" and n = 2, two are skipped and "ão" remains.
  for (int pulados = 0; pulados < total - n; ++pulados) {
    ++pos;
    while (pos < texto.size() && (static_cast<unsigned char>(texto[pos]) & 0xC0) == 0x80) ++pos;
  }
  return std::string(texto.substr(pos));
}

std::string SemDeclaracoesXml(std::string_view xml) {
  std::string out;
  out.reserve(xml.size());
  size_t de = 0;
  for (size_t p = xml.find("<?xml"); p != std::string_view::npos; p = xml.find("<?xml", p + 1)) {
    // "<?xml-stylesheet" and the like are other instructions.
    const char depois = p + 5 < xml.size() ? xml[p + 5] : '\0';
    if (depois != ' ' && depois != '\t' && depois != '\r' && depois != '\n') continue;
    const size_t fim = xml.find("?>", p + 5);
    // An unterminated declaration ends the search and its text is kept.
    if (fim == std::string_view::npos) break;
    out.append(xml.substr(de, p - de));
    // The next kept stretch starts after "?>".
    de = fim + 2;
    p = fim;
  }
  out.append(xml.substr(de));
  return out;
}

std::string DataBarras(TDateTime valor) { return ZAVaUtil::FormatarData(valor, "DD/MM/YYYY"); }

}  // namespace NFSeMensagem
