// The batch content; its NFS-e go into the invoice list.
#include "nfse/servicos/nfse_servico_consultar_lote.h"

#include "helpers/zava_util.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfse_ret_nfse.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace {

const TDefinicaoServico kLote{"Consultar Lote", TStatusZAVaNFSe::stNFSeConsulta, TLayOutNFSe::LayNfseConsultaLote,
                               "con-lot", "lista-nfse", "NFSeConsLote", &TConfigSoapAction::ConsLote};

}  // namespace

TNFSeConsultarLoteRPS::TNFSeConsultarLoteRPS(INFSeDono& owner) : TNFSeConsultaWS(owner, kLote) {}

void TNFSeConsultarLoteRPS::DefinirDadosMsg() {
  const TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  const TParamEnvelope& secao = g.ConfigEnvelope().ConsLote;
  IniciarDadosMsg(secao, g.ConfigSchemas().ServicoConLot);
  // The group name needs its prefix before MontarTagIeTagF builds the outer tags.
  PrefixarTagGrupo();
  MontarTagIeTagF();
  // Gerar receives two things: a lambda that sets this query's own inputs, and a pointer to the
  // generator method that writes the message.
  DadosMsg = TagI + Gerar([this](TNFSeG& gerador) {
                            gerador.Protocolo = Protocolo;
                            gerador.NumeroLote = NumeroLote;
                          },
                          &TNFSeG::Gera_DadosMsgConsLote) + TagF;
  // The protocol alone replaces the assembled text, and it must do so before ConcluirDadosMsg
  // works on DadosMsg.
  if (Traco::ConsultaDadosSoValor.Contem(Provedor)) DadosMsg = Protocolo;
  ConcluirDadosMsg(secao, g.ConfigAssinar().ConsLote, "Falha ao Assinar - Consultar Lote de RPS: ",
                   "ConsultarLoteRpsEnvio");
  // This waits for ConcluirDadosMsg because the element's new place is relative to the signature,
  // which does not exist earlier.
  if (Traco::ConsultaLoteProtocoloAposAssinatura.Contem(Provedor))
    DadosMsg = NFSeServicos::ElementoAposAssinatura(
        DadosMsg, ZAVaUtil::ExtrairElementoXml(DadosMsg, Prefixo3 + "Protocolo", true, true));
  // The EnvioFormulario trait lifts both tests here, the one for the data as well as the one for
  // the envelope.
  if ((DadosMsg.empty() || DadosEnvelope.empty()) && !Traco::EnvioFormulario.Contem(Provedor)) Indisponivel();
}

bool TNFSeConsultarLoteRPS::TratarResposta() {
  const bool ok = AplicarResposta(ConfiguracoesNFSe().Geral().ConfigGrupoMsgRet().ConsLote);
  // Read after AplicarResposta, so that it reflects this answer; without a reader the situation
  // becomes empty instead of keeping the previous one.
  Situacao = RetornoNFSe ? RetornoNFSe->Situacao : std::string();
  return ok;
}

std::string TNFSeConsultarLoteRPS::PrefixoNomeArquivo() { return NFSeServicos::PrefixoConsultaLote(Protocolo); }
