#include "nfse/nfse_retorno_texto.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "dfe/base/leitor.h"
#include "helpers/core_types.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"

namespace NFSeRetornoTexto {

namespace {

std::string LerTexto(const std::filesystem::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw Exception("Não foi possível abrir o arquivo: " + arquivo.string());
  return tv::Win1252ToUtf8(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

bool LetraDeNome(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// The text with the namespace prefix of every tag removed ("<p:Codigo>" and
// "</p:Codigo>" become "<Codigo>" and "</Codigo>"), whatever the prefix:
// the names are read as the provider's schema gives them.
std::string SemPrefixos(std::string_view t) {
  std::string s;
  s.reserve(t.size());
  size_t de = 0;
  for (size_t p = t.find('<'); p != std::string_view::npos; p = t.find('<', p + 1)) {
    size_t nome = p + 1;
    if (nome < t.size() && t[nome] == '/') ++nome;
    size_t q = nome;
    while (q < t.size() && LetraDeNome(t[q])) ++q;
    if (q == nome || q >= t.size() || t[q] != ':') continue;
    s.append(t.substr(de, nome - de));
    de = q + 1;
  }
  s.append(t.substr(de));
  return s;
}

// The decoded content of each element `nome` of level 1, in order.
std::vector<std::string> Conteudos(TLeitor& l, std::string_view nome) {
  std::vector<std::string> lista;
  for (int k = 1; !l.rExtrai(2, nome, {}, k).empty(); ++k)
    lista.push_back(l.rCampo(TDFeTipoCampo::tcStr, nome).AsString());
  return lista;
}

}  // namespace

std::string MensagensDoTexto(const std::string& texto, const std::string& grupo) {
  // Read as the answer readers read it: prefixes, attributes and namespace
  // declarations of the tags do not matter, and every text is decoded.
  TLeitor l;
  l.Arquivo = SemPrefixos(texto);
  if (tv::Trim(grupo).empty() || l.rExtrai(1, grupo).empty()) return {};
  const std::vector<std::string> codigos = Conteudos(l, "Codigo");
  std::vector<std::string> mensagens = Conteudos(l, "Mensagem");
  std::vector<std::string> correcoes = Conteudos(l, "Correcao");
  if (mensagens.size() < codigos.size()) mensagens.resize(codigos.size());
  if (correcoes.size() < codigos.size()) correcoes.resize(codigos.size());
  std::string resultado;
  for (size_t i = 0; i < codigos.size(); ++i) {
    // An entry that says nothing is not given.
    if (codigos[i].empty() && mensagens[i].empty() && correcoes[i].empty()) continue;
    resultado += "Codigo: ";
    resultado += codigos[i];
    resultado += '\r';
    resultado += mensagens[i];
    resultado += "\rCorrecao: ";
    resultado += correcoes[i];
  }
  return resultado;
}

std::string ValorDoTexto(const std::string& texto, const std::string& nome) {
  TLeitor l;
  l.Arquivo = SemPrefixos(texto);
  if (tv::Trim(nome).empty() || l.rExtrai(1, nome).empty()) return {};
  return l.rCampo(TDFeTipoCampo::tcStr, nome).AsString();
}

std::string ExtrairMensagensRetorno(const std::filesystem::path& arquivo, const std::string& grupo) {
  return MensagensDoTexto(LerTexto(arquivo), grupo);
}

std::string ExtrairCodRecibo(const std::filesystem::path& arquivo) { return ValorDoTexto(LerTexto(arquivo), "codrecibo"); }

std::string ExtrairValorTag(const std::filesystem::path& arquivo, const std::string& nome) {
  return ValorDoTexto(LerTexto(arquivo), nome);
}

}  // namespace NFSeRetornoTexto
