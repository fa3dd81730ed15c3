/*
 * Swaps one issued NFS-e for the RPS in the invoice list, building the request in two passes. The
 * generator first writes a cancellation request, which may be signed; its Pedido element is then
 * cut out and placed, with the invoices' texts, inside a new SubstituirNfseEnvio root that may be
 * signed in turn. NumeroNFSe, CodigoCancelamento and MotivoCancelamento are read here but not set
 * here, so they must be filled before the call. Provider differences come from the trait sets and
 * the Substituir sections of the configuration. The answer step returns whatever the invoice list
 * update reports.
 */
#include "nfse/servicos/nfse_servico_substituir.h"

#include "helpers/zava_util.h"
#include "helpers/zava_util_xml.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/base/nfse_preparacao.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace {
namespace NP = NFSePreparacao;
const TDefinicaoServico kSubstituir{"Substituir NFSe", TStatusZAVaNFSe::stNFSeSubstituicao,
                                    TLayOutNFSe::LayNfseSubstituiNfse, "ped-sub", "sub",
                                    "NFSeSubNfse", &TConfigSoapAction::Substituir};

}  // namespace

TNFSeSubstituirNFSe::TNFSeSubstituirNFSe(INFSeDono& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFSeServicoDefinido(AOwner, kSubstituir) {
  // Only the address is kept, so the invoice list must outlive this service.
  NotasFiscais = &ANotasFiscais;
  TNFSeSubstituirNFSe::Clear();
}

// NFSeRetorno is left alone, so a reader handed over earlier survives the reset.
void TNFSeSubstituirNFSe::Clear() {
  TNFSeServicoDefinido::Clear();
  DataHora = 0;
  FSituacao.clear();
}

// The cancellation identifier follows the provider's form: for NFS-e 123, Digifred gets CANC123
// and Tecnos plain 123, while Saatri's uses the CNPJ and leaves the number out. URIRef is emptied
// first because only the ISSNet form fills it.
void TNFSeSubstituirNFSe::DefinirURI() {
  const TEmitenteConfNFSe& em = ConfiguracoesNFSe().Geral().Emitente();
  URIRef.clear();
  using F = Forma::TURISubstituir;
  switch (Forma::URISubstituirDe(Provedor)) {
    case F::ISSNet:
      URI.clear();
      URIRef = std::string(NP::Uri("XHTML1"));
      break;
    case F::Equiplano: URI.clear(); break;
    case F::Digifred: URI = "CANC" + NumeroNFSe; break;
    case F::Saatri: URI = "Cancelamento_" + em.CNPJ; break;
    case F::Tecnos: URI = NumeroNFSe; break;
    case F::Padrao: URI = "pedidoCancelamento_" + em.CNPJ + em.InscMun + NumeroNFSe; break;
  }
}

void TNFSeSubstituirNFSe::DefinirDadosMsg() {
  INFSeDono& c = FOwner;
  TGeralConfNFSe& g = c.Configuracoes().Geral();
  const TParamEnvelope& e = g.ConfigEnvelope().Substituir;
  const std::string indisponivel =
      "A funcionalidade [Substituir NFSe] não foi disponibilizada pelo provedor: " + g.xProvedor();
  NFSeServicos::CopiarSecaoEnvelope(*this, e, g.ConfigSchemas().ServicoSubstituir);
  const std::string& identificador = g.ConfigGeral().Identificador;
  // The leading space lets the attribute be glued straight onto the element name; when it does not
  // apply, the empty text leaves the tag bare.
  const std::string atributoId =
      identificador.empty() || Traco::SubstituicaoSemIdentificador.Contem(Provedor)
          ? std::string()
          : " " + identificador + "=\"" + NFSeServicos::IdSubstituicao(Provedor, NumeroNFSe) + "\"";

  TNFSeG gerador;
  // Empty names stay empty, otherwise the prefix alone would pass for an element name.
  if (!TagGrupo.empty()) TagGrupo = Prefixo3 + TagGrupo;
  if (!DocElemento.empty()) DocElemento = Prefixo3 + DocElemento;

  TNotasFiscais& notas = *NotasFiscais;
  for (int i = 0; i < notas.Count(); ++i) {
    NotaFiscal& n = notas.Items(i);
    if (g.ConfigAssinar().RPS)
      AcrescentarRpsAssinado(n.XMLAssinado);
    else
      AcrescentarRpsOriginal(n.XMLOriginal());
  }

  DefinirURI();
  MontarTagIeTagF();

  // For these providers the assignment discards the RPS texts gathered above and puts one
  // cancellation entry per invoice in their place, all with the same reason. It has to happen
  // before the generator takes vNotas.
  if (Traco::SubstituicaoLoteDSF.Contem(Provedor)) {
    TGerador lista;
    for (int i = 0; i < notas.Count(); ++i) {
      const TNFSe& f = notas.Items(i).NFSe();
      NFSeServicos::EscreverNotaCancelamento(lista, f.Numero, f.CodigoVerificacao, g.Emitente().InscMun,
                                             MotivoCancelamento);
    }
    vNotas = lista.ArquivoFormatoXML;
  }

  ConfigurarGeradorDadosMsg(gerador);
  gerador.NumeroNFSe = NumeroNFSe;
  gerador.CodigoCanc = CodigoCancelamento;
  gerador.MotivoCanc = MotivoCancelamento;
  gerador.NumeroRps = NumeroRps;
  gerador.QtdeNotas = notas.Count();
  gerador.Notas = vNotas;
  gerador.NumeroLote = notas.NumeroLote;
  gerador.Transacao = notas.Transacao;
  AplicarOpcoesGerador(gerador.Gerador().Opcoes);

  const std::string pedido = gerador.Gera_DadosMsgSubstituirNFSe();
  // Availability is judged below on pedido, not on DadosMsg, since the tags alone would make
  // DadosMsg non-empty.
  DadosMsg = Traco::SubstituicaoComTags.Contem(Provedor) ? TagI + pedido + TagF : pedido;
  IDLote = gerador.IdLote;
  // Without a cancellation request the provider offers no substitution.
  if (pedido.empty()) GerarErro(indisponivel);

  if (g.ConfigAssinar().Substituir && !DadosMsg.empty())
    AssinarDadosMsg(DadosMsg, DocElemento, InfElemento, "Falha ao Assinar - Substituir NFS-e: ");

  // The request is rebuilt around its cancellation request; one that lost
  // it would replace nothing, so it is never sent.
  const std::string nomePedido = Prefixo3 + "Pedido";
  // Extraction follows the first signing, so the element is taken from the text as signed;
  // whatever lies outside it does not reach the final message.
  const std::string elementoPedido = ZAVaUtil::ExtrairElementoXml(DadosMsg, nomePedido, true, true);
  if (elementoPedido.empty()) GerarErro("Elemento não encontrado no pedido de substituição: " + nomePedido);
  // The requester the generator identified, where the provider asks for one, goes first.
  const std::string requerente =
      ZAVaUtil::ExtrairElementoXml(DadosMsg, Prefixo4 + "IdentificacaoRequerente", true, true);
  const std::string raiz = "<" + Prefixo3 + "SubstituirNfseEnvio" + NameSpaceDad + ">";
  // A missing requester adds nothing here, unlike a missing Pedido. The two elements opened on
  // this line rely on TagF for their closing text.
  DadosMsg = raiz + requerente + "<" + Prefixo3 + "SubstituicaoNfse" + atributoId + ">" + elementoPedido + vNotas +
             TagF;

  // This signature has to wait until now because the SubstituicaoNfse element it names was only
  // just written.
  if (Traco::SubstituicaoAssinada.Contem(Provedor))
    AssinarDadosMsg(DadosMsg, "SubstituirNfseEnvio", "SubstituicaoNfse", "Falha ao Assinar - SubstituirNfseEnvio: ");

  if (g.ConfigSchemas().Validar)
    notas.ValidarLote(DadosMsg, ZAVaUtil::IncluiBarraFinal(c.Configuracoes().Arquivos().PathSchemas()) +
                                    g.ConfigSchemas().ServicoSubstituir);

  // Runs after the schema check, which therefore sees the text before its declaration is adjusted.
  AjustarDeclaracaoDadosMsg(e.IncluiEncodingDados);
  DadosEnvelope = e.Envelope;
  if (DadosMsg.empty() || DadosEnvelope.empty()) GerarErro(indisponivel);
}

bool TNFSeSubstituirNFSe::TratarResposta() {
  const TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  Msg.clear();
  aMsg.clear();
  RetWS = ExtrairConteudoResposta(g.ConfigGrupoMsgRet().GrupoMsg, g.ConfigGrupoMsgRet().Substituir);
  return AplicarRespostaNasNotas();
}
