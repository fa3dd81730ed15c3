#pragma once
// EFD files in tests, for the writer's and the importer's tests alike: a
// folder to write one into, its lines read back, their fields, and an
// independent recount of the control totals (X990, 9900, 9990, 9999) from
// the lines alone. Header-only: it reports through GoogleTest.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "helpers/win1252.h"
#include "testing/temp_folder.h"

namespace tv::testing::efd {

// A fresh folder under the system's temporary folder, removed at the end;
// Texto() is the form the writer's SetPath takes (with the final '/').
class TPastaTemp : public TTempFolder {
 public:
  TPastaTemp() : TTempFolder("efd_writer") {}
  const std::filesystem::path& Caminho() const { return Path(); }
  std::string Texto() const { return Path().string() + "/"; }
  // Names of the files in the folder.
  std::vector<std::string> Arquivos() const {
    std::vector<std::string> r;
    for (auto& e : std::filesystem::directory_iterator(Path())) r.push_back(e.path().filename().string());
    return r;
  }
};

// The lines of a written file as UTF-8, without their CR LF. Fails the test
// when a line does not end in CR LF.
inline std::vector<std::string> LerLinhas(const std::filesystem::path& AArquivo) {
  std::string bytes = ReadFile(AArquivo);
  std::vector<std::string> r;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t j = bytes.find("\r\n", i);
    if (j == std::string::npos) {
      ADD_FAILURE() << "linha sem CR LF no fim: " << bytes.substr(i);
      break;
    }
    r.push_back(tv::Win1252ToUtf8(std::string_view(bytes).substr(i, j - i)));
    i = j + 2;
  }
  return r;
}

// The fields of a line: "|A|B|" gives {"A", "B"}.
inline std::vector<std::string> Campos(const std::string& ALinha) {
  std::vector<std::string> r;
  size_t i = ALinha.empty() || ALinha[0] != '|' ? 0 : 1;
  while (i <= ALinha.size()) {
    size_t j = ALinha.find('|', i);
    if (j == std::string::npos) {
      if (i < ALinha.size()) r.push_back(ALinha.substr(i));
      break;
    }
    r.push_back(ALinha.substr(i, j - i));
    i = j + 1;
  }
  return r;
}

inline std::string CodigoDe(const std::string& ALinha) {
  auto c = Campos(ALinha);
  return c.empty() ? std::string() : c[0];
}

// Recomputes every block's line count, every 9900 count, 9990 and 9999 from
// the lines and compares them with what the file says. A block runs from its
// opening line (0000, or X001 for the other blocks) up to the next block's
// opening line (lines before 0000 count in block 0). Also checks the order of the blocks (0, B, C, D, E, G, H, K,
// 1, 9) and that 9999 is the last line. Returns the problems found, one per
// line; empty for a consistent file.
inline std::string Recontar(const std::vector<std::string>& ALinhas) {
  std::string problemas;
  auto erro = [&](const std::string& s) { problemas += s + "\n"; };
  const std::string ordemBlocos = "0BCDEGHK19";
  std::map<std::string, int> porCodigo;
  std::map<char, int> linhasBloco;
  std::map<char, std::string> totalInformado;  // X990 / 9990 count
  std::vector<std::pair<std::string, std::string>> entradas;  // 9900
  std::string blocos;
  char atual = 0;
  for (const std::string& l : ALinhas) {
    std::string c = CodigoDe(l);
    porCodigo[c]++;
    if (c == "0000") {
      atual = '0';
      blocos += atual;
    } else if (c.size() == 4 && c[0] != '0' && c.substr(1) == "001") {
      atual = c[0];
      blocos += atual;
    }
    if (atual == 0) atual = '0';  // a line before 0000 belongs to block 0
    linhasBloco[atual]++;
    auto f = Campos(l);
    if (c.size() == 4 && c.substr(1) == "990" && c[0] != '9' && c[0] == atual && f.size() > 1)
      totalInformado[atual] = f[1];
    if (c == "9990" && f.size() > 1) totalInformado['9'] = f[1];
    if (c == "9900") {
      if (f.size() < 3) erro("9900 incompleto: " + l);
      else entradas.emplace_back(f[1], f[2]);
    }
  }
  // order of the blocks
  size_t pos = 0;
  for (char b : blocos) {
    size_t p = ordemBlocos.find(b, pos);
    if (p == std::string::npos) erro(std::string("bloco fora de ordem: ") + b);
    else pos = p + 1;
  }
  for (auto& [b, n] : linhasBloco) {
    auto it = totalInformado.find(b);
    if (it == totalInformado.end()) erro(std::string("bloco sem registro de encerramento: ") + b);
    else if (it->second != std::to_string(n))
      erro(std::string("bloco ") + b + ": informado " + it->second + ", contado " + std::to_string(n));
  }
  std::set<std::string> vistos;
  for (auto& [reg, qtd] : entradas) {
    if (!vistos.insert(reg).second) erro("9900 repetido para " + reg);
    int contado = porCodigo.count(reg) ? porCodigo[reg] : 0;
    if (qtd != std::to_string(contado))
      erro("9900 " + reg + ": informado " + qtd + ", contado " + std::to_string(contado));
  }
  for (auto& [reg, n] : porCodigo)
    if (!vistos.count(reg)) erro("registro sem 9900: " + reg + " (" + std::to_string(n) + ")");
  if (ALinhas.empty() || CodigoDe(ALinhas.back()) != "9999") {
    erro("9999 não é a última linha");
  } else {
    auto f = Campos(ALinhas.back());
    if (f.size() < 2 || f[1] != std::to_string(ALinhas.size()))
      erro("9999: informado " + (f.size() > 1 ? f[1] : std::string()) + ", contado " +
           std::to_string(ALinhas.size()));
  }
  return problemas;
}

}  // namespace tv::testing::efd
