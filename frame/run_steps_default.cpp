// The program's run steps. Each subsystem replaces its own placeholder below
// with its real step (and adds its #include); nothing else in the frame
// changes. Until then: no data module, no update, an empty tree, and a
// loading that only sets the writer's period, so the run writes the minimal
// file through the real writer.
#include "efd_writer/zava_spedfiscal.h"
#include "frame/tulvo_run_steps.h"
#include "helpers/date_time.h"

TTulvoRunSteps PassosPadrao() {
  TTulvoRunSteps p;

  // ---- ERP data module (reads "SERVIDOR.INI") ----
  p.CriarModuloDados = [](const std::filesystem::path&) -> std::shared_ptr<void> {
    return nullptr;
  };

  // ---- self-update check ----
  p.AtualizarVersao = [](const std::filesystem::path&) { return false; };

  // ---- import (EFD reader; it runs the block K builder once at its end) ----
  p.Importar = [](const std::filesystem::path&, int, TDateTime) { return ArvoreVazia(); };
  // ---- block K builder (installed into the importer) ----

  // ---- loading into the writer ----
  p.Carregar = [](TZAVaSPEDFiscal& escritor, Tsped_fiscal*, int, TDateTime data) {
    escritor.SetDT_INI(tv::StartOfTheMonth(data));
    escritor.SetDT_FIN(tv::DateOf(tv::EndOfTheMonth(data)));
  };

  return p;
}
