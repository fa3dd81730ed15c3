// The library's exported calls and their common frame: texts converted at
// the boundary, one component per call freed on every path, and no
// exception ever leaving a call.
#include "nfse/pomerix.h"

#include <cstring>
#include <exception>
#include <string>

#include "helpers/win1252.h"
#include "nfse/nfse_biblioteca.h"

#define POMERIX_EXPORTA __attribute__((visibility("default")))

namespace {

std::string Entrada(const char* texto) { return texto ? tv::Win1252ToUtf8(texto) : std::string(); }

void Saida(char* buffer, const std::string& texto) {
  if (!buffer) return;
  const std::string bytes = tv::Utf8ToWin1252(texto);
  std::memcpy(buffer, bytes.data(), bytes.size());
  buffer[bytes.size()] = '\0';
}

std::string Mensagem(const std::exception_ptr& erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Erro desconhecido";
  }
}

// Runs the call's body; a failure becomes the result 0 and the failure's
// message handed to aoFalhar. Nothing escapes, not even a failing handler.
template <class Corpo, class Falha>
int32_t Cercar(Corpo&& corpo, Falha&& aoFalhar) noexcept {
  try {
    return corpo();
  } catch (...) {
    try {
      aoFalhar(Mensagem(std::current_exception()));
    } catch (...) {
    }
    return 0;
  }
}

[[noreturn]] void NaoDisponivel(const char* chamada) {
  throw Exception(std::string("A operação ") + chamada + " ainda não está disponível nesta versão da biblioteca");
}

// A call that talks to a web service: one configured component, cleared and
// freed before the call returns.
template <class Uso>
int32_t ComComponente(Uso&& uso) {
  auto componente = NFSeBiblioteca::CriarComponenteNFSe();
  struct TLimpar {
    TZAVaNFSe& c;
    ~TLimpar() { c.NotasFiscais().Clear(); }
  } limpar{*componente};
  return uso(*componente);
}

}  // namespace

extern "C" {

POMERIX_EXPORTA int32_t POMERIX_CHAMADA EnviarSincrono(const char* arquivoRps, char* caminhoNFSe, char* id,
                                                        char* dataEmissao, char* numero, char* mensagem) {
  return Cercar(
      [&]() -> int32_t {
        (void)Entrada(arquivoRps);
        return ComComponente([](TZAVaNFSe&) -> int32_t { NaoDisponivel("EnviarSincrono"); });
      },
      [&](const std::string& msg) {
        NFSeBiblioteca::EscreverLogDll(msg);
        for (char* b : {caminhoNFSe, id, dataEmissao, numero}) Saida(b, "");
        Saida(mensagem, msg);
      });
}

POMERIX_EXPORTA int32_t POMERIX_CHAMADA CancelarNFSe(const char* arquivoNFSe, char* dataHora, char* digest,
                                                      char* arquivoRetorno, char* mensagem) {
  (void)dataHora, (void)digest, (void)arquivoRetorno;
  return Cercar(
      [&]() -> int32_t {
        (void)Entrada(arquivoNFSe);
        return ComComponente([](TZAVaNFSe&) -> int32_t { NaoDisponivel("CancelarNFSe"); });
      },
      [&](const std::string& msg) { Saida(mensagem, msg); });
}

POMERIX_EXPORTA int32_t POMERIX_CHAMADA ConsultarNFSePorRPS(const char* arquivoRps, char* id, char* dataEmissao,
                                                             char* numero, char* caminhoNFSe, char* mensagem) {
  (void)id, (void)dataEmissao, (void)numero, (void)caminhoNFSe;
  return Cercar(
      [&]() -> int32_t {
        (void)Entrada(arquivoRps);
        return ComComponente([](TZAVaNFSe&) -> int32_t { NaoDisponivel("ConsultarNFSePorRPS"); });
      },
      [&](const std::string& msg) { Saida(mensagem, msg); });
}

// Until the certificate dialog is built the call answers as a cancelled
// dialog (1, both outputs empty), so that no host takes a selection for
// confirmed.
POMERIX_EXPORTA int32_t POMERIX_CHAMADA SelecionarCertificado(char* numeroSerie, char* validade) {
  return Cercar(
      [&]() -> int32_t {
        Saida(numeroSerie, "");
        Saida(validade, "");
        return 1;
      },
      [](const std::string&) {});
}

}  // extern "C"
