/*
 * Cuts out the text between a pair of markers and removes the smallest indentation found there, so
 * deeper lines keep their relative indent. Blank lines are dropped, and each line kept ends in a
 * line feed.
 */
#include "testing/leia_me.h"

#include <algorithm>
#include <vector>

namespace tv::testing {

std::string ComandosDoLeiaMe(const std::string& leiaMe, std::string_view marca) {
  const std::string inicio = "<!-- " + std::string(marca) + " -->", fim = "<!-- /" + std::string(marca) + " -->";
  const size_t a = leiaMe.find(inicio), b = leiaMe.find(fim);
  if (a == std::string::npos || b == std::string::npos || b < a) return {};
  const std::string trecho = leiaMe.substr(a + inicio.size(), b - a - inicio.size());
  std::vector<std::string> linhas;
  size_t recuo = std::string::npos;
  for (size_t p = 0; p < trecho.size();) {
    size_t q = trecho.find('\n', p);
    if (q == std::string::npos) q = trecho.size();
    std::string linha = trecho.substr(p, q - p);
    p = q + 1;
    if (linha.empty()) continue;
    const size_t brancos = linha.find_first_not_of(' ');
    if (brancos == std::string::npos) continue;
    if (brancos < 4) return {};  // prose inside the block: the markers are misplaced
    recuo = std::min(recuo, brancos);
    linhas.push_back(std::move(linha));
  }
  std::string r;
  // With indents of 4 and 6, `recuo` is 4 and the second line keeps two spaces.
  for (const auto& l : linhas) r += l.substr(recuo) + "\n";
  return r;
}

}  // namespace tv::testing
