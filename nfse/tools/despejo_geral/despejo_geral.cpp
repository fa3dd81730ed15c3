// nfse_despejo_geral <output folder> [provider name ...]
// Writes the NFS-e dump (see despejo_geral.h) for every provider of the
// catalogue, or only for the named ones.
#include "nfse/tools/despejo_geral/despejo_geral.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "helpers/zava_util.h"
#include "nfse_model/nfse_conversao.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace DespejoGeral {

// Nothing is created on disk here; Escrever makes the folders it needs. An empty temporaria turns
// the masking of its path off.
TSaida::TSaida(fs::path raiz, fs::path temporaria) : FRaiz(std::move(raiz)), FTemporaria(std::move(temporaria)) {}

namespace {

// The forms of today's date the NFS-e code writes: "2026-12-28",
// "28/12/2026", "20261228".
std::vector<std::string> FormasDeHoje() {
  // The clock is read once so that the three forms name the same day. The day is the local one, in
  // the zone that main sets.
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char iso[16], br[16], compacta[16];
  std::strftime(iso, sizeof iso, "%Y-%m-%d", &tm);
  std::strftime(br, sizeof br, "%d/%m/%Y", &tm);
  std::strftime(compacta, sizeof compacta, "%Y%m%d", &tm);
  return {iso, br, compacta};
}

// A range that runs past the end gives false, so callers can test a position without checking the
// length first.
bool Digitos(const std::string& s, size_t i, size_t n) {
  if (i + n > s.size()) return false;
  for (size_t k = i; k < i + n; ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  return true;
}

// Today's date, with the time of day that follows it (" 10:30", "T10:30:15",
// fractions of a second and an offset included), as "<agora>": what the code
// reads from the clock, where the text gives no date, is today.
void MascararAgora(std::string& s, const std::vector<std::string>& formas) {
  // For today's date, "2026-12-28T10:30:15.123-03:00" becomes "<agora>" as a whole: 10 characters
  // of date, 6 for "T10:30", 3 for ":15", the fraction, and 6 for the offset.
  for (const std::string& f : formas) {
    for (size_t i = s.find(f); i != std::string::npos; i = s.find(f, i)) {
      size_t fim = i + f.size();
      // The time is taken only when a complete hour and minute follow; otherwise just the date is
      // replaced and the rest of the text stays.
      if (fim < s.size() && (s[fim] == ' ' || s[fim] == 'T') && Digitos(s, fim + 1, 2) && fim + 3 < s.size() &&
          s[fim + 3] == ':' && Digitos(s, fim + 4, 2)) {
        fim += 6;
        if (fim < s.size() && s[fim] == ':' && Digitos(s, fim + 1, 2)) fim += 3;
        // The increment inside the loop condition steps over the dot first, then over each digit.
        if (fim < s.size() && s[fim] == '.')
          while (++fim < s.size() && s[fim] >= '0' && s[fim] <= '9') {
          }
        if (fim < s.size() && (s[fim] == '-' || s[fim] == '+') && Digitos(s, fim + 1, 2) && fim + 3 < s.size() &&
            s[fim + 3] == ':' && Digitos(s, fim + 4, 2))
          fim += 6;
      }
      s.replace(i, fim - i, "<agora>");
      // The mark is 7 characters long; the search goes on after it.
      i += 7;
    }
  }
}

}  // namespace

void TSaida::Escrever(const fs::path& relativo, const std::string& texto) const {
  const fs::path destino = FRaiz / relativo;
  fs::create_directories(destino.parent_path());
  std::string t = texto;
  // The path is replaced before the dates, because a path with today's date in it would no longer
  // match once that date was masked.
  if (!FTemporaria.empty()) t = ZAVaUtil::SubstituirTodas(t, FTemporaria.string(), "<tmp>");
  MascararAgora(t, FormasDeHoje());
  // Binary mode keeps the bytes the same on every platform, and an existing file of an earlier run
  // is replaced.
  std::ofstream out(destino, std::ios::binary | std::ios::trunc);
  out << t;
  if (!out) throw std::runtime_error("não gravou " + destino.string());
  ++FArquivos;
}

std::vector<std::string> Linhas(std::string_view texto) {
  // Starting with one empty line keeps back() valid and makes an empty text one empty line, not an
  // empty list.
  std::vector<std::string> linhas(1);
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c == '\n') {
      linhas.back() += "\\n";
    } else if (c == '\r') {
      linhas.back() += "\\r";
    } else if (c == '\\') {
      // Doubling the backslash keeps a literal "\n" in the text distinct from an escaped line end.
      linhas.back() += "\\\\";
    } else {
      linhas.back() += c;
      // "<a><b>x</b></a>" gives "<a>", "<b>x</b>" and "</a>". A line end between '>' and '<'
      // prevents the break, since the two are then not adjacent.
      if (c == '>' && i + 1 < texto.size() && texto[i + 1] == '<') linhas.emplace_back();
    }
  }
  return linhas;
}

std::string Bloco(std::string_view texto, std::string_view recuo) {
  std::string s;
  for (const std::string& l : Linhas(texto)) s.append(recuo).append(l).append("\n");
  return s;
}

// With "a\nb\nc\n" and "a\nx\nc\n" the common start is one line and the common end one line, so
// the result is "@2", "- b" and "+ x". Everything between the first and last difference is listed,
// equal lines included.
std::string Diferenca(std::string_view base, std::string_view variante) {
  auto linhas = [](std::string_view t) {
    std::vector<std::string_view> v;
    // A final line end adds no empty line. The views point into the arguments, which outlive them.
    while (!t.empty()) {
      const size_t f = t.find('\n');
      v.push_back(t.substr(0, f));
      t.remove_prefix(f == std::string_view::npos ? t.size() : f + 1);
    }
    return v;
  };
  const std::vector<std::string_view> a = linhas(base), b = linhas(variante);
  size_t ini = 0;
  while (ini < a.size() && ini < b.size() && a[ini] == b[ini]) ++ini;
  size_t fa = a.size(), fb = b.size();
  while (fa > ini && fb > ini && a[fa - 1] == b[fb - 1]) --fa, --fb;
  if (ini == a.size() && ini == b.size()) return "  (igual)\n";
  std::string s = "  @" + std::to_string(ini + 1) + "\n";
  for (size_t i = ini; i < fa; ++i) s.append("  - ").append(a[i]).append("\n");
  for (size_t i = ini; i < fb; ++i) s.append("  + ").append(b[i]).append("\n");
  return s;
}

namespace {

// The catalogue's names, found as the words of the catalogue file that name
// a provider (the first word naming each one), so that the file's layout is
// not assumed; an ordinal with no such word is named by its number.
std::vector<TProvedor> Provedores() {
  // The names are indexed by ordinal, so the result has one entry for each value of the enum
  // whatever the file contains.
  const int n = TNFSeEnumInfo<TnfseProvedor>::Count;
  std::vector<std::string> nomes(static_cast<size_t>(n));
  std::ifstream in(fs::path(NFSE_DESPEJO_FONTES) / "nfse_model" / "data" / "provedores.tsv");
  for (std::string linha; std::getline(in, linha);) {
    if (linha.empty() || linha[0] == '#') continue;
    std::istringstream palavras(linha);
    for (std::string p; palavras >> p;) {
      bool ok = false;
      const TnfseProvedor v = NFSeConversao::NomeParaProvedor(ok, p);
      // Later words that name the same provider are ignored, which keeps the first spelling.
      if (ok && nomes[static_cast<size_t>(v)].empty()) nomes[static_cast<size_t>(v)] = p;
    }
  }
  std::vector<TProvedor> r;
  for (int i = 0; i < n; ++i) {
    char num[8];
    std::snprintf(num, sizeof num, "%03d", i);
    // An ordinal left without a name uses its number for both parts, so 7 would give the file name
    // "007_007".
    const std::string nome = nomes[static_cast<size_t>(i)].empty() ? std::string(num) : nomes[static_cast<size_t>(i)];
    r.push_back({static_cast<TnfseProvedor>(i), nome, std::string(num) + "_" + nome});
  }
  return r;
}

}  // namespace

}  // namespace DespejoGeral

int main(int argc, char** argv) {
  using namespace DespejoGeral;
  if (argc < 2) {
    std::cerr << "uso: nfse_despejo_geral <pasta de saída> [provedor ...]\n";
    return 2;
  }
  // One fixed time zone: the writers' offsets come from the local one.
  setenv("TZ", "<-03>3", 1);
  // The C library must read TZ again before any local time is taken. In this notation a positive 3
  // means west of Greenwich, so the offset is -03:00.
  tzset();
  try {
    std::vector<TProvedor> provedores = Provedores();
    if (argc > 2) {
      // The set drops repeated names, and the loop over the catalogue keeps ordinal order whatever
      // the order of the arguments.
      const std::set<std::string> pedidos(argv + 2, argv + argc);
      std::vector<TProvedor> escolhidos;
      for (const TProvedor& p : provedores)
        if (pedidos.count(p.Nome)) escolhidos.push_back(p);
      // A requested name that is not in the catalogue leaves fewer matches than requests; the run
      // then stops before creating any folder.
      if (escolhidos.size() != pedidos.size()) {
        std::cerr << "provedor desconhecido entre os pedidos\n";
        return 2;
      }
      provedores = std::move(escolhidos);
    }
    const fs::path raiz = argv[1];
    fs::create_directories(raiz);
    // The folder must last through all the parts below, and its path is what saida masks in their
    // output.
    const tv::testing::TTempFolder tmp("nfse_despejo");
    const TSaida saida(raiz, tmp.Path());
    const auto t0 = std::chrono::steady_clock::now();
    // Progress goes to standard error. Both the file count and the seconds are totals since the
    // start, not figures for the part just finished.
    auto marca = [&](const char* parte) {
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::cerr << parte << ": " << saida.Arquivos() << " arquivos, " << s << " s\n";
    };
    DespejarRps(saida, provedores);
    marca("rps");
    DespejarMensagens(saida, provedores);
    marca("mensagens");
    const fs::path fontes = NFSE_DESPEJO_FONTES;
    DespejarLeituras(saida, provedores, fontes,
                     {fontes / "nfse_readers" / "tests" / "data", fontes / "nfse" / "tests" / "data" / "respostas"});
    marca("leituras");
  } catch (const std::exception& e) {
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
