// Cleaning of the providers' answer texts, the long NFS-e key and the lookup
// in "TabServicos.txt". Plain text work: the answers are cleaned before any
// XML parser sees them, so nothing here may assume well-formed input.
#include "nfse_model/nfse_conversao_textos.h"

#include <array>
#include <fstream>
#include <iterator>
#include <string_view>

#include "helpers/date_time.h"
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

// Every ' xmlns="valor"' whose value the predicate accepts, removed in one pass.
template <class Pred>
std::string RetirarDeclaracoes(std::string_view texto, Pred aceita) {
  constexpr std::string_view kInicio = " xmlns=\"";
  std::string saida;
  saida.reserve(texto.size());
  size_t pos = 0;
  for (;;) {
    const size_t achou = texto.find(kInicio, pos);
    if (achou == std::string_view::npos) break;
    const size_t valorIni = achou + kInicio.size();
    const size_t fim = texto.find('"', valorIni);
    if (fim == std::string_view::npos) break;
    saida.append(texto.substr(pos, achou - pos));
    if (!aceita(texto.substr(valorIni, fim - valorIni))) saida.append(texto.substr(achou, fim + 1 - achou));
    pos = fim + 1;
  }
  saida.append(texto.substr(pos));
  return saida;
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

std::string RetirarPrefixosNameSpace(std::string_view texto, TnfseProvedor provedor) {
  // The prefixes of the list, in its order, in one pass: what removing them
  // one after the other gives (each at most once per tag, a later one also
  // after an earlier one at the same tag).
  std::string s;
  s.reserve(texto.size());
  for (size_t de = 0;;) {
    const size_t menor = texto.find('<', de);
    if (menor == std::string_view::npos) {
      s.append(texto.substr(de));
      break;
    }
    size_t nome = menor + 1;
    if (nome < texto.size() && texto[nome] == '/') ++nome;
    s.append(texto.substr(de, nome - de));
    for (std::string_view prefixo : kPrefixos)
      if (nome < texto.size() && texto[nome] == prefixo[0] && texto.substr(nome, prefixo.size()) == prefixo)
        nome += prefixo.size();
    de = nome;
  }
  using F = Forma::TLimpezaResposta;
  switch (Forma::LimpezaRespostaDe(provedor)) {
    case F::SemCData:
      s = SubstituirOcorrencias(s, "<![CDATA[", "", soTodas);
      s = SubstituirOcorrencias(s, "]]>", "", soTodas);
      s = SubstituirOcorrencias(s, "R$", "", soTodas);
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
  return s;
}

std::string RetirarNameSpacesRetorno(std::string_view texto) {
  std::string s = RetirarDeclaracoes(texto, [](std::string_view v) { return v.empty(); });
  for (std::string_view caminho : kCaminhosNameSpace)
    s = RetirarDeclaracoes(s, [caminho](std::string_view v) { return EhNameSpaceDoCaminho(v, caminho); });
  return RetirarDeclaracoes(s, [](std::string_view v) { return v == "FISS-LEX"; });
}

std::string RetirarXmlLang(std::string_view texto, TnfseProvedor) {
  return SubstituirOcorrencias(texto, " xml:lang=\"pt-BR\"", "", soTodas);
}

std::string RetirarEspacosEntreTags(std::string_view texto) {
  // One pass with the result of repeating the four replacements until nothing
  // changes: a run of blanks and carriage returns goes when it follows '>' or
  // precedes '<'; the characters around a run are never removed themselves.
  std::string saida;
  saida.reserve(texto.size());
  size_t i = 0;
  while (i < texto.size()) {
    if (!EspacoEntreTags(texto[i])) {
      saida += texto[i++];
      continue;
    }
    size_t fim = i;
    while (fim < texto.size() && EspacoEntreTags(texto[fim])) ++fim;
    const bool aposTag = i > 0 && texto[i - 1] == '>';
    const bool antesTag = fim < texto.size() && texto[fim] == '<';
    if (!aposTag && !antesTag) saida.append(texto.substr(i, fim - i));
    i = fim;
  }
  return saida;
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
