/*
 * Sends one request on a detached thread and lets the caller poll for the outcome. Execute waits
 * for the facade's lock, sends, and stores an answer or error text under FResultado. FTerminado
 * marks the end of Execute, while FHttpDone tells Abort whether there is still something to stop.
 */
#include "dfe/ssl/dfe_send_thread.h"

#include <thread>

#include "dfe/base/zava_dfe_exception.h"
#include "dfe/ssl/dfe_ssl.h"
#include "dfe/ssl/dfe_ssl_http_curl.h"

namespace {
std::atomic<int> gAtivas{0};
}

int TDFeSendThread::Ativas() { return gAtivas; }

std::shared_ptr<TDFeSendThread> TDFeSendThread::Create(TDFeSSL* ADFeSSL, tv::http::TRequisicao ARequisicao,
                                                       const std::string& ASoapAction,
                                                       const std::string& AMimeType) {
  if (!ADFeSSL || ARequisicao.Corpo.empty() || ARequisicao.Url.empty())
    throw EZAVaDFeException("TDFeSendThread, parâmetros inválidos");
  std::shared_ptr<TDFeSendThread> t(new TDFeSendThread);
  t->FHttpSendCriticalSection = ADFeSSL->HttpSendCriticalSection();
  t->FSSLHttp = CriarSSLHttpClass(ADFeSSL->SSLHttpLib(), *ADFeSSL);
  // The caller's deadline enforces TimeOut; the exchange's own time-outs get
  // a second more, so that the deadline, not a race with it, decides.
  if (auto* b = dynamic_cast<TDFeHttpWinHttp*>(t->FSSLHttp.get())) b->FixarConfiguracao(1000);
  t->FRequisicao = std::move(ARequisicao);
  t->FSoapAction = ASoapAction;
  t->FMimeType = AMimeType;
  // Counted before the thread starts, so Ativas includes a thread that has not run yet.
  ++gAtivas;
  // The thread keeps its object alive; whoever lets go last frees it.
  std::thread([t]() mutable {
    t->Execute();
    t.reset();
    --gAtivas;
  }).detach();
  return t;
}

TDFeSendThread::~TDFeSendThread() { FHttpDone = true; }

void TDFeSendThread::Execute() {
  FHttpDone = false;
  try {
    std::lock_guard trava(*FHttpSendCriticalSection);
    // Tested with the lock held: an abort during the wait for it means the request is not sent.
    if (!FAbortado) {
      // Received outside FResultado, so Done and Response do not block during the exchange.
      std::string r = FSSLHttp->Enviar(std::move(FRequisicao), FSoapAction, FMimeType);
      std::lock_guard l(FResultado);
      FResponse = std::move(r);
    }
    FHttpDone = true;
  } catch (const Exception& e) {
    std::lock_guard l(FResultado);
    FExceptMessage = e.Message();
  } catch (const std::exception& e) {
    std::lock_guard l(FResultado);
    FExceptMessage = e.what();
  }
  FHttpDone = true;
  FTerminado = true;
}

// A stored text counts even before FTerminado is set; an empty answer shows only through
// FTerminado.
bool TDFeSendThread::Done() const {
  if (FTerminado) return true;
  std::lock_guard l(FResultado);
  return !FResponse.empty() || !FExceptMessage.empty();
}

std::string TDFeSendThread::Response() const {
  std::lock_guard l(FResultado);
  return FResponse;
}

std::string TDFeSendThread::ExceptMessage() const {
  std::lock_guard l(FResultado);
  return FExceptMessage;
}

void TDFeSendThread::Abort() {
  FAbortado = true;
  // The exchange lets only one caller reach Abortar.
  if (!FHttpDone.exchange(true)) FSSLHttp->Abortar();
}
