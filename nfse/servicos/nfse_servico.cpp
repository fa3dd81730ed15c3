/*
 * Fills an operation's call frame from its definition record: the constructor and Clear copy the
 * status, layout and file suffixes, and the two Definir overrides set the layout, service name and
 * SOAP action before the base class continues.
 */
#include "nfse/servicos/nfse_servico.h"

#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"

TNFSeServicoWS::TNFSeServicoWS(INFSeDono& owner, std::string funcionalidade)
    : TNFSeWebService(owner, &owner.NotasFiscais()), FFuncionalidade(std::move(funcionalidade)) {}

// The definition is kept by reference, so it must outlive the operation.
TNFSeServicoDefinido::TNFSeServicoDefinido(INFSeDono& owner, const TDefinicaoServico& definicao)
    : TNFSeServicoWS(owner, definicao.Funcionalidade), FDefinicao(definicao) {
  TNFSeServicoDefinido::Clear();
}

void TNFSeServicoDefinido::Clear() {
  TNFSeServicoWS::Clear();
  Status = FDefinicao.Status;
  Layout = FDefinicao.Layout;
  ArqEnv = FDefinicao.ArqEnv;
  ArqResp = FDefinicao.ArqResp;
}

void TNFSeServicoDefinido::DefinirURL() {
  Layout = FDefinicao.Layout;
  TNFSeServicoWS::DefinirURL();
}

void TNFSeServicoDefinido::DefinirServicoEAction() {
  Servico = FDefinicao.Servico;
  // The definition holds a pointer to member, which picks this operation's action string out of
  // the loaded settings.
  SoapAction = ConfiguracoesNFSe().Geral().ConfigSoapAction().*FDefinicao.SoapAction;
  AjustarSoapAction();
  TNFSeServicoWS::DefinirServicoEAction();
}
