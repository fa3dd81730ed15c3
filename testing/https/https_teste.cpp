/*
 * Gives tests real TLS over the loopback interface: keys and certificates come from openssl
 * commands run in a temporary folder, while a server and a tunnelling proxy each run one
 * background thread. Each thread waits at most 50 ms for a connection, so that it soon sees the
 * stop flag, and serves one connection before taking the next. A request is read in full, recorded
 * under the mutex and only then passed to the handler. Constructors start the thread last, once
 * the socket and the TLS context exist; destructors raise the flag, join and only then release
 * what the thread was using.
 */
#include "testing/https/https_teste.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "testing/certs/certificados_teste.h"

namespace tv::testing {

// A path that cannot be examined counts as missing, and an empty file gives the same result as a
// missing one.
std::string LerArquivo(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec) ? tv::testing::ReadFile(p) : std::string();
}

// ---- PKI ----------------------------------------------------------------------

const TPkiTeste& TPkiTeste::Obter() {
  // Built by the first call, even when several threads make it at once, and destroyed at program
  // exit. A constructor that throws leaves nothing behind, so the next call tries again.
  static TPkiTeste pki;
  return pki;
}

namespace {
// Removes the file after reading it, so that the next signature can reuse the name.
std::string Tirar(const fs::path& p) {
  std::string s = LerArquivo(p);
  fs::remove(p);
  return s;
}
}  // namespace

std::string TPkiTeste::AssinarRsa(const fs::path& arquivo) const {
  // AssinarEd writes to this same name in the same folder, so two signing calls must not overlap.
  const fs::path sig = Pasta / "assinatura.tmp";
  ExecutarOpenSsl({"dgst", "-sha256", "-sign", RsaKey.string(), "-out", sig.string(), arquivo.string()});
  return Tirar(sig);
}

std::string TPkiTeste::AssinarEd(const fs::path& arquivo) const {
  const fs::path sig = Pasta / "assinatura.tmp";
  // Ed25519 signs the message itself and not a digest made beforehand, hence -rawin here where the
  // RSA call names SHA-256.
  ExecutarOpenSsl({"pkeyutl", "-sign", "-rawin", "-inkey", EdKey.string(), "-in", arquivo.string(), "-out",
           sig.string()});
  return Tirar(sig);
}

// Makes a key and a request, then has the CA sign it. `nome` serves both as the base of the file
// names and as the subject's CN. Ca and ca.key must exist by then.
void TPkiTeste::Certificado(const std::string& nome, const std::string& extensoes, fs::path& crt,
                            fs::path& key) {
  key = Pasta / (nome + ".key");
  crt = Pasta / (nome + ".crt");
  const fs::path csr = Pasta / (nome + ".csr"), ext = Pasta / (nome + ".ext");
  ExecutarOpenSsl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
           key.string(), "-out", csr.string(), "-subj", "/CN=" + nome});
  // CA:FALSE keeps the certificate from issuing others; `extensoes` follows as further lines of
  // the same file.
  EscreverArquivo(ext, "basicConstraints=CA:FALSE\n" + extensoes);
  ExecutarOpenSsl({"x509", "-req", "-in", csr.string(), "-CA", Ca.string(), "-CAkey",
           (Pasta / "ca.key").string(), "-CAcreateserial", "-out", crt.string(), "-days", "2",
           "-extfile", ext.string()});
}

TPkiTeste::TPkiTeste() {
  // The CA comes first because each Certificado call below signs with it.
  Ca = Pasta / "ca.crt";
  ExecutarOpenSsl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
           "-keyout", (Pasta / "ca.key").string(), "-out", Ca.string(), "-days", "2", "-subj",
           "/CN=CA de teste TulvoSped"});
  const std::string servidor = "extendedKeyUsage=serverAuth\nsubjectAltName=";
  // Both the name and the address are listed, so a client that checks the host accepts either form
  // of the URL.
  Certificado("localhost", servidor + "DNS:localhost,IP:127.0.0.1\n", ServidorCrt, ServidorKey);
  // Issued by the same CA but for a name that is not the loopback's: the chain verifies, and a
  // client that also checks the host refuses it.
  Certificado("outro.example", servidor + "DNS:outro.example\n", OutroHostCrt, OutroHostKey);
  Certificado("cliente de teste", "extendedKeyUsage=clientAuth\n", ClienteCrt, ClienteKey);
  RsaKey = Pasta / "rsa.key";
  RsaPub = Pasta / "rsa.pub";
  EdKey = Pasta / "ed.key";
  EdPub = Pasta / "ed.pub";
  OutraPub = Pasta / "outra.pub";
  ExecutarOpenSsl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", RsaKey.string()});
  ExecutarOpenSsl({"pkey", "-in", RsaKey.string(), "-pubout", "-out", RsaPub.string()});
  ExecutarOpenSsl({"genpkey", "-algorithm", "ed25519", "-out", EdKey.string()});
  ExecutarOpenSsl({"pkey", "-in", EdKey.string(), "-pubout", "-out", EdPub.string()});
  // Only the public half is kept in a field. What AssinarEd signs does not verify against it,
  // because it belongs to a different key.
  const fs::path outra = Pasta / "outra.key";
  ExecutarOpenSsl({"genpkey", "-algorithm", "ed25519", "-out", outra.string()});
  ExecutarOpenSsl({"pkey", "-in", outra.string(), "-pubout", "-out", OutraPub.string()});
}

// ---- Sockets ------------------------------------------------------------------

namespace {

// A listening socket on 127.0.0.1 with a free port.
int Escutar(int& porta) {
  // SSL_write has no equivalent of MSG_NOSIGNAL, so writing to a connection the client has closed
  // would otherwise end the test program. The setting holds for the whole process.
  signal(SIGPIPE, SIG_IGN);
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t t = sizeof a;
  // The port is still zero at bind, which makes the kernel choose a free one; getsockname then
  // writes the chosen port into the same structure.
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 8) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &t) != 0)
    throw std::runtime_error("servidor de teste: socket");
  porta = ntohs(a.sin_port);
  return s;
}

// The next connection, or -1 when none came within 50 ms.
int Aceitar(int s) {
  pollfd p{s, POLLIN, 0};
  // A timeout and an interrupted poll both give -1, and the callers simply go round their loop and
  // look at FParar again.
  if (poll(&p, 1, 50) <= 0) return -1;
  const int c = accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return -1;
  // Limits each blocking read or write to 5 seconds, so that a silent client cannot hold the
  // thread, and the destructor that joins it, for good.
  timeval tv{5, 0};
  setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return c;
}

std::string Minusculo(std::string s) {
  // tolower is undefined for negative values, which a plain char may hold for bytes above 127.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Returns the first match. The colon is part of the comparison, so "Host" looks for "host:" in the
// first five characters and does not match "Hostname: x". A missing header and a blank one both
// give an empty string.
std::string ValorCabecalho(const std::string& cabecalhos, const std::string& nome) {
  std::istringstream in(cabecalhos);
  std::string linha;
  const std::string procurado = Minusculo(nome) + ":";
  while (std::getline(in, linha)) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (Minusculo(linha.substr(0, procurado.size())) != procurado) continue;
    std::string v = linha.substr(procurado.size());
    const size_t i = v.find_first_not_of(" \t"), f = v.find_last_not_of(" \t");
    return i == std::string::npos ? std::string() : v.substr(i, f - i + 1);
  }
  return {};
}

}  // namespace

std::string TRequisicaoTeste::Cabecalho(const std::string& nome) const {
  return ValorCabecalho(Cabecalhos, nome);
}

// ---- HTTPS server ---------------------------------------------------------------

TServidorHttpsTeste::TServidorHttpsTeste(const fs::path& crt, const fs::path& key,
                                         TTratador tratador, TOpcoesServidorTeste opcoes)
    : FTratador(std::move(tratador)), FOpcoes(std::move(opcoes)) {
  FCtx = SSL_CTX_new(TLS_server_method());
  if (!FCtx || SSL_CTX_use_certificate_chain_file(FCtx, crt.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(FCtx, key.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("servidor de teste: certificado");
  if (FOpcoes.VersaoMinima) SSL_CTX_set_min_proto_version(FCtx, FOpcoes.VersaoMinima);
  if (FOpcoes.VersaoMaxima) SSL_CTX_set_max_proto_version(FCtx, FOpcoes.VersaoMaxima);
  if (!FOpcoes.CaClientes.empty()) {
    if (SSL_CTX_load_verify_locations(FCtx, FOpcoes.CaClientes.c_str(), nullptr) != 1)
      throw std::runtime_error("servidor de teste: CA dos clientes");
    // SSL_VERIFY_PEER alone would still admit a client that sends no certificate; the second flag
    // makes the handshake fail for it.
    SSL_CTX_set_verify(FCtx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  FSocket = Escutar(FPorta);
  FThread = std::thread([this] { Laco(); });
}

TServidorHttpsTeste::~TServidorHttpsTeste() {
  // The flag also cuts short the waits in Esperar, so the join lasts no longer than the connection
  // in progress needs to give up.
  FParar = true;
  FThread.join();
  close(FSocket);
  SSL_CTX_free(FCtx);
}

std::vector<TRequisicaoTeste> TServidorHttpsTeste::Requisicoes() const {
  std::lock_guard l(FMutex);
  return FRequisicoes;
}

std::vector<TRequisicaoTeste> TServidorHttpsTeste::Retirar() {
  std::lock_guard l(FMutex);
  // Takes the list and leaves an empty one under a single lock, so a request arriving meanwhile
  // falls into this result or the next, never both or neither.
  return std::exchange(FRequisicoes, {});
}

TServidorHttpsTeste::TTratador TServidorHttpsTeste::Respostas(
    std::map<std::string, TRespostaTeste> respostas) {
  return [respostas = std::move(respostas)](const TRequisicaoTeste& r) {
    std::string acao = r.Cabecalho("SOAPAction");
    // The action "urn:a" in quotes becomes urn:a. The length test keeps a lone quote from being
    // taken as both the opening and the closing one.
    if (acao.size() >= 2 && acao.front() == '"' && acao.back() == '"') acao = acao.substr(1, acao.size() - 2);
    auto it = acao.empty() ? respostas.end() : respostas.find(acao);
    // Reached without an action and also when the action has no entry, so a path entry can serve
    // as the fallback.
    if (it == respostas.end()) it = respostas.find(r.Caminho);
    return it == respostas.end() ? TRespostaTeste{404, "nada"} : it->second;
  };
}

// False when the server is being destroyed meanwhile.
bool TServidorHttpsTeste::Esperar(int ms) const {
  const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Sleeps in slices of 10 ms, so that even a day-long wait ends soon after FParar is set.
  while (std::chrono::steady_clock::now() < fim) {
    if (FParar) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !FParar;
}

void TServidorHttpsTeste::Laco() {
  while (!FParar) {
    const int c = Aceitar(FSocket);
    if (c < 0) continue;
    SSL* s = SSL_new(FCtx);
    SSL_set_fd(s, c);
    if (SSL_accept(s) == 1) {
      Atender(s);
      SSL_shutdown(s);
    } else {
      // A failed handshake gets no SSL_shutdown, which must not be called after a fatal error.
      ++FFalhos;
    }
    SSL_free(s);
    // OpenSSL keeps an error queue per thread; entries left by this connection could be mistaken
    // for errors of the next.
    ERR_clear_error();
    // SSL_set_fd does not hand over ownership of the descriptor, so SSL_free leaves it open.
    close(c);
  }
}

void TServidorHttpsTeste::Atender(SSL* s) {
  std::string dados;
  char buf[16384];
  size_t fim;
  // A read may bring part of the body along with the head; `fim` marks where the head ends and the
  // rest is picked up below.
  while ((fim = dados.find("\r\n\r\n")) == std::string::npos) {
    const int n = SSL_read(s, buf, sizeof buf);
    if (n <= 0) return;
    dados.append(buf, size_t(n));
  }
  TRequisicaoTeste r;
  std::istringstream linha(dados.substr(0, dados.find("\r\n")));
  linha >> r.Metodo >> r.Caminho;
  // Includes the request line, but not the CR LF that ends the last header.
  r.Cabecalhos = dados.substr(0, fim);
  if (X509* par = SSL_get1_peer_certificate(s)) {
    char sujeito[512];
    X509_NAME_oneline(X509_get_subject_name(par), sujeito, sizeof sujeito);
    r.SujeitoCliente = sujeito;
    X509_free(par);
  }
  const std::string cl = r.Cabecalho("Content-Length");
  const size_t tamanho = cl.empty() ? 0 : std::stoul(cl);
  // Starts with the body bytes that came with the head; the four skipped are the blank line's CR
  // LF CR LF.
  r.Corpo = dados.substr(fim + 4);
  while (r.Corpo.size() < tamanho) {
    const int n = SSL_read(s, buf, sizeof buf);
    if (n <= 0) return;
    r.Corpo.append(buf, size_t(n));
  }
  {
    // Recorded before any delay or answer, so a test sees requests that are answered late or
    // never. One cut off before its full length is not recorded.
    std::lock_guard l(FMutex);
    FRequisicoes.push_back(r);
  }
  if (FOpcoes.NuncaResponde) {
    Esperar(24 * 3600 * 1000);
    return;
  }
  if (FOpcoes.AtrasoMs && !Esperar(FOpcoes.AtrasoMs)) return;
  const TRespostaTeste resp = FTratador(r);
  auto escrever = [this, s](const std::string& d) {
    // SSL_write with a length of zero is undefined, so an empty text counts as written without a
    // call.
    if (FOpcoes.GotejarMs <= 0) return d.empty() || SSL_write(s, d.data(), int(d.size())) == int(d.size());
    for (const char c : d)
      if (SSL_write(s, &c, 1) != 1 || !Esperar(FOpcoes.GotejarMs)) return false;
    return true;
  };
  std::string cab = "HTTP/1.1 " + std::to_string(resp.Status) + " X\r\nContent-Type: " + resp.Tipo +
                    "\r\nConnection: close\r\n" + resp.Extras;
  // Each alternative ends with the blank line that closes the head, which is why Extras has to end
  // in CR LF.
  cab += resp.SemTamanho ? "Transfer-Encoding: chunked\r\n\r\n"
                         : "Content-Length: " + std::to_string(resp.Corpo.size()) + "\r\n\r\n";
  if (!escrever(cab)) return;
  for (size_t i = 0; i < resp.Corpo.size(); i += 16384) {
    const std::string parte = resp.Corpo.substr(i, 16384);
    if (resp.SemTamanho) {
      char h[32];
      std::snprintf(h, sizeof h, "%zx\r\n", parte.size());
      if (!escrever(h + parte + "\r\n")) return;
    } else if (!escrever(parte)) {
      return;
    }
  }
  if (resp.SemTamanho) escrever("0\r\n\r\n");
}

// ---- CONNECT proxy ----------------------------------------------------------------

TProxyConnectTeste::TProxyConnectTeste(std::string autorizacao)
    : FAutorizacao(std::move(autorizacao)) {
  FSocket = Escutar(FPorta);
  FThread = std::thread([this] { Laco(); });
}

TProxyConnectTeste::~TProxyConnectTeste() {
  FParar = true;
  FThread.join();
  close(FSocket);
}

std::vector<std::string> TProxyConnectTeste::Pedidos() const {
  std::lock_guard l(FMutex);
  return FPedidos;
}

void TProxyConnectTeste::Laco() {
  while (!FParar) {
    const int c = Aceitar(FSocket);
    if (c < 0) continue;
    Tunel(c);
    close(c);
  }
}

void TProxyConnectTeste::Tunel(int cliente) {
  std::string dados;
  char buf[16384];
  size_t fim;
  while ((fim = dados.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = recv(cliente, buf, sizeof buf, 0);
    if (n <= 0) return;
    dados.append(buf, size_t(n));
  }
  const std::string cabeca = dados.substr(0, fim);
  {
    // Kept before the checks below, so refused requests are in the record too.
    std::lock_guard l(FMutex);
    FPedidos.push_back(cabeca);
  }
  auto responder = [cliente](const std::string& s) { send(cliente, s.data(), s.size(), MSG_NOSIGNAL); };
  std::istringstream linha(cabeca.substr(0, cabeca.find("\r\n")));
  std::string metodo, alvo;
  linha >> metodo >> alvo;
  // In "localhost:8443" the colon is at 9, giving the host localhost and the port 8443. Without a
  // colon the request is refused.
  const size_t dois = alvo.rfind(':');
  const std::string host = alvo.substr(0, dois);
  if (metodo != "CONNECT" || dois == std::string::npos || (host != "127.0.0.1" && host != "localhost")) {
    responder("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  if (!FAutorizacao.empty() && ValorCabecalho(cabeca, "Proxy-Authorization") != FAutorizacao) {
    responder("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"t\"\r\n"
              "Content-Length: 0\r\n\r\n");
    return;
  }
  const int destino = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Either accepted host leads to the loopback address; no name is resolved.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(std::stoi(alvo.substr(dois + 1))));
  if (destino < 0 || connect(destino, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (destino >= 0) close(destino);
    responder("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  responder("HTTP/1.1 200 Connection established\r\n\r\n");
  // Bytes the client sent right behind its head, such as the start of a TLS handshake, are already
  // in `dados` and would be lost to the tunnel if not forwarded here.
  const std::string resto = dados.substr(fim + 4);
  if (!resto.empty()) send(destino, resto.data(), resto.size(), MSG_NOSIGNAL);
  pollfd p[2] = {{cliente, POLLIN, 0}, {destino, POLLIN, 0}};
  while (!FParar) {
    if (poll(p, 2, 50) <= 0) continue;
    bool fechou = false;
    for (int i = 0; i < 2 && !fechou; ++i) {
      // A hang-up or error also goes to recv, which still delivers pending bytes before it reports
      // the end.
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
      // `1 - i` is the opposite side. The end of either side, or a send that takes fewer than n
      // bytes, ends the whole tunnel.
      fechou = n <= 0 || send(p[1 - i].fd, buf, size_t(n), MSG_NOSIGNAL) != n;
    }
    if (fechou) break;
  }
  // Only the outgoing socket is closed here; Laco owns and closes the client's.
  close(destino);
}

}  // namespace tv::testing
