/*
 * Carries the facade's transport settings and client credential into the request engine, runs one
 * exchange there and brings status, error code and headers back. Execute reaches ConfigurarHTTP
 * through the base class, so the engine is set up before each send. FixarConfiguracao takes the
 * settings once, after which ConfigurarHTTP stops reading the facade.
 */
#include "dfe/ssl/dfe_ssl_http_curl.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "dfe/base/zava_dfe_exception.h"
#include "dfe/ssl/dfe_ssl.h"

namespace {

// Takes a reference of its own, so the result stays valid after the crypt class frees its
// certificate. Null or a failed count gives an empty pointer.
std::shared_ptr<X509> Partilhar(X509* x) {
  if (!x || X509_up_ref(x) != 1) return {};
  return std::shared_ptr<X509>(x, X509_free);
}

}  // namespace

TDFeHttpWinHttp::TDFeHttpWinHttp(TDFeSSL& ssl)
    : TDFeSSLHttpClass(ssl), FWinHTTPReqResp(std::make_unique<TZAVaWinReqResp>()) {}

TDFeHttpWinHttp::~TDFeHttpWinHttp() = default;

std::string TDFeHttpWinHttp::UserAgent() const {
  return FpDFeSSL.SSLHttpLib() == TSSLHttpLib::httpWinINet ? "WinINet ZAVa/1.0" : "WinHTTP ZAVa/1.0";
}

void TDFeHttpWinHttp::AplicarConfiguracao() {
  TZAVaWinReqResp& e = *FWinHTTPReqResp;
  e.ProxyHost = FpDFeSSL.ProxyHost;
  e.ProxyPort = FpDFeSSL.ProxyPort;
  e.ProxyUser = FpDFeSSL.ProxyUser;
  e.ProxyPass = FpDFeSSL.ProxyPass;
  e.SSLType = FpDFeSSL.SSLType;
  e.TimeOut = FpDFeSSL.TimeOut;
  e.CaFile = FpDFeSSL.CaFile;
  e.UserAgent = UserAgent();
  // Emptied first, so a credential from an earlier exchange does not remain when
  // UseCertificateHTTP is off.
  e.CertContext = {};
  if (FpDFeSSL.UseCertificateHTTP) {
    // Loads the certificate when needed.
    TDFeSSLCryptClass& cripto = FpDFeSSL.SSLCryptClass();
    X509* cert = cripto.CertificadoX509();
    EVP_PKEY* chave = cripto.ChavePrivada();
    // A certificate without its key would go unpresented: the provider
    // would get the request without client authentication.
    if (cert && !chave)
      throw EZAVaDFeExceptionNoPrivateKey("Envio recusado: o certificado " + cripto.CertNumeroSerie() + " (" +
                                          cripto.CertSubjectName() + ") não tem a chave privada");
    // The reference added here is the one EVP_PKEY_free drops later.
    if (cert && chave && EVP_PKEY_up_ref(chave) == 1) {
      e.CertContext.Certificado = Partilhar(cert);
      e.CertContext.Chave.reset(chave, EVP_PKEY_free);
      for (X509* x : cripto.CadeiaX509()) {
        if (auto p = Partilhar(x)) e.CertContext.Cadeia.push_back(std::move(p));
      }
    }
  }
}

void TDFeHttpWinHttp::FixarConfiguracao(int folgaMs) {
  AplicarConfiguracao();
  // 30000 with a folgaMs of 5000 becomes 35000; zero or less stays as it is.
  if (FWinHTTPReqResp->TimeOut > 0) FWinHTTPReqResp->TimeOut += folgaMs;
  FFixada = true;
}

void TDFeHttpWinHttp::VerificarSSLType(TSSLType tipo) {
  if (tipo != TSSLType::LT_SSLv2 && tipo != TSSLType::LT_SSLv3) return;
  FLastErrorMsg = tv::http::VersaoOpenSsl() + ", não suporta " + std::string(NomeEnumeracao(tipo));
  throw EZAVaDFeException::CreateDef(FLastErrorMsg);
}

void TDFeHttpWinHttp::ConfigurarHTTP() {
  TDFeSSLHttpClass::ConfigurarHTTP();
  FLastErrorMsg.clear();
  TZAVaWinReqResp& e = *FWinHTTPReqResp;
  e.Clear();
  if (!FFixada) AplicarConfiguracao();
  // The request goes down whole, its body moved, not copied.
  e.Preparar(std::move(Requisicao));
  // A moved-from object has unspecified contents; this makes it empty for the next exchange.
  Requisicao = {};
  e.MimeType = MimeType;
  e.SOAPAction = SoapAction;
  VerificarSSLType(e.SSLType);
}

void TDFeHttpWinHttp::Execute() {
  TDFeSSLHttpClass::Execute();
  TZAVaWinReqResp& e = *FWinHTTPReqResp;
  try {
    e.Execute(DataResp);
  } catch (...) {
    // Copied before rethrowing, because LastErrorDesc looks up its text by InternalErrorCode.
    HTTPResultCode = e.HttpResultCode();
    InternalErrorCode = int(e.InternalErrorCode());
    throw;
  }
  HTTPResultCode = e.HttpResultCode();
  InternalErrorCode = int(e.InternalErrorCode());
  HeaderResp.Clear();
  for (int i = 0; i < e.HeaderResp().Count(); ++i) HeaderResp.Add(e.HeaderResp().Strings(i));
}

void TDFeHttpWinHttp::Abortar() { FWinHTTPReqResp->Abortar(); }

std::string TDFeHttpWinHttp::LastErrorDesc() {
  const std::string t = FWinHTTPReqResp->GetWinInetError(uint32_t(InternalErrorCode));
  // FLastErrorMsg holds the refused SSL version, for which the engine may have no text.
  return t.empty() ? FLastErrorMsg : t;
}
