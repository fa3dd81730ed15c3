#pragma once
// TNFSeWebService: what every NFS-e web-service call shares on top of the
// DFe call frame: the provider and the operation's layout, the URL by
// environment, the SOAP action's placeholders, the MIME type by SOAP
// version, the envelope from the provider's texts (the multipart form of
// IPM, the JSON body of Centi in one municipality), the issuer's credential
// checks, the signature node of a batch, the per-provider preparation of the
// data part (nfse_preparar.cpp) and the cleaning and extraction of the
// answer (nfse_extrair.cpp). Saved request copies hold no credential.
#include <memory>
#include <string>
#include <vector>

#include "dfe/componente/dfe_webservice.h"
#include "nfse_model/nfse_tipos.h"

class INFSeDono;
class TNotasFiscais;
class TConfiguracoesNFSe;
class TNFSeG;
class TRetornoNFSe;

class TNFSeWebService : public TDFeWebService {
 public:
  TNFSeWebService(INFSeDono& AOwner, TNotasFiscais* ANotasFiscais = nullptr);
  ~TNFSeWebService() override;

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

  // ---- Request preparation by provider
  void PrepararDadosMsg(bool IncluiEncodingCab);
  std::string PreencherDadosSenha(const std::string& Modelo);
  void MontarTagIeTagF();
  void AcrescentarRpsAssinado(const std::string& S);
  void AcrescentarRpsOriginal(const std::string& S);
  void AjustarDeclaracaoDadosMsg(bool IncluiEncoding);
  void ConfigurarGeradorDadosMsg(TNFSeG& GerarDadosMsg);
  void PrepararNoAssinatura(const std::string& Grupo);
  // One RPS per batch for the providers that send the last RPS only; more
  // would be lost without a word, so they are refused.
  void VerificarRpsUnico(int quantidade, bool assinados);

  // ---- Answer
  std::string LimparTextoRetorno(const std::string& Texto) const;
  std::string ExtrairConteudoResposta(const std::string& Grupo, const std::string& SubGrupo);
  std::string AplicarModeloRetornoNFSe(const std::string& XMLNFSe) const;
  std::string MontarNFSeEL(const std::string& XMLRps, const std::string& XMLNFSe) const;
  std::string MontarNFSeEquiplano(const std::string& XMLRps, const std::string& XMLNFSe) const;
  // Reads RetWS as an NFS-e list, brings its NFS-e into the invoice list
  // (matched by RPS, added when none matches), saves each NFS-e file, sets
  // Protocolo, DataRecebimento, Msg and aMsg; true when the call succeeded.
  bool AplicarRespostaNasNotas();

  using TDFeWebService::Executar;

 protected:
  void PrepararServico() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void MontarEnvelopeSoap() override;
  void EncerrarExecucao() override;
  std::vector<std::string> ElementosCredenciais() override;
  std::string MontarCabecalhoSoap() override { return CabMsg; }
  std::string GerarVersaoDadosSoap() override;

  std::string UsuarioWeb() const;
  std::string SenhaWeb() const;
  void FaltaPropriedade(const std::string& propriedade);
  bool Producao() const;

  INFSeDono& FOwner;
};
