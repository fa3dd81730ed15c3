/*
 * Builds message dialogs and turns the user's answer into a bool. The TMensagem functions that
 * show a message, except the plain MsgTulvo, fill a local TFrmMensagensUsuario and give it to
 * Mostrar, which gets the dialog from ConfigurarTela and passes it to the UI layer. The form must
 * be filled before that, since ConfigurarTela only reads its fields. gAberta is the state shared
 * between calls: while a window is up, Mostrar draws nothing and gives nullopt. MsgTulvo builds
 * its dialog directly and neither reads nor sets that flag.
 */
#include "frame/mensagem.h"

#include <algorithm>
#include <optional>

using tv::ui::TDialogo;
using tv::ui::TResposta;

namespace {

bool gAberta = false;  // one message window at a time

// Ties the flag to a scope, so it is also cleared when the UI call throws and the exception is
// caught further up; a flag left set would refuse later windows.
struct TJanelaAberta {
  TJanelaAberta() { gAberta = true; }
  ~TJanelaAberta() { gAberta = false; }
};

// Shows the window's dialog; nullopt when another window is open.
std::optional<TResposta> Mostrar(const TFrmMensagensUsuario& f) {
  // Tested before the guard is created: a refused nested call must not own one, as its destructor
  // would clear the flag while the outer window is still open.
  if (gAberta) return std::nullopt;
  TJanelaAberta aberta;
  return tv::ui::Atual().Mostrar(f.ConfigurarTela());
}

}  // namespace

void TFrmMensagensUsuario::MsgTulvo(TTipoMensagem tipo, std::string_view mensagem,
                                    std::string_view detalhe) {
  FTipoMensagem = tipo;
  FMensagem = std::string(mensagem);
  FDetalhes = std::string(detalhe);
}

void TFrmMensagensUsuario::MsgTulvoFecharComTempo(int segundos, std::string_view mensagem) {
  FTipoMensagem = TTipoMensagem::MAvisoComTempo;
  FMensagem = std::string(mensagem);
  FTempoFecharTela = segundos;
}

void TFrmMensagensUsuario::MsgTulvoLista(const std::vector<std::string>& lista, TTipoMensagem tipo) {
  // Only the address is kept, so the list must outlive the last ConfigurarTela call on this form.
  FListaMensagem = &lista;
  FTipoMensagem = tipo;
}

void TFrmMensagensUsuario::MsgTulvoListaAviso(const std::vector<std::string>& lista,
                                              TTipoMensagem tipo) {
  MsgTulvoLista(lista, tipo);
}

TDialogo TFrmMensagensUsuario::ConfigurarTela() const {
  using T = TTipoMensagem;
  const T t = FTipoMensagem;
  TDialogo d;
  // A height or width of zero falls back to 220 x 520.
  d.Altura = FAlturaFormRecolhido ? FAlturaFormRecolhido : 220;
  d.Largura = FLarguraForm ? FLarguraForm : 520;
  if (t == T::MErro) d.Botoes.push_back("DETALHES");
  if (t == T::MAvisoComTempo) d.Botoes.push_back("TEMPO");
  if (t == T::MPergunta) {
    d.Botoes.push_back("SIM");
    d.Botoes.push_back("NÃO");
  }
  if (t == T::MAviso || t == T::MErro || t == T::MListaAviso || t == T::MAvisoConfirmacao ||
      t == T::MListaConfirmacao)
    d.Botoes.push_back("OK");
  if (t == T::MErro) d.Detalhe = FDetalhes;

  // The list is used only with the two list types and a non-null pointer; otherwise the text comes
  // from FMensagem.
  const bool lista = (t == T::MListaAviso || t == T::MListaConfirmacao) && FListaMensagem;
  if (lista) {
    for (size_t i = 0; i < FListaMensagem->size(); ++i) {
      // The break goes between items, so "a" and "b" give "a\nb" and an empty list gives an empty
      // message.
      if (i) d.Mensagem += '\n';
      d.Mensagem += (*FListaMensagem)[i];
    }
    // Ten items keep the height and eleven double it: the 320 set by the list functions becomes
    // 640.
    if (FListaMensagem->size() > 10) d.Altura *= 2;
  } else {
    d.Mensagem = FMensagem;
  }
  d.Tipo = t == T::MPergunta ? "Pergunta :"
           : t == T::MErro   ? "Exceção :"
           : t == T::MListaConfirmacao ? "Aviso:"  // the label keeps its initial text
                                       : "Aviso :";
  d.Imagem = (t == T::MAvisoConfirmacao || t == T::MListaConfirmacao) ? "confirmado"
             : t == T::MErro                                          ? "erro"
                                                                      : "alerta";
  if (t == T::MAvisoComTempo) d.Segundos = FTempoFecharTela;

  // Focus: OK, then NÃO (so Enter answers No) or the countdown, then the
  // requested button when it is visible.
  auto visivel = [&](const char* b) {
    return std::find(d.Botoes.begin(), d.Botoes.end(), b) != d.Botoes.end();
  };
  if (visivel("OK")) d.Foco = "OK";
  if (visivel("NÃO")) d.Foco = "NÃO";
  else if (visivel("TEMPO")) d.Foco = "TEMPO";
  static const std::pair<const char*, const char*> nomes[] = {
      {"btnSim", "SIM"}, {"btnNao", "NÃO"}, {"btnOK", "OK"}, {"btnTempo", "TEMPO"},
      {"btnDetalhes", "DETALHES"}};
  // The name must match and its button must be present: "btnSim" moves a question's focus from NÃO
  // to SIM, but on a warning OK keeps it. An empty or unknown name changes nothing.
  for (const auto& [nome, botao] : nomes)
    if (FFocoBotao == nome && visivel(botao)) d.Foco = botao;
  return d;
}

bool TMensagem::JanelaAberta() { return gAberta; }

bool TMensagem::MsgTulvoAviso(std::string_view m) {
  TFrmMensagensUsuario f;
  f.MsgTulvo(TTipoMensagem::MAviso, m, "");
  // The answer is dropped: the caller gets true even when another window kept this one from
  // showing.
  Mostrar(f);
  return true;
}

bool TMensagem::MsgTulvoConfirmacao(std::string_view m) {
  TFrmMensagensUsuario f;
  f.MsgTulvo(TTipoMensagem::MAvisoConfirmacao, m, "");
  auto r = Mostrar(f);
  // Only OK counts as confirmed; a window refused by Mostrar gives false.
  return r && *r == TResposta::OK;
}

bool TMensagem::MsgTulvoErro(std::string_view m, std::string_view detalhe) {
  TFrmMensagensUsuario f;
  f.MsgTulvo(TTipoMensagem::MErro, m, detalhe);
  auto r = Mostrar(f);
  return r && *r != TResposta::Nao;
}

bool TMensagem::MsgTulvoPergunta(std::string_view m, int altura, std::string_view foco) {
  TFrmMensagensUsuario f;
  f.MsgTulvo(TTipoMensagem::MPergunta, m, "");
  // Zero or a negative height keeps the form's own 220.
  if (altura > 0) f.FAlturaFormRecolhido = altura;
  f.FFocoBotao = std::string(foco);
  auto r = Mostrar(f);
  // Any answer but Nao counts as yes, while a question that could not be shown counts as no.
  return r && *r != TResposta::Nao;
}

bool TMensagem::MsgTulvoFecharComTempo(int segundos, std::string_view m) {
  TFrmMensagensUsuario f;
  f.MsgTulvoFecharComTempo(segundos, m);
  auto r = Mostrar(f);
  return r && *r != TResposta::Nao;
}

bool TMensagem::MsgTulvoListaAviso(const std::vector<std::string>& lista, bool pergunta,
                                   TTipoMensagem tipo, std::string_view detalhes) {
  TFrmMensagensUsuario f;
  f.FLarguraForm = 650;
  f.FAlturaFormRecolhido = 320;
  f.FDetalhes = std::string(detalhes);
  f.MsgTulvoListaAviso(lista, tipo);
  auto r = Mostrar(f);
  // Handled first, so that with `pergunta` false a true result means the list was shown, whatever
  // the answer.
  if (!r) return false;
  return pergunta ? *r != TResposta::Nao : true;
}

bool TMensagem::MsgTulvoListaConfirmacao(const std::vector<std::string>& lista) {
  TFrmMensagensUsuario f;
  f.FLarguraForm = 650;
  f.FAlturaFormRecolhido = 320;
  f.MsgTulvoLista(lista, TTipoMensagem::MListaConfirmacao);
  // Reports whether the window was shown, not what the user answered.
  return Mostrar(f).has_value();
}

bool TMensagem::MsgTulvo(std::string_view m, TTipoMensagem tipo) {
  TDialogo d;
  d.Largura = 0;
  switch (tipo) {
    case TTipoMensagem::MAviso:
    case TTipoMensagem::MErro:
    case TTipoMensagem::MListaAviso:
      d.Tipo = tipo == TTipoMensagem::MErro ? "Erro :" : "Aviso :";
      d.Mensagem = std::string(m);
      d.Botoes = {"OK"};
      d.Foco = "OK";
      tv::ui::Atual().Mostrar(d);
      return true;
    case TTipoMensagem::MPergunta:
      d.Tipo = "Confirmação :";
      d.Mensagem = std::string(m) + " ? ";
      d.Botoes = {"SIM", "NÃO"};
      d.Foco = "SIM";
      return tv::ui::Atual().Mostrar(d) == TResposta::OK;
    // The confirmation, timed and list confirmation types show nothing here and give true.
    default:
      return true;
  }
}
