#pragma once
// One HTTP exchange through libcurl: method, address, header lines, body and
// an optional client certificate in; status, header lines and body out.
//
// What callers cannot switch off: an https peer's chain and host name are
// always verified (the system's bundle plus an optional extra CA file); the
// client certificate reaches OpenSSL from memory, never through a file, and
// only https peers see it; libcurl never follows a redirect by itself (the
// caller decides where to go next); TLS is 1.2 or newer unless the request
// asks for less. Failures raise EFalhaHttp, whose kind the callers turn into
// their own texts; no message ever holds a body or a credential.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/core_types.h"

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace tv::http {

enum class TVersaoTls { Padrao, Tls1_0, Tls1_1, Tls1_2, Tls1_3 };

// A certificate with its private key and the chain sent after it.
struct TCertificadoCliente {
  std::shared_ptr<X509> Certificado;
  std::shared_ptr<EVP_PKEY> Chave;
  std::vector<std::shared_ptr<X509>> Cadeia;
  explicit operator bool() const { return Certificado && Chave; }
};

// The certificate, key and chain of PKCS#12 (PFX) bytes; raises EFalhaHttp
// (CertificadoCliente) when they cannot be read with the password.
TCertificadoCliente LerPkcs12(std::string_view der, std::string_view senha);

struct TRequisicao {
  std::string Metodo = "GET";
  std::string Url;
  // "Name: value" lines sent as given. A line "Name:" removes a header that
  // libcurl would add; Content-Type is sent only when given here.
  std::vector<std::string> Cabecalhos;
  std::string Corpo;
  TCertificadoCliente Cliente;          // presented to https peers that ask for one
  std::filesystem::path CaExtra;        // PEM trust anchors added to the system's
  TVersaoTls VersaoMinima = TVersaoTls::Tls1_2;
  TVersaoTls VersaoMaxima = TVersaoTls::Padrao;  // Padrao: the newest the library has
  long MsConexao = 30000;               // connecting, TLS and proxy tunnel included
  long MsParado = 60000;                // no byte moving for this long ends it; 0: never
  long MsTotal = 0;                     // the whole exchange ends after this long, whatever moves; 0: never
  // "host[:port]" of an HTTP proxy (https goes through a CONNECT tunnel);
  // empty: the environment's (https_proxy, http_proxy, no_proxy).
  std::string Proxy;
  bool ProxyDoAmbiente = true;          // false: an empty Proxy means none at all
  std::string ProxyUsuario, ProxySenha;  // Basic Proxy-Authorization when the user is given
  std::string ProxyDispensa;            // hosts reached without the proxy (libcurl's list form)
  bool SomenteHttps = true;             // false also speaks plain http
  std::string AgenteUsuario;            // empty: no User-Agent line
  const std::atomic<bool>* Abortar = nullptr;  // set from another thread: the exchange stops
  size_t LimiteCorpo = size_t(64) << 20;
  // When set, the body goes here instead of into TResposta::Corpo; false stops.
  std::function<bool(const char* dados, size_t tamanho)> Destino;
  // Bytes received and the announced size (-1 when none); false cancels.
  std::function<bool(int64_t recebidos, int64_t total)> Progresso;
};

struct TResposta {
  long Status = 0;
  std::vector<std::string> Cabecalhos;  // the status line first, without line ends
  std::string Corpo;
};

enum class TFalha {
  Outra,
  Endereco,              // unusable address or a scheme not allowed
  TempoEsgotado,
  NomeNaoResolvido,
  ConexaoRecusada,
  ConexaoInterrompida,   // reset, closed or nothing answered
  ServidorNaoConfiavel,  // the chain does not end at a trusted root
  CertificadoServidor,   // any other fault of the server's certificate (name, dates)
  CanalSeguro,           // TLS handshake or protocol version
  CertificadoCliente,    // the client certificate or key cannot be used
  Abortada,              // TRequisicao::Abortar
  Cancelada,             // the progress callback said no
  CorpoGrande,           // over LimiteCorpo
  Destino,               // the body's destination refused or failed
};

// How far the exchange got before it failed.
enum class TFase { Conexao, Envio, Recepcao };

class EFalhaHttp : public Exception {
 public:
  EFalhaHttp(TFalha tipo, TFase fase, std::string msg)
      : Exception(std::move(msg)), Tipo(tipo), Fase(fase) {}
  TFalha Tipo;
  TFase Fase;
};

// One exchange. An HTTP error status is an answer, not a failure.
TResposta Executar(const TRequisicao& requisicao);

// The reference resolved against the base address as RFC 3986 section 5
// says (an absolute reference stands alone); empty when either is unusable.
std::string ResolverEndereco(std::string_view base, std::string_view referencia);

// The OpenSSL version text ("OpenSSL 3.0.19 27 Jan 2026").
std::string VersaoOpenSsl();

}  // namespace tv::http
