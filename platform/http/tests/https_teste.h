#pragma once
// Test support: a throw-away PKI made with the openssl command (a CA, server
// certificates, RSA and Ed25519 signing keys) and a small HTTPS server on
// 127.0.0.1 that answers from a handler. Header-only so that other folders'
// tests can use it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/process.h"

namespace tv::teste {

namespace fs = std::filesystem;

inline void EscreverArquivo(const fs::path& p, const std::string& s) {
  std::ofstream(p, std::ios::binary) << s;
}
inline std::string LerArquivo(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A fresh private folder under the temporary folder, removed with its content.
struct TPastaTeste {
  fs::path p;
  explicit TPastaTeste(const std::string& prefixo = "tv_teste") {
    std::string m = (fs::temp_directory_path() / (prefixo + "_XXXXXX")).string();
    if (!mkdtemp(m.data())) throw std::runtime_error("mkdtemp");
    p = m;
  }
  ~TPastaTeste() {
    std::error_code ec;
    fs::remove_all(p, ec);
  }
  TPastaTeste(const TPastaTeste&) = delete;
  TPastaTeste& operator=(const TPastaTeste&) = delete;
};

inline void OpenSsl(std::vector<std::string> args) {
  args.insert(args.begin(), "openssl");
  if (tv::process::ExecutarEEsperar(args, {.ProcurarNoPath = true, .SemConsole = true}) != 0) {
    std::string linha;
    for (const auto& a : args) linha += a + " ";
    throw std::runtime_error("falhou: " + linha);
  }
}

// Made once per test program, in a private temporary folder.
class TPkiTeste {
 public:
  TPastaTeste Raiz{"tv_pki"};
  fs::path Pasta = Raiz.p, Ca, ServidorCrt, ServidorKey, OutroHostCrt, OutroHostKey;
  fs::path RsaKey, RsaPub, EdKey, EdPub, OutraPub;

  static const TPkiTeste& Obter() {
    static TPkiTeste pki;
    return pki;
  }

  // The raw signature of the file, by the RSA (SHA-256) or the Ed25519 key.
  std::string AssinarRsa(const fs::path& arquivo) const {
    const fs::path sig = Pasta / "assinatura.tmp";
    OpenSsl({"dgst", "-sha256", "-sign", RsaKey.string(), "-out", sig.string(), arquivo.string()});
    return Tirar(sig);
  }
  std::string AssinarEd(const fs::path& arquivo) const {
    const fs::path sig = Pasta / "assinatura.tmp";
    OpenSsl({"pkeyutl", "-sign", "-rawin", "-inkey", EdKey.string(), "-in", arquivo.string(), "-out",
             sig.string()});
    return Tirar(sig);
  }

 private:
  static std::string Tirar(const fs::path& p) {
    std::string s = LerArquivo(p);
    fs::remove(p);
    return s;
  }
  void Certificado(const std::string& nome, const std::string& san, fs::path& crt, fs::path& key) {
    key = Pasta / (nome + ".key");
    crt = Pasta / (nome + ".crt");
    const fs::path csr = Pasta / (nome + ".csr"), ext = Pasta / (nome + ".ext");
    OpenSsl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
             key.string(), "-out", csr.string(), "-subj", "/CN=" + nome});
    EscreverArquivo(ext, "subjectAltName=" + san +
                             "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    OpenSsl({"x509", "-req", "-in", csr.string(), "-CA", Ca.string(), "-CAkey",
             (Pasta / "ca.key").string(), "-CAcreateserial", "-out", crt.string(), "-days", "2",
             "-extfile", ext.string()});
  }
  TPkiTeste() {
    Ca = Pasta / "ca.crt";
    OpenSsl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
             "-keyout", (Pasta / "ca.key").string(), "-out", Ca.string(), "-days", "2", "-subj",
             "/CN=CA de teste TulvoSped"});
    Certificado("localhost", "DNS:localhost", ServidorCrt, ServidorKey);
    Certificado("outro.example", "DNS:outro.example", OutroHostCrt, OutroHostKey);
    RsaKey = Pasta / "rsa.key";
    RsaPub = Pasta / "rsa.pub";
    EdKey = Pasta / "ed.key";
    EdPub = Pasta / "ed.pub";
    OutraPub = Pasta / "outra.pub";
    OpenSsl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", RsaKey.string()});
    OpenSsl({"pkey", "-in", RsaKey.string(), "-pubout", "-out", RsaPub.string()});
    OpenSsl({"genpkey", "-algorithm", "ed25519", "-out", EdKey.string()});
    OpenSsl({"pkey", "-in", EdKey.string(), "-pubout", "-out", EdPub.string()});
    const fs::path outra = Pasta / "outra.key";
    OpenSsl({"genpkey", "-algorithm", "ed25519", "-out", outra.string()});
    OpenSsl({"pkey", "-in", outra.string(), "-pubout", "-out", OutraPub.string()});
  }
};

struct TRequisicaoTeste {
  std::string Metodo, Caminho, Corpo, Cabecalhos;
};

struct TRespostaTeste {
  int Status = 200;
  std::string Corpo;
  std::string Tipo = "application/octet-stream";
  bool SemTamanho = false;  // chunked, no Content-Length
};

// Serves one connection at a time until destroyed.
class TServidorHttpsTeste {
 public:
  using TTratador = std::function<TRespostaTeste(const TRequisicaoTeste&)>;

  TServidorHttpsTeste(const fs::path& crt, const fs::path& key, TTratador tratador)
      : FTratador(std::move(tratador)) {
    signal(SIGPIPE, SIG_IGN);
    FCtx = SSL_CTX_new(TLS_server_method());
    if (!FCtx || SSL_CTX_use_certificate_chain_file(FCtx, crt.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(FCtx, key.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("servidor de teste: certificado");
    FSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t t = sizeof a;
    if (bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(FSocket, 8) != 0 ||
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &t) != 0)
      throw std::runtime_error("servidor de teste: socket");
    FPorta = ntohs(a.sin_port);
    FThread = std::thread([this] { Laco(); });
  }
  ~TServidorHttpsTeste() {
    FParar = true;
    FThread.join();
    close(FSocket);
    SSL_CTX_free(FCtx);
  }
  int Porta() const { return FPorta; }
  std::string Base(const std::string& host = "localhost") const {
    return "https://" + host + ":" + std::to_string(FPorta);
  }
  std::vector<TRequisicaoTeste> Requisicoes() const {
    std::lock_guard l(FMutex);
    return FRequisicoes;
  }

 private:
  void Laco() {
    while (!FParar) {
      pollfd p{FSocket, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int c = accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      timeval tv{5, 0};
      setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      SSL* s = SSL_new(FCtx);
      SSL_set_fd(s, c);
      if (SSL_accept(s) == 1) Atender(s);
      SSL_shutdown(s);
      SSL_free(s);
      ERR_clear_error();
      close(c);
    }
  }
  void Atender(SSL* s) {
    std::string dados;
    char buf[16384];
    size_t fim;
    while ((fim = dados.find("\r\n\r\n")) == std::string::npos) {
      const int n = SSL_read(s, buf, sizeof buf);
      if (n <= 0) return;
      dados.append(buf, size_t(n));
    }
    TRequisicaoTeste r;
    std::istringstream linha(dados.substr(0, dados.find("\r\n")));
    linha >> r.Metodo >> r.Caminho;
    r.Cabecalhos = dados.substr(0, fim);
    size_t tamanho = 0;
    std::string minusculo = r.Cabecalhos;
    for (char& ch : minusculo) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    const size_t cl = minusculo.find("content-length:");
    if (cl != std::string::npos) tamanho = std::stoul(minusculo.substr(cl + 15));
    r.Corpo = dados.substr(fim + 4);
    while (r.Corpo.size() < tamanho) {
      const int n = SSL_read(s, buf, sizeof buf);
      if (n <= 0) return;
      r.Corpo.append(buf, size_t(n));
    }
    {
      std::lock_guard l(FMutex);
      FRequisicoes.push_back(r);
    }
    const TRespostaTeste resp = FTratador(r);
    std::string cab = "HTTP/1.1 " + std::to_string(resp.Status) + " X\r\nContent-Type: " + resp.Tipo +
                      "\r\nConnection: close\r\n";
    cab += resp.SemTamanho ? "Transfer-Encoding: chunked\r\n\r\n"
                           : "Content-Length: " + std::to_string(resp.Corpo.size()) + "\r\n\r\n";
    if (!Escrever(s, cab)) return;
    for (size_t i = 0; i < resp.Corpo.size(); i += 16384) {
      const std::string parte = resp.Corpo.substr(i, 16384);
      if (resp.SemTamanho) {
        char h[32];
        std::snprintf(h, sizeof h, "%zx\r\n", parte.size());
        if (!Escrever(s, h + parte + "\r\n")) return;
      } else if (!Escrever(s, parte)) {
        return;
      }
    }
    if (resp.SemTamanho) Escrever(s, "0\r\n\r\n");
  }
  static bool Escrever(SSL* s, const std::string& d) {
    return d.empty() || SSL_write(s, d.data(), int(d.size())) == int(d.size());
  }

  TTratador FTratador;
  SSL_CTX* FCtx = nullptr;
  int FSocket = -1;
  int FPorta = 0;
  std::atomic<bool> FParar{false};
  std::thread FThread;
  mutable std::mutex FMutex;
  std::vector<TRequisicaoTeste> FRequisicoes;
};

}  // namespace tv::teste
