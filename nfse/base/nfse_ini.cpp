/*
 * Reads an INI file whole: its bytes become UTF-8, are split into lines and go to a TMemIniFile.
 * TPomerixIni keeps one such file and answers each query through the key table, which supplies the
 * default. It reads the file once, in the constructor, so later changes on disk are not seen.
 */
#include "nfse/base/nfse_ini.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "nfse/base/nfse_tabelas.h"

namespace NFSeIni {

namespace {

// A surrogate pair joins into one code point: in hexadecimal, D83D DE00 gives 10000 + (3D shifted
// left by ten bits) + 200 = 1F600. A surrogate without its partner becomes U+FFFD, and an odd last
// byte is dropped.
std::string Utf16ParaUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  auto unidade = [&](size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t cp = unidade(i);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t baixo = unidade(i + 2);
      if (baixo >= 0xDC00 && baixo < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (baixo - 0xDC00);
        i += 2;
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    tv::AppendCodePoint(out, cp);
  }
  return out;
}

std::string Decodificar(const std::string& bytes) {
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  if (bytes.compare(0, 2, "\xFF\xFE") == 0) return Utf16ParaUtf8(std::string_view(bytes).substr(2), false);
  if (bytes.compare(0, 2, "\xFE\xFF") == 0) return Utf16ParaUtf8(std::string_view(bytes).substr(2), true);
  return tv::Win1252ToUtf8(bytes);
}

}  // namespace

std::vector<std::string> LinhasDoArquivo(const std::filesystem::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string texto = Decodificar(bytes);
  std::vector<std::string> linhas;
  size_t inicio = 0;
  // CR and LF each end a line, so a CR LF pair between "a" and "b" gives "a", an empty line and
  // "b".
  while (inicio < texto.size()) {
    size_t fim = texto.find_first_of("\r\n", inicio);
    if (fim == std::string::npos) fim = texto.size();
    linhas.emplace_back(texto, inicio, fim - inicio);
    inicio = fim + 1;
  }
  return linhas;
}

void Carregar(TMemIniFile& ini, const std::filesystem::path& arquivo, TAspas aspas) {
  ini.SetStrings(LinhasDoArquivo(arquivo), aspas == TAspas::Retirar);
}

}  // namespace NFSeIni

TPomerixIni::TPomerixIni(const std::filesystem::path& arquivo) { NFSeIni::Carregar(FIni, arquivo); }

namespace {

// A key must be in the table before it can be asked for: an unlisted one raises std::logic_error,
// whatever the file holds.
const NFSeTabelas::TChavePomerix& Linha(const char* secao, const char* chave) {
  const NFSeTabelas::TChavePomerix* c = NFSeTabelas::ChavePomerix(secao, chave);
  if (!c) throw std::logic_error(std::string("Pomerix.ini: chave desconhecida ") + secao + "." + chave);
  return *c;
}

}  // namespace

std::string TPomerixIni::Texto(const char* secao, const char* chave) const {
  const std::string valor = FIni.ReadString(secao, chave, Linha(secao, chave).padrao);
  return std::string(tv::Utf8Left(valor, kMaximoValor));
}

int TPomerixIni::Inteiro(const char* secao, const char* chave) const {
  const NFSeTabelas::TChavePomerix& c = Linha(secao, chave);
  // The default is converted even when the file holds the key, so it must be numeric text:
  // std::stoi raises otherwise.
  const int padrao = std::stoi(c.padrao);
  return FIni.ReadInteger(secao, chave, padrao);
}
