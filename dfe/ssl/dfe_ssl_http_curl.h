#pragma once
// The HTTPS back-ends of the facade. Every SSLHttpLib value is the same
// transport here (the request engine over libcurl); the values keep their
// class names and user agents, since servers and logs see them.
#include <memory>
#include <string>

#include "dfe/ssl/dfe_ssl_class.h"
#include "dfe/ssl/zava_win_req_resp.h"

class TDFeHttpWinHttp : public TDFeSSLHttpClass {
 public:
  explicit TDFeHttpWinHttp(TDFeSSL& ssl);
  ~TDFeHttpWinHttp() override;
  std::string ClassName() const override { return "TDFeHttpWinHttp"; }

  void ConfigurarHTTP() override;
  std::string LastErrorDesc() override;
  void Execute() override;
  void Abortar() override;

  // Writes the facade's settings and client credential into the engine now
  // and keeps them for every later exchange, so that the back-end never
  // reads the facade again (a send thread may outlive it). The time-out
  // grows by `folgaMs`.
  void FixarConfiguracao(int folgaMs = 0);

  TZAVaWinReqResp& Engine() { return *FWinHTTPReqResp; }

 protected:
  // "<OpenSSL version>, não suporta <SSLType>" for SSL 2.0 and 3.0.
  void VerificarSSLType(TSSLType tipo);
  virtual std::string UserAgent() const;

 private:
  // The facade's transport settings into the engine.
  void AplicarConfiguracao();

  std::unique_ptr<TZAVaWinReqResp> FWinHTTPReqResp;
  bool FFixada = false;
  std::string FLastErrorMsg;
};

class TDFeHttpOpenSSL : public TDFeHttpWinHttp {
 public:
  using TDFeHttpWinHttp::TDFeHttpWinHttp;
  std::string ClassName() const override { return "TDFeHttpOpenSSL"; }

 protected:
  std::string UserAgent() const override { return "Synapse OpenSSL ZAVa/1.0"; }
};

class TDFeHttpIndy : public TDFeHttpWinHttp {
 public:
  using TDFeHttpWinHttp::TDFeHttpWinHttp;
  std::string ClassName() const override { return "TDFeHttpIndy"; }

 protected:
  // The SOAP transport names no agent of its own.
  std::string UserAgent() const override { return {}; }
};
