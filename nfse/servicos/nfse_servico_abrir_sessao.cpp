/*
 * Opens a provider session in two halves. The request is built by the shared session helper, which
 * receives the generator call, the signing step and the error path as lambdas. The answer goes
 * through a reader that exists only during TratarResposta; its identifier lands in HashIdent, and
 * the call succeeds only when the answer left no text in Msg.
 */
#include "nfse/servicos/nfse_servico_abrir_sessao.h"

#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse/servicos/nfse_servico_sessao.h"
#include "nfse_readers/nfse_ret_abrir_sessao.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace {

const TDefinicaoServico kAbrirSessao{"Abrir Sessão", TStatusZAVaNFSe::stNFSeAbrirSessao,
                                     TLayOutNFSe::LayNfseAbrirSessao, "abr-ses", "sesA",
                                     "NFSeAbrirSessao", &TConfigSoapAction::AbrirSessao};

}  // namespace

TNFSeAbrirSessao::TNFSeAbrirSessao(INFSeDono& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFSeServicoDefinido(AOwner, kAbrirSessao) {
  NotasFiscais = &ANotasFiscais;
  TNFSeAbrirSessao::Clear();
}

TNFSeAbrirSessao::~TNFSeAbrirSessao() = default;

void TNFSeAbrirSessao::Clear() {
  TNFSeServicoDefinido::Clear();
  // After a Clear no identifier of an earlier session remains.
  HashIdent.clear();
}

void TNFSeAbrirSessao::DefinirDadosMsg() {
  TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  NFSeServicos::MontarPedidoSessao(
      *this, g, g.ConfigEnvelope().AbrirSessao, g.ConfigSchemas().ServicoAbrirSessao, g.ConfigAssinar().AbrirSessao,
      Funcionalidade(), [](TNFSeG& gerador) { return gerador.Gera_DadosMsgAbrirSessao(); },
      [this](const std::string& erro) { AssinarDadosMsg(DadosMsg, TagGrupo, "", erro); },
      [this](const std::string& erro) { GerarErro(erro); });
}

bool TNFSeAbrirSessao::TratarResposta() {
  const TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  RetWS = ExtrairConteudoResposta(g.ConfigGrupoMsgRet().GrupoMsg, g.ConfigGrupoMsgRet().AbrirSessao);
  FRetAbrirSessao = std::make_unique<TretAbrirSessao>();
  // The reader lives for this answer only.
  struct TLiberar {
    // Holding the member by reference, the guard empties it on every way out, an exception from
    // LerXml included.
    std::unique_ptr<TretAbrirSessao>& r;
    ~TLiberar() { r.reset(); }
  } liberar{FRetAbrirSessao};
  FRetAbrirSessao->Leitor.Arquivo = RetWS;
  FRetAbrirSessao->Provedor = Provedor;
  FRetAbrirSessao->LerXml();
  const TInfAbrirSessao& inf = FRetAbrirSessao->InfAbrirSessao;
  HashIdent = inf.HashIdent;
  // The result is read from Msg, so text left from an earlier answer would turn a good one into a
  // failure.
  Msg.clear();
  aMsg.clear();
  for (int i = 0; i < inf.MsgRetorno.Count(); ++i)
    NFSeServicos::AcrescentarMensagem(Msg, aMsg, Layout, *inf.MsgRetorno.Items(i), g.xProvedor());
  return Msg.empty();
}
