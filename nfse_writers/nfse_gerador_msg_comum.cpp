#include "nfse_writers/nfse_gerador_msg_comum.h"

#include "helpers/utf8.h"
#include "helpers/zava_util.h"

namespace nfseMensagem {

std::string Escapar(std::string_view valor) { return ZAVaUtil::ConverterEntidadesXml(valor, false); }

std::string UltimosCaracteres(std::string_view texto, int n) {
  const int total = static_cast<int>(tv::Utf8Length(texto));
  if (total <= n) return std::string(texto);
  size_t pos = 0;
  for (int pulados = 0; pulados < total - n; ++pulados) {
    ++pos;
    while (pos < texto.size() && (static_cast<unsigned char>(texto[pos]) & 0xC0) == 0x80) ++pos;
  }
  return std::string(texto.substr(pos));
}

std::string DataBarras(TDateTime valor) { return ZAVaUtil::FormatarData(valor, "DD/MM/YYYY"); }

}  // namespace nfseMensagem
