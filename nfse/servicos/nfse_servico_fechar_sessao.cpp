/*
 * Closes a provider session by sending back the identifier held in HashIdent. The request is put
 * together by MontarPedidoSessao, to which this class passes its configuration sections and three
 * callbacks: one generates the text, one signs it and one reports a failure. The answer is only
 * extracted into RetWS, and the messages are emptied.
 */
#include "nfse/servicos/nfse_servico_fechar_sessao.h"

#include "nfse/base/nfse_configuracoes.h"
#include "nfse/servicos/nfse_servico_sessao.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace {

const TDefinicaoServico kFecharSessao{"Fechar Sessão", TStatusZAVaNFSe::stNFSeFecharSessao,
                                      TLayOutNFSe::LayNfseFecharSessao, "fec-ses", "sesF",
                                      "NFSeFecharSessao", &TConfigSoapAction::FecharSessao};

}  // namespace

TNFSeFecharSessao::TNFSeFecharSessao(INFSeDono& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFSeServicoDefinido(AOwner, kFecharSessao) {
  NotasFiscais = &ANotasFiscais;
}

void TNFSeFecharSessao::DefinirDadosMsg() {
  TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  NFSeServicos::MontarPedidoSessao(
      *this, g, g.ConfigEnvelope().FecharSessao, g.ConfigSchemas().ServicoFecharSessao, g.ConfigAssinar().FecharSessao,
      Funcionalidade(),
      [this](TNFSeG& gerador) {
        // The builder is created inside MontarPedidoSessao, so the identifier has to be handed
        // over here, before the text is generated.
        gerador.HashIdent = HashIdent;
        return gerador.Gera_DadosMsgFecharSessao();
      },
      [this](const std::string& erro) { AssinarDadosMsg(DadosMsg, TagGrupo, "", erro); },
      [this](const std::string& erro) { GerarErro(erro); });
}

// The closing's answer is kept, not interpreted: an error there does not
// undo the batch sent inside the session.
bool TNFSeFecharSessao::TratarResposta() {
  const TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  RetWS = ExtrairConteudoResposta(g.ConfigGrupoMsgRet().GrupoMsg, g.ConfigGrupoMsgRet().FecharSessao);
  Msg.clear();
  aMsg.clear();
  // Success here means only that an answer was read; its content does not change the result.
  return true;
}
