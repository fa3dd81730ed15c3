// XML text handled as text: tags, elements, entities and the declaration.
#include "helpers/zava_util_xml.h"

#include <algorithm>

#include "helpers/busca_texto.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"

namespace ZAVaUtil {

namespace {

// Handles XML by searching its text, without building a tree: it finds and strips tags, cuts out
// elements, converts entities and settles the declaration. Several searches run on an upper-cased
// copy, or ignore case in place, and then cut the original at the positions found, so both must
// have the same byte positions. GarantirDeclaracaoUtf8 joins the two parts that
// PartesComDeclaracaoUtf8 works out, and RetirarDeclaracaoXml removes what ObterDeclaracaoXml
// finds. Most functions return an empty text when what they look for is absent.
constexpr std::string_view kDeclaracaoUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where `alvo` stands in t from `de` on: as written, or, with `semCaixa`
// (alvo then in upper case), with t's letters a to z as upper case.
size_t Achar(std::string_view t, std::string_view alvo, size_t de, bool semCaixa) {
  // Both ways give a byte position in t or npos, which lets the two callers below loop alike.
  return semCaixa ? tv::BuscarTextoSemCaixa(t, alvo, de) : t.find(alvo, de);
}

// Start of "<" + tag whose name ends at '>', '/' or white space.
size_t AcharAbertura(std::string_view t, std::string_view tag, size_t de, bool semCaixa = false) {
  const std::string alvo = "<" + std::string(tag);
  for (size_t p = Achar(t, alvo, de, semCaixa); p != std::string_view::npos; p = Achar(t, alvo, p + 1, semCaixa)) {
    const size_t fim = p + alvo.size();
    // The character after the name decides: looking for "nome", "<nomeFantasia>" is passed over
    // because 'F' follows. A match at the very end of the text does not count.
    if (fim < t.size() && (t[fim] == '>' || t[fim] == '/' || Branco(t[fim]))) return p;
  }
  return std::string_view::npos;
}

// "</" + tag, optional white space, '>': start and the position after '>'.
size_t AcharFechamento(std::string_view t, std::string_view tag, size_t de, size_t& depois,
                       bool semCaixa = false) {
  const std::string alvo = "</" + std::string(tag);
  for (size_t p = Achar(t, alvo, de, semCaixa); p != std::string_view::npos; p = Achar(t, alvo, p + 1, semCaixa)) {
    size_t q = p + alvo.size();
    while (q < t.size() && Branco(t[q])) ++q;
    if (q < t.size() && t[q] == '>') {
      // Set only on success; after npos the caller's variable holds nothing usable.
      depois = q + 1;
      return p;
    }
  }
  return std::string_view::npos;
}

std::string SubstituirTudo(std::string texto, std::string_view de, std::string_view para) {
  // Most entities are absent from a given text, so this hands the string back without a copy.
  if (texto.find(de) == std::string::npos) return texto;
  return SubstituirOcorrencias(texto, de, para, soTodas);
}

std::string Decodificar(std::string t) {
  // Matched with letter case, since "&Aacute;" and "&aacute;" differ. Entities outside this table
  // stay in the text as they are.
  static const std::pair<std::string_view, std::string_view> kEntidades[] = {
      {"&amp;", "&"},       {"&lt;", "<"},        {"&gt;", ">"},        {"&quot;", "\""},
      {"&#39;", "'"},       {"&aacute;", "á"},    {"&Aacute;", "Á"},    {"&acirc;", "â"},
      {"&Acirc;", "Â"},     {"&atilde;", "ã"},    {"&Atilde;", "Ã"},    {"&agrave;", "à"},
      {"&Agrave;", "À"},    {"&eacute;", "é"},    {"&Eacute;", "É"},    {"&ecirc;", "ê"},
      {"&Ecirc;", "Ê"},     {"&iacute;", "í"},    {"&Iacute;", "Í"},    {"&oacute;", "ó"},
      {"&Oacute;", "Ó"},    {"&otilde;", "õ"},    {"&Otilde;", "Õ"},    {"&ocirc;", "ô"},
      {"&Ocirc;", "Ô"},     {"&uacute;", "ú"},    {"&Uacute;", "Ú"},    {"&uuml;", "ü"},
      {"&Uuml;", "Ü"},      {"&ccedil;", "ç"},    {"&Ccedil;", "Ç"},    {"&apos;", "'"},
  };
  if (t.find('&') == std::string::npos) return t;
  for (const auto& [de, para] : kEntidades) t = SubstituirTudo(std::move(t), de, para);
  return t;
}

std::string Codificar(std::string_view t) {
  std::string out;
  out.reserve(t.size() + t.size() / 8);
  // A single pass over the input, so the '&' of an entity just written is not escaped again. The
  // five characters are ASCII and never occur inside a multi-byte UTF-8 character, so going byte
  // by byte is enough.
  for (char c : t) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Decodificar accepts this form as well as "&apos;".
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// Positions are 1-based bytes, and an `inicio` below 1 counts as 1. In "a < b <i>x" the first '<'
// is at 3, but the one at 7 is nearer the '>', so the tag is "<i>" and posicao 7. When false is
// returned, the tag is empty and posicao 0.
bool LocalizarTag(const AnsiString& texto, int inicio, AnsiString& tag, int& posicao) {
  tag = AnsiString();
  posicao = 0;
  const std::string& t = texto.bytes;
  const size_t de = inicio < 1 ? 0 : static_cast<size_t>(inicio - 1);
  size_t abre = t.find('<', de);
  if (abre == std::string::npos) return false;
  const size_t fecha = t.find('>', abre + 1);
  if (fecha == std::string::npos) return false;
  // The innermost '<' before the '>' starts the tag.
  for (size_t p = t.find('<', abre + 1); p != std::string::npos && p < fecha; p = t.find('<', p + 1))
    abre = p;
  tag.bytes = t.substr(abre, fecha - abre + 1);
  posicao = static_cast<int>(abre + 1);
  return true;
}

std::string RemoverTags(std::string_view texto) {
  // '<' and '>' are single bytes in UTF-8: working on the text itself loses
  // nothing.
  AnsiString t{std::string(texto)};
  AnsiString tag;
  int pos = 1, achou;
  while (LocalizarTag(t, pos, tag, achou)) {
    t.bytes.erase(static_cast<size_t>(achou - 1), tag.size());
    // The search goes on where the tag stood, so a stray '<' left before it is not looked at
    // again. Each round shortens the text, so the loop ends.
    pos = achou;
  }
  return t.bytes;
}

// Looks first for the name as given, in either letter case; only if that yields nothing, and
// `permitePrefixo` allows it, for the same name behind a namespace prefix. Both fail to "".
std::string ExtrairElementoXml(std::string_view xml, std::string_view tag, bool elementoInteiro,
                               bool permitePrefixo) {
  if (!tag.empty()) {
    // An ASCII name is matched in the text itself, its letters a to z in
    // either case: upper-casing the text's other letters changes no match.
    const bool ascii = std::all_of(tag.begin(), tag.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string maiusculo;
    if (!ascii) maiusculo = tv::UpperLatin(xml);  // same byte positions as xml
    const std::string_view t = ascii ? xml : std::string_view(maiusculo);
    // Upper case in both branches: the caseless search needs its target so, and the other branch
    // searches a text already in upper case.
    const std::string nome = tv::UpperLatin(tag);
    const size_t abre = AcharAbertura(t, nome, 0, ascii);
    if (abre != std::string::npos) {
      // Found in t but used to cut xml, which works because the two share byte positions.
      const size_t fimAbertura = t.find('>', abre);
      if (fimAbertura != std::string::npos) {
        if (fimAbertura > abre && t[fimAbertura - 1] == '/')  // empty element "<tag/>"
          return elementoInteiro ? std::string(xml.substr(abre, fimAbertura + 1 - abre))
                                 : std::string();
        size_t depois;
        const size_t fecha = AcharFechamento(t, nome, fimAbertura + 1, depois, ascii);
        if (fecha != std::string::npos) {
          // For "<cod>7</cod>" abre is 0, fimAbertura 4, fecha 6 and depois 12: the whole element
          // is the 12 bytes from 0, the content the one byte at 5.
          if (elementoInteiro) return std::string(xml.substr(abre, depois - abre));
          return std::string(xml.substr(fimAbertura + 1, fecha - fimAbertura - 1));
        }
      }
    }
  }
  if (permitePrefixo && !tag.empty()) {
    // For "cod" in "<ns:cod>7</ns:cod>" the ':' is at 3 and the '<' before it at 0, which gives
    // the prefix "ns" and a new search for "ns:cod". Unlike the first search, this one respects
    // letter case.
    const size_t dois = xml.find(":" + std::string(tag));
    if (dois != std::string_view::npos && dois > 0) {
      const size_t menor = xml.rfind('<', dois);
      // Requires at least one character between '<' and ':', so prefixo[0] below exists.
      if (menor != std::string_view::npos && menor + 1 < dois) {
        const std::string prefixo(xml.substr(menor + 1, dois - menor - 1));
        if (prefixo[0] == '/') return ExtrairElementoXml(xml, prefixo.substr(1) + ":" + std::string(tag), elementoInteiro, false);
        // Passing false allows only one more round; the prefixed name is not given a further
        // prefix.
        return ExtrairElementoXml(xml, prefixo + ":" + std::string(tag), elementoInteiro, false);
      }
    }
  }
  return {};
}

std::string ConteudoEntreTags(std::string_view texto, std::string_view tag, bool ignorarCaixa) {
  // The start tag must be exactly this text, so one with attributes is not found here;
  // ExtrairElementoXml takes those.
  const std::string abre = "<" + std::string(tag) + ">";
  const std::string fecha = "</" + std::string(tag) + ">";
  std::string copia;
  std::string_view onde = texto;
  std::string a = abre, f = fecha;
  if (ignorarCaixa) {
    // Only ASCII letters change, so p and q found in the copy are valid positions in `texto`.
    copia = tv::UpperAscii(texto);
    onde = copia;
    a = tv::UpperAscii(abre);
    f = tv::UpperAscii(fecha);
  }
  const size_t p = onde.find(a);
  if (p == std::string_view::npos) return {};
  const size_t de = p + a.size();
  const size_t q = onde.find(f, de);
  if (q != std::string_view::npos) return std::string(texto.substr(de, q - de));
  // No end tag: the rest less its last character.
  const std::string_view resto = texto.substr(de);
  // Counted in characters, so a multi-byte last character is dropped whole: "<cod>123" gives "12".
  // An empty rest is tested for, as n - 1 would wrap around.
  const size_t n = tv::Utf8Length(resto);
  return n == 0 ? std::string() : std::string(tv::Utf8Left(resto, n - 1));
}

std::string TextoEntreMarcadores(std::string_view texto, std::string_view inicio,
                                 std::string_view fim, bool incluirMarcadores) {
  // An empty marker would be found at every position, so it counts as not found.
  if (inicio.empty() || fim.empty()) return {};
  const size_t p = texto.find(inicio);
  if (p == std::string_view::npos) return {};
  const size_t de = p + inicio.size();
  // Sought only after the start marker, so both markers may be the same: "|x|" between "|" and "|"
  // gives "x".
  const size_t q = texto.find(fim, de);
  if (q == std::string_view::npos) return {};
  if (incluirMarcadores) return std::string(texto.substr(p, q + fim.size() - p));
  return std::string(texto.substr(de, q - de));
}

std::string ConverterEntidadesXml(const AnsiString& dados, bool decodificar, bool utf8) {
  if (decodificar) return Decodificar(BytesParaTexto(dados, utf8));
  return Codificar(BytesAnsiParaTexto(dados));
}

std::string ConverterEntidadesXml(std::string_view texto, bool decodificar) {
  return decodificar ? Decodificar(std::string(texto)) : Codificar(texto);
}

bool TemDeclaracaoUtf8(std::string_view xml) {
  // Only the first 50 characters are looked at, in lower case, so "UTF-8" and "utf-8" both count.
  // The p + 8 steps over the word "encoding", since the name must come after it.
  const std::string inicio = tv::LowerLatin(tv::Utf8Left(xml, 50));
  const size_t p = inicio.find("encoding");
  return p != std::string::npos && inicio.find("utf-8", p + 8) != std::string::npos;
}

TPartesUtf8 PartesComDeclaracaoUtf8(std::string_view xml) {
  if (TemDeclaracaoUtf8(xml)) return {{}, xml};
  std::string_view corpo = xml;
  // The UTF-8 byte order mark goes, because the declaration is put in front and the mark would end
  // up inside the document. A text that already declares UTF-8 has been returned untouched above.
  if (corpo.substr(0, 3) == "\xEF\xBB\xBF") corpo.remove_prefix(3);
  // A declaration of another encoding goes: one declaration only.
  const std::string_view inicio = tv::TrimLeft(corpo);
  // The white space test keeps "<?xml-stylesheet" from being taken for the declaration, and the
  // size test guards inicio[5].
  if (inicio.size() > 5 && inicio.substr(0, 5) == "<?xml" && Branco(inicio[5])) {
    const size_t fim = inicio.find("?>");
    // Blanks before the old declaration go with it; a declaration without "?>" leaves the body as
    // it is.
    if (fim != std::string_view::npos) corpo = inicio.substr(fim + 2);
  }
  return {kDeclaracaoUtf8, corpo};
}

AnsiString GarantirDeclaracaoUtf8(std::string_view xml) {
  const TPartesUtf8 partes = PartesComDeclaracaoUtf8(xml);
  std::string out;
  out.reserve(partes.Declaracao.size() + partes.Corpo.size());
  out.append(partes.Declaracao);
  out.append(partes.Corpo);
  return AnsiString(std::move(out));
}

std::string ObterDeclaracaoXml(std::string_view xml) {
  const size_t p = xml.find("<?");
  if (p == std::string_view::npos) return {};
  // Starting after "<?" keeps its own '?' from serving as part of the end, as it would in "<?>".
  const size_t q = xml.find("?>", p + 2);
  if (q == std::string_view::npos) return {};
  return std::string(xml.substr(p, q + 2 - p));
}

std::string RetirarDeclaracaoXml(std::string_view xml) {
  const std::string declaracao = ObterDeclaracaoXml(xml);
  if (declaracao.empty()) return std::string(xml);
  std::string out(xml);
  // find cannot fail, since the text was cut from this same xml, and no "<?" stands before it, so
  // the first hit is the very piece found.
  out.erase(out.find(declaracao), declaracao.size());
  return out;
}

}  // namespace ZAVaUtil
