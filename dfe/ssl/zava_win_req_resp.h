#pragma once
// The request engine of the HTTPS back-ends: one HTTP or HTTPS exchange with
// its address parts, header block, redirects, request log and the Portuguese
// texts of transport error codes. The exchange itself goes through the
// platform's request layer (libcurl), which always verifies https peers.
//
// Redirects are the engine's own decision: a location is resolved against
// the current address by RFC 3986, a move from https to http is refused, and
// every hop is a new exchange with a new verified connection. 307 and 308
// repeat the method and the body. The request log never holds a body or the
// value of a credential header.
//
// Time: TimeOut bounds connecting and any wait without a byte moving (0 or
// less: 60 s to connect, 30 s without a byte), and twice the longer of the
// two bounds the whole of Execute, every redirect included: each hop gets
// what is left of that one deadline.
//
// The engine holds one request value of the request layer: its address,
// method and body are those of the next exchange, and the settings below
// (proxy, TLS, time-outs, client certificate, trust anchors) are written into
// it when it is sent. The transport reads it in place, so a body of many
// megabytes is never copied on its way to libcurl.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "dfe/base/dfe_ssl_tipos.h"
#include "dfe/base/zava_base.h"
#include "helpers/core_types.h"
#include "platform/http/http_requisicao.h"

// The engine's failures; not an EZAVaDFeException.
class EZAVaWinReqResp : public Exception {
 public:
  explicit EZAVaWinReqResp(std::string_view msg);
  // The pattern's "%s" replaced by the argument.
  EZAVaWinReqResp(std::string_view padrao, std::string_view argumento);
};

// The transport error codes the engine reports (the Windows Internet
// numbers, so that the texts of GetWinInetError keep their meaning).
namespace ZAVaWinReqResp {
constexpr uint32_t ErroTimeOut = 12002, ErroOperacaoCancelada = 12017, ErroInterno = 12004,
                   ErroUrlInvalida = 12005, ErroNomeNaoResolvido = 12007,
                   ErroConexaoFalhou = 12029, ErroConexaoEncerrada = 12030,
                   ErroConexaoRedefinida = 12031, ErroRaizNaoConfiavel = 12045,
                   ErroCanalSeguro = 12157, ErroCertificadoServidor = 12175,
                   ErroCertificadoCliente = 12185;
// The largest answer body taken; a longer one fails the exchange.
constexpr size_t LimiteResposta = size_t(32) << 20;
// The bounds a TimeOut of 0 or less stands for, in milliseconds.
constexpr long MsConexaoPadrao = 60000, MsParadoPadrao = 30000;
// The bounds of one exchange for a TimeOut, in milliseconds.
struct TPrazos {
  long Conexao, Parado, Total;
};
TPrazos Prazos(int timeOutMs);
// The code of a failure of the request layer.
uint32_t CodigoDaFalha(tv::http::TFalha falha);
}  // namespace ZAVaWinReqResp

class TZAVaWinReqResp {
 public:
  // One exchange of the request layer; tests put a stand-in here.
  using TTransporte = std::function<tv::http::TResposta(const tv::http::TRequisicao&)>;

  TZAVaWinReqResp();
  virtual ~TZAVaWinReqResp();
  TZAVaWinReqResp(const TZAVaWinReqResp&) = delete;
  TZAVaWinReqResp& operator=(const TZAVaWinReqResp&) = delete;

  // The request back to an empty GET with the default content type; the
  // address and the settings (proxy, TLS, time-out, certificate, trust
  // anchors, agent, LogFile) stay, but not a proxy read from the environment.
  void Clear();

  // Takes the next exchange's request whole: its address and method as
  // SetURL and SetMethod take them, its header lines into HeaderReq, its
  // body moved in.
  void Preparar(tv::http::TRequisicao&& requisicao);
  // The request of the next exchange (the body is set here).
  tv::http::TRequisicao& Requisicao() { return FRequisicao; }

  // The body of the last response goes into Resp.
  void Execute(std::string& Resp);
  void Execute(std::string DataToPost, std::string& Resp);
  // May come from another thread: the exchange under way (or the next one,
  // when none runs) stops, and any step of it that runs afterwards raises
  // "Conexão foi abortada".
  void Abortar();
  // "Erro: <code> - <text>", or empty for 0.
  std::string GetWinInetError(uint32_t ErrorCode) const;
  // The request header block, each line ended by CR LF.
  std::string BuildHeaders();

  THttpHeader& HeaderReq() { return FHeaderReq; }
  const THttpHeader& HeaderResp() const { return FHeaderResp; }
  uint32_t InternalErrorCode() const { return FInternalErrorCode; }
  int HttpResultCode() const { return FHttpResultCode; }

  const std::string& URL() const { return FRequisicao.Url; }
  void SetURL(std::string_view AValue);
  const std::string& URI() const { return FURI; }
  const std::string& Prot() const { return FProt; }
  const std::string& Host() const { return FHost; }
  const std::string& Port() const { return FPort; }
  uint16_t PortNumber() const;
  bool UseSSL() const;
  std::string ProxyHostAndPort() const;
  const std::string& Method() const { return FRequisicao.Metodo; }
  void SetMethod(std::string_view AValue);

  // The client certificate presented to https peers; empty for none.
  tv::http::TCertificadoCliente CertContext;
  bool EncodeDataToUTF8 = false;
  std::string LogFile;
  std::string SOAPAction;
  std::string MimeType = "text/html";
  std::string Charsets = "utf-8";
  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
  TSSLType SSLType = TSSLType::LT_all;
  int TimeOut = 10000;  // milliseconds: connecting, and no byte moving; twice the exchange (ZAVaWinReqResp::Prazos)
  std::string UserAgent;
  std::filesystem::path CaFile;  // trust anchors added to the system's

  void SetTransporte(TTransporte t) { FTransporte = std::move(t); }

 protected:
  void Log(std::string_view texto) const;
  void CheckNotAborted() const;

 private:
  void CheckProxyParams();
  void FindIEProxy();
  void Send(std::string& Resp);
  [[noreturn]] void FalhaDoTransporte(const tv::http::EFalhaHttp& f);
  bool CheckRedirection();
  void AdjustForRedirection();
  // Writes the settings and the header block into the request value; the
  // hop's bounds are what is left before the exchange's deadline.
  void CompletarRequisicao();

  THttpHeader FHeaderReq, FHeaderResp;
  int FRedirections = 0;
  uint32_t FInternalErrorCode = 0;
  int FHttpResultCode = 0;
  std::string FMensagemTransporte;  // the request layer's text of the last failure
  tv::http::TRequisicao FRequisicao;
  std::string FURI, FProt, FHost, FPort;
  std::atomic<bool> FAbortado{false};
  std::chrono::steady_clock::time_point FPrazo;  // the end of the whole exchange, redirects included
  bool FProxyDoAmbiente = false;  // ProxyHost came from the environment, for one exchange
  TTransporte FTransporte;
};
