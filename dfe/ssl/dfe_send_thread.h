#pragma once
// The facade's send thread: one exchange on a thread of its own, so that the
// caller can give up after a time-out while the exchange goes on. The thread
// has its own HTTPS back-end with the facade's settings taken at creation
// and shares only the facade's lock, so an abandoned thread never needs the
// facade that started it.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "dfe/ssl/dfe_ssl_class.h"

class TDFeSSL;

class TDFeSendThread : public std::enable_shared_from_this<TDFeSendThread> {
 public:
  // Starts at once with the request, which the thread owns from then on. A
  // missing facade, an empty body or an empty URL raise "TDFeSendThread,
  // parâmetros inválidos".
  static std::shared_ptr<TDFeSendThread> Create(TDFeSSL* ADFeSSL, tv::http::TRequisicao ARequisicao,
                                                const std::string& ASoapAction,
                                                const std::string& AMimeType);
  ~TDFeSendThread();
  TDFeSendThread(const TDFeSendThread&) = delete;
  TDFeSendThread& operator=(const TDFeSendThread&) = delete;

  // The exchange ended (answered, failed, or stopped).
  bool Done() const;
  // True when the exchange ended with an answer or a failure, false while it runs.
  bool Terminou() const { return FTerminado; }
  std::string Response() const;
  std::string ExceptMessage() const;
  // Stops waiting for the exchange: it is aborted and the thread cleans up
  // after itself when it ends.
  void Abort();

  // Send threads still running in the process (for tests).
  static int Ativas();

 private:
  TDFeSendThread() = default;
  void Execute();

  std::unique_ptr<TDFeSSLHttpClass> FSSLHttp;
  std::shared_ptr<std::mutex> FHttpSendCriticalSection;
  tv::http::TRequisicao FRequisicao;
  std::string FSoapAction, FMimeType;
  mutable std::mutex FResultado;
  std::string FResponse, FExceptMessage;
  std::atomic<bool> FHttpDone{true}, FTerminado{false}, FAbortado{false};
};
