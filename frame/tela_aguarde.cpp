/*
 * Keeps the progress strip's state and sends its text to the UI's status line. The first text
 * builds and shows the strip; after CloseView later texts are stored but not sent, until
 * ReleaseInstance drops the singleton and GetInstance makes a new one.
 */
#include "frame/tela_aguarde.h"

#include "helpers/utf8.h"
#include "platform/ui/ui.h"

tWinMsgTemp::tWinMsgTemp() = default;
tWinMsgTemp::~tWinMsgTemp() = default;

void tWinMsgTemp::CriarJanela() {
  FExiste = true;
  FLargura = Tamanho;
  FPosicaoJanela = Posicao;
  FTimerAtivo = true;
}

void tWinMsgTemp::MsgInformacao(std::string_view texto) {
  const bool nova = !FExiste;
  if (nova) CriarJanela();
  FTexto = std::string(texto);
  // Counted in characters, not bytes: "ação" gives 4 x 10 + 20 = 60.
  FLargura = int(tv::Utf8Length(FTexto)) * 10 + 20;
  // Only a newly built strip is shown; a hidden one stays hidden.
  if (nova) FVisivel = true;
  if (FVisivel) tv::ui::Atual().Status(FTexto);
}

void tWinMsgTemp::CloseView() {
  if (FTimerAtivo) FTimerAtivo = false;
  if (FExiste && FVisivel) {
    FVisivel = false;
    tv::ui::Atual().Status("");
  }
}

void tWinMsgTemp::TimerFechar() {
  if (FExiste && FTimerAtivo && FecharAuto) CloseView();
}

namespace {
std::unique_ptr<TTelaAguarde>& Instancia() {
  // Released at process end when still there.
  static std::unique_ptr<TTelaAguarde> instancia;
  return instancia;
}
}  // namespace

TTelaAguarde& TTelaAguarde::GetInstance() {
  auto& i = Instancia();
  if (!i) i = std::make_unique<TTelaAguarde>();
  return *i;
}

void TTelaAguarde::ReleaseInstance() {
  auto& i = Instancia();
  if (!i) return;
  // Closed before the reset because the strip's destructor does not clear the status line.
  i->FecharTela();
  i.reset();
}

bool TTelaAguarde::Existe() { return Instancia() != nullptr; }
