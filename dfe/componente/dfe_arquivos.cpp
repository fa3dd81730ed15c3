#include "dfe/componente/dfe_arquivos.h"

#include <cctype>

#include "dfe/base/zava_dfe_exception.h"
#include "helpers/utf8.h"

namespace fs = std::filesystem;

namespace DFeArquivos {

std::string NomeArquivoSeguro(std::string_view nome) {
  std::string r(nome);
  for (char& c : r) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) c = '_';
  }
  if (r.empty() || r == "." || r == "..")
    throw EZAVaDFeException::CreateDef("Nome de arquivo inválido: \"" + r + "\"");
  return r;
}

bool DentroDaPasta(const fs::path& caminho, const fs::path& pasta) {
  std::error_code ec;
  const fs::path c = fs::weakly_canonical(fs::absolute(caminho, ec), ec);
  if (ec) return false;
  const fs::path p = fs::weakly_canonical(fs::absolute(pasta, ec), ec);
  if (ec || p.empty()) return false;
  auto ic = c.begin();
  for (auto ip = p.begin(); ip != p.end(); ++ip) {
    if (ip->empty()) continue;  // the final "/" of a folder
    if (ic == c.end() || *ic != *ip) return false;
    ++ic;
  }
  return true;
}

namespace {

constexpr std::string_view kMascara = "***";

bool EhNomeCredencial(std::string_view nome, const std::vector<std::string>& nomes) {
  const std::string n = tv::UpperLatin(nome);
  for (const std::string& c : nomes)
    if (c == n) return true;
  return false;
}

bool CaractereDeNome(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Element contents in one notation of the markup: `lt`/`gt` are "<"/">" for
// plain XML and "&lt;"/"&gt;" for XML carried as escaped text. A credential
// element's content up to its end tag, or the content of the CDATA section
// it opens with, becomes the mask; anything else is copied as it is.
std::string MascararElementos(std::string_view xml, const std::vector<std::string>& nomes, std::string_view lt,
                              std::string_view gt) {
  const std::string inicioCdata = std::string(lt) + "![CDATA[", fimCdata = "]]" + std::string(gt);
  std::string out;
  size_t p = 0;
  for (size_t abre = xml.find(lt); abre != std::string_view::npos; abre = xml.find(lt, p)) {
    size_t fimNome = abre + lt.size();
    while (fimNome < xml.size() && CaractereDeNome(xml[fimNome])) ++fimNome;
    const std::string_view nome = xml.substr(abre + lt.size(), fimNome - abre - lt.size());
    const size_t fimTag = xml.find(gt, fimNome);
    const size_t dp = nome.rfind(':');
    const bool nomeCompleto = fimNome < xml.size() && (xml.compare(fimNome, gt.size(), gt) == 0 ||
                                                       xml[fimNome] == ' ' || xml[fimNome] == '\t' ||
                                                       xml[fimNome] == '\r' || xml[fimNome] == '\n');
    if (nome.empty() || !nomeCompleto || fimTag == std::string_view::npos || xml[fimTag - 1] == '/' ||
        !EhNomeCredencial(dp == std::string_view::npos ? nome : nome.substr(dp + 1), nomes)) {
      out.append(xml.substr(p, fimNome - p));
      p = fimNome;
      continue;
    }
    const size_t conteudo = fimTag + gt.size();
    const std::string fecho = std::string(lt) + "/" + std::string(nome);
    size_t inicioValor = conteudo, fimValor = std::string_view::npos, depois = std::string_view::npos;
    if (xml.compare(conteudo, inicioCdata.size(), inicioCdata) == 0) {
      inicioValor = conteudo + inicioCdata.size();
      fimValor = xml.find(fimCdata, inicioValor);
      if (fimValor != std::string_view::npos) depois = fimValor + fimCdata.size();
    } else {
      // Up to the element's own end tag: a password the request carries
      // unescaped may itself look like markup.
      fimValor = xml.find(fecho, conteudo);
      while (fimValor != std::string_view::npos && xml.compare(fimValor + fecho.size(), gt.size(), gt) != 0)
        fimValor = xml.find(fecho, fimValor + 1);
      depois = fimValor;
    }
    if (depois == std::string_view::npos || xml.compare(depois, fecho.size(), fecho) != 0) {
      out.append(xml.substr(p, conteudo - p));
      p = conteudo;
      continue;
    }
    out.append(xml.substr(p, inicioValor - p));
    if (fimValor > inicioValor) out += kMascara;
    p = fimValor;
  }
  out.append(xml.substr(p));
  return out;
}

// The value of every form-data part whose name is a credential.
std::string MascararFormulario(std::string_view texto, const std::vector<std::string>& nomes) {
  static constexpr std::string_view kNome = "form-data; name=\"";
  std::string out;
  size_t p = 0;
  for (size_t i = texto.find(kNome); i != std::string_view::npos; i = texto.find(kNome, p)) {
    const size_t ini = i + kNome.size();
    const size_t fim = texto.find('"', ini);
    if (fim == std::string_view::npos) break;
    const size_t corpo = texto.find("\r\n\r\n", fim);
    const size_t linhaSeguinte = texto.find("\r\n", fim);
    // A part with a file name carries a document, masked by its markup.
    if (!EhNomeCredencial(texto.substr(ini, fim - ini), nomes) || corpo == std::string_view::npos ||
        linhaSeguinte != corpo) {
      out.append(texto.substr(p, fim - p));
      p = fim;
      continue;
    }
    const size_t valor = corpo + 4;
    const size_t fimValor = texto.find("\r\n--", valor);
    if (fimValor == std::string_view::npos) break;
    out.append(texto.substr(p, valor - p));
    if (fimValor > valor) out += kMascara;
    p = fimValor;
  }
  out.append(texto.substr(p));
  return out;
}

// The string value of every JSON member whose name is a credential.
std::string MascararJson(std::string_view texto, const std::vector<std::string>& nomes) {
  std::string out;
  size_t p = 0;
  size_t i = 0;
  auto fimTexto = [&](size_t aspa) {  // the closing quote of the string opened at `aspa`
    for (size_t k = aspa + 1; k < texto.size(); ++k) {
      if (texto[k] == '\\') ++k;
      else if (texto[k] == '"') return k;
    }
    return std::string_view::npos;
  };
  while ((i = texto.find('"', i)) != std::string_view::npos) {
    const size_t fimNome = fimTexto(i);
    if (fimNome == std::string_view::npos) break;
    size_t k = fimNome + 1;
    while (k < texto.size() && (texto[k] == ' ' || texto[k] == '\t' || texto[k] == '\r' || texto[k] == '\n')) ++k;
    if (k >= texto.size() || texto[k] != ':') {
      i = fimNome + 1;
      continue;
    }
    ++k;
    while (k < texto.size() && (texto[k] == ' ' || texto[k] == '\t' || texto[k] == '\r' || texto[k] == '\n')) ++k;
    if (k >= texto.size() || texto[k] != '"') {
      i = k;
      continue;
    }
    const size_t fimValor = fimTexto(k);
    if (fimValor == std::string_view::npos) break;
    if (EhNomeCredencial(texto.substr(i + 1, fimNome - i - 1), nomes)) {
      out.append(texto.substr(p, k + 1 - p));
      if (fimValor > k + 1) out += kMascara;
      p = fimValor;
    }
    i = fimValor + 1;
  }
  out.append(texto.substr(p));
  return out;
}

}  // namespace

std::string MascararCredenciais(std::string_view texto, const std::vector<std::string>& elementos) {
  if (elementos.empty()) return std::string(texto);
  std::vector<std::string> nomes;
  for (const std::string& e : elementos)
    if (!e.empty()) nomes.push_back(tv::UpperLatin(e));
  std::string r = MascararElementos(texto, nomes, "<", ">");
  r = MascararElementos(r, nomes, "&lt;", "&gt;");
  r = MascararFormulario(r, nomes);
  return MascararJson(r, nomes);
}

}  // namespace DFeArquivos
