// The batch situation, asked again while the provider holds the batch waiting.
#include "nfse/servicos/nfse_servico_situacao_lote.h"

#include <algorithm>

#include "helpers/zava_util.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfse_ret_sit_lote.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace {
const TDefinicaoServico kSituacao{"Consultar Situação do Lote", TStatusZAVaNFSe::stNFSeConsultaSituacao,
                                   TLayOutNFSe::LayNfseConsultaSitLoteRps, "con-sit", "sit", "NFSeConsSitLoteRPS",
                                   &TConfigSoapAction::ConsSit};
}  // namespace

TNFSeConsultarSituacaoLoteRPS::TNFSeConsultarSituacaoLoteRPS(INFSeDono& owner) : TNFSeConsultaWS(owner, kSituacao) {}

// Needs the complete TretSitLote, which this source file includes.
TNFSeConsultarSituacaoLoteRPS::~TNFSeConsultarSituacaoLoteRPS() = default;

void TNFSeConsultarSituacaoLoteRPS::Clear() {
  TNFSeConsultaWS::Clear();
  Situacao.clear();
}

void TNFSeConsultarSituacaoLoteRPS::DefinirDadosMsg() {
  const TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  const TParamEnvelope& secao = g.ConfigEnvelope().ConsSit;
  IniciarDadosMsg(secao, g.ConfigSchemas().ServicoConSit);
  PrefixarTagGrupo();
  // Prefixed only when present, and before MontarTagIeTagF builds the wrapper tags.
  if (!DocElemento.empty()) DocElemento = Prefixo3 + DocElemento;
  MontarTagIeTagF();
  DadosMsg = TagI + Gerar([this](TNFSeG& gerador) {
                            gerador.Protocolo = Protocolo;
                            gerador.NumeroLote = NumeroLote;
                          },
                          &TNFSeG::Gera_DadosMsgConsSitLote) + TagF;
  PrepararNoAssinatura(TagGrupo);
  ConcluirDadosMsg(secao, g.ConfigAssinar().ConsSit, "Falha ao Assinar - Consultar Situação do Lote: ",
                   "ConsultarSituacaoLoteRpsEnvio");
  if (Traco::ProtocoloAposAssinatura.Contem(Provedor)) {
    // The provider wants the protocol behind the signature. Unsigned, there
    // is nothing to move it behind, and the text stays as built.
    const size_t fim = DadosMsg.find("</Signature>");
    // For protocol 9, the element "<Protocolo>9</Protocolo>" is removed from the part before the
    // closing Signature tag and written again right after it. Whatever followed that tag is
    // dropped, which is why the root's closing tag is added by hand.
    if (fim != std::string::npos) {
      const std::string elemento = "<Protocolo>" + Protocolo + "</Protocolo>";
      std::string assinado = DadosMsg.substr(0, fim);
      assinado = ZAVaUtil::SubstituirTodas(assinado, elemento, "");
      DadosMsg = assinado + "</Signature>" + elemento + "</ConsultarSituacaoLoteRpsEnvio>";
    }
  }
  if (DadosMsg.empty() || DadosEnvelope.empty()) Indisponivel();
}

bool TNFSeConsultarSituacaoLoteRPS::TratarResposta() {
  // Tells Executar that this round produced an answer, which the returned value alone cannot show.
  FRespondeu = true;
  Msg.clear();
  aMsg.clear();
  // A fresh reader for each answer, so that no situation or message of an earlier round survives.
  FRetSitLote = std::make_unique<TretSitLote>();
  const TConfigGrupoMsgRet& grupos = ConfiguracoesNFSe().Geral().ConfigGrupoMsgRet();
  RetWS = ExtrairConteudoResposta(grupos.GrupoMsg, grupos.ConsSit);
  FRetSitLote->Leitor.Arquivo = RetWS;
  FRetSitLote->Provedor = Provedor;
  FRetSitLote->LerXml();
  Situacao = FRetSitLote->InfSit.Situacao;
  // True means that the batch is still waiting and should be asked about again; it does not mean
  // success. AvaliarSituacaoFinal gives the verdict.
  return NFSeServicos::SituacaoAguardando(Provedor, Situacao);
}

// Waits, asks once, and repeats while the answer says that the batch is waiting and attempts
// remain. The last answer is then judged.
bool TNFSeConsultarSituacaoLoteRPS::Executar() {
  const TWebServicesConf& conf = FOwner.Configuracoes().WebServices();
  FOwner.SetStatus(TStatusZAVaNFSe::stNFSeConsultaSituacao);
  // The destructor returns the status to idle on every way out, including an early return or an
  // exception.
  struct TOcioso {
    INFSeDono& c;
    ~TOcioso() { c.SetStatus(TStatusZAVaNFSe::stNFSeIdle); }
  } ocioso{FOwner};
  FOwner.Esperar(conf.AguardarConsultaRet);
  // The interval has a floor of 1000: a setting of 300 becomes 1000, and 5000 stays.
  const uint32_t intervalo = std::max<uint32_t>(conf.IntervaloTentativas(), 1000);
  FRespondeu = false;
  bool aguardando = TNFSeConsultaWS::Executar();
  // Tentativas counts the repetitions after the first request, so a value of 5 allows up to six
  // requests. Zero leaves just the first.
  for (int feitas = 0; aguardando && feitas < conf.Tentativas(); ++feitas) {
    FOwner.Esperar(intervalo);
    // Reset in each round, or an answer from an earlier round would hide a failure in this one.
    FRespondeu = false;
    aguardando = TNFSeConsultaWS::Executar();
  }
  // A failure the log handler took leaves no answer to judge.
  if (!FRespondeu) return false;
  // If the batch is still waiting when the attempts run out, that last situation is judged like
  // any other.
  return AvaliarSituacaoFinal();
}

bool TNFSeConsultarSituacaoLoteRPS::AvaliarSituacaoFinal() {
  Msg.clear();
  aMsg.clear();
  const TInfSit& inf = FRetSitLote->InfSit;
  if (inf.MsgRetorno.Count() == 0) {
    // The invoice list may be null, in which case the loop is skipped and only the message is set.
    // The situation reaches the invoices only when the answer carries no messages.
    for (int i = 0; NotasFiscais && i < NotasFiscais->Count(); ++i) NotasFiscais->Items(i).NFSe().Situacao = Situacao;
    aMsg = NFSeServicos::MensagemSituacaoLote(Provedor, inf.NumeroLote, Situacao);
  } else {
    const std::string& provedor = ConfiguracoesNFSe().Geral().xProvedor();
    for (int i = 0; i < inf.MsgRetorno.Count(); ++i)
      NFSeServicos::AcrescentarMensagem(Msg, aMsg, Layout, *inf.MsgRetorno.Items(i), provedor);
  }
  // The result depends on Msg alone; the situation text placed in aMsg does not count as a
  // failure.
  return Msg.empty();
}
