/*
 * Carries out the facade's HTTP requests through a TZAVaWinReqResp engine. ConfigurarHTTP must
 * fill the engine with settings, client certificate and request before it runs; Execute then
 * copies status, error code and headers back. Settings are read from the facade for each request,
 * unless FixarConfiguracao has stored a snapshot.
 */
#include "dfe/dfe_ssl_http_curl.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdlib>

#include "dfe/dfe_ssl.h"
#include "dfe/zava_dfe_exception.h"

namespace {

std::shared_ptr<X509> Partilhar(X509* x) {
  // The extra reference belongs to the returned pointer, so the original owner may free its own at
  // any time.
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

TDFeHttpWinHttp::TConfiguracao TDFeHttpWinHttp::LerConfiguracao() {
  TConfiguracao c;
  c.ProxyHost = FpDFeSSL.ProxyHost;
  c.ProxyPort = FpDFeSSL.ProxyPort;
  c.ProxyUser = FpDFeSSL.ProxyUser;
  c.ProxyPass = FpDFeSSL.ProxyPass;
  c.SSLType = FpDFeSSL.SSLType;
  c.TimeOut = FpDFeSSL.TimeOut;
  if (FpDFeSSL.UseCertificateHTTP) {
    // Loads the certificate when needed.
    TDFeSSLCryptClass& cripto = FpDFeSSL.SSLCryptClass();
    X509* cert = cripto.CertificadoX509();
    EVP_PKEY* chave = cripto.ChavePrivada();
    // The key's reference is taken last, so it is not taken unless the body runs and gives it an
    // owner. Without certificate or key, Cliente stays empty.
    if (cert && chave && EVP_PKEY_up_ref(chave) == 1) {
      c.Cliente.Certificado = Partilhar(cert);
      c.Cliente.Chave.reset(chave, EVP_PKEY_free);
      for (X509* x : cripto.CadeiaX509()) {
        if (auto p = Partilhar(x)) c.Cliente.Cadeia.push_back(std::move(p));
      }
    }
  }
  return c;
}

void TDFeHttpWinHttp::FixarConfiguracao(int folgaMs) {
  FFixada = std::make_unique<TConfiguracao>(LerConfiguracao());
  // A time-out of 0 stays 0; with a margin of 5000, 30000 becomes 35000.
  if (FFixada->TimeOut > 0) FFixada->TimeOut += folgaMs;
  // Set here because ConfigurarHTTP skips it once a snapshot exists.
  FWinHTTPReqResp->UserAgent = UserAgent();
}

void TDFeHttpWinHttp::VerificarSSLType(TSSLType tipo) {
  if (tipo != TSSLType::LT_SSLv2 && tipo != TSSLType::LT_SSLv3) return;
  // Kept as well as thrown, so that LastErrorDesc can return it when the engine has no text.
  FLastErrorMsg = tv::http::VersaoOpenSsl() + ", não suporta " + std::string(NomeEnumeracao(tipo));
  throw EZAVaDFeException::CreateDef(FLastErrorMsg);
}

void TDFeHttpWinHttp::ConfigurarHTTP() {
  TDFeSSLHttpClass::ConfigurarHTTP();
  FLastErrorMsg.clear();
  const TConfiguracao c = FFixada ? *FFixada : LerConfiguracao();
  TZAVaWinReqResp& e = *FWinHTTPReqResp;
  e.Clear();
  e.ProxyHost = c.ProxyHost;
  e.ProxyPort = c.ProxyPort;
  e.ProxyUser = c.ProxyUser;
  e.ProxyPass = c.ProxyPass;
  e.SetURL(URL);
  e.SetMethod(Method);
  e.MimeType = MimeType;
  e.SOAPAction = SoapAction;
  for (int i = 0; i < HeaderReq.Count(); ++i) e.HeaderReq().Add(HeaderReq.Strings(i));
  e.CertContext = c.Cliente;
  VerificarSSLType(c.SSLType);
  e.SSLType = c.SSLType;
  e.TimeOut = c.TimeOut;
  e.Data = DataReq;
  if (!FFixada) e.UserAgent = UserAgent();
  const char* ca = std::getenv("POMERIX_CA_FILE");
  // An empty variable counts as unset.
  e.CaFile = ca && *ca ? std::filesystem::path(ca) : std::filesystem::path();
}

void TDFeHttpWinHttp::Execute() {
  TDFeSSLHttpClass::Execute();
  TZAVaWinReqResp& e = *FWinHTTPReqResp;
  try {
    e.Execute(DataResp);
  } catch (...) {
    // Copied on failure too: Enviar catches the exception and builds its message from these codes.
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
  return t.empty() ? FLastErrorMsg : t;
}
