#pragma once
// A set of providers as a bit set over TnfseProvedor, so that the code tests
// a provider list with one lookup and the lists themselves stay data (the
// traits of data/provedores.tsv, generated into provedores_tracos.h, and the
// writers' sets).
#include <cstdint>
#include <initializer_list>

#include "nfse_model/nfse_tipos.h"

class TConjuntoProvedores {
 public:
  constexpr TConjuntoProvedores(std::initializer_list<TnfseProvedor> provedores) {
    for (TnfseProvedor p : provedores) {
      const unsigned i = static_cast<unsigned>(p);
      FBits[i / 64] |= uint64_t{1} << (i % 64);
    }
  }
  constexpr bool Contem(TnfseProvedor p) const {
    const unsigned i = static_cast<unsigned>(p);
    return (FBits[i / 64] >> (i % 64)) & 1u;
  }
  // The set's one provider, for a trait that names the provider a text is
  // taken for; a set of another size is no constant expression, so that
  // initialising a constexpr from it stops the build.
  constexpr TnfseProvedor Unico() const {
    if (Tamanho() != 1) throw "not a set of one provider";
    unsigned i = 0;
    while (!Contem(static_cast<TnfseProvedor>(i))) ++i;
    return static_cast<TnfseProvedor>(i);
  }
  constexpr int Tamanho() const {
    int n = 0;
    for (uint64_t b : FBits)
      for (; b != 0; b &= b - 1) ++n;
    return n;
  }

 private:
  static_assert(TNFSeEnumInfo<TnfseProvedor>::Count <= 128);
  uint64_t FBits[2]{};
};
