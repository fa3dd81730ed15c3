#pragma once
// TNFSeConsultaWS: what the query operations share (the batch situation,
// the batch content, the NFS-e of an RPS and the NFS-e of a period).
#include <functional>
#include <string>

#include "nfse/servicos/nfse_servico.h"

struct TParamEnvelope;

// What the queries share: status, layout, file suffixes, service and SOAP
// action of the call; the envelope section's element names and the schema,
// the signature, the provider rewrites and the check that the provider
// offers the operation at all.
class TNFSeConsultaWS : public TNFSeServicoDefinido {
 public:
  TNFSeConsultaWS(INFSeDono& owner, const TDefinicaoServico& definicao) : TNFSeServicoDefinido(owner, definicao) {}

 protected:

  // The section's names, `xsdServico` and the data part's preparation.
  void IniciarDadosMsg(const TParamEnvelope& secao, const std::string& xsd);
  // A non-empty `TagGrupo` with `Prefixo3` in front.
  void PrefixarTagGrupo();
  // A request builder with this call's settings and options, its inputs
  // from `preencher`, runs `gerar`; `IDLote` takes its batch Id.
  std::string Gerar(const std::function<void(TNFSeG&)>& preencher, std::string (TNFSeG::*gerar)());
  // The signature when the setting asks for it, the declaration, the
  // envelope and the provider rewrites of the root element `raiz`.
  void ConcluirDadosMsg(const TParamEnvelope& secao, bool assinar, const std::string& falhaAssinatura,
                        const std::string& raiz);
  // Raises the provider-lacks-it text of the operation.
  void Indisponivel();
  // The answer group's content applied to the invoice list.
  bool AplicarResposta(const std::string& subGrupo);
};
