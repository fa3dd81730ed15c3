#include "nfse_readers/nfse_ret_abrir_sessao.h"

#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfser_comum.h"

bool TretAbrirSessao::LerXml() {
  nfseRetorno::PrepararLeitor(Leitor, Provedor);
  if (!Traco::LerAbrirSessao.Contem(Provedor)) return false;
  try {
    return LerXML_proEL();
  } catch (const std::exception&) {
    return false;
  }
}

bool TretAbrirSessao::LerXML_proEL() {
  InfAbrirSessao.HashIdent = nfseLeitura::Texto(Leitor, "return");
  nfseRetorno::LerMensagensEL(Leitor, [this] { return InfAbrirSessao.MsgRetorno.New(); });
  return true;
}
