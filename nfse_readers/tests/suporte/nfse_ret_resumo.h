#pragma once
// Answer-reader results as short texts, so that a test compares messages and
// keys in order with one expected list.
#include <string>
#include <vector>

#include "nfse_model/nfse_classes.h"

namespace NFSeRetornoTeste {

// "Codigo|Mensagem|Correcao" per message.
template <class C>
std::vector<std::string> Mensagens(const C& colecao) {
  std::vector<std::string> v;
  for (const auto* m : colecao) v.push_back(m->Codigo + "|" + m->Mensagem + "|" + m->Correcao);
  return v;
}

// "InscricaoPrestador|Numero|CodigoVerificacao|Link|SerieRPS|NumeroRPS".
inline std::string Chave(const TChaveNFeRPS& c) {
  return c.InscricaoPrestador + "|" + c.Numero + "|" + c.CodigoVerificacao + "|" + c.Link + "|" +
         c.SerieRPS + "|" + c.NumeroRPS;
}

}  // namespace NFSeRetornoTeste
