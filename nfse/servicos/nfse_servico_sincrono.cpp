// The synchronous send (the NFS-e, or a receipt, in the answer).
#include "nfse/servicos/nfse_servico_sincrono.h"

#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_mensagens_gen.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfse_ret_env_lote.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace {

const TDefinicaoServico kSincrono{"Enviar Sincrono", TStatusZAVaNFSe::stNFSeRecepcao,
                                  TLayOutNFSe::LayNfseRecepcaoLoteSincrono, "env-lotS", "recS",
                                  "NFSeEnviarSincrono", &TConfigSoapAction::RecSincrono};

}  // namespace

TNFSeEnviarSincrono::TNFSeEnviarSincrono(INFSeDono& owner) : TNFSeServicoRps(owner, kSincrono) {}

// Placed where TretEnvLote is a complete type, as the unique_ptr member requires for deletion.
TNFSeEnviarSincrono::~TNFSeEnviarSincrono() = default;

void TNFSeEnviarSincrono::DefinirDadosMsg() {
  // The limit is fixed at 50 RPS here, whereas the batch send uses qMaxRps.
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
  // Kept apart from DadosMsg, because the wrapper tags added next would hide an empty result.
  const std::string dados = GerarDados(*G, &TNFSeG::Gera_DadosMsgEnviarSincrono);
  DadosMsg = TagI + dados + TagF;
  DadosEnvelope = bloco.Envelope;
  // An empty builder text is a provider without synchronous reception, even
  // when the request's wrapper tags are set.
  if (dados.empty() || DadosMsg.empty() || DadosEnvelope.empty()) Indisponivel("Enviar Sincrono");
  PrepararNoAssinatura(TagGrupo);
  if (Traco::SincronoComoLote.Contem(Provedor)) {
    // These providers take the request under the batch root. The rename comes before the
    // signature, and TagGrupo has to follow it so that AssinarLote works with the element name now
    // in the text.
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
  // The answer is classified by a plain search for CompNfse anywhere in the extracted content. If
  // it is there, the invoices are filled from the answer and no receipt is read, so FRetEnvLote
  // keeps what it held before.
  NotaRetornada = RetWS.find("CompNfse") != std::string::npos;
  if (NotaRetornada) return AplicarRespostaNasNotas();
  LerRecibo(FRetEnvLote);
  if (!Protocolo.empty()) {
    CopiarProtocoloNasNotas();
    aMsg = CabecalhoRecibo(*FRetEnvLote);
  }
  AcrescentarMensagens(*FRetEnvLote);
  // Stricter than the batch send: a receipt counts as success only with a protocol and without any
  // text in Msg. The messages must therefore be appended before this test.
  return !FRetEnvLote->InfRec.Protocolo.empty() && Msg.empty();
}
