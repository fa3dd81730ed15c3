/*
 * Checks the console and scripted interfaces with nobody at a terminal, and the slot through which
 * the program reaches its current interface. Two sample dialogs, one with a "NÃO" button and one
 * with only "OK", exercise both sides of the split between questions and notices.
 */
#include <gtest/gtest.h>

#include "platform/ui/ui.h"

using namespace tv::ui;

namespace {
TDialogo Pergunta() {
  TDialogo d;
  d.Tipo = "Pergunta :";
  d.Mensagem = "Atualizar?";
  d.Botoes = {"SIM", "NÃO"};
  return d;
}
TDialogo Aviso() {
  TDialogo d;
  d.Tipo = "Aviso :";
  d.Mensagem = "Pronto";
  d.Botoes = {"OK"};
  return d;
}
}  // namespace

TEST(ConsoleUI, QuestionsFollowTheDefaultAnswerWhenNobodyCanBeAsked) {
  struct Caso {
    std::optional<bool> padrao;
    TResposta pergunta;
  } casos[] = {{std::nullopt, TResposta::Nao}, {false, TResposta::Nao}, {true, TResposta::OK}};
  for (const auto& c : casos) {
    // Asking is switched off so that a run from a real terminal does not stop to wait for typing.
    TConsoleUI ui(c.padrao, /*perguntarNoTerminal=*/false);
    EXPECT_EQ(ui.Mostrar(Pergunta()), c.pergunta);
    EXPECT_EQ(ui.Mostrar(Aviso()), TResposta::OK);  // notices never take the default
  }
}

TEST(ScriptedUI, RecordsInOrderAndAnswersFromTheScript) {
  TScriptedUI ui;
  ui.Responder({TResposta::OK});
  ui.Status("Lendo bloco 0");
  EXPECT_EQ(ui.Mostrar(Pergunta()), TResposta::OK);   // scripted
  EXPECT_EQ(ui.Mostrar(Pergunta()), TResposta::Nao);  // script exhausted: No
  EXPECT_EQ(ui.Mostrar(Aviso()), TResposta::OK);
  ui.CancelarProgressoApos(2);
  EXPECT_TRUE(ui.Progresso("10%"));
  EXPECT_FALSE(ui.Progresso("20%"));

  // One status, three dialogs and two progress calls make six records, so the last progress text
  // is at index 5.
  ASSERT_EQ(ui.Transcricao().size(), 6u);
  EXPECT_EQ(ui.TextosStatus(), std::vector<std::string>{"Lendo bloco 0"});
  ASSERT_EQ(ui.Dialogos().size(), 3u);
  EXPECT_EQ(ui.Dialogos()[2].Mensagem, "Pronto");
  EXPECT_EQ(ui.Transcricao()[5].Texto, "20%");
}

TEST(UiSlot, InstallAndRestore) {
  auto scripted = std::make_shared<TScriptedUI>();
  auto antigo = Instalar(scripted);
  Atual().Status("x");
  EXPECT_EQ(scripted->TextosStatus().size(), 1u);
  // The slot outlives the test, so the earlier interface goes back.
  Instalar(antigo);
  EXPECT_NE(&Atual(), scripted.get());
}
