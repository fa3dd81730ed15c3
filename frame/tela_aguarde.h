#pragma once
// The progress strip: tWinMsgTemp is the window object, TTelaAguarde the
// process-wide singleton that any code uses to show a status text. There is
// no window system: the strip's texts go to the UI layer's status lines, and
// the strip's geometry and visibility are kept as state.
#include <memory>
#include <string>
#include <string_view>

// Window position kinds.
enum class TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};

class tWinMsgTemp {
 public:
  tWinMsgTemp();
  ~tWinMsgTemp();

  void MsgInformacao(std::string_view texto);
  void CloseView();
  // The timer's event: closes the strip when FecharAuto is set. Nothing
  // drives a timer while the program works, so only a caller fires it.
  void TimerFechar();

  int Esquerda = 65;
  int Topo = 40;
  int Altura = 28;
  int Tamanho = 50;
  TPosition Posicao = TPosition::poDesigned;
  int Intervalo = 5000;
  bool FecharAuto = false;

  // The last text; empty before the strip exists.
  const std::string& Msg() const { return FTexto; }
  bool Existe() const { return FExiste; }
  bool Visivel() const { return FVisivel; }
  // The width the strip has now (characters x 10 + 20 after a text).
  int Largura() const { return FLargura; }
  // The position kind the strip was built with.
  TPosition PosicaoDaJanela() const { return FPosicaoJanela; }

 private:
  void CriarJanela();

  bool FExiste = false;
  bool FVisivel = false;
  bool FTimerAtivo = false;
  int FLargura = 0;
  TPosition FPosicaoJanela = TPosition::poDesigned;
  std::string FTexto;
};

class TTelaAguarde {
 public:
  static TTelaAguarde& GetInstance();
  static void ReleaseInstance();
  static bool Existe();

  void MsgInformacao(std::string_view texto) { mWinMsg->MsgInformacao(texto); }
  void FecharTela() { mWinMsg->CloseView(); }

  // Forwarding properties.
  int TopoMsg() const { return mWinMsg->Topo; }
  void TopoMsg(int v) { mWinMsg->Topo = v; }
  int EsquerdaMsg() const { return mWinMsg->Esquerda; }
  void EsquerdaMsg(int v) { mWinMsg->Esquerda = v; }
  int AlturaMsg() const { return mWinMsg->Altura; }
  void AlturaMsg(int v) { mWinMsg->Altura = v; }
  int LarguraMsg() const { return mWinMsg->Tamanho; }
  void LarguraMsg(int v) { mWinMsg->Tamanho = v; }
  TPosition Posicao() const { return mWinMsg->Posicao; }
  void Posicao(TPosition v) { mWinMsg->Posicao = v; }
  const std::string& Msg() const { return mWinMsg->Msg(); }

  tWinMsgTemp& Janela() { return *mWinMsg; }

  TTelaAguarde() : mWinMsg(std::make_unique<tWinMsgTemp>()) {}

 private:
  std::unique_ptr<tWinMsgTemp> mWinMsg;
};
