/*
 * Sets up the process for one run and returns the run's exit code. The UI is installed before the
 * options are gathered, and `ajustar` sees them last, just before they are moved into
 * TFrmPrincipal.
 */
#include "frame/programa.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "frame/frm_principal.h"
#include "frame/tulvo_config.h"
#include "frame/versao_programa.h"
#include "helpers/zava_util_arquivos.h"
#include "platform/ui/ui.h"

int ExecutarTulvoSped(int argc, char** argv, const std::function<void(TOpcoesExecucao&)>& ajustar) {
  ZAVaUtil::DefinirVersaoDoPrograma(VersaoPrograma().FileVersion);
  std::optional<bool> resposta;
  try {
    // A failure here is only reported: `resposta` stays empty and the run goes on.
    resposta = TulvoConfig::RespostaPadrao();
  } catch (const std::exception& e) {
    std::cerr << "Erro: " << e.what() << std::endl;
  }
  tv::ui::Instalar(std::make_shared<tv::ui::TConsoleUI>(resposta, true, VersaoPrograma().ProductName));

  TOpcoesExecucao opcoes;
  std::error_code ec;
  opcoes.Executavel = std::filesystem::read_symlink("/proc/self/exe", ec);
  // argv[0] serves only when the link cannot be read.
  if (ec) opcoes.Executavel = std::filesystem::absolute(argv[0]);
  opcoes.PastaErp = TulvoConfig::PastaProgramasErp();
  for (int i = 1; i < argc; ++i) opcoes.Argumentos.emplace_back(argv[i]);
  if (ajustar) ajustar(opcoes);

  TFrmPrincipal frm(PassosPadrao(), std::move(opcoes));
  return frm.Executar();
}
