#include "platform/http/http_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "helpers/core_types.h"

namespace tv::http {

namespace fs = std::filesystem;

const char* const kMsgCancelado = "Transferência cancelada pelo usuário";

namespace {

struct TCurlFechar {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using TCurl = std::unique_ptr<CURL, TCurlFechar>;

TCurl Novo(std::string_view url, const TOpcoes& o) {
  static std::once_flag uma;
  std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  TCurl c(curl_easy_init());
  if (!c) throw Exception("Não foi possível iniciar o cliente HTTP");
  const std::string u(url);
  CURL* h = c.get();
  curl_easy_setopt(h, CURLOPT_URL, u.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, o.SegundosConexao);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, o.SegundosParado);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "TulvoSped");
  if (!o.CertificadoCA.empty()) {
    // Replaces the bundle file only; the system's folder of trust anchors stays in use.
    curl_easy_setopt(h, CURLOPT_CAINFO, o.CertificadoCA.c_str());
  }
  return c;
}

[[noreturn]] void Falha(CURLcode r, const char* erro, std::string_view url) {
  std::string m = *erro ? std::string(erro) : std::string(curl_easy_strerror(r));
  throw Exception("Falha na comunicação com " + std::string(url) + ": " + m);
}

void VerificarStatus(CURL* h, std::string_view url) {
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299)
    throw Exception("O servidor " + std::string(url) + " respondeu com o status " + std::to_string(status));
}

struct TCorpo {
  std::string dados;
  size_t limite;
  bool excedeu = false;
};

size_t GuardarCorpo(char* p, size_t t, size_t n, void* u) {
  auto* c = static_cast<TCorpo*>(u);
  if (c->dados.size() + t * n > c->limite) {
    c->excedeu = true;
    return 0;
  }
  c->dados.append(p, t * n);
  return t * n;
}

struct TArquivo {
  int fd;
  int erro = 0;
};

size_t GravarArquivo(char* p, size_t t, size_t n, void* u) {
  auto* a = static_cast<TArquivo*>(u);
  size_t feito = 0;
  while (feito < t * n) {
    ssize_t w = ::write(a->fd, p + feito, t * n - feito);
    if (w < 0) {
      if (errno == EINTR) continue;
      a->erro = errno;
      return 0;
    }
    feito += size_t(w);
  }
  return feito;
}

struct TEstadoProgresso {
  CURL* h;
  const TProgresso* progresso;
  int64_t ultimo = -1;
  bool cancelado = false;
};

int AoProgredir(void* u, curl_off_t, curl_off_t recebidos, curl_off_t, curl_off_t) {
  auto* e = static_cast<TEstadoProgresso*>(u);
  if (!*e->progresso || recebidos == e->ultimo) return 0;
  e->ultimo = recebidos;
  curl_off_t total = -1;
  curl_easy_getinfo(e->h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
  if (!(*e->progresso)(int64_t(recebidos), total > 0 ? int64_t(total) : -1)) {
    e->cancelado = true;
    return 1;
  }
  return 0;
}

}  // namespace

TEndereco AnalisarEndereco(std::string_view url) {
  TEndereco r;
  CURLU* u = curl_url();
  if (!u) return r;
  const std::string s(url);
  if (curl_url_set(u, CURLUPART_URL, s.c_str(), 0) == CURLUE_OK) {
    auto parte = [&](CURLUPart p, std::string& out, unsigned flags = 0) {
      char* v = nullptr;
      if (curl_url_get(u, p, &v, flags) == CURLUE_OK && v) {
        out = v;
        curl_free(v);
        return true;
      }
      return false;
    };
    r.Valido = parte(CURLUPART_SCHEME, r.Esquema) && parte(CURLUPART_HOST, r.Host);
    parte(CURLUPART_PORT, r.Porta, CURLU_DEFAULT_PORT);
    parte(CURLUPART_PATH, r.Caminho);
    for (char& c : r.Esquema) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : r.Host) c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  curl_url_cleanup(u);
  return r;
}

std::string PostJson(std::string_view url, std::string_view json, const TOpcoes& opcoes, size_t limite) {
  TCurl c = Novo(url, opcoes);
  CURL* h = c.get();
  char erro[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
  curl_slist* cab = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
  cab = curl_slist_append(cab, "Accept: application/json");
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> guarda(cab, curl_slist_free_all);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, cab);
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, json.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(json.size()));
  TCorpo corpo{{}, limite};
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, GuardarCorpo);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &corpo);
  const CURLcode r = curl_easy_perform(h);
  if (corpo.excedeu) throw Exception("A resposta de " + std::string(url) + " é grande demais");
  if (r != CURLE_OK) Falha(r, erro, url);
  VerificarStatus(h, url);
  return std::move(corpo.dados);
}

void Baixar(std::string_view url, const fs::path& destino, const TOpcoes& opcoes,
            const TProgresso& progresso) {
  const int fd = ::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    throw Exception("Não foi possível criar " + destino.string() + ": " + std::strerror(errno));
  TArquivo arq{fd};
  try {
    TCurl c = Novo(url, opcoes);
    CURL* h = c.get();
    char erro[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, GravarArquivo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &arq);
    TEstadoProgresso estado{h, &progresso, 0};  // 0 bytes are reported before the transfer
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, AoProgredir);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &estado);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (progresso && !progresso(0, -1)) throw Exception(kMsgCancelado);
    const CURLcode r = curl_easy_perform(h);
    if (estado.cancelado) throw Exception(kMsgCancelado);
    if (arq.erro)
      throw Exception("Erro ao gravar " + destino.string() + ": " + std::strerror(arq.erro));
    if (r != CURLE_OK) Falha(r, erro, url);
    VerificarStatus(h, url);
    if (::fsync(fd) != 0)
      throw Exception("Erro ao gravar " + destino.string() + ": " + std::strerror(errno));
    curl_off_t total = -1, recebidos = 0;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &recebidos);
    if (progresso && recebidos != estado.ultimo && !progresso(recebidos, total > 0 ? total : -1))
      throw Exception(kMsgCancelado);
    ::close(fd);
  } catch (...) {
    ::close(fd);
    ::unlink(destino.c_str());
    throw;
  }
}

}  // namespace tv::http
