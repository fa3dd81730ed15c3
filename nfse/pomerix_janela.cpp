// The library's certificate dialog is a window where a desktop is present:
// loading the library puts the GTK forms (platform/ui/gtk_ui.h) in front of
// the console, which still answers every status line and every call made
// without a desktop, or from another thread than the one that first opened
// a window. Only the shared library carries this, so that the static
// archives (and their tests) keep the console unless they ask otherwise.
#include <memory>

#include "platform/ui/gtk_ui.h"

namespace {

const bool kJanelas = [] {
  tv::ui::Instalar(std::make_shared<tv::ui::TGtkUI>());
  return true;
}();

}  // namespace
