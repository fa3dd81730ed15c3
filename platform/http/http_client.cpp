/*
 * Builds requests from the caller's options, runs them through `Executar` and turns its failures
 * into Exception. `PostJson` holds the answer in memory up to a limit, while `Baixar` streams it
 * into a new file that stays only after complete success. Both check the status after the
 * transfer, because `Executar` returns normally whatever the status is. `AnalisarEndereco` only
 * splits an address and uses no network.
 */
#include "platform/http/http_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "helpers/core_types.h"
#include "platform/http/http_requisicao.h"

namespace tv::http {

namespace fs = std::filesystem;

const char* const kMsgCancelado = "Transferência cancelada pelo usuário";

namespace {

TRequisicao Base(std::string_view url, const TOpcoes& o) {
  TRequisicao r;
  r.Url = std::string(url);
  r.CaExtra = o.CertificadoCA;
  r.MsConexao = o.SegundosConexao * 1000;
  r.MsParado = o.SegundosParado * 1000;
  r.AgenteUsuario = "TulvoSped";
  return r;
}

[[noreturn]] void Falha(const EFalhaHttp& f, std::string_view url) {
  throw Exception("Falha na comunicação com " + std::string(url) + ": " + f.Message());
}

// Redirects are not followed, so a 302 ends here as a failure just like a 404.
void VerificarStatus(long status, std::string_view url) {
  if (status < 200 || status > 299)
    throw Exception("O servidor " + std::string(url) + " respondeu com o status " + std::to_string(status));
}

}  // namespace

TEndereco AnalisarEndereco(std::string_view url) {
  TEndereco r;
  CURLU* u = curl_url();
  if (!u) return r;
  const std::string s(url);
  // With no flags set, text without a scheme is refused; Valido then stays false and the parts
  // empty.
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
    // The flag supplies the scheme's usual port when the address names none, 443 for https.
    parte(CURLUPART_PORT, r.Porta, CURLU_DEFAULT_PORT);
    parte(CURLUPART_PATH, r.Caminho);
    for (char& c : r.Esquema) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : r.Host) c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  curl_url_cleanup(u);
  return r;
}

std::string PostJson(std::string_view url, std::string_view json, const TOpcoes& opcoes, size_t limite) {
  TRequisicao r = Base(url, opcoes);
  r.Metodo = "POST";
  r.Corpo = std::string(json);
  r.Cabecalhos = {"Content-Type: application/json; charset=utf-8", "Accept: application/json"};
  r.LimiteCorpo = limite;
  TResposta resp;
  try {
    resp = Executar(r);
  } catch (const EFalhaHttp& f) {
    if (f.Tipo == TFalha::CorpoGrande)
      throw Exception("A resposta de " + std::string(url) + " é grande demais");
    Falha(f, url);
  }
  VerificarStatus(resp.Status, url);
  // A member of a local is not moved implicitly by return; without the move the body would be
  // copied.
  return std::move(resp.Corpo);
}

void Baixar(std::string_view url, const fs::path& destino, const TOpcoes& opcoes,
            const TProgresso& progresso) {
  // An existing name makes the open fail. That happens before the try, so the catch below never
  // unlinks a file that this call did not create.
  const int fd = ::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    throw Exception("Não foi possível criar " + destino.string() + ": " + std::strerror(errno));
  try {
    int erroGravacao = 0;
    int64_t ultimo = 0, anunciado = -1;  // 0 bytes are reported before the transfer
    TRequisicao r = Base(url, opcoes);
    // write may take only part of the piece, so the loop goes on from `feito`. The false ends the
    // transfer, and `erroGravacao` carries the cause to the catch around `Executar`.
    r.Destino = [fd, &erroGravacao](const char* p, size_t n) {
      size_t feito = 0;
      while (feito < n) {
        const ssize_t w = ::write(fd, p + feito, n - feito);
        if (w < 0) {
          if (errno == EINTR) continue;
          erroGravacao = errno;
          return false;
        }
        feito += size_t(w);
      }
      return true;
    };
    if (progresso) {
      r.Progresso = [&](int64_t recebidos, int64_t total) {
        // Noted even when the count has not changed, since the final report needs the announced
        // size.
        anunciado = total;
        if (recebidos == ultimo) return true;
        ultimo = recebidos;
        return progresso(recebidos, total);
      };
      if (!progresso(0, -1)) throw Exception(kMsgCancelado);
    }
    TResposta resp;
    try {
      resp = Executar(r);
    } catch (const EFalhaHttp& f) {
      if (f.Tipo == TFalha::Cancelada) throw Exception(kMsgCancelado);
      if (erroGravacao)
        throw Exception("Erro ao gravar " + destino.string() + ": " + std::strerror(erroGravacao));
      Falha(f, url);
    }
    // The body of a refused answer is already in the file by now; the exception gets it removed.
    VerificarStatus(resp.Status, url);
    if (::fsync(fd) != 0)
      throw Exception("Erro ao gravar " + destino.string() + ": " + std::strerror(errno));
    const off_t total = ::lseek(fd, 0, SEEK_END);
    // The last bytes may have had no progress call of their own, so the total is reported unless
    // it was the last count told. Returning false here still cancels and removes the file.
    if (progresso && total != ultimo && !progresso(total, anunciado)) throw Exception(kMsgCancelado);
    ::close(fd);
  } catch (...) {
    ::close(fd);
    ::unlink(destino.c_str());
    throw;
  }
}

}  // namespace tv::http
