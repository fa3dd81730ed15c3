#pragma once
// The self-update's HTTPS calls, over the request layer of http_requisicao.h.
// Only https addresses are spoken; the server's certificate chain and host
// name are always verified (against the system's trust store plus an optional
// CA file). Redirects are not followed. Failures raise Exception with a
// Portuguese message that never holds a request or answer body.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tv::http {

struct TOpcoes {
  std::filesystem::path CertificadoCA;  // extra trust anchors (PEM); empty: system store only
  long SegundosConexao = 30;
  // A transfer slower than 1 byte/s for this long is abandoned.
  long SegundosParado = 60;
};

// The parts of an address; Valido false when it cannot be read.
struct TEndereco {
  bool Valido = false;
  std::string Esquema, Host, Porta, Caminho;
};
TEndereco AnalisarEndereco(std::string_view url);

// POSTs `json` (Content-Type application/json) and returns the answer's body
// (at most `limite` bytes). Any status but 2xx is a failure.
std::string PostJson(std::string_view url, std::string_view json, const TOpcoes& opcoes,
                     size_t limite = 16 << 20);

// Progress: bytes received and the announced size (-1 when the server gives
// none). Returning false cancels the transfer.
using TProgresso = std::function<bool(int64_t recebidos, int64_t total)>;

// GETs `url` into the file `destino` (created with O_EXCL, mode 0600; removed
// again on failure). Any status but 2xx, a cancellation or a short body is a
// failure. The progress is called at the start and whenever more bytes arrived.
void Baixar(std::string_view url, const std::filesystem::path& destino, const TOpcoes& opcoes,
            const TProgresso& progresso = {});

// The text of a cancelled transfer.
extern const char* const kMsgCancelado;

}  // namespace tv::http
