#include "nfse/nfse_retorno_texto.h"

#include <fstream>
#include <iterator>
#include <vector>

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

void RemoverTodos(std::string& texto, const std::string& parte) {
  for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p)) texto.erase(p, parte.size());
}

// The entries between one occurrence of the marker and the next, pairwise.
std::vector<std::string> Entradas(const std::string& grupo, const std::string& marcador) {
  std::vector<std::string> lista;
  size_t p = grupo.find(marcador);
  while (p != std::string::npos) {
    const size_t q = grupo.find(marcador, p + 1);
    if (q == std::string::npos) break;
    std::string entrada = grupo.substr(p, q - p);
    for (const std::string& parte : {marcador, std::string("</"), std::string("ns2:")}) RemoverTodos(entrada, parte);
    lista.push_back(std::move(entrada));
    p = grupo.find(marcador, q + 1);
  }
  return lista;
}

}  // namespace

std::string MensagensDoTexto(const std::string& texto, const std::string& grupo) {
  std::string trecho;
  const size_t inicio = texto.find(grupo);
  if (inicio != std::string::npos) {
    const size_t fim = texto.find(grupo, inicio + 1);
    if (fim != std::string::npos) trecho = texto.substr(inicio, fim - inicio);
  }
  const std::vector<std::string> codigos = Entradas(trecho, "Codigo>");
  std::vector<std::string> mensagens = Entradas(trecho, "Mensagem>");
  std::vector<std::string> correcoes = Entradas(trecho, "Correcao>");
  if (mensagens.size() < codigos.size()) mensagens.resize(codigos.size());
  if (correcoes.size() < codigos.size()) correcoes.resize(codigos.size());
  std::string resultado;
  for (size_t i = 0; i < codigos.size(); ++i) {
    resultado += "Codigo: ";
    resultado += tv::Trim(codigos[i]);
    resultado += '\r';
    resultado += tv::Trim(mensagens[i]);
    resultado += "\rCorrecao: ";
    resultado += tv::Trim(correcoes[i]);
  }
  return resultado;
}

std::string ValorDoTexto(const std::string& texto, const std::string& nome) {
  const std::string abre = nome + ">";
  const size_t inicio = texto.find(abre);
  if (inicio == std::string::npos) return {};
  const size_t fim = texto.find("</" + nome, inicio + 1);
  if (fim == std::string::npos) return {};
  std::string valor = texto.substr(inicio, fim - inicio);
  RemoverTodos(valor, abre);
  return valor;
}

std::string ExtrairMensagensRetorno(const std::filesystem::path& arquivo, const std::string& grupo) {
  return MensagensDoTexto(LerTexto(arquivo), grupo);
}

std::string ExtrairCodRecibo(const std::filesystem::path& arquivo) { return ValorDoTexto(LerTexto(arquivo), "codrecibo"); }

std::string ExtrairValorTag(const std::filesystem::path& arquivo, const std::string& nome) {
  return ValorDoTexto(LerTexto(arquivo), nome);
}

}  // namespace NFSeRetornoTexto
