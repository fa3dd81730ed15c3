/*
 * Finds a municipality by scanning a text file line by line and comparing state, then name. A
 * query loads the whole file, turns it into UTF-8 and walks it through views into that one string,
 * stopping at the first match. The folder is state shared by the process and guarded by a mutex.
 * It is read when an object is constructed, so a folder set later does not move objects that
 * already exist.
 */
#include "efd_import/carga/municipio.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include "helpers/core_types.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"

namespace TulvoMunicipio {

// For UTF-16 the two bytes of each unit are joined in the order the mark gives, and a last odd
// byte is dropped. A surrogate pair becomes one code point: D83D then DE00 gives 0x10000 + (0x3D
// << 10) + 0x200 = 0x1F600.
std::string DecodificarTexto(std::string_view b) {
  auto u = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) return std::string(b.substr(3));
  if (b.size() >= 2 && ((u(0) == 0xFF && u(1) == 0xFE) || (u(0) == 0xFE && u(1) == 0xFF))) {
    const bool le = u(0) == 0xFF;
    std::string out;
    out.reserve(b.size() / 2);
    uint32_t alto = 0;
    for (size_t i = 2; i + 1 < b.size(); i += 2) {
      uint32_t c = le ? (u(i) | (u(i + 1) << 8)) : ((u(i) << 8) | u(i + 1));
      if (c >= 0xD800 && c <= 0xDBFF) {
        // Held until the next unit. If that is no low surrogate, this half is dropped without
        // output.
        alto = c;
        continue;
      }
      if (c >= 0xDC00 && c <= 0xDFFF) {
        if (alto == 0) continue;  // a lone low surrogate carries no character
        c = 0x10000 + ((alto - 0xD800) << 10) + (c - 0xDC00);
      }
      alto = 0;
      tv::AppendCodePoint(out, c);
    }
    return out;
  }
  return tv::Win1252ToUtf8(b);
}

}  // namespace TulvoMunicipio

namespace {
std::mutex gPastaMutex;
std::filesystem::path gPasta;
}  // namespace

std::filesystem::path TTabelasGeraisXML::PastaErp() {
  std::lock_guard<std::mutex> lock(gPastaMutex);
  // An empty path means not set, so setting an empty one brings back the environment variable or
  // the default.
  if (!gPasta.empty()) return gPasta;
  const char* env = std::getenv("CALVEX_PROGRAMS_DIR");
  return std::filesystem::path((env && *env) ? std::string(env) : std::string(kPastaPadrao));
}

void TTabelasGeraisXML::DefinirPastaErp(std::filesystem::path pasta) {
  std::lock_guard<std::mutex> lock(gPastaMutex);
  gPasta = std::move(pasta);
}

TTabelasGeraisXML::TTabelasGeraisXML() : FArquivo(PastaErp() / kArquivo) {}

namespace {

constexpr std::string_view kMarcador = "<CIDADE CODIGO=\"";
constexpr std::string_view kSigla = "SIGLA=\"";
constexpr std::string_view kNome = "NOME=\"";

std::string LerArquivo(const std::filesystem::path& arquivo) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(arquivo, ec)) {
    // Where it was looked for, and why there.
    const char* env = std::getenv("CALVEX_PROGRAMS_DIR");
    // The path may also have been given by the caller, so the default folder is blamed only when
    // the variable is unset or empty and the path really starts there.
    const bool padrao = !(env && *env) && arquivo.string().starts_with(TTabelasGeraisXML::kPastaPadrao);
    throw Exception(std::string(TTabelasGeraisXML::kMsgFalha) + ": o arquivo " + arquivo.string() + " não existe" +
                    (padrao ? " (CALVEX_PROGRAMS_DIR não está definida: usada a pasta padrão do ERP)." : "."));
  }
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw Exception(TTabelasGeraisXML::kMsgFalha);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Exception(TTabelasGeraisXML::kMsgFalha);
  return TulvoMunicipio::DecodificarTexto(bytes);
}

// Gives at most n characters after the key, or an empty view when the key is absent. The view
// points into the line's own text.
std::string_view Depois(std::string_view linha, std::string_view chave, size_t n) {
  size_t p = linha.find(chave);
  if (p == std::string_view::npos) return {};
  return linha.substr(p + chave.size(), n);
}

}  // namespace

void TTabelasGeraisXML::ConsultaCidade(std::string_view pNome, std::string_view pUF) {
  const std::string texto = LerArquivo(FArquivo);
  std::string_view resto = texto;
  while (!resto.empty()) {
    // Lines end at CR LF, LF or CR.
    size_t fim = resto.find_first_of("\r\n");
    std::string_view linha = resto.substr(0, fim);
    if (fim == std::string_view::npos) {
      resto = {};
    } else {
      size_t salto = (resto[fim] == '\r' && fim + 1 < resto.size() && resto[fim + 1] == '\n') ? 2 : 1;
      resto.remove_prefix(fim + salto);
    }
    size_t m = linha.find(kMarcador);
    if (m == std::string_view::npos) continue;
    std::string_view codigo = linha.substr(m + kMarcador.size(), 7);
    std::string_view estado = Depois(linha, kSigla, 2);
    // A line without a state yields an empty one, which matches only an empty pUF.
    if (estado != pUF) continue;
    // The name runs to the end of the line; its closing quote, '/' and '>'
    // go. Characters the ANSI code page lacks read as '?', as the ERP's own
    // programs see them.
    std::string nome = ZAVaUtil::RemoveSubstrings(Depois(linha, kNome, std::string_view::npos), {"\"", "/", ">"});
    nome = tv::Win1252ToUtf8(tv::Utf8ToWin1252(nome));
    if (nome != pNome) continue;
    const std::string digitos = ZAVaUtil::SomenteDigitos(codigo);
    int32_t valor = 0;
    // Converted before any field is assigned, so a failure here leaves the previous result whole.
    if (!tv::TryStrToInt(digitos, valor)) throw Exception(kMsgFalha);
    codigo_ibge = valor;
    uf = std::string(estado);
    descricao = nome;
    return;
  }
}

// A new object starts with code 0, which is what remains when no line matches.
int32_t TTabelasGeraisXML::ConsultaIBGE(std::string_view pNome, std::string_view pUF) {
  TTabelasGeraisXML t;
  t.ConsultaCidade(pNome, pUF);
  return t.codigo_ibge;
}
