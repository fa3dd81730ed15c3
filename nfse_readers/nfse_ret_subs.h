#pragma once
// The reader of a provider's answer to an NFS-e substitution: the
// provider's messages, from the ABRASF form only. The substituting note is
// not read (NotaSubstituidora stays empty). One reader per answer: set
// Leitor.Arquivo and Provedor, call LerXml, read MsgRetorno.
#include <string>

#include "dfe/base/leitor.h"
#include "nfse_readers/nfse_ret_comum.h"

class TNotaSubstituidoraCollectionItem final {
 public:
  std::string NumeroNota;
  std::string CodigoVerficacao;
  std::string InscricaoMunicipalPrestador;
};
class TNotaSubstituidoraCollection final : public TNFSeColecao<TNotaSubstituidoraCollectionItem> {};

class TretSubsNFSe {
 public:
  TLeitor Leitor;
  TMsgRetornoSubsCollection MsgRetorno;
  TNotaSubstituidoraCollection NotaSubstituidora;  // never filled
  TnfseProvedor Provedor = kSemProvedor;

  // Cleans the answer (keeping its language attributes) and reads the ABRASF
  // form; False for the providers with layouts of their own and after an
  // exception.
  bool LerXml();

 private:
  bool LerXml_ABRASF();
};
