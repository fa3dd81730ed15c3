/*
 * Checks how service states and actions are translated into the program's own results. The first
 * test swaps in a fake manager, feeds it ten state numbers and then compares the requests it
 * received; the second leaves the real manager in place and gives it names it must refuse or does
 * not know. The manager is shared by the process, so the first test puts the old one back at its
 * end.
 */
#include <gtest/gtest.h>

#include "frame/servicos.h"
#include "platform/process/service_manager.h"

namespace {
struct TGerenciadorFalso : tv::process::IGerenciadorServicos {
  // Returned for whatever service name is asked, so a test sets it before each query.
  int estado = 0;
  std::vector<std::string> pedidos;
  int Estado(std::string_view) override { return estado; }
  bool Iniciar(std::string_view s) override { pedidos.push_back("start " + std::string(s)); return true; }
  bool Parar(std::string_view s) override { pedidos.push_back("stop " + std::string(s)); return true; }
  bool Instalar(const std::string& e, bool s) override { pedidos.push_back("install " + e + (s ? " silent" : "")); return true; }
  // Refuses without recording, which lets the test see how a failed action is reported.
  bool Desinstalar(const std::string&, bool) override { return false; }
};
}  // namespace

TEST(TManipularServicos, StateMappingNeverCallsUnknownStopped) {
  auto falso = std::make_shared<TGerenciadorFalso>();
  auto antigo = tv::process::InstalarGerenciadorServicos(falso);
  struct {
    int estado;
    TStatusServico status;
  } casos[] = {{4, TStatusServico::mExecutando},        {1, TStatusServico::mParado},
               {7, TStatusServico::mParado},            {-1, TStatusServico::mNaoInstalado},
               {-2, TStatusServico::mErroDesconhecido}, {0, TStatusServico::mErroDesconhecido},
               {2, TStatusServico::mErroDesconhecido},  {3, TStatusServico::mErroDesconhecido},
               {5, TStatusServico::mErroDesconhecido},  {6, TStatusServico::mErroDesconhecido}};
  for (const auto& c : casos) {
    falso->estado = c.estado;
    EXPECT_EQ(TManipularServicos::StatusServico("svc", 0), c.status) << c.estado;
  }
  // The fake still holds 6 from the last round of the loop, so this -2 does not come from it.
  EXPECT_EQ(TServico::fncGetStatusWinService("svc", "outra-maquina"), -2);

  // Here -1 means that the manager accepted the request and -2 that it did not.
  EXPECT_EQ(TManipularServicos::Servico(TAcao::mParar, "svc", "", 0, false), -1);
  EXPECT_EQ(TManipularServicos::Servico(TAcao::mInstalar, "", "/opt/x/svc", 0, true), -1);
  EXPECT_EQ(TManipularServicos::Servico(TAcao::mDesinstalar, "", "/opt/x/svc", 0, true), -2);
  EXPECT_EQ(falso->pedidos, (std::vector<std::string>{"stop svc", "install /opt/x/svc silent"}));
  tv::process::InstalarGerenciadorServicos(antigo);
}

TEST(TManipularServicos, RealManagerRefusesBadNamesAndKnowsNoSuchService) {
  // For a name with a semicolon and a space, starting gives -2 and asking the state gives -1, the
  // number mapped above to mNaoInstalado.
  EXPECT_EQ(TManipularServicos::Servico(TAcao::mIniciar, "x; reboot", "", 0, false), -2);
  EXPECT_EQ(TServico::fncGetStatusWinService("x; reboot", ""), -1);
  // Without a running systemd the manager cannot be asked: unknown, not stopped.
  const TStatusServico s = TManipularServicos::StatusServico("tulvo-nao-existe-svc", 0);
  EXPECT_TRUE(s == TStatusServico::mNaoInstalado || s == TStatusServico::mErroDesconhecido);
}
