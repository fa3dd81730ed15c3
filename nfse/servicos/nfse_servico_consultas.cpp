/*
 * Carries a query from its envelope section to the invoice list in steps that share the service's
 * own fields, so their order matters. IniciarDadosMsg copies the section's names, Gerar produces
 * the request text, and ConcluirDadosMsg signs and finishes what has by then been stored in
 * DadosMsg. Once the answer is in, AplicarResposta extracts its group and updates the invoices.
 */
#include "nfse/servicos/nfse_servico_consultas.h"

#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse_writers/nfse_gerador_msg.h"

// ---- What the queries share -------------------------------------------------------

void TNFSeConsultaWS::IniciarDadosMsg(const TParamEnvelope& secao, const std::string& xsd) {
  NFSeServicos::CopiarSecaoEnvelope(*this, secao, xsd);
}

void TNFSeConsultaWS::PrefixarTagGrupo() {
  if (!TagGrupo.empty()) TagGrupo = Prefixo3 + TagGrupo;
}

std::string TNFSeConsultaWS::Gerar(const std::function<void(TNFSeG&)>& preencher, std::string (TNFSeG::*gerar)()) {
  TNFSeG gerador;
  ConfigurarGeradorDadosMsg(gerador);
  preencher(gerador);
  AplicarOpcoesGerador(gerador.Gerador().Opcoes);
  std::string texto = (gerador.*gerar)();
  // The Id is read only after the builder has run, and before the local builder goes out of scope.
  IDLote = gerador.IdLote;
  return texto;
}

void TNFSeConsultaWS::ConcluirDadosMsg(const TParamEnvelope& secao, bool assinar, const std::string& falhaAssinatura,
                                       const std::string& raiz) {
  // Signing comes before the declaration and the provider rewrites, and an empty text is left
  // unsigned.
  if (assinar && !DadosMsg.empty()) AssinarDadosMsg(DadosMsg, TagGrupo, InfElemento, falhaAssinatura);
  AjustarDeclaracaoDadosMsg(secao.IncluiEncodingDados);
  DadosEnvelope = secao.Envelope;
  const TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  const TConfigSoapAction& hosts = g.ConfigSoapAction();
  DadosMsg = NFSeServicos::ReescreverDadosProvedor(Provedor, DadosMsg, raiz, g.CodigoMunicipio(), Producao(),
                                                   hosts.HostProducao, hosts.HostHomologacao);
}

void TNFSeConsultaWS::Indisponivel() {
  GerarErro("A funcionalidade [" + Funcionalidade() + "] não foi disponibilizada pelo provedor: " +
            ConfiguracoesNFSe().Geral().xProvedor());
}

bool TNFSeConsultaWS::AplicarResposta(const std::string& subGrupo) {
  // Messages of an earlier call must not mix with those of this answer.
  Msg.clear();
  aMsg.clear();
  RetWS = ExtrairConteudoResposta(ConfiguracoesNFSe().Geral().ConfigGrupoMsgRet().GrupoMsg, subGrupo);
  return AplicarRespostaNasNotas();
}
