#pragma once
// What the NFS-e list answer's reader and its messages' part share: the
// answer, the list read from it, the provider and the settings passed on to
// the NFS-e reader.
#include <string>

#include "dfe/base/leitor.h"
#include "nfse_readers/nfse_ret_comum.h"

class TLerListaNFSeCollectionItem final {
 public:
  TNFSe NFSe;  // the NFS-e as the list hands it over
  TConfirmacaoCancelamento NFSeCancelamento;  // left as created
  TSubstituicaoNfse NFSeSubstituicao;         // left as created
};
class TLerListaNFSeCollection final : public TNFSeColecao<TLerListaNFSeCollectionItem> {};

class TListaNFSe {
 public:
  TLerListaNFSeCollection CompNFSe;
  TMsgRetornoNFSeCollection MsgRetorno;  // in reading order
  std::string Sucesso;                   // the provider's success text, where it sends one
  TChaveNFeRPS ChaveNFeRPS;              // one key at list level
};

class TRetornoNFSeBase {
 public:
  TLeitor Leitor;
  TListaNFSe ListaNFSe;
  TnfseProvedor Provedor = kSemProvedor;
  bool TabServicosExt = false;  // passed on to the NFS-e reader
  std::string Protocolo;        // empty until a list group is found
  std::string Situacao;
  std::string PathIniCidades;  // passed on to the NFS-e reader
  // Why the answer, or an NFS-e of it, could not be read: the first failure's
  // message; empty when everything was read.
  std::string FalhaLeitura;

 protected:
  TMsgRetornoNFSeCollectionItem* NovaMsg() { return ListaNFSe.MsgRetorno.New(); }
  TLerListaNFSeCollectionItem* PrimeiroItem() {
    return ListaNFSe.CompNFSe.Count() > 0 ? ListaNFSe.CompNFSe.Items(0) : ListaNFSe.CompNFSe.New();
  }
};
