#pragma once
// The three back-end bases of the certificate, signature and HTTPS facade
// (certificates and digests, HTTPS transport, XML signatures) and the data
// of one certificate. Each back-end is owned by the facade and keeps a
// non-owning reference to it.
#include <openssl/types.h>

#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dfe/base/dfe_ssl_tipos.h"
#include "dfe/base/zava_base.h"
#include "helpers/core_types.h"
#include "platform/http/http_requisicao.h"

class TDFeSSL;

class TDadosCertificado {
 public:
  TDadosCertificado() { Clear(); }
  void Clear();

  std::string NumeroSerie;
  std::string Certificadora;
  TDateTime DataVenc = 0;
  TDateTime DataInicio = 0;  // start of validity (notBefore), 0 when empty
  std::string RazaoSocial;
  std::string CNPJ;
  TSSLTipoCertificado Tipo = TSSLTipoCertificado::tpcDesconhecido;
  std::string DERBase64;
  std::string ThumbPrint;

  const std::string& SubjectName() const { return FSubjectName; }
  void SetSubjectName(const std::string& valor);  // derives RazaoSocial and CNPJ
  const std::string& IssuerName() const { return FIssuerName; }
  void SetIssuerName(const std::string& valor);   // derives Certificadora

  static std::string GetCNPJFromSubjectName(std::string_view subjectName);
  static std::string GetRazaoSocialFromSubjectName(std::string_view subjectName);
  static std::string GetCertificadoraFromIssuerName(std::string_view issuerName);

 private:
  std::string FSubjectName;
  std::string FIssuerName;
};

// Owning list of certificate data, filled by the store listing.
class TListaCertificados : public TZAVaObjectList<TDadosCertificado> {
 public:
  TListaCertificados() : TZAVaObjectList(true) {}
  TDadosCertificado& New() {
    auto* p = new TDadosCertificado;
    Add(p);
    return *p;
  }
  // An index outside 0..Count-1 raises the list's out-of-range error.
  TDadosCertificado& Objects(int index) const { return *Items(index); }
  void SetObjects(int index, TDadosCertificado* obj) { SetItem(index, obj); }
};

// Raises '"<operacao>" não suportado em: <classe>'.
[[noreturn]] void RaiseNaoSuportado(std::string_view operacao, std::string_view classe);

class TDFeSSLCryptClass {
 public:
  explicit TDFeSSLCryptClass(TDFeSSL& ssl);
  virtual ~TDFeSSLCryptClass();
  TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
  TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

  // The run-time class name, as the messages show it.
  virtual std::string ClassName() const { return "TDFeSSLCryptClass"; }

  // The client credential for the HTTPS transport (loads the certificate on
  // demand in the back-ends that have one; null in the base). Not owned.
  virtual X509* CertificadoX509() { return nullptr; }
  virtual EVP_PKEY* ChavePrivada() { return nullptr; }
  virtual std::vector<X509*> CadeiaX509() { return {}; }

  virtual std::string CertPFXData();
  virtual void CarregarCertificadoDeArquivoPFX();
  // Downloads or reuses the PFX of the facade's URLPFX.
  virtual void CarregarCertificadoDeURLPFX();
  virtual void CarregarCertificadoDeDadosPFX();
  virtual void CarregarCertificadoDeNumeroSerie();
  virtual void LerInfoCertificadoCarregado() {}
  virtual void Clear();
  virtual std::string Versao() { return {}; }
  // Raw digest bytes of the stream (signed with the private key when Assina).
  virtual std::string CalcHash(std::istream& stream, TSSLDgst digest, bool assina);
  virtual bool ValidarHash(std::istream& stream, TSSLDgst digest, const std::string& hash,
                           bool assinado);
  virtual void DescarregarCertificado();
  virtual std::string SelecionarCertificado();
  virtual void LerCertificadosStore();
  virtual bool CarregarCertificadoPublico(const std::string& dadosX509Base64);

  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();

  std::string CertNumeroSerie();
  std::string CertIssuerName();
  std::string CertCertificadora();
  TDateTime CertDataVenc();
  std::string CertSubjectName();
  std::string CertRazaoSocial();
  std::string CertCNPJ();
  TSSLTipoCertificado CertTipo();

  TDadosCertificado& DadosCertificado() { return *FDadosCertificado; }
  TListaCertificados& ListaCertificados() { return *FListaCertificados; }
  bool CertificadoLido() const { return FCertificadoLido; }

 protected:
  TDFeSSL& FpDFeSSL;
  std::unique_ptr<TDadosCertificado> FDadosCertificado;
  std::unique_ptr<TListaCertificados> FListaCertificados;
  bool FCertificadoLido = false;

 private:
  void CarregarSeSemDados();
};

class TDFeSSLHttpClass {
 public:
  explicit TDFeSSLHttpClass(TDFeSSL& ssl);
  virtual ~TDFeSSLHttpClass();
  TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
  TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

  virtual std::string ClassName() const { return "TDFeSSLHttpClass"; }

  // Carries the request settings into the engine; the base empties the
  // response and zeroes the codes.
  virtual void ConfigurarHTTP();
  // Text of the last transport error.
  virtual std::string LastErrorDesc() { return {}; }
  // Performs the exchange, filling DataResp, HeaderResp and the codes.
  virtual void Execute() { ConfigurarHTTP(); }
  // Cancels an exchange under way.
  virtual void Abortar() {}

  void Clear();
  // Sends Requisicao with that method to that address.
  void HTTPMethod(const std::string& metodo, const std::string& url);
  // POST with a body, GET without: the request's address and header lines
  // as given, its body moved down to the transport. A status outside
  // 200..202 or a transport failure raises the "Erro Interno" text.
  std::string Enviar(tv::http::TRequisicao requisicao, const std::string& soapAction,
                     const std::string& mimeType);

  // The request of the next exchange: address, method, header lines and
  // body. The back-end takes it whole when it sends it (it is empty after).
  tv::http::TRequisicao Requisicao;
  std::string DataResp;  // response body
  THttpHeader HeaderResp;
  std::string MimeType;
  std::string SoapAction;
  int HTTPResultCode = 0;
  int InternalErrorCode = 0;

 protected:
  TDFeSSL& FpDFeSSL;
};

class TDFeSSLXmlSignClass {
 public:
  explicit TDFeSSLXmlSignClass(TDFeSSL& ssl) : FpDFeSSL(ssl) {}
  virtual ~TDFeSSLXmlSignClass() = default;
  TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
  TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

  virtual std::string ClassName() const { return "TDFeSSLXmlSignClass"; }

  virtual std::string Assinar(const std::string& conteudoXML, const std::string& docElement,
                              const std::string& infElement, const std::string& signatureNode,
                              const std::string& selectionNamespaces,
                              const std::string& idSignature, const std::string& idAttr);
  // Every signature of the loaded certificate computed again where its
  // element stands (TDFeSSL::AssinarNoLugar); this base keeps the text.
  virtual std::string AssinarNoLugar(const std::string& conteudoXML) { return conteudoXML; }
  virtual bool Validar(const std::string& conteudoXML, const std::string& arqSchema,
                       std::string& msgErro);
  virtual bool VerificarAssinatura(const std::string& conteudoXML, std::string& msgErro,
                                   const std::string& infElement,
                                   const std::string& signatureNode,
                                   const std::string& selectionNamespaces,
                                   const std::string& idSignature, const std::string& idAttr);

  // The document with an empty signature template before the last closing
  // tag of docElement.
  std::string InserirModeloAssinatura(const std::string& conteudoXML, bool addX509Data,
                                      const std::string& docElement,
                                      const std::string& idSignature, const std::string& idAttr);
  static std::string NormalizarXmlAssinado(const std::string& conteudoXML,
                                           const std::string& certificado);
  // The digest named by the SignatureMethod of a signed document.
  static TSSLDgst DigestDaAssinatura(const std::string& conteudoXML);

 protected:
  TDFeSSL& FpDFeSSL;
};
