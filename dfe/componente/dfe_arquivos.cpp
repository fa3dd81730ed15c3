/*
 * Turns text into single file names, checks that a path lies under a folder, and masks credentials
 * in text in two independent ways. MascararCredenciais works by name: it passes the text in turn
 * through the plain XML, escaped XML, form-data and JSON maskers, each reading the output of the
 * one before. TMascaraCredenciais works by value: its constructor expands each credential into its
 * encoded forms, sorted longest first and indexed by first byte. Aplicar and EhCredencial then
 * only read those two tables, and both depend on that order.
 */
#include "dfe/componente/dfe_arquivos.h"

#include <algorithm>
#include <cctype>

#include "dfe/base/zava_dfe_exception.h"
#include "helpers/base64.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"

namespace fs = std::filesystem;

namespace DFeArquivos {

// The name is judged after the replacement: "../x" becomes ".._x" and passes as one name, while
// "." and ".." still mean folders and raise, as does an empty name. UTF-8 bytes from 0x80 up are
// kept.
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

// Compares whole path components, so "/a/bc" is not inside "/a/b" although its text begins the
// same. Links and ".." are resolved first and the path need not exist yet: "/d/x/../y/f" becomes
// "/d/y/f" and is outside "/d/x". The folder itself counts as inside.
bool DentroDaPasta(const fs::path& caminho, const fs::path& pasta) {
  std::error_code ec;
  const fs::path c = fs::weakly_canonical(fs::absolute(caminho, ec), ec);
  if (ec) return false;
  const fs::path p = fs::weakly_canonical(fs::absolute(pasta, ec), ec);
  // An empty p has no components, so the loop below would accept any path.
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

// Only nome is upper-cased here; the entries of nomes must already be, as MascararCredenciais
// prepares them.
bool EhNomeCredencial(std::string_view nome, const std::vector<std::string>& nomes) {
  const std::string n = tv::UpperLatin(nome);
  for (const std::string& c : nomes)
    if (c == n) return true;
  return false;
}

// The colon keeps a namespace prefix in the name, and bytes from 0x80 up keep UTF-8 letters from
// cutting it short. The cast is needed because isalnum is undefined for negative values.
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
  // Everything before p has already been written to out; each branch copies from p and then moves
  // p past the current opening mark, so the loop always advances.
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
    // A self-closing tag has no content to mask. The prefix is dropped only for the comparison, so
    // "a:Senha" is looked up as "Senha" while the end tag is still searched with its prefix.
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
      // The end tag text also begins longer names: "</Senha" occurs in "</SenhaNova>". A hit
      // counts only when the closing mark follows at once.
      while (fimValor != std::string_view::npos && xml.compare(fimValor + fecho.size(), gt.size(), gt) != 0)
        fimValor = xml.find(fecho, fimValor + 1);
      depois = fimValor;
    }
    if (depois == std::string_view::npos || xml.compare(depois, fecho.size(), fecho) != 0) {
      // Only the start tag is copied, so elements nested in this content are still examined.
      out.append(xml.substr(p, conteudo - p));
      p = conteudo;
      continue;
    }
    out.append(xml.substr(p, inicioValor - p));
    // Empty content gets no mask, so the output still shows that no value was sent. The end tag is
    // copied with the next stretch, because p stops in front of it.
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
    // Equals corpo only when the line with the name is the part's last header line; a Content-Type
    // line after it makes the two differ.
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
  // The character after a backslash is skipped, so an escaped quote does not end the string, while
  // the quote after an escaped backslash does.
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
    // A string without a colon after it is a value or an array item, not a member name.
    if (k >= texto.size() || texto[k] != ':') {
      i = fimNome + 1;
      continue;
    }
    ++k;
    while (k < texto.size() && (texto[k] == ' ' || texto[k] == '\t' || texto[k] == '\r' || texto[k] == '\n')) ++k;
    if (k >= texto.size() || texto[k] != '"') {
      // The value is a number, a literal, an object or an array; scanning resumes at it, so
      // members of a nested object are still found.
      i = k;
      continue;
    }
    const size_t fimValor = fimTexto(k);
    if (fimValor == std::string_view::npos) break;
    if (EhNomeCredencial(texto.substr(i + 1, fimNome - i - 1), nomes)) {
      // Copies through the value's opening quote and leaves the closing one for the next copy:
      // {"senha":"ab"} becomes {"senha":"***"}.
      out.append(texto.substr(p, k + 1 - p));
      if (fimValor > k + 1) out += kMascara;
      p = fimValor;
    }
    // Resuming behind the closing quote keeps the scan in step; otherwise that quote would be
    // taken for the start of a new string.
    i = fimValor + 1;
  }
  out.append(texto.substr(p));
  return out;
}

// ---- the forms of a credential's value ----

constexpr size_t kMinimoCredencial = 4;

// XML requires "&" and "<" to be escaped in text, but writers differ on the other three
// characters, so the caller chooses their spelling.
std::string FormaXml(std::string_view s, std::string_view gt, std::string_view aspas, std::string_view apostrofo) {
  std::string r;
  for (const char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += gt; break;
      case '"': r += aspas; break;
      case '\'': r += apostrofo; break;
      default: r += c;
    }
  }
  return r;
}

void Hexa4(std::string& r, unsigned v, bool maiusculas) {
  const char* d = maiusculas ? "0123456789ABCDEF" : "0123456789abcdef";
  r += "\\u";
  for (int i = 12; i >= 0; i -= 4) r += d[(v >> i) & 15];
}

// `ascii`: every character above U+007F as \uXXXX (a pair for those above
// U+FFFF); `barra`: "/" as "\/".
std::string FormaJson(std::string_view s, bool barra, bool ascii, bool maiusculas) {
  std::string r;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80) {
      const size_t inicio = i;
      const char32_t cp = tv::NextCodePoint(s, i);
      if (!ascii) {
        r.append(s.substr(inicio, i - inicio));
      } else if (cp > 0xFFFF) {
        // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits
        // 0x200 give DE00.
        Hexa4(r, 0xD800 + ((cp - 0x10000) >> 10), maiusculas);
        Hexa4(r, 0xDC00 + ((cp - 0x10000) & 0x3FF), maiusculas);
      } else {
        Hexa4(r, unsigned(cp), maiusculas);
      }
      continue;
    }
    ++i;
    switch (b) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '/': r += barra ? "\\/" : "/"; break;
      case '\b': r += "\\b"; break;
      case '\f': r += "\\f"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default:
        if (b < 0x20) Hexa4(r, b, maiusculas);
        else r += char(b);
    }
  }
  return r;
}

// RFC 3986: the unreserved characters stay, every other byte is %XX;
// `mais`: a blank is "+" (form encoding).
std::string FormaPercentual(std::string_view bytes, bool maiusculas, bool mais) {
  const char* d = maiusculas ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string r;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~') {
      r += c;
    } else if (c == ' ' && mais) {
      r += '+';
    } else {
      r += '%';
      r += d[b >> 4];
      r += d[b & 15];
    }
  }
  return r;
}

// The Base64 characters that depend on the bytes alone when they stand
// `deslocamento` (0 to 2) bytes after a three-byte boundary inside a longer
// text: the characters shared with what comes before or after are left out.
std::string NucleoBase64(std::string_view bytes, size_t deslocamento) {
  // Zero bytes stand in for the unknown neighbours. For "abcd" at offset 1 the encoding is
  // "AGFiY2Q="; the padding and the "Q", which shares bits with the next byte, go, then the first
  // two characters, leaving "FiY2". That piece also occurs in the encoding of "xabcd", "eGFiY2Q=".
  std::string r = ZAVaUtil::CodificarBase64(std::string(deslocamento, '\0') + std::string(bytes));
  while (!r.empty() && r.back() == '=') r.pop_back();
  if ((deslocamento + bytes.size()) % 3 != 0 && !r.empty()) r.pop_back();
  const size_t antes = deslocamento == 0 ? 0 : deslocamento + 1;
  return r.size() > antes ? r.substr(antes) : std::string();
}

// Many of these forms coincide for a plain value of letters and digits; the constructor of
// TMascaraCredenciais removes the duplicates.
void FormasCodificadas(std::string_view valor, std::vector<std::string>& formas) {
  formas.emplace_back(valor);
  for (const char* gt : {"&gt;", ">"})
    for (const char* aspas : {"\"", "&quot;", "&#34;"})
      for (const char* apostrofo : {"'", "&apos;", "&#39;"}) formas.push_back(FormaXml(valor, gt, aspas, apostrofo));
  for (const bool barra : {false, true}) {
    formas.push_back(FormaJson(valor, barra, false, false));
    for (const bool maiusculas : {false, true}) formas.push_back(FormaJson(valor, barra, true, maiusculas));
  }
  // Percent and Base64 encoding work on bytes, so the character set changes the result: "ç" is
  // %C3%A7 from UTF-8 and %E7 from Windows-1252.
  const std::string ansi = tv::Utf8ToWin1252(valor);
  for (const std::string& bytes : {std::string(valor), ansi}) {
    for (const bool maiusculas : {false, true})
      for (const bool mais : {false, true}) formas.push_back(FormaPercentual(bytes, maiusculas, mais));
    formas.push_back(ZAVaUtil::CodificarBase64(bytes));
    for (size_t d = 0; d < 3; ++d) formas.push_back(NucleoBase64(bytes, d));
  }
}

// Each encoded form also as it stands inside XML text that was not decoded
// (a provider's message read from its answer as it came).
void FormasDoValor(std::string_view valor, std::vector<std::string>& formas) {
  std::vector<std::string> codificadas;
  FormasCodificadas(valor, codificadas);
  for (const std::string& f : codificadas) {
    formas.push_back(f);
    formas.push_back(FormaXml(f, "&gt;", "\"", "'"));
    formas.push_back(FormaXml(f, "&gt;", "&quot;", "&apos;"));
    formas.push_back(FormaXml(f, "&gt;", "&quot;", "&#39;"));
  }
}

}  // namespace

TMascaraCredenciais::TMascaraCredenciais(const std::vector<std::string>& credenciais) {
  for (const std::string& c : credenciais) {
    const std::string_view aparada = tv::Trim(c);
    // Very short values would also match ordinary text by chance, so they are not masked.
    if (tv::Utf8Length(aparada) < kMinimoCredencial) continue;
    // Keeps the value with its outer blanks as a form too; being longer than the trimmed one, it
    // is tried first.
    if (aparada.size() != c.size()) FFormas.push_back(c);
    FormasDoValor(aparada, FFormas);
  }
  // Base64 pieces can come out short or empty. An empty form has no first byte to index and would
  // match in Aplicar without moving forward.
  std::erase_if(FFormas, [](const std::string& f) { return f.size() < kMinimoCredencial; });
  // The longest first, so that a form holding another is taken whole.
  std::sort(FFormas.begin(), FFormas.end(), [](const std::string& a, const std::string& b) {
    // Breaking ties by text puts equal forms side by side, which unique needs. EhCredencial must
    // search with this same order.
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  FFormas.erase(std::unique(FFormas.begin(), FFormas.end()), FFormas.end());
  // Indices are added in ascending order, so each byte's list is also longest first. Reordering
  // FFormas after this would break the table.
  for (uint32_t i = 0; i < FFormas.size(); ++i) FPorByte[static_cast<unsigned char>(FFormas[i][0])].push_back(i);
}

// maximo counts characters, with 0 for no limit. Masking happens while cutting, so a credential
// that crosses the limit is still recognised whole.
std::string TMascaraCredenciais::Aplicar(std::string_view texto, size_t maximo) const {
  if (FFormas.empty()) return std::string(maximo > 0 ? tv::Utf8Left(texto, maximo) : texto);
  std::string out;
  out.reserve(maximo > 0 ? std::min(texto.size(), 4 * maximo) : texto.size());
  size_t caracteres = 0;
  size_t i = 0;
  while (i < texto.size()) {
    const auto b = static_cast<unsigned char>(texto[i]);
    const bool inicioDeCaractere = (b & 0xC0) != 0x80;
    // Tested only where a character starts, so the last one keeps all its bytes. A mask is never
    // split: with maximo 10 and 9 characters written, the result has 12.
    if (inicioDeCaractere && maximo > 0 && caracteres >= maximo) break;
    bool mascarado = false;
    for (const uint32_t f : FPorByte[b]) {
      const std::string& forma = FFormas[f];
      if (texto.compare(i, forma.size(), forma) == 0) {
        out += "***";
        caracteres += 3;
        i += forma.size();
        mascarado = true;
        break;
      }
    }
    if (mascarado) continue;
    out += texto[i++];
    if (inicioDeCaractere) ++caracteres;
  }
  return out;
}

// The whole trimmed text must equal one of the stored forms; a credential inside a longer text
// does not count.
bool TMascaraCredenciais::EhCredencial(std::string_view texto) const {
  const std::string_view t = tv::Trim(texto);
  return std::binary_search(FFormas.begin(), FFormas.end(), t, [](std::string_view a, std::string_view b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
}

std::string MascararCredenciais(std::string_view texto, const std::vector<std::string>& elementos) {
  if (elementos.empty()) return std::string(texto);
  std::vector<std::string> nomes;
  // An empty entry would match a form part or JSON member whose name is empty, so it is left out.
  for (const std::string& e : elementos)
    if (!e.empty()) nomes.push_back(tv::UpperLatin(e));
  std::string r = MascararElementos(texto, nomes, "<", ">");
  r = MascararElementos(r, nomes, "&lt;", "&gt;");
  r = MascararFormulario(r, nomes);
  return MascararJson(r, nomes);
}

}  // namespace DFeArquivos
