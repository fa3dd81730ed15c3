// Cleaning of the providers' answer texts, the long NFS-e key and the lookup
// in "TabServicos.txt". Plain text work: the answers are cleaned before any
// XML parser sees them, so nothing here may assume well-formed input.
#include "nfse_model/nfse_conversao_textos.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "helpers/date_time.h"
#include "helpers/busca_texto.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_arquivos.h"
#include "nfse_model/provedores_tracos.h"

namespace NFSeConversao {

namespace {

using ZAVaUtil::SubstituirOcorrencias;
using ZAVaUtil::soTodas;

constexpr std::array<std::string_view, 20> kPrefixos = {
    "ns1:", "ns2:", "ns3:", "ns4:", "ns5:", "tc:", "ii:", "p1:", "env:", "nfse:",
    "soap:", "soap12:", "soapenv:", "SOAP-ENV:", "tin:", "a:", "b:", "s:", "p:", "tipos:"};

// Paths of the schema namespaces whose default declarations the readers do
// not want; the host in front of each path may be any.
constexpr std::array<std::string_view, 5> kCaminhosNameSpace = {
    "/Nfse/arquivos/nfse_3.xsd",
    "/webserviceabrasf/vsd/servico_enviar_lote_rps_resposta.xsd",
    "/webserviceabrasf/vsd/tipos_complexos.xsd",
    "/ABRASF/arquivos/nfse.xsd",
    "/nfse.xsd",
};

// "http://" or "https://", a host without '/', then exactly `caminho`.
bool EhNameSpaceDoCaminho(std::string_view valor, std::string_view caminho) {
  for (std::string_view esquema : {std::string_view("http://"), std::string_view("https://")}) {
    if (valor.size() <= esquema.size() + caminho.size() || valor.substr(0, esquema.size()) != esquema ||
        valor.substr(valor.size() - caminho.size()) != caminho)
      continue;
    const std::string_view host =
        valor.substr(esquema.size(), valor.size() - esquema.size() - caminho.size());
    if (host.find_first_of("/ ") == std::string_view::npos) return true;
  }
  return false;
}

constexpr std::string_view kDeclaracao = "xmlns=\"";

// XML's white space, any of which may stand before an attribute.
bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Each ' xmlns="valor"' of the text in turn, the blank before it being any
// white space: `f` gets where it begins (at that white space), where its
// value begins and where its closing quote stands.
template <class F>
void ParaCadaDeclaracao(std::string_view texto, F f) {
  for (size_t pos = 1;;) {
    const size_t achou = tv::BuscarTexto(texto, kDeclaracao, pos);
    if (achou == std::string_view::npos) break;
    const size_t valorIni = achou + kDeclaracao.size();
    if (!Branco(texto[achou - 1])) {
      pos = achou + 1;
      continue;
    }
    const size_t fim = texto.find('"', valorIni);
    if (fim == std::string_view::npos) break;
    f(achou - 1, valorIni, fim);
    pos = fim + 1;
  }
}

// Every ' xmlns="valor"' whose value the predicate accepts, removed in one
// pass over the text in place: what is kept only moves towards the start,
// behind the place searched.
template <class Pred>
void RetirarDeclaracoes(std::string& texto, Pred aceita) {
  constexpr size_t nada = std::string::npos;
  char* const d = texto.data();
  size_t escrito = nada, lido = 0;
  auto mover = [&](size_t ate) {
    std::memmove(d + escrito, d + lido, ate - lido);
    escrito += ate - lido;
  };
  ParaCadaDeclaracao(texto, [&](size_t achou, size_t valorIni, size_t fim) {
    if (!aceita(std::string_view(d + valorIni, fim - valorIni))) return;
    if (escrito == nada)
      escrito = achou;
    else
      mover(achou);
    lido = fim + 1;
  });
  if (escrito == nada) return;
  mover(texto.size());
  texto.resize(escrito);
}

// Every `trecho` removed from the text in place, as SubstituirOcorrencias
// with nothing in its place would.
void RetirarTrechos(std::string& texto, std::string_view trecho) {
  size_t p = tv::BuscarTexto(texto, trecho);
  if (p == std::string::npos) return;
  char* const d = texto.data();
  size_t escrito = p;
  for (size_t lido = p + trecho.size();;) {
    p = tv::BuscarTexto(texto, trecho, lido);
    const size_t ate = p == std::string::npos ? texto.size() : p;
    std::memmove(d + escrito, d + lido, ate - lido);
    escrito += ate - lido;
    if (p == std::string::npos) break;
    lido = p + trecho.size();
  }
  texto.resize(escrito);
}

bool EspacoEntreTags(char c) { return c == ' ' || c == '\r'; }

std::string ZerosEsquerdaSemCorte(int64_t valor, size_t largura) {
  std::string s = std::to_string(valor);
  if (s.size() < largura) s.insert(0, largura - s.size(), '0');
  return s;
}

std::string SemPontos(std::string_view texto) {
  std::string s;
  for (char c : texto)
    if (c != '.') s += c;
  return s;
}

bool CaractereDeCodigo(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.';
}

}  // namespace

std::string RetirarPrefixoDasTags(std::string_view texto, std::string_view prefixo) {
  std::string abre = "<", fecha = "</";
  const std::string s = SubstituirOcorrencias(texto, abre + std::string(prefixo), abre, soTodas);
  return SubstituirOcorrencias(s, fecha + std::string(prefixo), fecha, soTodas);
}

void RetirarPrefixosNameSpaceDe(std::string& s, TnfseProvedor provedor) {
  // The prefixes of the list, in its order, in one pass: what removing them
  // one after the other gives (each at most once per tag, a later one also
  // after an earlier one at the same tag). The text between removals moves
  // whole, towards the start, behind the place read.
  static const std::array<bool, 256> kInicioDePrefixo = [] {
    std::array<bool, 256> a{};
    for (std::string_view prefixo : kPrefixos) a[static_cast<unsigned char>(prefixo[0])] = true;
    return a;
  }();
  const std::string_view texto = s;
  char* const d = s.data();
  size_t escrito = 0, lido = 0;
  for (size_t menor = texto.find('<'); menor != std::string_view::npos; menor = texto.find('<', menor + 1)) {
    size_t nome = menor + 1;
    if (nome < texto.size() && texto[nome] == '/') ++nome;
    if (nome >= texto.size() || !kInicioDePrefixo[static_cast<unsigned char>(texto[nome])]) continue;
    const size_t antes = nome;
    for (std::string_view prefixo : kPrefixos)
      if (nome < texto.size() && texto[nome] == prefixo[0] && texto.substr(nome, prefixo.size()) == prefixo)
        nome += prefixo.size();
    if (nome == antes) continue;
    std::memmove(d + escrito, d + lido, antes - lido);
    escrito += antes - lido;
    lido = nome;
    menor = nome - 1;
  }
  if (lido > 0) {
    std::memmove(d + escrito, d + lido, s.size() - lido);
    s.resize(escrito + s.size() - lido);
  }
  using F = Forma::TLimpezaResposta;
  switch (Forma::LimpezaRespostaDe(provedor)) {
    case F::SemCData:
      RetirarTrechos(s, "<![CDATA[");
      RetirarTrechos(s, "]]>");
      RetirarTrechos(s, "R$");
      break;
    case F::PrefixosTcTs:
      // Only where the letters begin an element name: elsewhere they are data
      // (verification codes, signatures, names).
      s = RetirarPrefixoDasTags(s, "tc");
      s = RetirarPrefixoDasTags(s, "ts");
      break;
    case F::Https:
      s = SubstituirOcorrencias(s, "http//", "https://", soTodas);
      break;
    case F::Padrao:
      break;
  }
}

std::string RetirarPrefixosNameSpace(std::string_view texto, TnfseProvedor provedor) {
  std::string s(texto);
  RetirarPrefixosNameSpaceDe(s, provedor);
  return s;
}

void RetirarNameSpacesRetornoDe(std::string& texto) {
  // The passes in their order; one that finds nothing to remove leaves the
  // text as it was, so the declarations are listed once until one removes.
  std::vector<std::string_view> valores;
  bool listados = false;
  auto passo = [&](auto aceita) {
    if (!listados) {
      valores.clear();
      ParaCadaDeclaracao(texto, [&](size_t, size_t valorIni, size_t fim) {
        valores.push_back(std::string_view(texto).substr(valorIni, fim - valorIni));
      });
      listados = true;
    }
    for (std::string_view v : valores) {
      if (!aceita(v)) continue;
      RetirarDeclaracoes(texto, aceita);
      listados = false;
      return;
    }
  };
  passo([](std::string_view v) { return v.empty(); });
  for (std::string_view caminho : kCaminhosNameSpace)
    passo([caminho](std::string_view v) { return EhNameSpaceDoCaminho(v, caminho); });
  passo([](std::string_view v) { return v == "FISS-LEX"; });
}

std::string RetirarNameSpacesRetorno(std::string_view texto) {
  std::string s(texto);
  RetirarNameSpacesRetornoDe(s);
  return s;
}

void RetirarXmlLangDe(std::string& texto) {
  // The attribute with the white space before it, whichever of the four, in
  // one pass; what is kept moves towards the start, behind the place read.
  constexpr std::string_view kLang = "xml:lang=\"pt-BR\"";
  char* const d = texto.data();
  size_t escrito = 0, lido = 0;
  for (size_t p = tv::BuscarTexto(texto, kLang, 1); p != std::string::npos;
       p = tv::BuscarTexto(texto, kLang, p + 1)) {
    if (!Branco(d[p - 1]) || p - 1 < lido) continue;
    std::memmove(d + escrito, d + lido, p - 1 - lido);
    escrito += p - 1 - lido;
    lido = p + kLang.size();
  }
  if (lido == 0) return;
  std::memmove(d + escrito, d + lido, texto.size() - lido);
  texto.resize(escrito + texto.size() - lido);
}

std::string RetirarXmlLang(std::string_view texto, TnfseProvedor) {
  std::string s(texto);
  RetirarXmlLangDe(s);
  return s;
}

void RetirarEspacosEntreTagsDe(std::string& texto) {
  // One pass with the result of repeating the four replacements until nothing
  // changes: a run of blanks and carriage returns goes when it follows '>' or
  // precedes '<'; the characters around a run are never removed themselves.
  // What is kept moves towards the start, behind the place read.
  char* const d = texto.data();
  const size_t n = texto.size();
  size_t escrito = 0, i = 0;
  while (i < n) {
    if (!EspacoEntreTags(d[i])) {
      d[escrito++] = d[i++];
      continue;
    }
    size_t fim = i;
    while (fim < n && EspacoEntreTags(d[fim])) ++fim;
    const bool aposTag = i > 0 && d[i - 1] == '>';
    const bool antesTag = fim < n && d[fim] == '<';
    if (!aposTag && !antesTag) {
      std::memmove(d + escrito, d + i, fim - i);
      escrito += fim - i;
    }
    i = fim;
  }
  texto.resize(escrito);
}

std::string RetirarEspacosEntreTags(std::string_view texto) {
  std::string s(texto);
  RetirarEspacosEntreTagsDe(s);
  return s;
}

std::string VersaoXMLDoRetorno(std::string_view texto) {
  return texto.find("<Cidade>") != std::string_view::npos ? "1" : "2";
}

std::string MontarChaveNFSe(int codigoUF, TDateTime dataEmissao, std::string_view cnpj,
                            int64_t numero, int modelo) {
  // The key names a file: only the CNPJ's digits may reach it.
  return ZerosEsquerdaSemCorte(codigoUF, 2) + tv::FormatDateTime("yymm", dataEmissao) +
         ZAVaUtil::SomenteDigitos(cnpj) + ZerosEsquerdaSemCorte(modelo, 2) +
         ZerosEsquerdaSemCorte(numero, 15);
}

std::string DescricaoDaTabServicos(std::string_view codigo) {
  return DescricaoDaTabServicos(codigo, ZAVaUtil::PastaDoExecutavel());
}

std::string DescricaoDaTabServicos(std::string_view codigo, const std::filesystem::path& pasta) {
  if (codigo.empty()) return {};
  std::ifstream arquivo(pasta / "TabServicos.txt", std::ios::binary);
  if (!arquivo) return {};
  std::string bytes((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
  // UTF-8 after a byte-order mark, or when the whole file is valid UTF-8;
  // Windows-1252 text otherwise, as the file is usually kept.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
    bytes.erase(0, 3);
  else if (!tv::IsValidUtf8(bytes))
    bytes = tv::Win1252ToUtf8(bytes);
  const std::string procurado = SemPontos(codigo);
  std::string_view falta = bytes;
  while (!falta.empty()) {
    const size_t nl = falta.find('\n');
    const std::string_view linha = falta.substr(0, nl);
    falta = nl == std::string_view::npos ? std::string_view() : falta.substr(nl + 1);
    const std::string_view s = tv::TrimLeft(linha);
    size_t fim = 0;
    while (fim < s.size() && CaractereDeCodigo(s[fim])) ++fim;
    if (fim == 0 || SemPontos(s.substr(0, fim)) != procurado) continue;
    const std::string_view resto = tv::Trim(s.substr(fim));
    if (!resto.empty()) return std::string(resto);
  }
  return {};
}

}  // namespace NFSeConversao
