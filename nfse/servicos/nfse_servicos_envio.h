#pragma once
// TNFSeServicoRps: what the operations that send RPS share (the synchronous
// send and the generation, which bring NFS-e back at once, and the batch
// send, the batch generation and the test send, which bring a receipt with
// the protocol that the queries later use).
#include <memory>
#include <string>
#include <string_view>

#include "nfse/servicos/nfse_servico.h"

class TretEnvLote;
class TNFSeG;
struct TParamEnvelope;
// What the RPS sends share: layout, file suffixes, service and SOAP action
// of the call, the request's element names from the provider's block, the
// RPS texts, the builder's data part with its signature and schema check,
// and the receipt with its messages.
class TNFSeServicoRps : public TNFSeServicoDefinido {
 public:
  TNFSeServicoRps(INFSeDono& owner, const TDefinicaoServico& definicao);

 protected:
  void Clear() override;

  // Every occurrence replaced.
  static std::string Trocar(const std::string& texto, std::string_view de, std::string_view para);

  // Fails with `nenhum` for an empty list, with the "máximo de" text above
  // `maximo` invoices.
  void VerificarQuantidade(std::string_view nenhum, int maximo);
  // CabecalhoStr, DadosStr and the element names of the block.
  void LerBloco(const TParamEnvelope& bloco);
  // Prefixo3 before the group and (unless told otherwise) the element.
  void PrefixarTags(bool elementoComPrefixo);
  // vNotas from every invoice, signed or original, in list order.
  void MontarNotas(bool assinados);
  // A builder configured for this call (the credential checks included),
  // given the invoice count and vNotas.
  std::unique_ptr<TNFSeG> NovoGerador();
  // The batch header: Transacao, the period and the totals of the invoices
  // (with CONAM's tax count and totals).
  void PreencherCabecalhoLote(TNFSeG& G);
  // What a batch send gives the builder: the header, the first RPS, the
  // access key and CONAM's rates.
  void PreencherDadosLote(TNFSeG& G, bool comAliquotaSN);
  // The builder's data part with the generator options applied; IDLote set.
  std::string GerarDados(TNFSeG& G, std::string (TNFSeG::*gerar)());
  // The data part signed at TagGrupo (when `assinar`).
  void AssinarLote(bool assinar);
  // The data part checked against the schema when the provider asks for it.
  void ValidarLote(const std::string& schema);
  // Fails when the data part is over the size limit.
  void VerificarTamanho();
  // Fails with "A funcionalidade [...] não foi disponibilizada pelo provedor: ".
  void Indisponivel(const std::string& funcionalidade);

  // Reads RetWS as a receipt into a new reader: DataRecebimento, Protocolo
  // and the provider's batch number when it gives one.
  void LerRecibo(std::unique_ptr<TretEnvLote>& recibo);
  // Every invoice takes the protocol and the receipt time.
  void CopiarProtocoloNasNotas();
  // The messages that count, into Msg and aMsg; how many there were.
  int AcrescentarMensagens(const TretEnvLote& recibo);
  std::string CabecalhoRecibo(const TretEnvLote& recibo) const;
};
