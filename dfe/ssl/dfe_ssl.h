#pragma once
// TDFeSSL: the one object through which the system uses certificates,
// digests, XML signatures, schema validation and HTTPS. It holds the
// certificate and transport settings and one back-end of each kind, made
// from the chosen libraries.
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dfe/ssl/dfe_ssl_class.h"
#include "helpers/segredo.h"

// Run before signing with a copy of the document; a handler that changes
// the copy makes it the result, unsigned.
using TDFeSSLAntesDeAssinar =
    std::function<void(std::string& conteudoXML, const std::string& docElement,
                       const std::string& infElement, const std::string& signatureNode,
                       const std::string& selectionNamespaces, const std::string& idSignature)>;

class TDFeSSL;
// The HTTPS back-end of a library choice (the base one for httpNone).
std::unique_ptr<TDFeSSLHttpClass> CriarSSLHttpClass(TSSLHttpLib lib, TDFeSSL& ssl);

class TDFeSSL {
 public:
  TDFeSSL();
  virtual ~TDFeSSL();
  TDFeSSL(const TDFeSSL&) = delete;
  TDFeSSL& operator=(const TDFeSSL&) = delete;

  void Clear();

  // ---- Back-ends
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib valor);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib valor);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib valor);
  TDFeSSLCryptClass& SSLCryptClass() { return *FSSLCryptClass; }
  TDFeSSLHttpClass& SSLHttpClass() { return *FSSLHttpClass; }
  TDFeSSLXmlSignClass& SSLXmlSignClass() { return *FSSLXmlSignClass; }

  // ---- Plain settings
  TSSLType SSLType = TSSLType::LT_all;
  TSSLDgst SSLDgst = TSSLDgst::dgstSHA1;
  TSSLStoreLocation StoreLocation = TSSLStoreLocation::slCurrentUser;
  std::string StoreName = "My";
  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
  int TimeOut = 5000;
  bool TimeOutPorThread = false;
  std::string NameSpaceURI;
  bool UseCertificateHTTP = true;
  // PEM trust anchors added to the system's for https peers (the roots of
  // the country's certificates are not in the system bundle): the
  // POMERIX_CA_FILE of the environment, read when the facade is made.
  std::filesystem::path CaFile;
  TDFeSSLAntesDeAssinar AntesDeAssinar;
  // Lets the user pick one of the listed certificates; returns its serial
  // number, or empty when nothing was chosen. Without one nothing is chosen.
  std::function<std::string(const TListaCertificados&)> EscolherCertificado;
  // Receives the facade's log lines (the component's log).
  std::function<void(const std::string&)> OnLog;

  // ---- Certificate sources (mutually exclusive, except file and URL)
  const std::string& ArquivoPFX() const { return FArquivoPFX; }
  void SetArquivoPFX(const std::string& valor);
  const std::string& DadosPFX() const { return FDadosPFX; }
  void SetDadosPFX(const std::string& valor);
  const std::string& URLPFX() const { return FURLPFX; }
  void SetURLPFX(const std::string& valor);
  // The company (CNPJ root, as ValidarCNPJCertificado compares it) that a
  // certificate downloaded from URLPFX must belong to; empty: only a cached
  // copy's CNPJ is compared.
  std::string CNPJEsperado;
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  void SetNumeroSerie(const std::string& valor);
  // The password, held in memory that is wiped when replaced or released.
  const ZAVaUtil::TSegredo& Senha() const { return FSenha; }
  void SetSenha(std::string_view valor);

  // ---- Signatures and schemas
  std::string Assinar(const std::string& conteudoXML, const std::string& docElement,
                      const std::string& infElement, const std::string& signatureNode = {},
                      const std::string& selectionNamespaces = {},
                      const std::string& idSignature = {}, const std::string& idAttr = {});
  // The document with every signature this certificate made computed again
  // over its element where that element now stands (a signed RPS inside its
  // batch, a signed request inside the root it went into), innermost first;
  // the text is otherwise kept byte for byte. Unchanged without a loaded
  // certificate or with an AntesDeAssinar handler, which signs for itself.
  std::string AssinarNoLugar(const std::string& conteudoXML);
  bool Validar(const std::string& conteudoXML, const std::string& arqSchema, std::string& msgErro);
  bool VerificarAssinatura(const std::string& conteudoXML, std::string& msgErro,
                           const std::string& infElement = {}, const std::string& signatureNode = {},
                           const std::string& selectionNamespaces = {},
                           const std::string& idSignature = {}, const std::string& idAttr = {});

  // ---- HTTPS
  // One exchange of the request (address, header lines, body), taken whole
  // and moved down to the transport: a POST with a body, a GET without. The
  // answer's body; an empty mimeType is SOAP 1.2.
  std::string Enviar(tv::http::TRequisicao requisicao, const std::string& soapAction,
                     const std::string& mimeType = {});
  // The request of an exchange: the body, the address and an Authorization
  // line when one is given.
  static tv::http::TRequisicao NovaRequisicao(std::string corpo, const std::string& url,
                                              const std::string& authorizationHeader = {});
  // The same with a request made of these parts (the body is copied once).
  std::string Enviar(std::string& conteudoXML, const std::string& url,
                     const std::string& soapAction, const std::string& mimeType = {},
                     const std::string& authorizationHeader = {});
  void HTTPMethod(const std::string& metodo, const std::string& url);
  std::string HTTPGet(const std::string& url);
  std::string HTTPPost(const std::string& dadosEnviar, const std::string& url);
  // Serialises the HTTPS exchanges of this facade (shared with send threads
  // that may outlive a call).
  std::shared_ptr<std::mutex> HttpSendCriticalSection() const { return FHttpSendCriticalSection; }

  // ---- Hashes
  std::string CalcHash(std::istream* stream, TSSLDgst digest, TSSLHashOutput modoSaida = TSSLHashOutput::outHexa,
                       bool assina = false);
  std::string CalcHash(const std::string& binaryString, TSSLDgst digest,
                       TSSLHashOutput modoSaida = TSSLHashOutput::outHexa, bool assina = false);
  std::string CalcHash(const std::vector<std::string>& stringList, TSSLDgst digest,
                       TSSLHashOutput modoSaida = TSSLHashOutput::outHexa, bool assina = false);
  std::string CalcHashArquivo(const std::filesystem::path& nomeArquivo, TSSLDgst digest,
                              TSSLHashOutput modoSaida = TSSLHashOutput::outHexa, bool assina = false);
  bool ValidarHash(std::istream* stream, TSSLDgst digest, const std::string& hash,
                   bool assinado = false);
  bool ValidarHash(const std::string& sourceString, TSSLDgst digest, const std::string& hash,
                   bool assinado = false);
  bool ValidarHash(const std::vector<std::string>& stringList, TSSLDgst digest,
                   const std::string& hash, bool assinado = false);
  // RFC 2104 HMAC, raw bytes.
  std::string CalcHMAC(const std::string& binaryString, const std::string& key, TSSLDgst digest);

  // ---- Certificate
  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();
  void DescarregarCertificado();
  void LerCertificadosStore();
  std::string SelecionarCertificado();
  virtual bool CarregarCertificadoPublico(const std::string& dadosX509Base64);
  // A document CNPJ of another company than the certificate's raises; a
  // certificate without a CNPJ (an e-CPF) passes with a log line.
  void ValidarCNPJCertificado(const std::string& cnpjDocumento);
  // Refuses a certificate that expired before `agora` or is not valid yet.
  void VerificarValidadeCertificado(TDateTime agora);

  bool CertificadoLido() const;
  std::string CertNumeroSerie();
  TDateTime CertDataVenc();
  std::string CertCertificadora();
  std::string CertIssuerName();
  std::string CertSubjectName();
  std::string CertRazaoSocial();
  std::string CertCNPJ();
  TSSLTipoCertificado CertTipo();
  TDadosCertificado& DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
  TListaCertificados& ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }
  int HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode; }
  int InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode; }

 private:
  void DescarregarSeLido();
  std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
  std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
  std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
  TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
  TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
  TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
  std::string FArquivoPFX, FDadosPFX, FURLPFX, FNumeroSerie;
  ZAVaUtil::TSegredo FSenha;
  std::shared_ptr<std::mutex> FHttpSendCriticalSection;
};
