// The generation of one NFS-e (up to three for a few providers).
#include "nfse/servicos/nfse_servico_gerar.h"

#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"
#include "nfse/base/nfse_mensagens_gen.h"
#include "nfse/base/nfse_preparacao.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace {

const TDefinicaoServico kGerar{"Gerar NFSe", TStatusZAVaNFSe::stNFSeRecepcao,
                               TLayOutNFSe::LayNfseGerar, "ger-nfse", "lista-nfse",
                               "NFSeGerarNFSe", &TConfigSoapAction::Gerar};

}  // namespace

TNFSeGerarNFSe::TNFSeGerarNFSe(INFSeDono& owner) : TNFSeServicoRps(owner, kGerar) {}

// Both conditions must hold: a provider of this trait in production, or another provider in the
// test environment, keeps the ordinary action.
bool TNFSeGerarNFSe::GerarHomologacaoPropria() {
  return Traco::GerarHomologacaoPropria.Contem(Provedor) &&
         ConfiguracoesNFSe().WebServices().Ambiente == TDFeTipoAmbiente::taHomologacao;
}

void TNFSeGerarNFSe::AjustarSoapAction() {
  // An action ending in GerarNfse then ends in GerarNfseHomologacao. DefinirDadosMsg makes the
  // same change in the envelope, so that both name one operation.
  if (GerarHomologacaoPropria()) SoapAction = Trocar(SoapAction, "GerarNfse", "GerarNfseHomologacao");
}

void TNFSeGerarNFSe::DefinirDadosMsg() {
  VerificarQuantidade(NFSeMensagens::NenhumRpsComponente, NFSeServicos::MaximoRpsGerar(Provedor));
  const TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  const TParamEnvelope& bloco = g.ConfigEnvelope().Gerar;
  LerBloco(bloco);
  xsdServico = g.ConfigSchemas().ServicoGerar;
  PrepararDadosMsg(bloco.IncluiEncodingCab);
  PrefixarTags(!Traco::GerarSemPrefixo.Contem(Provedor));
  MontarNotas(g.ConfigAssinar().RPS || g.ConfigAssinar().RpsGerar);
  if (Traco::GerarIntegridade.Contem(Provedor)) {
    // The value is computed over the notes before its own element is appended, so it does not
    // cover itself. Both steps come before the builder is created and the request text generated.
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
  // Changes the copy in DadosEnvelope; the configured section is const and stays as it was.
  if (GerarHomologacaoPropria()) DadosEnvelope = Trocar(DadosEnvelope, "GerarNfse", "GerarNfseHomologacao");

  if (!DadosMsg.empty() && !DadosEnvelope.empty()) {
    PrepararNoAssinatura(TagGrupo);
    // The signer puts the signature before the last "</" + element + ">":
    // these providers want it as the last child of the final RPS.
    if (Traco::GerarAssinaturaNoRps.Contem(Provedor)) TagGrupo = Prefixo3 + "Rps></GerarNfseEnvio";
    // With Prefixo3 "ns3:" the signer looks for the last "</ns3:Rps></ns3:GerarNfseEnvio>" and
    // puts the signature in front of it, which is still inside the final Rps. The case above
    // differs in leaving the root element without a prefix.
    if (Traco::GerarAssinaturaNoRpsPrefixada.Contem(Provedor))
      TagGrupo = Prefixo3 + "Rps></" + Prefixo3 + "GerarNfseEnvio";
    AssinarLote(g.ConfigAssinar().LoteGerar);
    ValidarLote(g.ConfigSchemas().ServicoGerar);
    const std::string v1 = std::string(NFSePreparacao::Uri("ABRASFv1"));
    const std::string v2 = std::string(NFSePreparacao::Uri("ABRASFv2"));
    if (Traco::GerarNameSpaceRecife.Contem(Provedor)) {
      // The URI is exchanged after ValidarLote, so the schema check sees the ABRASF v1 one.
      // NameSpaceDad is inserted into InfRps only afterwards and is therefore not touched by this
      // exchange.
      DadosMsg = Trocar(DadosMsg, v1, NFSePreparacao::Uri("Recife"));
      DadosMsg = Trocar(DadosMsg, "<InfRps", "<InfRps" + NameSpaceDad + " ");
    }
    if (Traco::GerarSemXmlnsVazio.Contem(Provedor)) DadosMsg = Trocar(DadosMsg, "EnvioRps xmlns=\"\"", "EnvioRps");
    if (Traco::GerarRpsSemNameSpace.Contem(Provedor)) {
      const std::string declaracao = " xmlns=\"" + v2 + "\"";
      // Two passes are needed: the first matches a plain "<Rps", the second a prefixed one such as
      // "<ns3:Rps", where only ":Rps" is common to all prefixes.
      DadosMsg = Trocar(DadosMsg, "<Rps" + declaracao, "<Rps");
      DadosMsg = Trocar(DadosMsg, ":Rps" + declaracao, ":Rps");
    }
  } else if (!Traco::EnvioFormulario.Contem(Provedor)) {
    // Reached when the data part or the envelope is empty, except for providers of the
    // EnvioFormulario trait, which go on without this error.
    Indisponivel("Gerar NFSe");
  }
  AjustarDeclaracaoDadosMsg(bloco.IncluiEncodingDados);
}

bool TNFSeGerarNFSe::TratarResposta() {
  Msg.clear();
  aMsg.clear();
  const TConfigGrupoMsgRet& grupos = ConfiguracoesNFSe().Geral().ConfigGrupoMsgRet();
  // The invoices are updated from the extracted group, and that step's verdict becomes the result
  // of the call.
  RetWS = ExtrairConteudoResposta(grupos.GrupoMsg, grupos.Gerar);
  return AplicarRespostaNasNotas();
}
