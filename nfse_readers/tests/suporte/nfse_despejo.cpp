/*
 * Formats values as text and picks out lines of a record's dump, so that tests can compare records
 * as sorted lists of strings. The generated dump functions use the formatters here to build their
 * path=value lines; the functions below filter those lines, join them, or load an expected list
 * from a file. An expected file must spell its values as these formatters do, and both sides need
 * the same bytewise sort to match line by line.
 */
#include "nfse_readers/tests/suporte/nfse_despejo.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>

#include "helpers/date_time.h"
#include "helpers/win1252.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_readers/tests/suporte/nfse_despejo_base.h"

namespace NFSeDespejo {

void Linha(TLinhas& l, const std::string& caminho, const std::string& valor) {
  l.push_back(caminho + "=" + valor);
}

void Ordenar(TLinhas& l) { std::sort(l.begin(), l.end()); }

std::string Texto(const std::string& v) {
  // One line per property: line breaks are shown escaped.
  std::string r;
  for (char c : v) {
    if (c == '\n') r += "\\n";
    else if (c == '\r') r += "\\r";
    else r += c;
  }
  return r;
}

std::string Dinheiro(Currency v) {
  const bool negativo = v.raw < 0;
  // Negating after the cast to unsigned keeps the lowest int64 value well defined. Raw -500 gives
  // a = 500, then "0500", trimmed to "05", so the result is "-0.05"; raw 12345 keeps its four
  // decimals as "1.2345".
  const uint64_t a = negativo ? -static_cast<uint64_t>(v.raw) : static_cast<uint64_t>(v.raw);
  std::string frac = std::to_string(a % 10000);
  frac.insert(0, 4 - frac.size(), '0');
  while (frac.size() > 2 && frac.back() == '0') frac.pop_back();
  return (negativo ? "-" : "") + std::to_string(a / 10000) + "." + frac;
}

std::string Inteiro(int64_t v) { return std::to_string(v); }

std::string Real(double v) {
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

std::string DataHora(TDateTime v) {
  if (v == 0) return "0";
  return tv::FormatDateTime("yyyy-mm-dd hh:nn:ss", v, tv::BrazilianFormatSettings());
}

std::string Logico(bool v) { return v ? "true" : "false"; }

std::string Ansi(const AnsiString& v) { return Texto(tv::FromAnsi(v)); }

TLinhas DespejarAlteracoes(const TNFSe& nfse) {
  const TNFSe novo;
  const TLinhas base = DespejarNFSe(novo);
  // Whole lines are compared, so a property set to its default value is left out.
  const std::set<std::string> padrao(base.begin(), base.end());
  TLinhas r;
  for (const std::string& linha : DespejarNFSe(nfse))
    if (!padrao.count(linha)) r.push_back(linha);
  return r;
}

std::string Juntar(const TLinhas& linhas) {
  std::string r;
  for (const std::string& l : linhas) r += l + "\n";
  return r;
}

TLinhas LerDespejo(const std::filesystem::path& arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  TLinhas r;
  std::string linha;
  while (std::getline(f, linha)) {
    // Binary mode keeps the '\r' of CRLF files, which would spoil the comparison.
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (linha.empty() || linha[0] == '#') continue;
    r.push_back(linha);
  }
  Ordenar(r);
  return r;
}

TLinhas Campos(const TNFSe& nfse, const std::vector<std::string>& prefixos) {
  TLinhas r;
  for (const std::string& l : DespejarNFSe(nfse))
    for (const std::string& p : prefixos)
      if (l.rfind(p, 0) == 0) {
        r.push_back(l);
        // One match is enough: overlapping prefixes must not repeat the line.
        break;
      }
  return r;
}

}  // namespace NFSeDespejo
