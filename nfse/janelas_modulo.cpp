// libPomerixJanelas.so: the GTK 3 forms (platform/ui/gtk_ui.h) as a module
// that libPomerix.so loads from its own folder only when a form opens where
// a desktop is present (nfse/pomerix_janela.cpp), so that the library itself
// needs no GTK and a headless host never loads it. Its one export hands out
// the module's interface, which is also this module's own current interface:
// the boxes a form opens from here are windows too.
#include <memory>

#include "platform/ui/gtk_ui.h"

extern "C" __attribute__((visibility("default"))) tv::ui::IUserInterface* PomerixJanelasCriar() {
  static const std::shared_ptr<tv::ui::IUserInterface> ui = [] {
    auto u = std::make_shared<tv::ui::TGtkUI>();
    tv::ui::Instalar(u);
    return u;
  }();
  return ui.get();
}
