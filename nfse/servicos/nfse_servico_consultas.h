#pragma once
// The query operations of the facade: the batch situation (repeated while
// the provider still holds the batch waiting), the batch content, the
// NFS-e of an RPS and the NFS-e of a period. The three that bring NFS-e
// back put them into the component's invoice list.
#include <functional>
#include <memory>
#include <string>

#include "nfse/servicos/nfse_servico.h"

struct TParamEnvelope;
class TretSitLote;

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

class TNFSeConsultarSituacaoLoteRPS : public TNFSeConsultaWS {
 public:
  explicit TNFSeConsultarSituacaoLoteRPS(INFSeDono& owner);
  ~TNFSeConsultarSituacaoLoteRPS() override;

  // The situation code of the last answer.
  std::string Situacao;
  // The reader of the last answer; nullptr before the first.
  TretSitLote* RetSitLote() const { return FRetSitLote.get(); }

  // Asks again while the batch is waiting, within the configured
  // repetitions, and judges the last answer.
  bool Executar() override;

 protected:
  void Clear() override;
  void DefinirDadosMsg() override;
  // True while the provider still holds the batch waiting.
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return Protocolo; }

 private:
  bool AvaliarSituacaoFinal();

  std::unique_ptr<TretSitLote> FRetSitLote;
  bool FRespondeu = false;  // the last call reached its answer step
};

class TNFSeConsultarLoteRPS : public TNFSeConsultaWS {
 public:
  explicit TNFSeConsultarLoteRPS(INFSeDono& owner);

  // The situation the NFS-e list answer states.
  std::string Situacao;

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override;
};

class TNFSeConsultarNFSeRPS : public TNFSeConsultaWS {
 public:
  explicit TNFSeConsultarNFSeRPS(INFSeDono& owner);

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return NumeroRps + Serie; }

 private:
  // The note list of proIssDSF, proCTA and proSiat: by NFS-e number when the
  // first invoice has one, else by RPS.
  std::string ListaNotasDSF();
  // proSigIss: the provider and the NFS-e number of the first invoice.
  std::string NotaPrestadorSigIss();
};

class TNFSeConsultarNFSe : public TNFSeConsultaWS {
 public:
  explicit TNFSeConsultarNFSe(INFSeDono& owner);

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override;
};
