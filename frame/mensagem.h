#pragma once
// The program's message window and TMensagem, whose class functions show one
// message at a time through the UI layer and return the user's answer.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui.h"

enum class TTipoMensagem {
  MAviso,
  MPergunta,
  MErro,
  MListaAviso,
  MAvisoConfirmacao,
  MAvisoComTempo,
  MListaConfirmacao
};

// The message window's state; ConfigurarTela gives the dialog to draw.
class TFrmMensagensUsuario {
 public:
  void MsgTulvo(TTipoMensagem tipo, std::string_view mensagem, std::string_view detalhe);
  void MsgTulvoFecharComTempo(int segundos, std::string_view mensagem);
  void MsgTulvoLista(const std::vector<std::string>& lista, TTipoMensagem tipo);
  void MsgTulvoListaAviso(const std::vector<std::string>& lista, TTipoMensagem tipo);
  tv::ui::TDialogo ConfigurarTela() const;

  std::string FMensagem;
  std::string FDetalhes;
  TTipoMensagem FTipoMensagem = TTipoMensagem::MAviso;
  const std::vector<std::string>* FListaMensagem = nullptr;  // not owned
  int FTempoFecharTela = 0;
  int FAlturaFormRecolhido = 220;
  int FLarguraForm = 520;
  std::string FFocoBotao;
};

class TMensagem {
 public:
  TMensagem() = delete;
  static bool MsgTulvoAviso(std::string_view aMensagem);
  static bool MsgTulvoConfirmacao(std::string_view aMensagem);
  static bool MsgTulvoErro(std::string_view aMensagem, std::string_view aDetalhe);
  // FocoBotao: "btnSim", "btnNao", ... (the window's button names).
  static bool MsgTulvoPergunta(std::string_view aMensagem, int AlturaForm = 0,
                               std::string_view FocoBotao = {});
  static bool MsgTulvoFecharComTempo(int aTempoEmSegundos, std::string_view aMensagem);
  static bool MsgTulvoListaAviso(const std::vector<std::string>& aListaMensagem,
                                 bool aMostrarPergunta, TTipoMensagem pTipo,
                                 std::string_view pDetalhes);
  static bool MsgTulvoListaConfirmacao(const std::vector<std::string>& aListaMensagem);
  // The plain boxes: MPergunta asks Yes/No with aMensagem + " ? ".
  static bool MsgTulvo(std::string_view aMensagem, TTipoMensagem aTipoMensagem);
  // True while a message window is open.
  static bool JanelaAberta();
};
