/*
 * Sends a ready XML text without building or signing it: the user's action, URL and XML are copied
 * into the service fields, wrapped in a SOAP 1.1 envelope, and the answer's Body content is handed
 * back.
 */
#include "nfse/servicos/nfse_servico_envio_ws.h"

#include "dfe/base/leitor.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_servicos_comum.h"

TNFSeEnvioWebService::TNFSeEnvioWebService(INFSeDono& AOwner) : TNFSeServicoWS(AOwner, "Envio WebService") {
  NotasFiscais = nullptr;
  // The qualified name fixes which Clear runs, since virtual calls in a constructor do not reach
  // derived classes.
  TNFSeEnvioWebService::Clear();
}

void TNFSeEnvioWebService::Clear() {
  TNFSeServicoWS::Clear();
  // Set after the base Clear, so that this status is the one that stands.
  Status = TStatusZAVaNFSe::stNFSeEnvioWebService;
  FVersao.clear();
}

// The given action is both the service's name and its SOAP action.
void TNFSeEnvioWebService::DefinirServicoEAction() {
  Servico = SoapActionEnvio;
  SoapAction = SoapActionEnvio;
  TNFSeServicoWS::DefinirServicoEAction();
}

void TNFSeEnvioWebService::DefinirDadosMsg() {
  const TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  CabecalhoStr = g.ConfigXML().CabecalhoStr;
  DadosStr = g.ConfigXML().DadosStr;
  TLeitor leitor;
  leitor.Grupo = XMLEnvio;
  // Kept for GerarVersaoDadosSoap, which wraps it in versaoDados.
  FVersao = leitor.rAtributo("versao");
  DadosMsg = XMLEnvio;
}

void TNFSeEnvioWebService::MontarEnvelopeSoap() {
  EnvelopeSoap = NFSeServicos::EnvelopeSoap11(DadosMsg);
  MimeType = "text/xml";
}

bool TNFSeEnvioWebService::TratarResposta() {
  RetWS = NFSeServicos::ConteudoCorpoSoap(RetornoWS);
  return true;
}

std::string TNFSeEnvioWebService::GerarMensagemErro(const std::exception&) {
  return "WebService: " + Servico + "\r\n- Inativo ou Inoperante tente novamente.";
}
