/*
 * Translates municipality codes between IBGE and SIAFI from two compiled tables: one direction
 * searches the rows of a single state's group, the other indexes an array by the code's value. The
 * forward conversion starts from an empty text and picks one lookup by the code's range. The state
 * and Federal District lookups write only when they find a row, so a text still empty afterwards
 * marks a miss.
 */
#include "nfse_model/nfse_siafi.h"

#include "helpers/number_format.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_tabelas.h"

namespace NFSeConversao {

using namespace Tabelas;

namespace {

const TGrupoEstado* GrupoDoEstado(int codigoUF) {
  for (int i = 0; i < kQuantidadeGruposSIAFI; ++i)
    if (kGruposSIAFI[i].codigoUF == codigoUF) return &kGruposSIAFI[i];
  return nullptr;
}

void LinhaDoGrupo(const TGrupoEstado* grupo, int32_t codigo, std::string& resultado) {
  if (grupo == nullptr) return;
  if (const TIBGEParaSIAFI* linha = LinhaDoCodigo(kIBGEParaSIAFI, *grupo, codigo))
    resultado = ZAVaUtil::InteiroComZeros(linha->siafi, ZAVaUtil::Largura(4));
}

}  // namespace

void CodIBGEParaCodSIAFILegado(int32_t codigo, std::string& resultado) {
  for (int i = 0; i < kQuantidadeLegados; ++i)
    if (kLegados[i].codigo == codigo) resultado.clear();
}

void CodIBGEParaCodSIAFIPorUF(int codigoUF, int32_t codigo, std::string& resultado) {
  // Refused here although its group exists: 5300108 is resolved through CodIBGEParaCodSIAFIDF
  // alone.
  if (codigoUF == kCodigoUFDistritoFederal) return;
  LinhaDoGrupo(GrupoDoEstado(codigoUF), codigo, resultado);
}

void CodIBGEParaCodSIAFIDF(int32_t codigo, std::string& resultado) {
  LinhaDoGrupo(GrupoDoEstado(kCodigoUFDistritoFederal), codigo, resultado);
}

std::string CodIBGEParaCodSIAFI(int32_t codigo) {
  std::string resultado;
  // The state groups ascend by code, the Federal District's last: it is not a
  // range of its own but the lookup for every code outside the others.
  const int estados = kQuantidadeGruposSIAFI - 1;
  if (codigo >= 0 && codigo < kGruposSIAFI[0].primeiro)
    CodIBGEParaCodSIAFILegado(codigo, resultado);
  else if (const TGrupoEstado* grupo = GrupoDoCodigo(kGruposSIAFI, estados, codigo))
    CodIBGEParaCodSIAFIPorUF(grupo->codigoUF, codigo, resultado);
  else
    CodIBGEParaCodSIAFIDF(codigo, resultado);
  // After a miss the text is not padded: 33 gives "33", not "0033".
  if (tv::Trim(resultado).empty() && codigo <= 9999) resultado = tv::IntToStr(codigo);
  return resultado;
}

std::string CodSIAFIParaCodIBGE(std::string_view codigo) {
  const int64_t valor = tv::StrToInt64Hex(codigo);
  // The range is tested on the 64-bit value before it becomes an index.
  return tv::IntToStr(valor >= 0 && valor < kEntradasSIAFI ? kSIAFIParaIBGE[valor] : -1);
}

}  // namespace NFSeConversao
