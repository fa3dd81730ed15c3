// The synchronous send (the NFS-e, or a receipt, in the answer) and the
// generation of one NFS-e (up to three for a few providers).
#include "helpers/zava_util.h"
#include "nfse/nfse_configuracoes.h"
#include "nfse/nfse_mensagens_gen.h"
#include "nfse/nfse_notas_fiscais.h"
#include "nfse/nfse_preparacao.h"
#include "nfse/servicos/nfse_dono.h"
#include "nfse/servicos/nfse_servicos_comum.h"
#include "nfse/servicos/nfse_servicos_envio.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfse_ret_env_lote.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace {

using P = TnfseProvedor;

const TDefinicaoServico kSincrono{"Enviar Sincrono", TStatusZAVaNFSe::stNFSeRecepcao,
                                  TLayOutNFSe::LayNfseRecepcaoLoteSincrono, "env-lotS", "recS",
                                  "NFSeEnviarSincrono", &TConfigSoapAction::RecSincrono};
const TDefinicaoServico kGerar{"Gerar NFSe", TStatusZAVaNFSe::stNFSeRecepcao,
                               TLayOutNFSe::LayNfseGerar, "ger-nfse", "lista-nfse",
                               "NFSeGerarNFSe", &TConfigSoapAction::Gerar};

}  // namespace

// ---- Synchronous send ---------------------------------------------------------------

TNFSeEnviarSincrono::TNFSeEnviarSincrono(INFSeDono& owner) : TNFSeServicoRps(owner, kSincrono) {}

TNFSeEnviarSincrono::~TNFSeEnviarSincrono() = default;

void TNFSeEnviarSincrono::DefinirDadosMsg() {
  VerificarQuantidade(NFSeMensagens::NenhumRpsLote, 50);
  const TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  const TParamEnvelope& bloco = g.ConfigEnvelope().RecSincrono;
  LerBloco(bloco);
  xsdServico = g.ConfigSchemas().ServicoEnviarSincrono;
  PrepararDadosMsg(bloco.IncluiEncodingCab);
  PrefixarTags(!Traco::SincronoSemPrefixo.Contem(Provedor));
  MontarNotas(g.ConfigAssinar().RPS);
  MontarTagIeTagF();
  const std::unique_ptr<TNFSeG> G = NovoGerador();
  G->NumeroLote = NumeroLote;
  // The synchronous request declares the same batch header as a batch send.
  PreencherCabecalhoLote(*G);
  const std::string dados = GerarDados(*G, &TNFSeG::Gera_DadosMsgEnviarSincrono);
  DadosMsg = TagI + dados + TagF;
  DadosEnvelope = bloco.Envelope;
  // An empty builder text is a provider without synchronous reception, even
  // when the request's wrapper tags are set.
  if (dados.empty() || DadosMsg.empty() || DadosEnvelope.empty()) Indisponivel("Enviar Sincrono");
  PrepararNoAssinatura(TagGrupo);
  if (Traco::SincronoComoLote.Contem(Provedor)) {
    DadosMsg = Trocar(DadosMsg, "EnviarLoteRpsSincronoEnvio", "EnviarLoteRpsEnvio");
    TagGrupo = "EnviarLoteRpsEnvio";
  }
  AssinarLote(g.ConfigAssinar().Lote);
  ValidarLote(g.ConfigSchemas().ServicoEnviarSincrono);
  AjustarDeclaracaoDadosMsg(bloco.IncluiEncodingDados);
  VerificarTamanho();
}

bool TNFSeEnviarSincrono::TratarResposta() {
  Msg.clear();
  aMsg.clear();
  const TConfigGrupoMsgRet& grupos = ConfiguracoesNFSe().Geral().ConfigGrupoMsgRet();
  RetWS = ExtrairConteudoResposta(grupos.GrupoMsg, grupos.RecSincrono);
  NotaRetornada = RetWS.find("CompNfse") != std::string::npos;
  if (NotaRetornada) return AplicarRespostaNasNotas();
  LerRecibo(FRetEnvLote);
  if (!Protocolo.empty()) {
    CopiarProtocoloNasNotas();
    aMsg = CabecalhoRecibo(*FRetEnvLote);
  }
  AcrescentarMensagens(*FRetEnvLote);
  return !FRetEnvLote->InfRec.Protocolo.empty() && Msg.empty();
}

// ---- Generation ---------------------------------------------------------------------

TNFSeGerarNFSe::TNFSeGerarNFSe(INFSeDono& owner) : TNFSeServicoRps(owner, kGerar) {}

bool TNFSeGerarNFSe::CentiHomologacao() {
  return Traco::GerarHomologacaoPropria.Contem(Provedor) &&
         ConfiguracoesNFSe().WebServices().Ambiente == TDFeTipoAmbiente::taHomologacao;
}

void TNFSeGerarNFSe::AjustarSoapAction() {
  if (CentiHomologacao()) SoapAction = Trocar(SoapAction, "GerarNfse", "GerarNfseHomologacao");
}

void TNFSeGerarNFSe::DefinirDadosMsg() {
  VerificarQuantidade(NFSeMensagens::NenhumRpsComponente, nfseServicos::MaximoRpsGerar(Provedor));
  const TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  const TParamEnvelope& bloco = g.ConfigEnvelope().Gerar;
  LerBloco(bloco);
  xsdServico = g.ConfigSchemas().ServicoGerar;
  PrepararDadosMsg(bloco.IncluiEncodingCab);
  PrefixarTags(!Traco::GerarSemPrefixo.Contem(Provedor));
  MontarNotas(g.ConfigAssinar().RPS || g.ConfigAssinar().RpsGerar);
  if (Traco::GerarIntegridade.Contem(Provedor)) {
    Integridade = FOwner.GerarIntegridade(vNotas);
    TGerador campo;
    campo.wCampo(TDFeTipoCampo::tcStr, "", "Integridade", 1, 2000, 1, Integridade, "");
    vNotas += campo.ArquivoFormatoXML;
  }
  MontarTagIeTagF();
  const std::unique_ptr<TNFSeG> G = NovoGerador();
  G->NumeroRps = NumeroRps;
  G->NumeroLote = NumeroLote;
  DadosMsg = TagI + GerarDados(*G, &TNFSeG::Gera_DadosMsgGerarNFSe) + TagF;
  DadosEnvelope = bloco.Envelope;
  if (CentiHomologacao()) DadosEnvelope = Trocar(DadosEnvelope, "GerarNfse", "GerarNfseHomologacao");

  if (!DadosMsg.empty() && !DadosEnvelope.empty()) {
    PrepararNoAssinatura(TagGrupo);
    // The signer puts the signature before the last "</" + element + ">":
    // these providers want it as the last child of the final RPS.
    if (Traco::GerarAssinaturaNoRps.Contem(Provedor)) TagGrupo = Prefixo3 + "Rps></GerarNfseEnvio";
    if (Traco::GerarAssinaturaNoRpsPrefixada.Contem(Provedor))
      TagGrupo = Prefixo3 + "Rps></" + Prefixo3 + "GerarNfseEnvio";
    AssinarLote(g.ConfigAssinar().LoteGerar);
    ValidarLote(g.ConfigSchemas().ServicoGerar);
    const std::string v1 = std::string(NFSePreparacao::Uri("ABRASFv1"));
    const std::string v2 = std::string(NFSePreparacao::Uri("ABRASFv2"));
    if (Traco::GerarNameSpaceRecife.Contem(Provedor)) {
      DadosMsg = Trocar(DadosMsg, v1, NFSePreparacao::Uri("Recife"));
      DadosMsg = Trocar(DadosMsg, "<InfRps", "<InfRps" + NameSpaceDad + " ");
    }
    if (Traco::GerarSemXmlnsVazio.Contem(Provedor)) DadosMsg = Trocar(DadosMsg, "EnvioRps xmlns=\"\"", "EnvioRps");
    if (Traco::GerarRpsSemNameSpace.Contem(Provedor)) {
      const std::string declaracao = " xmlns=\"" + v2 + "\"";
      DadosMsg = Trocar(DadosMsg, "<Rps" + declaracao, "<Rps");
      DadosMsg = Trocar(DadosMsg, ":Rps" + declaracao, ":Rps");
    }
  } else if (!Traco::EnvioFormulario.Contem(Provedor)) {
    Indisponivel("Gerar NFSe");
  }
  AjustarDeclaracaoDadosMsg(bloco.IncluiEncodingDados);
}

bool TNFSeGerarNFSe::TratarResposta() {
  Msg.clear();
  aMsg.clear();
  const TConfigGrupoMsgRet& grupos = ConfiguracoesNFSe().Geral().ConfigGrupoMsgRet();
  RetWS = ExtrairConteudoResposta(grupos.GrupoMsg, grupos.Gerar);
  return AplicarRespostaNasNotas();
}
