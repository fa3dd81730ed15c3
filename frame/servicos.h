#pragma once
// Service helpers over the platform's service manager (systemd here).
#include <cstdint>
#include <string>
#include <string_view>

enum class TAcao { mInstalar, mDesinstalar, mIniciar, mParar };
enum class TStatusServico { mErroDesconhecido, mNaoInstalado, mExecutando, mParado, mPausado };

class TServico {
 public:
  // 1..7 the service's state, -2 the manager cannot be asked (also for a
  // computer other than this one), -1 no such service or a refused name,
  // 0 the query failed.
  static int32_t fncGetStatusWinService(std::string_view sWinService,
                                        std::string_view sComputerName);
};

class TManipularServicos {
 public:
  // Waits `esperaMs`, then maps the state: 4 running; 1 and 7 (paused) stopped;
  // -1 not installed; a manager that cannot be asked (-2), a failed query
  // and the pending states are unknown, never "stopped".
  static TStatusServico StatusServico(std::string_view pNomeServico, int esperaMs = 300);
  // Starts the request and returns at once: -1, or -2 when it could not be
  // started (a refused name included). pJanela has no meaning here.
  static int32_t Servico(TAcao pAcao, std::string_view pNomeSvc, const std::string& pPathExe,
                         int32_t pJanela, bool pSilent);
};
