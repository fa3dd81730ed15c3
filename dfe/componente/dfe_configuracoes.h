#pragma once
// The settings tree of a document component: general, web-service,
// certificate, file and technical-responsible settings under one root.
// Defaults are set without side effects; afterwards every setter of a value
// that the facade also holds hands it to the owner component's facade, so
// the facade always works with the configured back-ends, proxy and
// time-outs. The tree can be copied (Assign) and written to or read from an
// INI (GravarIni, LerIni); these three of each settings class are generated
// from its key table (dfe/data/configuracoes.tsv). Secrets (PFX data,
// certificate and proxy passwords) are read from older INI files but never
// written.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dfe/base/dfe_auxiliar.h"
#include "dfe/base/dfe_conversao.h"
#include "dfe/base/dfe_ssl_tipos.h"
#include "helpers/core_types.h"
#include "helpers/segredo.h"

class TCustomIniFile;
class TZAVaDFe;
class TConfiguracoes;

// The settings that the owner component copies into its facade.
enum class TPropriedadeSSL {
  URLPFX, ArquivoPFX, DadosPFX, NumeroSerie, Senha,
  ProxyHost, ProxyPass, ProxyPort, ProxyUser, SSLType, TimeOut, TimeOutPorThread,
  SSLCryptLib, SSLHttpLib, SSLXmlSignLib
};

class TGeralConf {
 public:
  explicit TGeralConf(TConfiguracoes& configuracoes);
  virtual ~TGeralConf() = default;
  TGeralConf(const TGeralConf&) = delete;
  TGeralConf& operator=(const TGeralConf&) = delete;

  std::string Name = "GeralConf";

  TSSLLib SSLLib() const { return FSSLLib; }
  // Applies the preset of the value to the three back-ends (libCustom
  // changes nothing), then stores it.
  void SetSSLLib(TSSLLib valor);
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib valor);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib valor);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib valor);

  TDFeTipoEmissao FormaEmissao = TDFeTipoEmissao::teNormal;
  int FormaEmissaoCodigo() const;
  bool Salvar = true;
  bool ExibirErroSchema = true;
  // The stored format when it holds one of the writer's markers, else the
  // default format.
  std::string FormatoAlerta() const;
  void SetFormatoAlerta(std::string valor) { FFormatoAlerta = std::move(valor); }
  bool RetirarAcentos = true;
  bool RetirarEspacos = true;
  bool IdentarXML = false;
  bool ValidarDigest = true;

  virtual void Assign(const TGeralConf& de);
  virtual void GravarIni(TCustomIniFile& ini) const;
  virtual void LerIni(const TCustomIniFile& ini);

 protected:
  TConfiguracoes& FConfiguracoes;

 private:
  void RecalcularSSLLib();
  template <class T>
  void DefinirBackEnd(T& campo, T valor, TPropriedadeSSL propriedade);

  TSSLLib FSSLLib = TSSLLib::libNone;
  TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
  TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
  TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
  std::string FFormatoAlerta;
  bool FCalcSSLLib = true;
};

class TWebServicesConf {
 public:
  explicit TWebServicesConf(TConfiguracoes& configuracoes);
  virtual ~TWebServicesConf() = default;
  TWebServicesConf(const TWebServicesConf&) = delete;
  TWebServicesConf& operator=(const TWebServicesConf&) = delete;

  std::string Name = "WebServicesConf";

  const std::string& UF() const { return FUF; }
  // Only one of the 27 state abbreviations, as written (upper case), is
  // taken; anything else is ignored.
  void SetUF(const std::string& valor);
  int UFCodigo() const { return FUFCodigo; }
  TDFeTipoAmbiente Ambiente = TDFeTipoAmbiente::taHomologacao;
  int AmbienteCodigo() const;
  bool Visualizar = false;
  const std::string& ProxyHost() const { return FProxyHost; }
  void SetProxyHost(const std::string& valor);
  const std::string& ProxyPort() const { return FProxyPort; }
  void SetProxyPort(const std::string& valor);
  const std::string& ProxyUser() const { return FProxyUser; }
  void SetProxyUser(const std::string& valor);
  const std::string& ProxyPass() const { return FProxyPass; }
  void SetProxyPass(const std::string& valor);
  uint32_t AguardarConsultaRet = 0;
  int Tentativas() const { return FTentativas; }
  void SetTentativas(int valor);  // 0 or less: 5
  uint32_t IntervaloTentativas() const { return FIntervaloTentativas; }
  void SetIntervaloTentativas(uint32_t valor);  // never below 1000
  bool AjustaAguardaConsultaRet = false;
  bool Salvar = false;
  const std::vector<std::string>& Params() const { return FParams; }
  void SetParams(const std::vector<std::string>& linhas) { FParams = linhas; }
  int TimeOut() const { return FTimeOut; }
  void SetTimeOut(int valor);
  bool TimeOutPorThread() const { return FTimeOutPorThread; }
  void SetTimeOutPorThread(bool valor);
  std::string QuebradeLinha = "|";
  TTimeZoneConf& TimeZoneConf() { return FTimeZoneConf; }
  const TTimeZoneConf& TimeZoneConf() const { return FTimeZoneConf; }
  TSSLType SSLType() const { return FSSLType; }
  void SetSSLType(TSSLType valor);
  std::string ResourceName = "ZAVaServicos";

  // The services text: the services INI file, or the built-in one.
  void LerParams();
  // The whole text of the services INI file (Arquivos.IniServicos) when it
  // exists; otherwise empty.
  virtual std::string LerParamsArquivo();
  // The built-in services text named ResourceName; a missing one raises.
  virtual std::string LerParamsResource();

  virtual void Assign(const TWebServicesConf& de);
  virtual void GravarIni(TCustomIniFile& ini) const;
  virtual void LerIni(const TCustomIniFile& ini);

 protected:
  TConfiguracoes& FConfiguracoes;

 private:
  template <class T>
  void DefinirNoSSL(T& campo, const T& valor, TPropriedadeSSL propriedade);
  // The value of a secret stored by older files (see the key table).
  std::string SenhaProxyGuardada(const std::string& guardado) const;

  std::string FUF = "SP";
  int FUFCodigo = 35;
  std::string FProxyHost, FProxyPort, FProxyUser, FProxyPass;
  int FTentativas = 5;
  uint32_t FIntervaloTentativas = 1000;
  std::vector<std::string> FParams;
  int FTimeOut = 5000;
  bool FTimeOutPorThread = false;
  TTimeZoneConf FTimeZoneConf;
  TSSLType FSSLType = TSSLType::LT_TLSv1_2;
};

class TCertificadosConf {
 public:
  explicit TCertificadosConf(TConfiguracoes& configuracoes);
  virtual ~TCertificadosConf() = default;
  TCertificadosConf(const TCertificadosConf&) = delete;
  TCertificadosConf& operator=(const TCertificadosConf&) = delete;

  std::string Name = "CertificadosConf";

  const std::string& URLPFX() const { return FURLPFX; }
  void SetURLPFX(const std::string& valor);
  const std::string& ArquivoPFX() const { return FArquivoPFX; }
  void SetArquivoPFX(const std::string& valor);
  const std::string& DadosPFX() const { return FDadosPFX; }
  void SetDadosPFX(const std::string& valor);
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  // Stored without blanks and in upper case.
  void SetNumeroSerie(const std::string& valor);
  // The plain password, held in memory that is wiped when it is replaced.
  std::string_view Senha() const { return FSenha.Texto(); }
  void SetSenha(std::string_view valor);
  bool VerificarValidade = true;

  virtual void Assign(const TCertificadosConf& de);
  virtual void GravarIni(TCustomIniFile& ini) const;
  virtual void LerIni(const TCustomIniFile& ini);

 protected:
  TConfiguracoes& FConfiguracoes;

 private:
  void DefinirNoSSL(std::string& campo, const std::string& valor, TPropriedadeSSL propriedade);
  // The values of the secrets stored by older files (see the key table).
  std::string DadosPFXGuardados(const std::string& guardado) const;
  std::string SenhaGuardada(const std::string& guardado) const;

  std::string FURLPFX, FArquivoPFX, FDadosPFX, FNumeroSerie;
  ZAVaUtil::TSegredo FSenha;
};

enum class TTagOrdenacaoPath : int { opNenhum = 0, opCNPJ, opModelo, opData, opLiteral, opIE };

class TOrdenacaoPathItem {
 public:
  TTagOrdenacaoPath Item = TTagOrdenacaoPath::opNenhum;
  // "(nenhum)", "CNPJ", "Modelo", "Data", "Literal"; empty for opIE.
  std::string GetDisplayName() const;
};

// The explicit order of the folder levels of a saved document.
class TOrdenacaoPath {
 public:
  TOrdenacaoPathItem& Add() { return FItens.emplace_back(); }
  int Count() const { return static_cast<int>(FItens.size()); }
  TOrdenacaoPathItem& Items(int index) { return FItens.at(static_cast<size_t>(index)); }
  const TOrdenacaoPathItem& Items(int index) const { return FItens.at(static_cast<size_t>(index)); }
  void SetItems(int index, const TOrdenacaoPathItem& item) { Items(index) = item; }
  void Clear() { FItens.clear(); }
  void Assign(const TOrdenacaoPath& de) {
    Clear();
    for (int i = 0; i < de.Count(); ++i) Add().Item = de.Items(i).Item;
  }

 private:
  std::vector<TOrdenacaoPathItem> FItens;
};

struct TDownloadConf {
  std::string PathDownload;  // becomes PathSalvar on first use when empty
  bool SepararPorNome = false;
  void Assign(const TDownloadConf& de) { *this = de; }
};

class TArquivosConf {
 public:
  explicit TArquivosConf(TConfiguracoes& configuracoes);
  virtual ~TArquivosConf() = default;
  TArquivosConf(const TArquivosConf&) = delete;
  TArquivosConf& operator=(const TArquivosConf&) = delete;

  std::string Name = "ArquivosConf";

  // Trimmed, with a final '/'; an empty setting of a component's tree
  // becomes the executable's folder + "Docs" ("Schemas") on first reading.
  std::string PathSalvar();
  void SetPathSalvar(std::string valor) { FPathSalvar = std::move(valor); }
  std::string PathSchemas();
  void SetPathSchemas(std::string valor) { FPathSchemas = std::move(valor); }
  // An empty setting of a component's tree becomes the executable's folder,
  // the web services' ResourceName and ".ini" on first reading.
  std::string IniServicos();
  void SetIniServicos(std::string valor) { FIniServicos = std::move(valor); }
  bool Salvar = true;
  bool AdicionarLiteral = false;
  bool SepararPorCNPJ = false;
  bool SepararPorIE = false;
  bool SepararPorModelo = false;
  TOrdenacaoPath& OrdenacaoPath() { return FOrdenacaoPath; }
  const TOrdenacaoPath& OrdenacaoPath() const { return FOrdenacaoPath; }
  bool SepararPorAno = false;
  bool SepararPorMes() const { return FSepararPorMes; }
  void SetSepararPorMes(bool valor);  // off also switches the day folder off
  bool SepararPorDia() const { return FSepararPorDia; }
  void SetSepararPorDia(bool valor);  // on also switches the month folder on
  TDownloadConf& DownloadDFe() { return FDownloadDFe; }
  const TDownloadConf& DownloadDFe() const { return FDownloadDFe; }

  // The folder of one saved document, created when missing.
  virtual std::string GetPath(const std::string& APath, const std::string& ALiteral,
                              const std::string& CNPJ = {}, const std::string& IE = {},
                              TDateTime Data = 0, const std::string& ModeloDescr = {});
  std::string GetPathDownload(const std::string& xNome = {}, const std::string& CNPJ = {},
                              const std::string& IE = {}, TDateTime Data = 0);
  std::string GetPathDownloadEvento(TDFeTpEvento tipoEvento, const std::string& xNome = {},
                                    const std::string& CNPJ = {}, const std::string& IE = {},
                                    TDateTime Data = 0);
  // The configured folders under which the component may save files (a
  // document kind with folders of its own adds them).
  virtual std::vector<std::string> PastasDeGravacao();

  virtual void Assign(const TArquivosConf& de);
  virtual void GravarIni(TCustomIniFile& ini);
  virtual void LerIni(const TCustomIniFile& ini);

 protected:
  TConfiguracoes& FConfiguracoes;

 private:
  std::string PathPadrao(std::string& campo, const char* pasta);
  std::string BaseDownload(const std::string& xNome);

  std::string FPathSalvar, FPathSchemas, FIniServicos;
  bool FSepararPorMes = false;
  bool FSepararPorDia = false;
  TOrdenacaoPath FOrdenacaoPath;
  TDownloadConf FDownloadDFe;
};

class TRespTecConf {
 public:
  explicit TRespTecConf(TConfiguracoes& configuracoes);
  virtual ~TRespTecConf() = default;
  TRespTecConf(const TRespTecConf&) = delete;
  TRespTecConf& operator=(const TRespTecConf&) = delete;

  std::string Name = "RespTecConf";
  int IdCSRT = 0;
  std::string CSRT;

  virtual void Assign(const TRespTecConf& de);
  virtual void GravarIni(TCustomIniFile& ini) const;
  virtual void LerIni(const TCustomIniFile& ini);

 protected:
  TConfiguracoes& FConfiguracoes;
};

// The root. Made through Criar, which builds the five settings objects
// through the virtual factories once the object (and a subclass) exists.
class TConfiguracoes {
 public:
  template <class T = TConfiguracoes>
  static std::unique_ptr<T> Criar(TZAVaDFe* owner) {
    auto c = std::make_unique<T>(owner);
    c->CriarObjetos();
    return c;
  }
  explicit TConfiguracoes(TZAVaDFe* owner);
  virtual ~TConfiguracoes();
  TConfiguracoes(const TConfiguracoes&) = delete;
  TConfiguracoes& operator=(const TConfiguracoes&) = delete;

  std::string Name = "Configuracoes";
  TZAVaDFe* Owner() const { return FOwner; }

  TGeralConf& Geral() { return *FGeral; }
  const TGeralConf& Geral() const { return *FGeral; }
  TWebServicesConf& WebServices() { return *FWebServices; }
  const TWebServicesConf& WebServices() const { return *FWebServices; }
  TCertificadosConf& Certificados() { return *FCertificados; }
  const TCertificadosConf& Certificados() const { return *FCertificados; }
  TArquivosConf& Arquivos() { return *FArquivos; }
  const TArquivosConf& Arquivos() const { return *FArquivos; }
  TRespTecConf& RespTec() { return *FRespTec; }
  const TRespTecConf& RespTec() const { return *FRespTec; }

  std::string SessaoIni;
  // Key of the secrets of older INI files (ANSI text).
  std::string ChaveCryptINI;

  virtual void Assign(const TConfiguracoes& de);
  virtual void GravarIni(TCustomIniFile& ini);
  virtual void LerIni(const TCustomIniFile& ini);
  // Loads the lines of the file into WebServices.Params.
  void LerParams(const std::string& nomeArqParams);

  // Hands one setting to the owner component's facade (nothing without an
  // owner).
  void EmpurrarSSL(TPropriedadeSSL propriedade);

  // Runs the five factories in their order; Criar calls it.
  void CriarObjetos();

 protected:
  virtual void CriarGeralConf();
  virtual void CriarWebServicesConf();
  virtual void CriarCertificadosConf();
  virtual void CriarArquivosConf();
  virtual void CriarRespTecConf();

  std::unique_ptr<TGeralConf> FGeral;
  std::unique_ptr<TWebServicesConf> FWebServices;
  std::unique_ptr<TCertificadosConf> FCertificados;
  std::unique_ptr<TArquivosConf> FArquivos;
  std::unique_ptr<TRespTecConf> FRespTec;

 private:
  TZAVaDFe* FOwner;
};
