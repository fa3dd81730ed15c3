#include "nfse_readers/nfse_ret_subs.h"

#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfser_comum.h"

bool TretSubsNFSe::LerXml() {
  const NFSeRetorno::TSemMensagensVazias semVazias(MsgRetorno);
  NFSeRetorno::PrepararLeitor(Leitor, Provedor, false);
  // Providers whose substitution answer has a form of its own: not read.
  if (Traco::LerSemSubstituicao.Contem(Provedor)) return false;
  try {
    return LerXml_ABRASF();
  } catch (const std::exception&) {
    return false;
  }
}

bool TretSubsNFSe::LerXml_ABRASF() {
  auto nova = [this] { return MsgRetorno.New(); };
  if (!Leitor.rExtrai(1, "SubstituirNfseResposta").empty()) {
    if (!Leitor.rExtrai(2, "ListaMensagemRetorno").empty()) {
      NFSeRetorno::ParaCada(Leitor, 3, "MensagemRetorno", [&] {
        NFSeRetorno::LerTextos(Leitor, *nova(), "Codigo", "Mensagem", "Correcao");
      });
    }
    // A list outside the answer group gives its first message; one already
    // read is not repeated.
    if (MsgRetorno.Count() == 0 && !Leitor.rExtrai(1, "ListaMensagemRetorno").empty())
      NFSeRetorno::LerTextos(Leitor, *nova(), "Codigo", "Mensagem", "Correcao");
  }
  NFSeRetorno::LerFaultsSimples(Leitor, nova);
  return true;
}
