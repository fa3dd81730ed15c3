/*
 * Keeps a form's controls and runs its open, click and close events, with FAberto deciding whether
 * clicks and closes still have an effect.
 */
#include "platform/ui/formulario.h"

#include <exception>
#include <stdexcept>

#include "platform/ui/ui.h"

namespace tv::ui {

TControle& TFormulario::Adicionar(TControle controle) {
  // Each control has its own allocation, so returned references survive later additions.
  FControles.push_back(std::make_unique<TControle>(std::move(controle)));
  return *FControles.back();
}

TControle& TFormulario::Controle(std::string_view nome) {
  for (auto& c : FControles)
    if (c->Nome == nome) return *c;
  throw std::invalid_argument("O formulário \"" + Titulo + "\" não tem o controle " + std::string(nome));
}

void TFormulario::Abrir() {
  FAberto = true;
  FResultado = TResultadoModal::Nenhum;
  if (AoMostrar) AoMostrar();
}

void TFormulario::Clicar(std::string_view nome) {
  // Looked up outside the try, so an unknown name raises to the caller.
  TControle& c = Controle(nome);
  if (!FAberto || !c.AoClicar) return;
  try {
    c.AoClicar();
  } catch (const std::exception& e) {
    TDialogo erro;
    erro.Tipo = "Erro :";
    erro.Mensagem = e.what();
    erro.Botoes = {"OK"};
    erro.Foco = "OK";
    erro.Imagem = "erro";
    Atual().Mostrar(erro);
  }
}

bool TFormulario::Fechar(TResultadoModal resultado) {
  if (!FAberto) return true;
  if (PodeFechar && !PodeFechar()) return false;
  // Cleared before AoFechar runs, so a nested Fechar returns at once and the first result stays.
  FAberto = false;
  FResultado = resultado;
  if (AoFechar) AoFechar();
  return true;
}

}  // namespace tv::ui
