#pragma once
// What the cancellation answer's reader and its providers' part share: the
// answer, what was read from it and the provider.
#include <string>

#include "dfe/base/leitor.h"
#include "nfse_readers/nfse_ret_comum.h"

class TNotasCanceladasCollectionItem final {
 public:
  std::string NumeroNota;
  std::string CodigoVerficacao;
  std::string InscricaoMunicipalPrestador;
};
class TNotasCanceladasCollection final : public TNFSeColecao<TNotasCanceladasCollectionItem> {};

class TInfCanc {
 public:
  TPedidoCancelamento Pedido;  // the request as the provider echoes it
  TDateTime DataHora = 0.0;    // 0: none
  std::string Confirmacao;
  std::string Sucesso;
  std::string Protocolo;
  std::string MsgCanc;  // success or summary message
  TMsgRetornoCancCollection MsgRetorno;
  TNotasCanceladasCollection NotasCanceladas;
  TInformacoesLote InformacoesLote;  // proSP layout only
};

class TretCancNFSeBase {
 public:
  TLeitor Leitor;
  TInfCanc InfCanc;
  TnfseProvedor Provedor = kSemProvedor;
  std::string VersaoXML;  // carried for the caller; no reading step uses it
  // Why the answer could not be read (the failure's message); empty when it was.
  std::string FalhaLeitura;

 protected:
  TMsgRetornoCancCollectionItem* NovaMsg() { return InfCanc.MsgRetorno.New(); }
};
