#pragma once
// Municipality codes accepted by the field checks.
namespace ZAVaEFD {
// 9999999 (abroad), or a code of the IBGE numbering: inside its state's range
// with the IBGE check digit, or one of the listed codes outside that rule.
bool MunicipioConhecido(int ACodigo);

struct TFaixaMunicipios {
  int Primeiro, Ultimo;
};
extern const TFaixaMunicipios kFaixasMunicipios[];
extern const int kQuantidadeFaixasMunicipios;
extern const int kMunicipiosForaDaRegra[];
extern const int kQuantidadeMunicipiosForaDaRegra;
}  // namespace ZAVaEFD
