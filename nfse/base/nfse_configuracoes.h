#pragma once
// The settings tree of the NFS-e component: the document settings of the DFe
// layer plus the municipality with its provider (loaded from "Cidades.ini"
// and the provider's own file whenever a municipality code other than 0 is
// written), the issuer with its web-service credentials and the NFS-e
// folders. The provider records change only through that load.
#include <memory>
#include <string>
#include <vector>

#include "dfe/componente/dfe_configuracoes.h"
#include "helpers/segredo.h"
#include "nfse_model/nfse_tipos.h"

class TCustomIniFile;

struct TConfigGeral {
  std::string VersaoSoap, Prefixo2, Prefixo3, Prefixo4, Identificador, QuebradeLinha, RetornoNFSe, ProLinkNFSe,
      HomLinkNFSe, DadosSenha;
  bool UseCertificateHTTP = false;
};

struct TConfigRemover {
  bool QuebradeLinhaRetorno = false, EComercial = false, Tabulacao = false, TagQuebradeLinhaUnica = false,
       TagTransform = false;
};

struct TConfigNameSpace {
  std::string Producao, Homologacao;
};

struct TConfigAssinar {
  bool RPS = false, Lote = false, URI = false, ConsSit = false, ConsLote = false, ConsNFSeRps = false,
       ConsNFSe = false, Cancelar = false, RpsGerar = false, LoteGerar = false, Substituir = false,
       AbrirSessao = false, FecharSessao = false;
};

struct TConfigXML {
  std::string Layout, VersaoDados, VersaoXML, NameSpace;
  bool CabecalhoStr = false, DadosStr = false;
  std::string VersaoAtrib;
  // The web-service namespace that a batch binds to the prefix "ws".
  std::string NameSpaceWs;
};

// One set of test credentials that a provider publishes for its test
// environment (a section of the provider file: Usuario, Senha,
// CNPJPrefeitura, CNPJ).
struct TCredencialTeste {
  std::string Usuario, Senha, CNPJPrefeitura, CNPJ;
};

// The provider's test credential sets, for issuers in the Simples Nacional
// and for the others; read for WebFisco only.
struct TConfigTeste {
  TCredencialTeste SimplesNacional, Demais;
};

struct TConfigSchemas {
  bool Validar = false;
  std::string DefTipos, Cabecalho, ServicoTeste, ServicoEnviar, ServicoConSit, ServicoConLot, ServicoConRps,
      ServicoConSeqRps, ServicoConNfse, ServicoCancelar, ServicoGerar, ServicoEnviarSincrono, ServicoSubstituir,
      ServicoAbrirSessao, ServicoFecharSessao;
};

struct TConfigSoapAction {
  std::string Teste, Recepcionar, ConsSit, ConsLote, ConsNFSeRps, ConsNFSe, Cancelar, Gerar, RecSincrono,
      Substituir, AbrirSessao, FecharSessao;
  // The production and homologation host (or address prefix) that the
  // actions of the providers serving both from one text swap by environment.
  std::string HostProducao, HostHomologacao;
};

struct TConfigURL {
  std::string HomRecepcaoLoteRPS, HomConsultaLoteRPS, HomConsultaNFSeRPS, HomConsultaSitLoteRPS,
      HomConsultaSeqRPS, HomConsultaNFSe, HomCancelaNFSe, HomGerarNFSe, HomRecepcaoSincrono, HomSubstituiNFSe,
      HomAbrirSessao, HomFecharSessao, ProRecepcaoLoteRPS, ProConsultaLoteRPS, ProConsultaSeqRPS,
      ProConsultaNFSeRPS, ProConsultaSitLoteRPS, ProConsultaNFSe, ProCancelaNFSe, ProGerarNFSe,
      ProRecepcaoSincrono, ProSubstituiNFSe, ProAbrirSessao, ProFecharSessao;
};

struct TConfigGrupoMsgRet {
  std::string GrupoMsg, Recepcionar, ConsSit, ConsLote, ConsNFSeRps, ConsNFSe, Cancelar, Gerar, RecSincrono,
      Substituir, AbrirSessao, FecharSessao;
};

// One service's envelope and the element names its request is built with.
struct TParamEnvelope {
  std::string Envelope;
  bool IncluiEncodingCab = false, IncluiEncodingDados = false, CabecalhoStr = false, DadosStr = false;
  std::string TagGrupo, TagElemento, DocElemento, InfElemento;
};

struct TConfigEnvelope {
  std::string CabecalhoMsg;
  TParamEnvelope Recepcionar, Teste, ConsSit, ConsLote, ConsNFSeRps, ConsNFSe, Cancelar, Gerar, RecSincrono,
      Substituir, AbrirSessao, FecharSessao;
};

// What "Cidades.ini" says of one municipality.
struct TDadosMunicipio {
  std::string xProvedor, xMunicipio, xUF, xNomeURL_H, xNomeURL_P, xLinkURL_H, xLinkURL_P, Banco_P, Banco_H,
      VersaoDados, VersaoAtrib;
};

class TDadosEmitente {
 public:
  std::string NomeFantasia, InscricaoEstadual, Endereco, Numero, CEP, Bairro, Complemento, Municipio, UF,
      CodigoMunicipio, Telefone, Email;
  void Assign(const TDadosEmitente& de) { *this = de; }
};

struct TDadosSenhaParamsCollectionItem {
  std::string Param, Conteudo;
};

class TDadosSenhaParamsCollection {
 public:
  TDadosSenhaParamsCollectionItem& Add() { return *FItens.emplace_back(std::make_unique<TDadosSenhaParamsCollectionItem>()); }
  int Count() const { return static_cast<int>(FItens.size()); }
  TDadosSenhaParamsCollectionItem& Items(int i) { return *FItens.at(static_cast<size_t>(i)); }
  const TDadosSenhaParamsCollectionItem& Items(int i) const { return *FItens.at(static_cast<size_t>(i)); }
  void Clear() { FItens.clear(); }

 private:
  std::vector<std::unique_ptr<TDadosSenhaParamsCollectionItem>> FItens;
};

// The issuer: identity and the credentials of the provider's web service.
// The credentials stay in memory only: nothing of this system writes them.
class TEmitenteConfNFSe {
 public:
  std::string CNPJ, InscMun, RazSocial, WebUser, WebSenha, WebFraseSecr, WebChaveAcesso;

  TDadosSenhaParamsCollection& DadosSenhaParams() { return *FDadosSenhaParams; }
  // The issuer takes ownership of the given collection.
  void SetDadosSenhaParams(std::unique_ptr<TDadosSenhaParamsCollection> valor) {
    if (valor) FDadosSenhaParams = std::move(valor);
  }
  TDadosEmitente& DadosEmitente() { return FDadosEmitente; }
  const TDadosEmitente& DadosEmitente() const { return FDadosEmitente; }

  // The seven texts and the issuer data; the credential parameters stay.
  void Assign(const TEmitenteConfNFSe& de);

 private:
  std::unique_ptr<TDadosSenhaParamsCollection> FDadosSenhaParams = std::make_unique<TDadosSenhaParamsCollection>();
  TDadosEmitente FDadosEmitente;
};

class TGeralConfNFSe : public TGeralConf {
 public:
  explicit TGeralConfNFSe(TConfiguracoes& configuracoes);

  const TConfigGeral& ConfigGeral() const { return FConfigGeral; }
  const TConfigNameSpace& ConfigNameSpace() const { return FConfigNameSpace; }
  const TConfigAssinar& ConfigAssinar() const { return FConfigAssinar; }
  const TConfigXML& ConfigXML() const { return FConfigXML; }
  const TConfigSchemas& ConfigSchemas() const { return FConfigSchemas; }
  const TConfigSoapAction& ConfigSoapAction() const { return FConfigSoapAction; }
  const TConfigURL& ConfigURL() const { return FConfigURL; }
  const TConfigEnvelope& ConfigEnvelope() const { return FConfigEnvelope; }
  const TConfigGrupoMsgRet& ConfigGrupoMsgRet() const { return FConfigGrupoMsgRet; }
  const TConfigRemover& ConfigRemover() const { return FConfigRemover; }
  const TConfigTeste& ConfigTeste() const { return FConfigTeste; }

  int CodigoMunicipio() const { return FCodigoMunicipio; }
  // Stores the code; any code but 0 then loads the municipality and provider
  // files (SetConfigMunicipio), whose failures propagate.
  void SetCodigoMunicipio(int valor);
  TnfseProvedor Provedor() const { return FProvedor; }
  const std::string& xProvedor() const { return FMunicipio.xProvedor; }
  const std::string& xMunicipio() const { return FMunicipio.xMunicipio; }
  const std::string& xUF() const { return FMunicipio.xUF; }
  const std::string& xNomeURL_H() const { return FMunicipio.xNomeURL_H; }
  const std::string& xNomeURL_P() const { return FMunicipio.xNomeURL_P; }
  const std::string& xLinkURL_H() const { return FMunicipio.xLinkURL_H; }
  const std::string& xLinkURL_P() const { return FMunicipio.xLinkURL_P; }
  const std::string& Banco_P() const { return FMunicipio.Banco_P; }
  const std::string& Banco_H() const { return FMunicipio.Banco_H; }

  // The web-service password of the library settings, held in memory that is
  // wiped when it is replaced (it is never written, logged or shown).
  std::string_view SenhaWeb() const { return FSenhaWeb.Texto(); }
  void SetSenhaWeb(std::string_view valor) { FSenhaWeb.Atribuir(valor); }
  std::string UserWeb, CNPJPrefeitura;
  bool ConsultaLoteAposEnvio = false;
  std::string PathIniCidades, PathIniProvedor;
  TEmitenteConfNFSe& Emitente() { return FEmitente; }
  const TEmitenteConfNFSe& Emitente() const { return FEmitente; }

  // Reads "Cidades.ini" and the provider's file for the current code.
  void SetConfigMunicipio();

  // The base part, the provider and the issuer.
  void Assign(const TGeralConf& de) override;

 private:
  // Fills the provider configuration from its file; a prefix or identifier
  // that cannot stand in XML is refused, naming the key and `arquivo`.
  void LerProvedor(const TCustomIniFile& ini, const std::string& arquivo);

  TConfigGeral FConfigGeral;
  TConfigNameSpace FConfigNameSpace;
  TConfigAssinar FConfigAssinar;
  TConfigXML FConfigXML;
  TConfigSchemas FConfigSchemas;
  TConfigSoapAction FConfigSoapAction;
  TConfigURL FConfigURL;
  TConfigEnvelope FConfigEnvelope;
  TConfigGrupoMsgRet FConfigGrupoMsgRet;
  TConfigRemover FConfigRemover;
  TConfigTeste FConfigTeste;
  TDadosMunicipio FMunicipio;
  int FCodigoMunicipio = 0;
  TnfseProvedor FProvedor = kSemProvedor;
  TEmitenteConfNFSe FEmitente;
  ZAVaUtil::TSegredo FSenhaWeb;
};

class TArquivosConfNFSe : public TArquivosConf {
 public:
  explicit TArquivosConfNFSe(TConfiguracoes& configuracoes) : TArquivosConf(configuracoes) {}

  bool EmissaoPathNFSe = false;
  bool SalvarApenasNFSeProcessadas = false;
  std::string PathGer, PathRPS, PathNFSe, PathCan;
  bool NomeLongoNFSe = false;
  bool TabServicosExt = false;

  // Each folder is created when missing (failures show when a file is
  // written there). Data 0 is the current date.
  std::string GetPathGer(TDateTime Data = 0, const std::string& CNPJ = {}, const std::string& IE = {});
  std::string GetPathRPS(TDateTime Data = 0, const std::string& CNPJ = {}, const std::string& IE = {});
  std::string GetPathNFSe(TDateTime Data = 0, const std::string& CNPJ = {}, const std::string& IE = {});
  std::string GetPathCan(TDateTime Data = 0, const std::string& CNPJ = {}, const std::string& IE = {});

  // The base folders and the NFS-e folders.
  std::vector<std::string> PastasDeGravacao() override;
  void Assign(const TArquivosConf& de) override;

 private:
  std::string PastaPropria(const std::string& propria, const char* literal, TDateTime Data,
                           const std::string& CNPJ, const std::string& IE);
};

class TConfiguracoesNFSe : public TConfiguracoes {
 public:
  explicit TConfiguracoesNFSe(TZAVaDFe* owner);

  TGeralConfNFSe& Geral() { return static_cast<TGeralConfNFSe&>(*FGeral); }
  const TGeralConfNFSe& Geral() const { return static_cast<const TGeralConfNFSe&>(*FGeral); }
  TArquivosConfNFSe& Arquivos() { return static_cast<TArquivosConfNFSe&>(*FArquivos); }
  const TArquivosConfNFSe& Arquivos() const { return static_cast<const TArquivosConfNFSe&>(*FArquivos); }

 protected:
  void CriarGeralConf() override;
  void CriarWebServicesConf() override;
  void CriarArquivosConf() override;
};
