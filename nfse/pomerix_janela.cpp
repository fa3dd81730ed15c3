// The library's certificate dialog is a window where a desktop is present.
// Loading the library puts this interface in front of the console: status
// lines and dialogs stay on the console, and a form opened while DISPLAY or
// WAYLAND_DISPLAY is set goes to the GTK module libPomerixJanelas.so
// (nfse/janelas_modulo.cpp), loaded once, from the library's own folder only
// (never through the library search path). Without the module, or without
// GTK 3 on the machine, the console answers as it does headless; the module
// itself falls back to the console when GTK cannot open the display or the
// call comes from another thread than GTK's.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>

#include "platform/ui/formulario.h"
#include "platform/ui/ui.h"

namespace {

using tv::ui::IUserInterface;

constexpr const char* kModulo = "libPomerixJanelas.so";
// Any object of the library: its address names the library's file.
const char kMarcador = 0;

bool Definida(const char* nome) {
  const char* v = std::getenv(nome);
  return v && *v;
}

class TJanelasSobDemanda : public IUserInterface {
 public:
  void Status(std::string_view texto) override { FConsole.Status(texto); }
  bool Progresso(std::string_view texto) override { return FConsole.Progresso(texto); }
  // A box or a choice is a window only inside a form the module shows.
  tv::ui::TResposta Mostrar(const tv::ui::TDialogo& d) override {
    IUserInterface* j = Carregado();
    return j ? j->Mostrar(d) : FConsole.Mostrar(d);
  }
  int Escolher(std::string_view titulo, const std::vector<std::string>& itens, int inicial) override {
    IUserInterface* j = Carregado();
    return j ? j->Escolher(titulo, itens, inicial) : FConsole.Escolher(titulo, itens, inicial);
  }
  tv::ui::TResultadoModal MostrarModal(tv::ui::TFormulario& f) override {
    IUserInterface* j = Janelas();
    return j ? j->MostrarModal(f) : FConsole.MostrarModal(f);
  }

 private:
  IUserInterface* Carregado() {
    std::lock_guard<std::mutex> trava(FMutex);
    return FJanelas;
  }
  // The module where a desktop may be present; null without one or without the module.
  IUserInterface* Janelas() {
    if (!Definida("DISPLAY") && !Definida("WAYLAND_DISPLAY")) return nullptr;
    std::lock_guard<std::mutex> trava(FMutex);
    if (!FTentado) {
      FTentado = true;
      FJanelas = Carregar();
    }
    return FJanelas;
  }
  static IUserInterface* Carregar() {
    Dl_info info{};
    if (!dladdr(&kMarcador, &info) || !info.dli_fname) return nullptr;
    const std::filesystem::path modulo = std::filesystem::path(info.dli_fname).parent_path() / kModulo;
    void* h = dlopen(modulo.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      // Said once: the dialog then closes as it does without a desktop.
      const char* erro = dlerror();
      std::cerr << "Pomerix: sem janelas (" << (erro ? erro : modulo.string()) << ")" << std::endl;
      return nullptr;
    }
    using TCriar = IUserInterface* (*)();
    auto criar = reinterpret_cast<TCriar>(dlsym(h, "PomerixJanelasCriar"));
    return criar ? criar() : nullptr;
  }

  tv::ui::TConsoleUI FConsole;
  std::mutex FMutex;
  bool FTentado = false;
  IUserInterface* FJanelas = nullptr;
};

const bool kJanelas = [] {
  tv::ui::Instalar(std::make_shared<TJanelasSobDemanda>());
  return true;
}();

}  // namespace
