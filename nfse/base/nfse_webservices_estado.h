#pragma once
// TNFSeWebServiceEstado: the state that the parts of an NFS-e web-service
// call share on top of the DFe call frame (the provider, the layout, the
// texts of the request and of the answer, the invoice list), with the
// issuer's credentials as the settings give them. The parts build on it one
// over the other (nfse_preparar.h, nfse_extrair.h, nfse_aplicar_resposta.h)
// and TNFSeWebService (nfse_webservices_base.h) joins them.
#include <memory>
#include <string>
#include <vector>

#include "dfe/componente/dfe_webservice.h"
#include "nfse_model/nfse_tipos.h"

class INFSeDono;
class TNotasFiscais;
class TConfiguracoesNFSe;
class TRetornoNFSe;

class TNFSeWebServiceEstado : public TDFeWebService {
 public:
  TNFSeWebServiceEstado(INFSeDono& AOwner, TNotasFiscais* ANotasFiscais);
  ~TNFSeWebServiceEstado() override;

  // Also frees the answer reader of the last call.
  void Clear() override;

  TConfiguracoesNFSe& ConfiguracoesNFSe();
  TNotasFiscais* NotasFiscais = nullptr;
  TnfseProvedor Provedor = kSemProvedor;
  TStatusZAVaNFSe Status = TStatusZAVaNFSe::stNFSeIdle;
  TLayOutNFSe Layout = TLayOutNFSe::LayNfseRecepcaoLote;
  std::string NameSpaceDad, NameSpaceCab, URI, URISig, URIRef, TagI, TagF, DadosSenha, DadosEnvelope, aMsg,
      Separador, Prefixo2, Prefixo3, Prefixo4, NameSpace, DefTipos, Cabecalho, xsdServico, VersaoXML;
  TVersaoNFSe VersaoNFSe = TVersaoNFSe::ve100;
  std::string xSignatureNode, xDSIGNSLote, xIdSignature, HashIdent, TagGrupo, TagElemento, DocElemento,
      InfElemento, IDLote;
  bool CabecalhoStr = false, DadosStr = false;
  std::string vNotas, XML_NFSe, Protocolo;
  TDateTime DataRecebimento = 0;
  bool LoteNaoProc = false;
  // Why an NFS-e of the last synchronous answer could not be saved: the
  // provider has issued it, so the call goes on and reports it.
  std::string FalhaGravacaoNFSe;
  std::string NameSpaceCan, Integridade;
  // The reader of the last NFS-e answer, made anew by AplicarRespostaNasNotas.
  std::unique_ptr<TRetornoNFSe> RetornoNFSe;
  // The positions in the invoice list of the invoices that the last answer's
  // NFS-e updated (matched by RPS, or the first one for the providers that
  // write into it); invoices the answer added are not among them.
  std::vector<int> NotasAtualizadas;

 protected:
  std::string UsuarioWeb() const;
  std::string SenhaWeb() const;
  void FaltaPropriedade(const std::string& propriedade);
  bool Producao() const;

  INFSeDono& FOwner;
};
