/*
 * Turns a text into a single file name, tests whether a path lies under a folder and masks the
 * text of chosen XML elements. The three functions share no state and return new values, leaving
 * their input as it was.
 */
#include "dfe/dfe_arquivos.h"

#include "dfe/zava_dfe_exception.h"
#include "helpers/utf8.h"

namespace fs = std::filesystem;

namespace DFeArquivos {

std::string NomeArquivoSeguro(std::string_view nome) {
  std::string r(nome);
  for (char& c : r) {
    const auto b = static_cast<unsigned char>(c);
    // The unsigned copy keeps UTF-8 bytes from 0x80 up out of the < 0x20 test where char is
    // signed.
    if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) c = '_';
  }
  // Tested after the replacement: "../x" has become ".._x" and passes, while ".." holds nothing to
  // replace and is refused.
  if (r.empty() || r == "." || r == "..")
    throw EZAVaDFeException::CreateDef("Nome de arquivo inválido: \"" + r + "\"");
  return r;
}

bool DentroDaPasta(const fs::path& caminho, const fs::path& pasta) {
  std::error_code ec;
  // Links and ".." are resolved for the part that exists, so a file not yet created can be tested.
  const fs::path c = fs::weakly_canonical(fs::absolute(caminho, ec), ec);
  if (ec) return false;
  const fs::path p = fs::weakly_canonical(fs::absolute(pasta, ec), ec);
  if (ec || p.empty()) return false;
  auto ic = c.begin();
  for (auto ip = p.begin(); ip != p.end(); ++ip) {
    if (ip->empty()) continue;  // the final "/" of a folder
    // Whole components are compared: "/a/bc" is not inside "/a/b", though "/a/b" itself is.
    if (ic == c.end() || *ic != *ip) return false;
    ++ic;
  }
  return true;
}

std::string MascararCredenciais(std::string_view xml, const std::vector<std::string>& elementos) {
  if (elementos.empty()) return std::string(xml);
  std::vector<std::string> nomes;
  for (const std::string& e : elementos) nomes.push_back(tv::UpperLatin(e));
  std::string out;
  size_t p = 0;
  while (p < xml.size()) {
    const size_t lt = xml.find('<', p);
    if (lt == std::string_view::npos) break;
    const size_t gt = xml.find('>', lt);
    if (gt == std::string_view::npos) break;
    out.append(xml.substr(p, gt + 1 - p));
    p = gt + 1;
    const std::string_view tag = xml.substr(lt + 1, gt - lt - 1);
    if (tag.empty() || tag[0] == '/' || tag[0] == '?' || tag[0] == '!' || tag.back() == '/') continue;
    const size_t fimNome = tag.find_first_of(" \t\r\n");
    const std::string_view nome = tag.substr(0, fimNome);
    const size_t dp = nome.find(':');
    const std::string local = tv::UpperLatin(dp == std::string_view::npos ? nome : nome.substr(dp + 1));
    bool credencial = false;
    for (const std::string& n : nomes) credencial = credencial || n == local;
    if (!credencial) continue;
    const std::string fecho = "</" + std::string(nome);
    const size_t fim = xml.find(fecho, p);
    if (fim == std::string_view::npos) continue;
    // Only a simple content is masked; an element with children is left.
    if (xml.substr(p, fim - p).find('<') != std::string_view::npos) continue;
    if (fim > p) out += "***";
    // Stops at the closing tag, which the next round copies like any other tag.
    p = fim;
  }
  out.append(xml.substr(p));
  return out;
}

}  // namespace DFeArquivos
