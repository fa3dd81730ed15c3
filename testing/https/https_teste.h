#pragma once
// Test support: a throw-away PKI made with the openssl command (a CA, server
// and client certificates, RSA and Ed25519 signing keys), an HTTPS server on
// 127.0.0.1 that answers from a handler or from canned answers and records
// what it received, and an HTTP CONNECT proxy on 127.0.0.1 that records the
// tunnels asked of it.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_folder.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace tv::testing {

namespace fs = std::filesystem;

inline void EscreverArquivo(const fs::path& p, const std::string& s) { tv::testing::WriteFile(p, s); }
// Empty for a file that does not exist.
std::string LerArquivo(const fs::path& p);

// A fresh private folder under the temporary folder, removed with its content.
struct TPastaTeste {
  tv::testing::TTempFolder Pasta;
  fs::path p = Pasta.Path();
  explicit TPastaTeste(const std::string& prefixo = "tv_teste") : Pasta(prefixo) {}
};

// Made once per test program, in a private temporary folder.
class TPkiTeste {
 public:
  TPastaTeste Raiz{"tv_pki"};
  fs::path Pasta = Raiz.p, Ca, ServidorCrt, ServidorKey, OutroHostCrt, OutroHostKey;
  fs::path ClienteCrt, ClienteKey;  // "CN=cliente de teste", clientAuth
  fs::path RsaKey, RsaPub, EdKey, EdPub, OutraPub;

  static const TPkiTeste& Obter();

  // The raw signature of the file, by the RSA (SHA-256) or the Ed25519 key.
  std::string AssinarRsa(const fs::path& arquivo) const;
  std::string AssinarEd(const fs::path& arquivo) const;

 private:
  TPkiTeste();
  void Certificado(const std::string& nome, const std::string& extensoes, fs::path& crt,
                   fs::path& key);
};

struct TRequisicaoTeste {
  std::string Metodo, Caminho, Corpo, Cabecalhos;
  std::string SujeitoCliente;  // the client certificate's subject ("/CN=..."), empty without one
  // The value of a header line (name matched ignoring case), trimmed.
  std::string Cabecalho(const std::string& nome) const;
};

struct TRespostaTeste {
  int Status = 200;
  std::string Corpo;
  std::string Tipo = "application/octet-stream";
  bool SemTamanho = false;  // chunked, no Content-Length
  std::string Extras = {};  // further header lines, each ended by CR LF
};

struct TOpcoesServidorTeste {
  // When set, a client certificate issued by this CA is required.
  fs::path CaClientes = {};
  int VersaoMinima = 0, VersaoMaxima = 0;  // TLS1_2_VERSION and the like; 0: the library's
  int AtrasoMs = 0;          // wait this long before answering
  bool NuncaResponde = false;  // read the request, then keep the connection silent
  int GotejarMs = 0;         // send the answer one byte at a time, this long apart
};

// Serves one connection at a time until destroyed.
class TServidorHttpsTeste {
 public:
  using TTratador = std::function<TRespostaTeste(const TRequisicaoTeste&)>;

  TServidorHttpsTeste(const fs::path& crt, const fs::path& key, TTratador tratador,
                      TOpcoesServidorTeste opcoes = {});
  ~TServidorHttpsTeste();
  TServidorHttpsTeste(const TServidorHttpsTeste&) = delete;
  TServidorHttpsTeste& operator=(const TServidorHttpsTeste&) = delete;

  int Porta() const { return FPorta; }
  std::string Base(const std::string& host = "localhost") const {
    return "https://" + host + ":" + std::to_string(FPorta);
  }
  std::vector<TRequisicaoTeste> Requisicoes() const;
  // The requests recorded since the last call, which the record then
  // forgets: a long run reads each one once, without copying the whole record.
  std::vector<TRequisicaoTeste> Retirar();
  // Connections whose TLS handshake failed.
  int HandshakesFalhos() const { return FFalhos; }

  // Canned answers: the request's SOAPAction (without its quotes) or else
  // its path picks the answer; anything else gets 404.
  static TTratador Respostas(std::map<std::string, TRespostaTeste> respostas);

 private:
  void Laco();
  void Atender(SSL* s);
  bool Esperar(int ms) const;

  TTratador FTratador;
  TOpcoesServidorTeste FOpcoes;
  SSL_CTX* FCtx = nullptr;
  int FSocket = -1;
  int FPorta = 0;
  std::atomic<bool> FParar{false};
  std::atomic<int> FFalhos{0};
  mutable std::mutex FMutex;
  std::vector<TRequisicaoTeste> FRequisicoes;
  std::thread FThread;
};

// An HTTP proxy that only tunnels (CONNECT) to 127.0.0.1 or localhost, one
// tunnel at a time. With `autorizacao` set, a CONNECT whose
// Proxy-Authorization is not exactly that value gets 407.
class TProxyConnectTeste {
 public:
  explicit TProxyConnectTeste(std::string autorizacao = {});
  ~TProxyConnectTeste();
  TProxyConnectTeste(const TProxyConnectTeste&) = delete;
  TProxyConnectTeste& operator=(const TProxyConnectTeste&) = delete;

  int Porta() const { return FPorta; }
  // The head (request line and header lines) of every CONNECT received.
  std::vector<std::string> Pedidos() const;

 private:
  void Laco();
  void Tunel(int cliente);

  std::string FAutorizacao;
  int FSocket = -1;
  int FPorta = 0;
  std::atomic<bool> FParar{false};
  mutable std::mutex FMutex;
  std::vector<std::string> FPedidos;
  std::thread FThread;
};

}  // namespace tv::testing
