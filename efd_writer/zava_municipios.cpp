#include "efd_writer/zava_municipios.h"

namespace ZAVaEFD {

namespace {
// First six digits weighted 1 2 1 2 1 2, products above 9 reduced by 9; the
// check digit completes the sum to a multiple of ten.
bool DigitoConfere(int ACodigo) {
  int d[7];
  int v = ACodigo;
  for (int i = 6; i >= 0; --i) {
    d[i] = v % 10;
    v /= 10;
  }
  int soma = 0;
  for (int i = 0; i < 6; ++i) {
    int p = d[i] * (i % 2 == 0 ? 1 : 2);
    soma += p > 9 ? p - 9 : p;
  }
  return (10 - soma % 10) % 10 == d[6];
}
}  // namespace

bool MunicipioConhecido(int ACodigo) {
  if (ACodigo == 9999999) return true;
  for (int i = 0; i < kQuantidadeMunicipiosForaDaRegra; ++i)
    if (kMunicipiosForaDaRegra[i] == ACodigo) return true;
  for (int i = 0; i < kQuantidadeFaixasMunicipios; ++i)
    if (ACodigo >= kFaixasMunicipios[i].Primeiro && ACodigo <= kFaixasMunicipios[i].Ultimo)
      return DigitoConfere(ACodigo);
  return false;
}

}  // namespace ZAVaEFD
