/*
 * Prepares the reader for the provider, then stores the "return" text before collecting the
 * messages into InfAbrirSessao, so an exception among the messages leaves HashIdent set.
 */
#include "nfse_readers/nfse_ret_abrir_sessao.h"

#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfser_comum.h"

bool TretAbrirSessao::LerXml() {
  NFSeRetorno::PrepararLeitor(Leitor, Provedor);
  if (!Traco::LerAbrirSessao.Contem(Provedor)) return false;
  try {
    return LerXML_proEL();
  } catch (const std::exception&) {
    return false;
  }
}

bool TretAbrirSessao::LerXML_proEL() {
  InfAbrirSessao.HashIdent = NFSeLeitura::Texto(Leitor, "return");
  NFSeRetorno::LerMensagensEL(Leitor, [this] { return InfAbrirSessao.MsgRetorno.New(); });
  return true;
}
