#pragma once
// The service manager behind the service helpers. States are numbered as the
// service helpers expect: 1 stopped, 2 start pending, 3 stop pending,
// 4 running, 5 continue pending, 6 pause pending, 7 paused; -2 the manager
// cannot be asked, -1 no such service (or a name that is refused), 0 the
// query failed.
#include <memory>
#include <string>
#include <string_view>

namespace tv::process {

// Service names are letters, digits and "_.@-" only.
bool NomeServicoValido(std::string_view nome);

class IGerenciadorServicos {
 public:
  virtual ~IGerenciadorServicos() = default;
  virtual int Estado(std::string_view servico) = 0;
  // Start the request and return at once; false when it could not be started.
  virtual bool Iniciar(std::string_view servico) = 0;
  virtual bool Parar(std::string_view servico) = 0;
  // The service executable installs or removes itself ("/install", "/uninstall").
  virtual bool Instalar(const std::string& executavel, bool silencioso) = 0;
  virtual bool Desinstalar(const std::string& executavel, bool silencioso) = 0;
};

// systemd through systemctl, started with an argument vector.
class TGerenciadorSystemd : public IGerenciadorServicos {
 public:
  int Estado(std::string_view servico) override;
  bool Iniciar(std::string_view servico) override;
  bool Parar(std::string_view servico) override;
  bool Instalar(const std::string& executavel, bool silencioso) override;
  bool Desinstalar(const std::string& executavel, bool silencioso) override;
  // The state number for systemctl's LoadState and ActiveState values.
  static int EstadoDe(std::string_view loadState, std::string_view activeState);
};

// The manager the program uses (systemd until another is installed).
IGerenciadorServicos& GerenciadorServicos();
std::shared_ptr<IGerenciadorServicos> InstalarGerenciadorServicos(
    std::shared_ptr<IGerenciadorServicos> gerenciador);

}  // namespace tv::process
