#include "nfse_model/nfse_servicos.h"

#include <algorithm>

#include "helpers/number_parse.h"
#include "helpers/win1252.h"
#include "nfse_model/nfse_tabelas.h"

namespace NFSeConversao {

using namespace Tabelas;

AnsiString ItemListaServicoParaDescricao(std::string_view codigo) {
  const int64_t chave = tv::StrToInt64HexDef(codigo, 0);
  const TServico* fim = kServicos + kQuantidadeServicos;
  const TServico* linha = std::lower_bound(
      kServicos, fim, chave, [](const TServico& s, int64_t c) { return s.chave < c; });
  if (linha == fim || linha->chave != chave) return AnsiString();
  // The table is UTF-8 like all text inside; the record's field is ANSI.
  return tv::ToAnsi(std::string_view(kTextoServicos + linha->inicio, linha->tamanho));
}

}  // namespace NFSeConversao
