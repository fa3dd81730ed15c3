/*
 * Finds a settings key by scanning the table in order; the first matching row wins and stays
 * table-owned.
 */
#include "nfse/base/nfse_tabelas.h"

#include "helpers/utf8.h"

namespace NFSeTabelas {

const TChavePomerix* ChavePomerix(const char* secao, const char* chave) {
  for (size_t i = 0; i < kPomerixIniCount; ++i)
    if (tv::SameTextAscii(kPomerixIni[i].secao, secao) && tv::SameTextAscii(kPomerixIni[i].chave, chave))
      return &kPomerixIni[i];
  return nullptr;
}

}  // namespace NFSeTabelas
