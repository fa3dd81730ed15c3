#include "nfse/servicos/nfse_servico_sessao.h"

#include <functional>

#include "nfse/nfse_configuracoes.h"
#include "nfse/servicos/nfse_servicos_comum.h"
#include "nfse_readers/nfse_ret_abrir_sessao.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace {

// The data part of a session request, the same steps for opening and
// closing: the section's names, the generator's text between TagI and TagF,
// then the signature when the provider asks for it and the envelope. The
// service hands in what only it may do (sign, fail).
void MontarPedidoSessao(TNFSeServicoWS& s, TGeralConfNFSe& g, const TParamEnvelope& e, const std::string& xsd,
                        bool assinar, const std::string& funcionalidade,
                        const std::function<std::string(TNFSeG&)>& gerar,
                        const std::function<void(const std::string&)>& assinarDados,
                        const std::function<void(const std::string&)>& falhar) {
  NFSeServicos::CopiarSecaoEnvelope(s, e, xsd);
  TNFSeG gerador;
  if (!s.TagGrupo.empty()) s.TagGrupo = s.Prefixo3 + s.TagGrupo;
  s.MontarTagIeTagF();
  s.ConfigurarGeradorDadosMsg(gerador);
  s.AplicarOpcoesGerador(gerador.Gerador().Opcoes);
  s.DadosMsg = s.TagI + gerar(gerador) + s.TagF;
  s.IDLote = gerador.IdLote;
  if (assinar && !s.DadosMsg.empty()) assinarDados("Falha ao Assinar - " + funcionalidade + ": ");
  s.AjustarDeclaracaoDadosMsg(e.IncluiEncodingDados);
  s.DadosEnvelope = e.Envelope;
  if (s.DadosMsg.empty() || s.DadosEnvelope.empty())
    falhar("A funcionalidade [" + funcionalidade + "] não foi disponibilizada pelo provedor: " + g.xProvedor());
}

const TDefinicaoServico kAbrirSessao{"Abrir Sessão", TStatusZAVaNFSe::stNFSeAbrirSessao,
                                     TLayOutNFSe::LayNfseAbrirSessao, "abr-ses", "sesA",
                                     "NFSeAbrirSessao", &TConfigSoapAction::AbrirSessao};
const TDefinicaoServico kFecharSessao{"Fechar Sessão", TStatusZAVaNFSe::stNFSeFecharSessao,
                                      TLayOutNFSe::LayNfseFecharSessao, "fec-ses", "sesF",
                                      "NFSeFecharSessao", &TConfigSoapAction::FecharSessao};

}  // namespace

TNFSeAbrirSessao::TNFSeAbrirSessao(INFSeDono& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFSeServicoDefinido(AOwner, kAbrirSessao) {
  NotasFiscais = &ANotasFiscais;
  TNFSeAbrirSessao::Clear();
}

TNFSeAbrirSessao::~TNFSeAbrirSessao() = default;

void TNFSeAbrirSessao::Clear() {
  TNFSeServicoDefinido::Clear();
  HashIdent.clear();
}

void TNFSeAbrirSessao::DefinirDadosMsg() {
  TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  MontarPedidoSessao(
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
    std::unique_ptr<TretAbrirSessao>& r;
    ~TLiberar() { r.reset(); }
  } liberar{FRetAbrirSessao};
  FRetAbrirSessao->Leitor.Arquivo = RetWS;
  FRetAbrirSessao->Provedor = Provedor;
  FRetAbrirSessao->LerXml();
  const TInfAbrirSessao& inf = FRetAbrirSessao->InfAbrirSessao;
  HashIdent = inf.HashIdent;
  Msg.clear();
  aMsg.clear();
  for (int i = 0; i < inf.MsgRetorno.Count(); ++i)
    NFSeServicos::AcrescentarMensagem(Msg, aMsg, Layout, *inf.MsgRetorno.Items(i), g.xProvedor());
  return Msg.empty();
}

TNFSeFecharSessao::TNFSeFecharSessao(INFSeDono& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFSeServicoDefinido(AOwner, kFecharSessao) {
  NotasFiscais = &ANotasFiscais;
}

void TNFSeFecharSessao::DefinirDadosMsg() {
  TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  MontarPedidoSessao(
      *this, g, g.ConfigEnvelope().FecharSessao, g.ConfigSchemas().ServicoFecharSessao, g.ConfigAssinar().FecharSessao,
      Funcionalidade(),
      [this](TNFSeG& gerador) {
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
  return true;
}
