// The facade's transport: the HTTPS back-end chosen by SSLHttpLib, the send
// and the PFX download by URL. Until the HTTPS transport is wired in, only
// the base back-end exists and these entry points refuse.
#include "dfe/dfe_ssl.h"
#include "dfe/zava_dfe_exception.h"

std::unique_ptr<TDFeSSLHttpClass> CriarSSLHttpClass(TSSLHttpLib, TDFeSSL& ssl) {
  return std::make_unique<TDFeSSLHttpClass>(ssl);
}

std::string TDFeSSLHttpClass::Enviar(const std::string&, const std::string&, const std::string&,
                                     const std::string&, const std::string&) {
  RaiseNaoSuportado("Enviar", ClassName());
}

void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX() {
  RaiseNaoSuportado("CarregarCertificadoDeURLPFX", ClassName());
}

std::string TDFeSSL::Enviar(std::string&, const std::string&, const std::string&, const std::string&,
                            const std::string&) {
  RaiseNaoSuportado("Enviar", "TDFeSSL");
}

std::string TDFeSSL::HTTPGet(const std::string&) { RaiseNaoSuportado("HTTPGet", "TDFeSSL"); }

std::string TDFeSSL::HTTPPost(const std::string&, const std::string&) {
  RaiseNaoSuportado("HTTPPost", "TDFeSSL");
}
