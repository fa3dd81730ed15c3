#pragma once
// The program's windows without a window system: progress status lines,
// notices, questions and download progress go through one interface.
// TConsoleUI writes to standard error and answers questions from the
// installation's default answer, or asks when a person sits at a terminal;
// TScriptedUI (tests) records everything shown and answers from a script.
// The shared library draws forms as windows on a desktop (gtk_ui.h).
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::ui {

class TFormulario;
enum class TResultadoModal;

// How a dialog may close.
enum class TResposta { OK, Nao };

// One dialog as the message window would draw it.
struct TDialogo {
  std::string Tipo;          // kind label, e.g. "Aviso :" or "Pergunta :"
  std::string Mensagem;      // message text (list lines joined by LF)
  std::string Detalhe;       // detail text (errors only)
  std::vector<std::string> Botoes;  // visible buttons ("OK", "SIM", "NÃO", "TEMPO", "DETALHES")
  std::string Foco;          // the button that has the focus when it opens
  std::string Imagem;        // "confirmado", "alerta" or "erro"
  int Largura = 0;           // client width in pixels
  int Altura = 0;            // height in pixels
  int Segundos = 0;          // > 0: closes itself with OK after this many seconds
  bool Pergunta() const;     // has a "NÃO" button
};

class IUserInterface {
 public:
  virtual ~IUserInterface() = default;
  // The progress strip's text (empty: the strip closes).
  virtual void Status(std::string_view texto) = 0;
  // A dialog; the answer with which it closed.
  virtual TResposta Mostrar(const TDialogo& dialogo) = 0;
  // Download progress; false asks the caller to cancel.
  virtual bool Progresso(std::string_view texto) = 0;
  // Opens the form and returns once it closed, with the result it closed
  // with. Here nobody can click: it closes through its cancel button.
  virtual TResultadoModal MostrarModal(TFormulario& formulario);
  // Lets the user pick one of the entries, the list opening on `inicial`
  // (-1: none); its index, or -1 when none was picked (here nobody picks).
  virtual int Escolher(std::string_view titulo, const std::vector<std::string>& itens, int inicial);
};

// The interface the program uses (a TConsoleUI until one is installed).
IUserInterface& Atual();
// Installs `ui` (nullptr restores the console default); returns the old one.
std::shared_ptr<IUserInterface> Instalar(std::shared_ptr<IUserInterface> ui);

class TConsoleUI : public IUserInterface {
 public:
  // `respostaPadrao`: the answer to questions when nobody can be asked;
  // without one a question is answered No. `perguntarNoTerminal`: ask when
  // standard input and standard error are terminals. `programa`: the name in
  // front of every status line ("TulvoSped: ..."), none when empty.
  explicit TConsoleUI(std::optional<bool> respostaPadrao = std::nullopt,
                      bool perguntarNoTerminal = true, std::string programa = {});
  void Status(std::string_view texto) override;
  TResposta Mostrar(const TDialogo& dialogo) override;
  bool Progresso(std::string_view texto) override;

 private:
  std::optional<bool> FRespostaPadrao;
  bool FPerguntarNoTerminal;
  std::string FPrefixo;
};

// What a TScriptedUI was asked to show, in order.
struct TRegistroUI {
  enum class TTipo { Status, Dialogo, Progresso } Tipo;
  std::string Texto;   // status/progress text, or the dialog's message
  TDialogo Dialogo;    // the dialog (Tipo == Dialogo)
};

class TScriptedUI : public IUserInterface {
 public:
  TScriptedUI() = default;
  // Answers for the coming dialogs, in order; when the script runs out a
  // question is answered No and every other dialog OK.
  void Responder(std::initializer_list<TResposta> respostas);
  // Progress calls after which Progresso returns false (cancel), counted from 1.
  void CancelarProgressoApos(int chamadas) { FCancelarApos = chamadas; }
  // Called while a dialog is open (to show what another request does then).
  std::function<void(const TDialogo&)> AoMostrar;
  // What the user does in the coming forms, one script each, in order; a
  // form still open when its script ends is closed through its cancel
  // button, as the console does.
  void RoteiroFormulario(std::function<void(TFormulario&)> roteiro);
  // The entries picked in the coming choices (-1: none), in order; then none.
  void Escolhas(std::initializer_list<int> indices);
  TResultadoModal MostrarModal(TFormulario& formulario) override;
  int Escolher(std::string_view titulo, const std::vector<std::string>& itens, int inicial) override;
  // The entries of each choice offered, in order, and the entry each opened on.
  const std::vector<std::vector<std::string>>& EscolhasOferecidas() const { return FOferecidas; }
  const std::vector<int>& EscolhasIniciais() const { return FIniciais; }

  void Status(std::string_view texto) override;
  TResposta Mostrar(const TDialogo& dialogo) override;
  bool Progresso(std::string_view texto) override;

  const std::vector<TRegistroUI>& Transcricao() const { return FTranscricao; }
  std::vector<std::string> TextosStatus() const;  // status texts only
  std::vector<TDialogo> Dialogos() const;       // dialogs only

 private:
  std::deque<TResposta> FRespostas;
  std::deque<std::function<void(TFormulario&)>> FRoteiros;
  std::deque<int> FEscolhas;
  std::vector<std::vector<std::string>> FOferecidas;
  std::vector<int> FIniciais;
  std::vector<TRegistroUI> FTranscricao;
  int FCancelarApos = 0;
  int FProgressos = 0;
};

}  // namespace tv::ui
