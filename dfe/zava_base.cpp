// Out-of-line parts of the object list and the header list.
#include "dfe/zava_base.h"

#include "helpers/utf8.h"
#include "helpers/zava_util.h"

namespace ZAVaBase {

// Doesn't return: the accessors below index FLinhas right after calling it, with no return of
// their own.
void ErroIndiceLista(long long indice) {
  throw Exception("List index out of bounds (" + std::to_string(indice) + ")");
}

void ErroListaNaoOrdenada() {
  throw Exception("Lista de Objetos não foi ordanada por chamada ao método \"Sort\"");
}

}  // namespace ZAVaBase

namespace {

// Gives the bare name as a view into the caller's text, which must outlive it. " Host : " is
// trimmed to "Host :", loses one colon, and the second trim leaves "Host".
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

void THttpHeader::Delete(int Index) {
  if (Index < 0 || Index >= Count()) ZAVaBase::ErroIndiceLista(Index);
  FLinhas.erase(FLinhas.begin() + Index);
}

std::string THttpHeader::Text() const {
  std::string out;
  for (const std::string& l : FLinhas) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// Replaces all lines, ending one at CR, LF or CRLF. "a\r\n\r\nb" gives "a", "" and "b"; a break at
// the very end adds no empty line, so what Text() writes reads back as the same lines.
void THttpHeader::SetText(std::string_view texto) {
  FLinhas.clear();
  size_t i = 0;
  while (i < texto.size()) {
    const size_t fim = texto.find_first_of("\r\n", i);
    if (fim == std::string_view::npos) {
      FLinhas.emplace_back(texto.substr(i));
      break;
    }
    FLinhas.emplace_back(texto.substr(i, fim - i));
    i = fim + 1;
    // CRLF counts as one break; without this skip each pair would leave an extra empty line.
    if (texto[fim] == '\r' && i < texto.size() && texto[i] == '\n') ++i;
  }
}

// The first match wins, ignoring ASCII case; lines without a colon are passed over, and an empty
// name gives -1.
int THttpHeader::GetHeaderIndex(std::string_view AHeader) const {
  const std::string_view procurado = NomeDoCabecalho(AHeader);
  if (procurado.empty()) return -1;
  for (size_t i = 0; i < FLinhas.size(); ++i) {
    const std::string_view linha = FLinhas[i];
    const size_t dp = linha.find(':');
    if (dp == std::string_view::npos) continue;
    if (tv::SameTextAscii(tv::Trim(linha.substr(0, dp)), procurado)) return static_cast<int>(i);
  }
  return -1;
}

std::string THttpHeader::GetHeaderValue(std::string_view AHeader) const {
  return GetHeaderValue(GetHeaderIndex(AHeader));
}

std::string THttpHeader::GetHeaderValue(int AIndex) const {
  // The -1 of a failed lookup ends here, so an absent header and an empty one both read as "".
  if (AIndex < 0 || AIndex >= Count()) return {};
  const std::string_view linha = FLinhas[static_cast<size_t>(AIndex)];
  const size_t dp = linha.find(':');
  if (dp == std::string_view::npos) return {};
  // Only the first colon separates: "Host: a:80" gives "a:80".
  return std::string(tv::Trim(linha.substr(dp + 1)));
}

int THttpHeader::AddHeader(std::string_view AHeader, std::string_view AValue) {
  std::string linha(AHeader);
  linha += ": ";
  linha += AValue;
  // A line already there is replaced in its place, keeping the order; later duplicates stay as
  // they are.
  const int i = GetHeaderIndex(AHeader);
  if (i >= 0) {
    FLinhas[static_cast<size_t>(i)] = std::move(linha);
    return i;
  }
  return Add(std::move(linha));
}
