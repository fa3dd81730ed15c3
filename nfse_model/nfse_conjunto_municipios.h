#pragma once
// A small set of municipalities by IBGE code, for a behaviour that the code
// keeps to some municipalities (the municipality rows of data/provedores.tsv,
// generated into provedores_tracos.h), asked as a provider trait is.
#include <cstdint>
#include <initializer_list>
#include <string_view>

class TConjuntoMunicipios {
 public:
  static constexpr int kMaximo = 8;
  constexpr TConjuntoMunicipios(std::initializer_list<int32_t> codigos) {
    for (int32_t c : codigos) {
      if (FTamanho == kMaximo) throw "more municipalities than a set holds";
      FCodigos[FTamanho++] = c;
    }
  }
  constexpr bool Contem(int64_t codigo) const {
    for (int i = 0; i < FTamanho; ++i)
      if (FCodigos[i] == codigo) return true;
    return false;
  }
  // The code as its decimal text (as a record's fields hold it): no sign,
  // blank or leading zero, so that only the code's own text matches.
  constexpr bool Contem(std::string_view texto) const {
    if (texto.empty() || texto.size() > 9 || texto[0] == '0') return false;
    int64_t codigo = 0;
    for (char c : texto) {
      if (c < '0' || c > '9') return false;
      codigo = codigo * 10 + (c - '0');
    }
    return Contem(codigo);
  }
  constexpr int Tamanho() const { return FTamanho; }

 private:
  int32_t FCodigos[kMaximo]{};
  int FTamanho = 0;
};
