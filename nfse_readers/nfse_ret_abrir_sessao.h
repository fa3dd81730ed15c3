#pragma once
// The reader of the answer to a session opening (proEL only): the session
// identifier the batch send and the session closing then carry, and the
// provider's messages. One reader per answer: set Leitor.Arquivo and
// Provedor, call LerXml, read InfAbrirSessao.
#include <string>

#include "dfe/base/leitor.h"
#include "nfse_readers/nfse_ret_comum.h"

class TInfAbrirSessao {
 public:
  std::string HashIdent;  // the session identifier
  TMsgRetornoAbreSessaoCollection MsgRetorno;
};

class TretAbrirSessao {
 public:
  TLeitor Leitor;
  TInfAbrirSessao InfAbrirSessao;
  TnfseProvedor Provedor = kSemProvedor;

  // False for every provider but proEL, and after an exception.
  bool LerXml();

 private:
  bool LerXML_proEL();
};
