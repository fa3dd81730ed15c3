/*
 * Runs one HTTP exchange per call on a libcurl handle of its own, with OpenSSL supplying the
 * client credential and extra trust anchors. `Executar` sets the options, and libcurl then calls
 * back for the TLS context, headers, body and progress, all sharing one TEstado. A callback can
 * only stop the transfer, so it leaves the reason as a flag there. After a failure `TipoDaFalha`
 * reads those flags before libcurl's code, and `FaseDaFalha` tells how far the exchange had come.
 * `LerPkcs12` prepares the credential beforehand, and `ResolverEndereco` works on addresses alone.
 */
#include "platform/http/http_requisicao.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <chrono>
#include <mutex>

namespace tv::http {

namespace {

// Threads arriving together wait here until the one global initialisation is done.
void IniciarCurl() {
  static std::once_flag uma;
  std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Deleters as types, so that the unique_ptrs below are made from the bare pointer alone.
struct TCurlFechar {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct TListaFechar {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct TUrlFechar {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

using TRelogio = std::chrono::steady_clock;

// What the callbacks of one exchange share.
struct TEstado {
  // `req`, `h` and `resp` are borrowed from `Executar`, whose frame outlives every callback.
  const TRequisicao* req;
  CURL* h;
  TResposta* resp;
  TRelogio::time_point ultimoMovimento = TRelogio::now();
  // -1 is a count that libcurl never gives, so the first progress call, even with 0 bytes, counts
  // as movement and is reported.
  curl_off_t baixados = -1, enviados = -1;
  curl_off_t ultimoProgresso = -1;
  // At most one of these explains a stop; `destino` means that the caller's sink refused the
  // bytes.
  bool abortada = false, cancelada = false, parada = false, grande = false, destino = false;
  bool ctxFalhou = false;
  std::string erroCtx = {};
};

size_t AoReceberCabecalho(char* p, size_t t, size_t n, void* u) {
  auto* e = static_cast<TEstado*>(u);
  std::string linha(p, t * n);
  while (!linha.empty() && (linha.back() == '\n' || linha.back() == '\r')) linha.pop_back();
  // A new status line (after a 1xx answer) starts the header block again.
  if (linha.rfind("HTTP/", 0) == 0) e->resp->Cabecalhos.clear();
  // The status line is kept as the first entry; the blank line that ends the block is dropped.
  if (!linha.empty()) e->resp->Cabecalhos.push_back(std::move(linha));
  return t * n;
}

size_t AoReceberCorpo(char* p, size_t t, size_t n, void* u) {
  auto* e = static_cast<TEstado*>(u);
  const size_t tam = t * n;
  if (e->req->Destino) {
    // A streamed body is not held against LimiteCorpo. Returning 0 for a piece that is not empty
    // makes libcurl end the transfer with a write error.
    if (!e->req->Destino(p, tam)) {
      e->destino = true;
      return 0;
    }
    return tam;
  }
  if (e->resp->Corpo.empty()) {
    // An announced size is taken at once: refused above the limit, and the
    // body's room made once instead of doubling towards it.
    curl_off_t anunciado = -1;
    curl_easy_getinfo(e->h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &anunciado);
    if (anunciado > 0 && size_t(anunciado) > e->req->LimiteCorpo) {
      e->grande = true;
      return 0;
    }
    if (anunciado > 0) e->resp->Corpo.reserve(size_t(anunciado));
  }
  // Also needed when a size was announced, as the server may give none. With a limit of 10 and 8
  // bytes held, a piece of 2 still fits and one of 3 is refused.
  if (e->resp->Corpo.size() + tam > e->req->LimiteCorpo) {
    e->grande = true;
    return 0;
  }
  e->resp->Corpo.append(p, tam);
  return tam;
}

// libcurl calls this about once a second even when no data moves, which is what lets an abort or a
// stall be noticed on a silent connection. Any result but 0 ends the transfer.
int AoProgredir(void* u, curl_off_t, curl_off_t baixados, curl_off_t, curl_off_t enviados) {
  auto* e = static_cast<TEstado*>(u);
  if (e->req->Abortar && e->req->Abortar->load()) {
    e->abortada = true;
    return 1;
  }
  const auto agora = TRelogio::now();
  // A byte in either direction restarts the clock, so a long upload does not count as a stall.
  // With MsParado at 60000, a minute without change ends the exchange; 0 turns the check off.
  if (baixados != e->baixados || enviados != e->enviados) {
    e->baixados = baixados;
    e->enviados = enviados;
    e->ultimoMovimento = agora;
  } else if (e->req->MsParado > 0 &&
             agora - e->ultimoMovimento >= std::chrono::milliseconds(e->req->MsParado)) {
    e->parada = true;
    return 1;
  }
  // Called only when the received count changes, so idle ticks do not reach the caller.
  if (e->req->Progresso && baixados != e->ultimoProgresso) {
    e->ultimoProgresso = baixados;
    curl_off_t total = -1;
    curl_easy_getinfo(e->h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    // An announced size of 0 is passed on as -1 too, the same as an unknown one.
    if (!e->req->Progresso(int64_t(baixados), total > 0 ? int64_t(total) : -1)) {
      e->cancelada = true;
      return 1;
    }
  }
  return 0;
}

// Runs on each new TLS context: the extra trust anchors go into the store
// that already holds the system's, the client credential in from memory.
CURLcode AoCriarContexto(CURL*, void* ctxp, void* u) {
  auto* e = static_cast<TEstado*>(u);
  SSL_CTX* ctx = static_cast<SSL_CTX*>(ctxp);
  const TRequisicao& r = *e->req;
  if (!r.CaExtra.empty()) {
    X509_STORE* st = SSL_CTX_get_cert_store(ctx);
    // The store belongs to the context and is not freed here. Loading adds to it, so the system's
    // anchors remain valid beside the extra ones.
    if (!st || X509_STORE_load_file(st, r.CaExtra.c_str()) != 1) {
      ERR_clear_error();
      e->ctxFalhou = true;
      e->erroCtx = "arquivo de certificados de confiança ilegível: " + r.CaExtra.string();
      return CURLE_SSL_CACERT_BADFILE;
    }
  }
  if (r.Cliente) {
    // The certificate goes first: the key is matched against it, and the chain below is attached
    // to it.
    bool ok = SSL_CTX_use_certificate(ctx, r.Cliente.Certificado.get()) == 1 &&
              SSL_CTX_use_PrivateKey(ctx, r.Cliente.Chave.get()) == 1 &&
              SSL_CTX_check_private_key(ctx) == 1;
    // add1 takes a reference of its own, so the request keeps its certificates and can be used
    // again.
    for (const auto& c : r.Cliente.Cadeia) ok = ok && SSL_CTX_add1_chain_cert(ctx, c.get()) == 1;
    if (!ok) {
      ERR_clear_error();
      e->ctxFalhou = true;
      e->erroCtx = "o certificado do cliente não pôde ser usado";
      return CURLE_SSL_CERTPROBLEM;
    }
  }
  return CURLE_OK;
}

// Without a choice the floor is TLS 1.2; older versions are spoken only when asked for by name.
long VersaoMinimaCurl(TVersaoTls v) {
  switch (v) {
    case TVersaoTls::Tls1_0: return CURL_SSLVERSION_TLSv1_0;
    case TVersaoTls::Tls1_1: return CURL_SSLVERSION_TLSv1_1;
    case TVersaoTls::Tls1_3: return CURL_SSLVERSION_TLSv1_3;
    case TVersaoTls::Padrao:
    case TVersaoTls::Tls1_2: break;
  }
  return CURL_SSLVERSION_TLSv1_2;
}

// The maximum constants occupy the upper 16 bits, which is why `Executar` can join them with the
// minimum by a bitwise or.
long VersaoMaximaCurl(TVersaoTls v) {
  switch (v) {
    case TVersaoTls::Tls1_0: return CURL_SSLVERSION_MAX_TLSv1_0;
    case TVersaoTls::Tls1_1: return CURL_SSLVERSION_MAX_TLSv1_1;
    case TVersaoTls::Tls1_2: return CURL_SSLVERSION_MAX_TLSv1_2;
    case TVersaoTls::Tls1_3: return CURL_SSLVERSION_MAX_TLSv1_3;
    case TVersaoTls::Padrao: break;
  }
  return CURL_SSLVERSION_MAX_DEFAULT;
}

// Tells whether a header of this name is among the lines, ignoring case. The colon must follow at
// once: "content-type: text/xml" matches "Content-Type", but "Content-Type-X: 1" has '-' at index
// 12 and does not.
bool Contem(std::string_view nome, const std::vector<std::string>& linhas) {
  for (const auto& l : linhas) {
    if (l.size() < nome.size() + 1 || l[nome.size()] != ':') continue;
    bool igual = true;
    for (size_t i = 0; i < nome.size() && igual; ++i)
      igual = std::tolower(static_cast<unsigned char>(l[i])) ==
              std::tolower(static_cast<unsigned char>(nome[i]));
    if (igual) return true;
  }
  return false;
}

TFalha TipoDaFalha(CURLcode r, CURL* h, const TEstado& e) {
  // The flags come first because libcurl reports a stop by a callback only as an aborted or failed
  // write, which the switch would turn into Outra.
  if (e.abortada) return TFalha::Abortada;
  if (e.cancelada) return TFalha::Cancelada;
  if (e.parada) return TFalha::TempoEsgotado;
  if (e.grande) return TFalha::CorpoGrande;
  if (e.destino) return TFalha::Destino;
  switch (r) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return TFalha::Endereco;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return TFalha::NomeNaoResolvido;
    case CURLE_COULDNT_CONNECT:
      return TFalha::ConexaoRecusada;
    case CURLE_OPERATION_TIMEDOUT:
      return TFalha::TempoEsgotado;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return TFalha::ConexaoInterrompida;
    case CURLE_PEER_FAILED_VERIFICATION: {
      long v = X509_V_OK;
      // Separates a chain that leads to no trusted root from other faults. An expired certificate
      // goes to the default, and so does a wrong host name, for which the chain's own result can
      // be X509_V_OK.
      curl_easy_getinfo(h, CURLINFO_SSL_VERIFYRESULT, &v);
      switch (v) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
          return TFalha::ServidorNaoConfiavel;
        default:
          return TFalha::CertificadoServidor;
      }
    }
    case CURLE_SSL_CERTPROBLEM:
      return TFalha::CertificadoCliente;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
      return TFalha::CanalSeguro;
    default:
      return TFalha::Outra;
  }
}

// The pretransfer time stays 0 until connection and TLS handshake are done, so 0 means that no
// request was sent. After that the body decides: with 400 of 1000 bytes sent the phase is Envio,
// with all 1000 it is Recepcao, as it is for an empty body.
TFase FaseDaFalha(CURL* h, const TRequisicao& r) {
  curl_off_t preparado = 0, enviados = 0;
  curl_easy_getinfo(h, CURLINFO_PRETRANSFER_TIME_T, &preparado);
  if (preparado <= 0) return TFase::Conexao;
  curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &enviados);
  return enviados < curl_off_t(r.Corpo.size()) ? TFase::Envio : TFase::Recepcao;
}

}  // namespace

TCertificadoCliente LerPkcs12(std::string_view der, std::string_view senha) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(der.size()));
  EVP_PKEY* chave = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* cadeia = nullptr;
  // PKCS12_parse reads the password up to a terminating zero, which a string_view does not
  // promise.
  const std::string s(senha);
  const bool ok = p12 && PKCS12_parse(p12, s.c_str(), &chave, &cert, &cadeia) == 1 && cert && chave;
  PKCS12_free(p12);
  ERR_clear_error();
  // Whatever was parsed gets an owner before `ok` is tested, so the throw below frees a
  // certificate that came without its key.
  TCertificadoCliente c;
  if (cert) c.Certificado.reset(cert, X509_free);
  if (chave) c.Chave.reset(chave, EVP_PKEY_free);
  if (cadeia) {
    while (sk_X509_num(cadeia) > 0) c.Cadeia.emplace_back(sk_X509_shift(cadeia), X509_free);
    // The loop has moved the certificates out one by one, in order; only the empty stack is left
    // to free.
    sk_X509_free(cadeia);
  }
  if (!ok)
    throw EFalhaHttp(TFalha::CertificadoCliente, TFase::Conexao,
                     "o certificado do cliente não pôde ser lido (PKCS#12)");
  return c;
}

// Returns for any HTTP status, which the caller must check, and raises EFalhaHttp when the
// exchange itself fails. It blocks until the end; `Abortar` is the way to stop it from another
// thread.
TResposta Executar(const TRequisicao& req) {
  IniciarCurl();
  std::unique_ptr<CURL, TCurlFechar> c(curl_easy_init());
  if (!c) throw EFalhaHttp(TFalha::Outra, TFase::Conexao, "Não foi possível iniciar o cliente HTTP");
  CURL* h = c.get();
  TResposta resp;
  TEstado e{&req, h, &resp};
  char erro[CURL_ERROR_SIZE] = "";

  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
  curl_easy_setopt(h, CURLOPT_URL, req.Url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, req.SomenteHttps ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_SSLVERSION,
                   VersaoMinimaCurl(req.VersaoMinima) | VersaoMaximaCurl(req.VersaoMaxima));
  curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, AoCriarContexto);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &e);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  if (req.MsConexao > 0) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, req.MsConexao);
  if (req.MsTotal > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, req.MsTotal);
  if (!req.AgenteUsuario.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, req.AgenteUsuario.c_str());
  if (!req.Proxy.empty()) {
    curl_easy_setopt(h, CURLOPT_PROXY, req.Proxy.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
    // Set even when empty, so that a no_proxy variable of the environment cannot bypass the proxy
    // chosen here.
    curl_easy_setopt(h, CURLOPT_NOPROXY, req.ProxyDispensa.c_str());
    if (!req.ProxyUsuario.empty()) {
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, req.ProxyUsuario.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, req.ProxySenha.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
    }
  }
  // An empty proxy name makes libcurl ignore the proxy variables of the environment; leaving the
  // option unset would let them apply.
  if (req.Proxy.empty() && !req.ProxyDoAmbiente) curl_easy_setopt(h, CURLOPT_PROXY, "");
  // Keeps the proxy's answer to CONNECT out of Cabecalhos, which would otherwise mix it with the
  // server's headers.
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  // Methods: the body goes with any method but GET and HEAD.
  if (req.Metodo == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (req.Metodo == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    // Changes only the method's word. The body is set separately below, so a DELETE without one
    // goes out with no body at all.
    if (req.Metodo != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.Metodo.c_str());
    if (req.Metodo == "POST" || !req.Corpo.empty()) {
      // libcurl keeps this pointer without copying, so `req` must stay unchanged until the
      // transfer ends. The explicit size lets the body hold zero bytes.
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.Corpo.data());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(req.Corpo.size()));
    }
  }

  curl_slist* lista = nullptr;
  for (const auto& l : req.Cabecalhos) lista = curl_slist_append(lista, l.c_str());
  // No "Expect: 100-continue" round trip, and no Content-Type of libcurl's own.
  lista = curl_slist_append(lista, "Expect:");
  // A name with nothing after the colon tells libcurl to leave that header out.
  if (!Contem("Content-Type", req.Cabecalhos)) lista = curl_slist_append(lista, "Content-Type:");
  // libcurl does not copy the list, so the guard holds it until after curl_easy_perform.
  std::unique_ptr<curl_slist, TListaFechar> guarda(lista);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, lista);

  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, AoReceberCabecalho);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &e);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AoReceberCorpo);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &e);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, AoProgredir);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &e);
  // Progress calls are off by default. Without this line `AoProgredir` would never run, and abort,
  // stall check and progress reports would all stop working.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  const CURLcode r = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resp.Status);
  if (r != CURLE_OK) {
    // The callbacks' own reasons are more exact than libcurl's text, so they come first. The limit
    // is shown in units of 2^20 bytes: 16777216 gives "16 MB".
    std::string m = e.ctxFalhou ? e.erroCtx
                    : e.grande  ? "a resposta do servidor passa do limite de " +
                                     std::to_string(req.LimiteCorpo >> 20) + " MB"
                    : *erro     ? std::string(erro)
                                : curl_easy_strerror(r);
    throw EFalhaHttp(TipoDaFalha(r, h, e), FaseDaFalha(h, req), m);
  }
  return resp;
}

// Setting a second address on the same handle resolves it against the first: path /a/b.html with
// reference c.html gives /a/c.html, while an absolute reference replaces the base. An empty string
// means that one of them could not be read.
std::string ResolverEndereco(std::string_view base, std::string_view referencia) {
  std::unique_ptr<CURLU, TUrlFechar> u(curl_url());
  if (!u) return {};
  const std::string b(base), ref(referencia);
  if (curl_url_set(u.get(), CURLUPART_URL, b.c_str(), 0) != CURLUE_OK ||
      curl_url_set(u.get(), CURLUPART_URL, ref.c_str(), 0) != CURLUE_OK)
    return {};
  char* s = nullptr;
  if (curl_url_get(u.get(), CURLUPART_URL, &s, 0) != CURLUE_OK || !s) return {};
  std::string out(s);
  curl_free(s);
  return out;
}

// Names the library loaded at run time, which may differ from the headers used in the build.
std::string VersaoOpenSsl() { return OpenSSL_version(OPENSSL_VERSION); }

}  // namespace tv::http
