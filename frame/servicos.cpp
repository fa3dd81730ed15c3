/*
 * Queries and controls services through the platform's manager, turning its results and exceptions
 * into the program's own codes. StatusServico passes an empty computer name, so it asks about this
 * machine.
 */
#include "frame/servicos.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/process/service_manager.h"

int32_t TServico::fncGetStatusWinService(std::string_view servico, std::string_view computador) {
  if (!computador.empty()) {
    char nome[256] = {};
    // One byte less than the zeroed buffer, so the name stays terminated even if it is cut.
    gethostname(nome, sizeof nome - 1);
    if (computador != nome && computador != "localhost" && computador != ".") return -2;
  }
  return tv::process::GerenciadorServicos().Estado(servico);
}

TStatusServico TManipularServicos::StatusServico(std::string_view nome, int esperaMs) {
  // Zero or a negative wait asks at once.
  if (esperaMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(esperaMs));
  switch (TServico::fncGetStatusWinService(nome, "")) {
    case 4: return TStatusServico::mExecutando;
    case 1:
    case 7: return TStatusServico::mParado;
    case -1: return TStatusServico::mNaoInstalado;
    default: return TStatusServico::mErroDesconhecido;
  }
}

int32_t TManipularServicos::Servico(TAcao acao, std::string_view nome, const std::string& exe,
                                    int32_t, bool silencioso) {
  auto& g = tv::process::GerenciadorServicos();
  bool ok = false;
  try {
    switch (acao) {
      case TAcao::mInstalar: ok = g.Instalar(exe, silencioso); break;
      case TAcao::mDesinstalar: ok = g.Desinstalar(exe, silencioso); break;
      case TAcao::mIniciar: ok = g.Iniciar(nome); break;
      case TAcao::mParar: ok = g.Parar(nome); break;
    }
  } catch (...) {
    // An exception counts as a request that was not started.
    ok = false;
  }
  // Here -1 is success, unlike in the state query, where it means not installed.
  return ok ? -1 : -2;
}
