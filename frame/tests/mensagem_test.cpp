/*
 * Checks the message windows without a screen: each test installs a scripted interface, calls the
 * static functions of TMensagem and reads back the dialogs that were recorded. Answers queued with
 * Responder are used up in order, so the order of the calls decides which window gets which
 * answer. The installed interface is shared by the whole process, which is why the fixture puts
 * the former one back.
 */
#include <gtest/gtest.h>

#include "frame/mensagem.h"
#include "platform/ui/ui.h"

using tv::ui::TResposta;
using tv::ui::TScriptedUI;

namespace {
struct ComUI : ::testing::Test {
  std::shared_ptr<TScriptedUI> ui = std::make_shared<TScriptedUI>();
  std::shared_ptr<tv::ui::IUserInterface> antiga;
  // Instalar hands back the interface that was in place; if it were not kept, later tests would
  // still talk to this script.
  void SetUp() override { antiga = tv::ui::Instalar(ui); }
  void TearDown() override { tv::ui::Instalar(antiga); }
};
}  // namespace

TEST_F(ComUI, TranscriptOfEachKind) {
  // Four answers serve six windows: OK makes the first question true, the three No answers go to
  // the second question, the error and the warning, and the last two windows find the queue empty.
  ui->Responder({TResposta::OK, TResposta::Nao, TResposta::Nao, TResposta::Nao});
  EXPECT_TRUE(TMensagem::MsgTulvoPergunta("Existe uma nova versão do sistema, deseja atualizar agora?"));
  EXPECT_FALSE(TMensagem::MsgTulvoPergunta("De novo?", 300, "btnSim"));
  EXPECT_FALSE(TMensagem::MsgTulvoErro("Falhou", "detalhe"));       // Esc
  EXPECT_TRUE(TMensagem::MsgTulvoAviso("Sempre verdadeiro"));       // even closed with No
  EXPECT_TRUE(TMensagem::MsgTulvoFecharComTempo(2, "Fechando"));   // closes itself with OK
  EXPECT_TRUE(TMensagem::MsgTulvoConfirmacao("O Aplicativo TulvoSped foi Atualizado."));

  auto d = ui->Dialogos();
  ASSERT_EQ(d.size(), 6u);
  struct {
    const char* tipo;
    std::vector<std::string> botoes;
    const char* foco;
    int altura;
  } esperado[] = {
      {"Pergunta :", {"SIM", "NÃO"}, "NÃO", 220},  // Enter answers No
      {"Pergunta :", {"SIM", "NÃO"}, "SIM", 300},  // a named button takes the focus
      {"Exceção :", {"DETALHES", "OK"}, "OK", 220},
      {"Aviso :", {"OK"}, "OK", 220},
      {"Aviso :", {"TEMPO"}, "TEMPO", 220},
      {"Aviso :", {"OK"}, "OK", 220},
  };
  for (size_t i = 0; i < d.size(); ++i) {
    EXPECT_EQ(d[i].Tipo, esperado[i].tipo) << i;
    EXPECT_EQ(d[i].Botoes, esperado[i].botoes) << i;
    EXPECT_EQ(d[i].Foco, esperado[i].foco) << i;
    EXPECT_EQ(d[i].Altura, esperado[i].altura) << i;
  }
  EXPECT_EQ(d[2].Detalhe, "detalhe");
  EXPECT_EQ(d[4].Segundos, 2);
  EXPECT_EQ(d[5].Imagem, "confirmado");
}

TEST_F(ComUI, QuestionWithoutAnAnswerIsNo) {
  EXPECT_FALSE(TMensagem::MsgTulvoPergunta("Atualizar?"));
  EXPECT_FALSE(TMensagem::MsgTulvo("Continuar", TTipoMensagem::MPergunta));
  // The question mark and the spaces around it are added by MsgTulvo.
  EXPECT_EQ(ui->Dialogos().back().Mensagem, "Continuar ? ");
  EXPECT_TRUE(TMensagem::MsgTulvo("x", TTipoMensagem::MAvisoComTempo));  // nothing shown
  EXPECT_EQ(ui->Dialogos().size(), 2u);
}

TEST_F(ComUI, ListsUseTheWiderWindowAndDoubleAfterTenLines) {
  // Ten and eleven entries lie on either side of the limit: ten keep the height of 320, eleven get
  // 640.
  std::vector<std::string> dez(10, "linha"), onze(11, "linha");
  EXPECT_TRUE(TMensagem::MsgTulvoListaAviso(dez, false, TTipoMensagem::MListaAviso, ""));
  EXPECT_TRUE(TMensagem::MsgTulvoListaAviso(onze, false, TTipoMensagem::MListaAviso, ""));
  ui->Responder({TResposta::Nao});
  // With true the list asks, so the queued No comes back as false; the two calls above pass false
  // and need no answer.
  EXPECT_FALSE(TMensagem::MsgTulvoListaAviso(dez, true, TTipoMensagem::MListaAviso, ""));
  EXPECT_TRUE(TMensagem::MsgTulvoListaConfirmacao(dez));
  auto d = ui->Dialogos();
  EXPECT_EQ(d[0].Largura, 650);
  EXPECT_EQ(d[0].Altura, 320);
  EXPECT_EQ(d[1].Altura, 640);
  EXPECT_EQ(d[0].Mensagem, "linha\nlinha\nlinha\nlinha\nlinha\nlinha\nlinha\nlinha\nlinha\nlinha");
  EXPECT_EQ(d[3].Tipo, "Aviso:");
}

TEST_F(ComUI, OneWindowAtATime) {
  std::vector<bool> dentro;
  ui->AoMostrar = [&](const tv::ui::TDialogo&) {
    ui->AoMostrar = nullptr;
    dentro.push_back(TMensagem::MsgTulvoAviso("a"));
    dentro.push_back(TMensagem::MsgTulvoConfirmacao("b"));
    dentro.push_back(TMensagem::MsgTulvoErro("c", ""));
    dentro.push_back(TMensagem::MsgTulvoPergunta("d"));
    dentro.push_back(TMensagem::MsgTulvoFecharComTempo(1, "e"));
    dentro.push_back(TMensagem::MsgTulvoListaConfirmacao({"f"}));
  };
  TMensagem::MsgTulvoAviso("primeira");
  // Calls made while a window is open return a fixed result: true for the warning, false for the
  // other five, even for the confirmation, which gives true when it is shown.
  EXPECT_EQ(dentro, (std::vector<bool>{true, false, false, false, false, false}));
  EXPECT_EQ(ui->Dialogos().size(), 1u);  // none of them was shown
  EXPECT_FALSE(TMensagem::JanelaAberta());
  EXPECT_TRUE(TMensagem::MsgTulvoConfirmacao("depois"));
}
