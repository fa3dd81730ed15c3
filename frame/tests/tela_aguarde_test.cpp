/*
 * Follows the waiting strip through its life as a singleton: created by the first GetInstance,
 * given texts, hidden, released and created again. A scripted interface records the texts it is
 * sent.
 */
#include <gtest/gtest.h>

#include "frame/tela_aguarde.h"
#include "platform/ui/ui.h"

TEST(TTelaAguarde, TextsWidthVisibilityAndRelease) {
  auto ui = std::make_shared<tv::ui::TScriptedUI>();
  auto antiga = tv::ui::Instalar(ui);
  // An instance left by an earlier test would keep its text and position, so it is dropped first.
  TTelaAguarde::ReleaseInstance();

  EXPECT_EQ(TTelaAguarde::GetInstance().Msg(), "");  // fresh singleton made by the read
  auto& t = TTelaAguarde::GetInstance();
  EXPECT_EQ(t.AlturaMsg(), 28);
  EXPECT_EQ(t.Janela().Intervalo, 5000);
  t.Posicao(TPosition::poScreenCenter);
  t.MsgInformacao("Exportando: SPED.txt");  // 20 characters
  // Ten for each character plus 20: 20 * 10 + 20 = 220; the empty text below gives just the 20.
  EXPECT_EQ(t.Janela().Largura(), 220);
  EXPECT_EQ(t.Janela().PosicaoDaJanela(), TPosition::poScreenCenter);
  t.Posicao(TPosition::poDesigned);  // too late to matter
  EXPECT_EQ(t.Janela().PosicaoDaJanela(), TPosition::poScreenCenter);
  t.MsgInformacao("");
  EXPECT_EQ(t.Janela().Largura(), 20);
  t.Janela().TimerFechar();  // the defaults never close it
  EXPECT_TRUE(t.Janela().Visivel());

  t.MsgInformacao("Ação");
  t.FecharTela();
  t.MsgInformacao("escondida");  // a hidden strip stays hidden
  EXPECT_FALSE(t.Janela().Visivel());
  EXPECT_EQ(t.Msg(), "escondida");
  // The text set after FecharTela is kept in Msg but does not reach the interface.
  EXPECT_EQ(ui->TextosStatus(),
            (std::vector<std::string>{"Exportando: SPED.txt", "", "Ação", ""}));

  TTelaAguarde::ReleaseInstance();
  TTelaAguarde::ReleaseInstance();  // harmless
  EXPECT_FALSE(TTelaAguarde::Existe());
  EXPECT_EQ(TTelaAguarde::GetInstance().Msg(), "");  // starts afresh
  TTelaAguarde::ReleaseInstance();
  tv::ui::Instalar(antiga);
}
