#pragma once
// Forms drawn with GTK 3 where a desktop is present: a form
// (IUserInterface::MostrarModal) becomes a window with its controls at their
// places, and what it opens while it is open (a choice, a list in a dialog
// of its own; an error box, a message box) becomes a window too. Status
// lines, download progress and the dialogs of callers without a form stay on
// the console below it, so that no other call starts waiting for a click;
// and so does everything when no window can be shown:
// - neither DISPLAY nor WAYLAND_DISPLAY is set, or GTK cannot open it
//   (a headless process: the console closes a form as cancelled);
// - the call comes from another thread than the one that first opened a
//   window (GTK belongs to one thread for the life of the process).
// The limit it cannot see: the calling thread must not be running another
// toolkit's event loop (Qt, GTK 2 or 4, ...). A GTK 3 host is fine: the
// window runs its own loop nested in the host's.
//
// Only the module libPomerixJanelas.so links it, which the shared library
// loads when a form opens on a desktop: GTK never reaches TulvoSped, nor a
// headless host of the library.
#include <memory>

#include "platform/ui/ui.h"

namespace tv::ui {

class TGtkUI : public IUserInterface {
 public:
  // `console`: what answers without a window (a TConsoleUI when null).
  explicit TGtkUI(std::shared_ptr<IUserInterface> console = nullptr);

  // Whether a window can be shown from this thread now (opens GTK once).
  static bool JanelaDisponivel();

  void Status(std::string_view texto) override;
  TResposta Mostrar(const TDialogo& dialogo) override;
  bool Progresso(std::string_view texto) override;
  TResultadoModal MostrarModal(TFormulario& formulario) override;
  int Escolher(std::string_view titulo, const std::vector<std::string>& itens, int inicial) override;

 private:
  std::shared_ptr<IUserInterface> FConsole;
};

}  // namespace tv::ui
