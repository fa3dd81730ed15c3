// Out-of-line parts of the object list and the header list.
#include "dfe/base/zava_base.h"

#include "helpers/utf8.h"
#include "helpers/zava_util.h"

namespace ZAVaBase {

void ErroIndiceLista(long long indice) {
  throw Exception("List index out of bounds (" + std::to_string(indice) + ")");
}

void ErroArgumentoForaDoIntervalo() { throw Exception("Argument out of range"); }

void ErroListaNaoOrdenada() {
  throw Exception("Lista de Objetos não foi ordanada por chamada ao método \"Sort\"");
}

}  // namespace ZAVaBase

namespace {

// Trims before and after dropping one final colon, so "Location : " and "Location" both give
// "Location". The result is a view and must not outlive the caller's text.
std::string_view NomeDoCabecalho(std::string_view nome) {
  nome = tv::Trim(nome);
  if (!nome.empty() && nome.back() == ':') nome.remove_suffix(1);
  return tv::Trim(nome);
}

}  // namespace

const std::string& THttpHeader::Strings(int Index) const {
  if (Index < 0 || Index >= Count()) ZAVaBase::ErroIndiceLista(Index);
  return FLinhas[static_cast<size_t>(Index)];
}

void THttpHeader::SetStrings(int Index, std::string linha) {
  if (Index < 0 || Index >= Count()) ZAVaBase::ErroIndiceLista(Index);
  FLinhas[static_cast<size_t>(Index)] = std::move(linha);
}

int THttpHeader::Add(std::string linha) {
  FLinhas.push_back(std::move(linha));
  return Count() - 1;
}

// The lines after Index move down by one, so an index taken earlier from GetHeaderIndex or Add may
// no longer point at the same line.
void THttpHeader::Delete(int Index) {
  if (Index < 0 || Index >= Count()) ZAVaBase::ErroIndiceLista(Index);
  FLinhas.erase(FLinhas.begin() + Index);
}

std::string THttpHeader::Text() const { return ZAVaUtil::JuntarLinhas(FLinhas); }

void THttpHeader::SetText(std::string_view texto) { FLinhas = ZAVaUtil::DividirEmLinhas(texto); }

int THttpHeader::GetHeaderIndex(std::string_view AHeader) const {
  const std::string_view procurado = NomeDoCabecalho(AHeader);
  // Without this exit an empty name would match a line such as ": x", whose text before the colon
  // is empty too.
  if (procurado.empty()) return -1;
  for (size_t i = 0; i < FLinhas.size(); ++i) {
    const std::string_view linha = FLinhas[i];
    const size_t dp = linha.find(':');
    // A status line such as "HTTP/1.1 200 OK" has no colon and is passed over.
    if (dp == std::string_view::npos) continue;
    if (tv::SameTextAscii(tv::Trim(linha.substr(0, dp)), procurado)) return static_cast<int>(i);
  }
  return -1;
}

// A missing name reaches the other overload as -1, which it answers with an empty string, so a
// missing header and one without a value look the same here.
std::string THttpHeader::GetHeaderValue(std::string_view AHeader) const {
  return GetHeaderValue(GetHeaderIndex(AHeader));
}

std::string THttpHeader::GetHeaderValue(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return {};
  const std::string_view linha = FLinhas[static_cast<size_t>(AIndex)];
  const size_t dp = linha.find(':');
  if (dp == std::string_view::npos) return {};
  return std::string(tv::Trim(linha.substr(dp + 1)));
}

int THttpHeader::AddHeader(std::string_view AHeader, std::string_view AValue) {
  std::string linha(AHeader);
  linha += ": ";
  linha += AValue;
  const int i = GetHeaderIndex(AHeader);
  if (i >= 0) {
    // Replaces the first line of that name; later duplicates stay as they are.
    FLinhas[static_cast<size_t>(i)] = std::move(linha);
    return i;
  }
  return Add(std::move(linha));
}
