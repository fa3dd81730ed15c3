// The NFS-e of a period; they go into the invoice list.
#include "helpers/zava_util_xml.h"
#include "nfse/servicos/nfse_servico_consultar_nfse.h"

#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace {

const TDefinicaoServico kNFSe{"Consultar NFSe", TStatusZAVaNFSe::stNFSeConsulta, TLayOutNFSe::LayNfseConsultaNfse,
                               "con-nfse", "lista-nfse", "NFSeConsNfse", &TConfigSoapAction::ConsNFSe};

}  // namespace

TNFSeConsultarNFSe::TNFSeConsultarNFSe(INFSeDono& owner) : TNFSeConsultaWS(owner, kNFSe) {}

void TNFSeConsultarNFSe::DefinirDadosMsg() {
  const TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  const TParamEnvelope& secao = g.ConfigEnvelope().ConsNFSe;
  IniciarDadosMsg(secao, g.ConfigSchemas().ServicoConNfse);
  // The period group replaces the configured one only when both dates are set; with either at 0
  // the configured name stays. It is chosen before the prefix is added, so the new name is
  // prefixed as well.
  if (Traco::ConsultaPeriodoPropria.Contem(Provedor) && DataInicial > 0 && DataFinal > 0)
    TagGrupo = "PedidoConsultaNFePeriodo";
  // Prefixo4 goes on in place of the usual prefixing, not in addition to it.
  if (Traco::ConsultaGrupoPrefixo4.Contem(Provedor))
    TagGrupo = Prefixo4 + TagGrupo;
  else
    PrefixarTagGrupo();
  MontarTagIeTagF();
  DadosMsg = TagI +
             Gerar(
                 [this](TNFSeG& gerador) {
                   gerador.DataInicial = DataInicial;
                   gerador.DataFinal = DataFinal;
                   gerador.NumeroNFSe = NumeroNFSe;
                   gerador.Pagina = Pagina;
                   gerador.SetCNPJTomador(CNPJTomador);
                   gerador.SetCNPJInter(CNPJInter);
                   gerador.IMTomador = IMTomador;
                   gerador.NomeInter = NomeInter;
                   gerador.IMInter = IMInter;
                   gerador.NumeroLote = NumeroLote;
                   // Serie is handed over as the note's series here, while the query by RPS passes
                   // the same input as the series of the RPS.
                   gerador.SerieNFSe = Serie;
                 },
                 &TNFSeG::Gera_DadosMsgConsNFSe) +
             TagF;
  // Only the note number remains as the message for these providers, so the period and the other
  // filters set above are not sent.
  if (Traco::ConsultaDadosSoValor.Contem(Provedor)) DadosMsg = NumeroNFSe;
  ConcluirDadosMsg(secao, g.ConfigAssinar().ConsNFSe, "Falha ao Assinar - Consultar NFSe: ", "ConsultarNfseEnvio");
  // The Faixa element can be placed behind the signature only once ConcluirDadosMsg has run.
  if (Traco::ConsultaNFSeFaixaAposAssinatura.Contem(Provedor))
    DadosMsg = NFSeServicos::ElementoAposAssinatura(
        DadosMsg, ZAVaUtil::ExtrairElementoXml(DadosMsg, Prefixo3 + "Faixa", true, true));
  // No trait excuses an empty envelope in this query, in contrast to the batch and RPS queries.
  if (DadosMsg.empty() || DadosEnvelope.empty()) Indisponivel();
}

bool TNFSeConsultarNFSe::TratarResposta() {
  return AplicarResposta(ConfiguracoesNFSe().Geral().ConfigGrupoMsgRet().ConsNFSe);
}

std::string TNFSeConsultarNFSe::PrefixoNomeArquivo() {
  // The file prefix comes from the period even when the query was made by number.
  return NFSeServicos::PrefixoConsultaNFSe(DataInicial, DataFinal);
}
