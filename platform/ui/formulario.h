#pragma once
// A modal form without a window system: its named controls with their
// places and contents, its events, and how it closed. The user interface
// shows it (IUserInterface::MostrarModal): the console closes it through its
// cancel button, since nobody can click there; the scripted interface of the
// tests types, selects and clicks from a script.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tv::ui {

enum class TResultadoModal { Nenhum, OK, Cancelar };

struct TControle {
  std::string Nome;
  std::string Tipo;  // "label", "edit", "button", "combo"
  int Esquerda = 0, Topo = 0, Largura = 0, Altura = 0;
  std::string Texto;
  std::vector<std::string> Itens;  // a drop-down list's entries
  int Indice = -1;                 // the selected entry, -1 for none
  std::function<void()> AoClicar;
};

class TFormulario {
 public:
  std::string Titulo;
  int Largura = 0, Altura = 0;  // client area in pixels
  std::string Fonte;
  int AlturaFonte = 0;
  std::string BotaoPadrao, BotaoCancelar;  // pressed by Enter and by Esc
  std::function<void()> AoMostrar;
  std::function<bool()> PodeFechar;  // unset: it may always close
  std::function<void()> AoFechar;

  TControle& Adicionar(TControle controle);
  // Raises for a name the form does not have.
  TControle& Controle(std::string_view nome);
  const std::vector<std::unique_ptr<TControle>>& Controles() const { return FControles; }

  // Opens it (the show event); the user interface calls it.
  void Abrir();
  // The control's click; a failure of its handler is shown in an error box
  // and the form stays as it was.
  void Clicar(std::string_view nome);
  void Enter() { Clicar(BotaoPadrao); }
  void Esc() { Clicar(BotaoCancelar); }
  // Asks to close with that result (Nenhum: the window manager's close);
  // false when the form refuses.
  bool Fechar(TResultadoModal resultado);

  bool Aberto() const { return FAberto; }
  TResultadoModal Resultado() const { return FResultado; }

 private:
  std::vector<std::unique_ptr<TControle>> FControles;
  bool FAberto = false;
  TResultadoModal FResultado = TResultadoModal::Nenhum;
};

}  // namespace tv::ui
