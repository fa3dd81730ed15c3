// The library's exported calls: texts converted at the boundary, the call's
// body in NFSeChamadas, and no exception ever leaving a call.
#include "nfse/pomerix.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "helpers/win1252.h"
#include "nfse/nfse_chamadas.h"

#define POMERIX_EXPORTA __attribute__((visibility("default")))

namespace {

std::string Entrada(const char* texto) { return texto ? tv::Win1252ToUtf8(texto) : std::string(); }

// One output buffer of the host and the size it holds, zero included.
struct TBuffer {
  char* buffer;
  size_t tamanho = POMERIX_TAM_TEXTO;
  bool mensagem = false;
};

TBuffer Mensagem(char* buffer) { return {buffer, POMERIX_TAM_MENSAGEM, true}; }

// Writes the text into the host's buffer, never past its size: Windows-1252
// has one byte per character, so any cut falls between characters; a cut
// message says so with "...".
void Saida(const TBuffer& destino, const std::string& texto) {
  if (!destino.buffer || destino.tamanho == 0) return;
  std::string bytes = tv::Utf8ToWin1252(texto);
  const size_t cabe = destino.tamanho - 1;
  if (bytes.size() > cabe) {
    bytes.resize(cabe);
    if (destino.mensagem && cabe >= 3) bytes.replace(cabe - 3, 3, "...");
  }
  std::memcpy(destino.buffer, bytes.data(), bytes.size());
  destino.buffer[bytes.size()] = '\0';
}

// Copies the outputs the call wrote into the caller's buffers, in order.
int32_t Entregar(const NFSeChamadas::TSaidas& s, std::initializer_list<TBuffer> buffers) noexcept {
  try {
    size_t i = 0;
    for (const TBuffer& b : buffers) {
      if (i < s.Textos.size() && s.Textos[i]) Saida(b, *s.Textos[i]);
      ++i;
    }
    return s.Resultado;
  } catch (...) {
    return 0;
  }
}

template <class Corpo>
int32_t Cercar(Corpo&& corpo, std::initializer_list<TBuffer> buffers) noexcept {
  try {
    return Entregar(corpo(), buffers);
  } catch (...) {
    return 0;
  }
}

}  // namespace

extern "C" {

POMERIX_EXPORTA int32_t POMERIX_CHAMADA EnviarSincrono(const char* arquivoRps, char* caminhoNFSe, char* id,
                                                        char* dataEmissao, char* numero, char* mensagem) {
  return Cercar([&] { return NFSeChamadas::EnviarSincrono(Entrada(arquivoRps)); },
                {{caminhoNFSe}, {id}, {dataEmissao}, {numero}, Mensagem(mensagem)});
}

POMERIX_EXPORTA int32_t POMERIX_CHAMADA CancelarNFSe(const char* arquivoNFSe, char* dataHora, char* digest,
                                                      char* arquivoRetorno, char* mensagem) {
  return Cercar([&] { return NFSeChamadas::CancelarNFSe(Entrada(arquivoNFSe)); },
                {{dataHora}, {digest}, {arquivoRetorno}, Mensagem(mensagem)});
}

POMERIX_EXPORTA int32_t POMERIX_CHAMADA ConsultarNFSePorRPS(const char* arquivoRps, char* id, char* dataEmissao,
                                                             char* numero, char* caminhoNFSe, char* mensagem) {
  return Cercar([&] { return NFSeChamadas::ConsultarNFSePorRPS(Entrada(arquivoRps)); },
                {{id}, {dataEmissao}, {numero}, {caminhoNFSe}, Mensagem(mensagem)});
}

POMERIX_EXPORTA int32_t POMERIX_CHAMADA SelecionarCertificado(char* numeroSerie, char* validade) {
  return Cercar([&] { return NFSeChamadas::SelecionarCertificado(); }, {{numeroSerie}, {validade}});
}

}  // extern "C"
