/*
 * Implements the interface slot and two ways of answering without windows: a console that prints
 * to standard error, and a script that records and replays. Callers reach the current interface
 * through the slot, which starts with a console and can be swapped at run time. Whether a dialog
 * counts as a question decides its answer in both classes. Forms are opened, optionally driven by
 * a script, and then closed through their cancel button if still open.
 */
#include "platform/ui/ui.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "platform/ui/formulario.h"

namespace tv::ui {

// The "NÃO" label alone makes a dialog a question; Tipo is not looked at. A button with another
// spelling would turn it into a notice, which is answered OK.
bool TDialogo::Pergunta() const {
  return std::find(Botoes.begin(), Botoes.end(), "NÃO") != Botoes.end();
}

namespace {

// Built on first use, so the slot also works when static initialisers of other files call it.
std::shared_ptr<IUserInterface>& Slot() {
  static std::shared_ptr<IUserInterface> ui = std::make_shared<TConsoleUI>();
  return ui;
}

}  // namespace

// The reference lives only as long as the slot or another owner holds the object, so fetch it
// again after Instalar instead of keeping it.
IUserInterface& Atual() { return *Slot(); }

std::shared_ptr<IUserInterface> Instalar(std::shared_ptr<IUserInterface> ui) {
  auto antigo = Slot();
  Slot() = ui ? std::move(ui) : std::make_shared<TConsoleUI>();
  return antigo;
}

// ---- Console ----------------------------------------------------------------

TConsoleUI::TConsoleUI(std::optional<bool> respostaPadrao, bool perguntarNoTerminal, std::string programa)
    : FRespostaPadrao(respostaPadrao),
      FPerguntarNoTerminal(perguntarNoTerminal),
      FPrefixo(programa.empty() ? std::string() : programa + ": ") {}

void TConsoleUI::Status(std::string_view texto) {
  if (!texto.empty()) std::cerr << FPrefixo << texto << std::endl;
}

TResposta TConsoleUI::Mostrar(const TDialogo& d) {
  std::cerr << d.Tipo << ' ' << d.Mensagem << '\n';
  if (!d.Detalhe.empty()) std::cerr << d.Detalhe << '\n';
  if (d.Pergunta()) {
    // The question goes out on standard error and the answer comes in on standard input, so both
    // must be terminals. With either one redirected, the default answer below is used.
    if (FPerguntarNoTerminal && isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {
      std::cerr << "[s/N] " << std::flush;
      std::string linha;
      // End of input counts as No.
      if (!std::getline(std::cin, linha)) return TResposta::Nao;
      // Enter alone or Esc means No, as the focus starts on "NÃO".
      return (linha == "s" || linha == "S" || linha == "sim" || linha == "SIM") ? TResposta::OK
                                                                               : TResposta::Nao;
    }
    std::cerr << (FRespostaPadrao.value_or(false) ? "(resposta padrão: SIM)" : "(resposta padrão: NÃO)")
              << std::endl;
    return FRespostaPadrao.value_or(false) ? TResposta::OK : TResposta::Nao;
  }
  // Flushed before the pause, so that the notice is readable while it waits.
  std::cerr << std::flush;
  if (d.Segundos > 0) std::this_thread::sleep_for(std::chrono::seconds(d.Segundos));
  return TResposta::OK;
}

bool TConsoleUI::Progresso(std::string_view texto) {
  std::cerr << texto << std::endl;
  return true;
}

// ---- Scripted ---------------------------------------------------------------

void TScriptedUI::Responder(std::initializer_list<TResposta> respostas) {
  FRespostas.insert(FRespostas.end(), respostas.begin(), respostas.end());
}

void TScriptedUI::Status(std::string_view texto) {
  FTranscricao.push_back({TRegistroUI::TTipo::Status, std::string(texto), {}});
}

TResposta TScriptedUI::Mostrar(const TDialogo& d) {
  // Recorded before the callback runs, so dialogs opened from inside it come later in the
  // transcript. They also take their scripted answers before this one does.
  FTranscricao.push_back({TRegistroUI::TTipo::Dialogo, d.Mensagem, d});
  if (AoMostrar) AoMostrar(d);
  if (!FRespostas.empty()) {
    TResposta r = FRespostas.front();
    FRespostas.pop_front();
    return r;
  }
  // A timed notice closes itself with OK; the clock is not waited for here.
  return d.Pergunta() ? TResposta::Nao : TResposta::OK;
}

bool TScriptedUI::Progresso(std::string_view texto) {
  FTranscricao.push_back({TRegistroUI::TTipo::Progresso, std::string(texto), {}});
  ++FProgressos;
  // With FCancelarApos = 2 the first call returns true, the second false, and later ones stay
  // false. Zero means no cancelling.
  return !(FCancelarApos > 0 && FProgressos >= FCancelarApos);
}

std::vector<std::string> TScriptedUI::TextosStatus() const {
  std::vector<std::string> r;
  for (const auto& e : FTranscricao)
    if (e.Tipo == TRegistroUI::TTipo::Status) r.push_back(e.Texto);
  return r;
}

std::vector<TDialogo> TScriptedUI::Dialogos() const {
  std::vector<TDialogo> r;
  for (const auto& e : FTranscricao)
    if (e.Tipo == TRegistroUI::TTipo::Dialogo) r.push_back(e.Dialogo);
  return r;
}

namespace {

// Closes a form that nobody closed: its cancel button, as Esc.
TResultadoModal FecharSemUsuario(TFormulario& f) {
  // A form without a cancel button cannot be closed here: it stays open and the result is Nenhum.
  if (f.Aberto() && !f.BotaoCancelar.empty()) f.Esc();
  return f.Aberto() ? TResultadoModal::Nenhum : f.Resultado();
}

}  // namespace

TResultadoModal IUserInterface::MostrarModal(TFormulario& formulario) {
  Status(formulario.Titulo);
  formulario.Abrir();
  return FecharSemUsuario(formulario);
}

int IUserInterface::Escolher(std::string_view, const std::vector<std::string>&, int) { return -1; }

void TScriptedUI::RoteiroFormulario(std::function<void(TFormulario&)> roteiro) {
  FRoteiros.push_back(std::move(roteiro));
}

void TScriptedUI::Escolhas(std::initializer_list<int> indices) { FEscolhas.insert(FEscolhas.end(), indices); }

TResultadoModal TScriptedUI::MostrarModal(TFormulario& formulario) {
  FTranscricao.push_back({TRegistroUI::TTipo::Status, formulario.Titulo, {}});
  formulario.Abrir();
  if (!FRoteiros.empty()) {
    // Taken off the queue before it runs, so a script that opens a second form hands that form the
    // next script and not itself.
    auto roteiro = std::move(FRoteiros.front());
    FRoteiros.pop_front();
    roteiro(formulario);
  }
  return FecharSemUsuario(formulario);
}

int TScriptedUI::Escolher(std::string_view, const std::vector<std::string>& itens, int inicial) {
  // The offer is recorded even when no pick is left in the script.
  FOferecidas.push_back(itens);
  FIniciais.push_back(inicial);
  if (FEscolhas.empty()) return -1;
  const int i = FEscolhas.front();
  FEscolhas.pop_front();
  return i;
}

}  // namespace tv::ui
