#pragma once
// The operations that send RPS: the synchronous send and the generation,
// which bring NFS-e back at once, and the batch send, the batch generation
// (built, signed and saved, never sent) and the test send, which bring a
// receipt with the protocol that the queries later use.
#include <initializer_list>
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

  static bool Um(TnfseProvedor p, std::initializer_list<TnfseProvedor> lista) {
    for (TnfseProvedor q : lista)
      if (p == q) return true;
    return false;
  }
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

class TNFSeEnviarSincrono : public TNFSeServicoRps {
 public:
  explicit TNFSeEnviarSincrono(INFSeDono& owner);
  ~TNFSeEnviarSincrono() override;

  // The receipt of the last answer that carried no NFS-e.
  const TretEnvLote* RetEnvLote() const { return FRetEnvLote.get(); }

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return NumeroLote; }

 private:
  std::unique_ptr<TretEnvLote> FRetEnvLote;
};

class TNFSeGerarNFSe : public TNFSeServicoRps {
 public:
  explicit TNFSeGerarNFSe(INFSeDono& owner);

 protected:
  void AjustarSoapAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return NumeroRps; }

 private:
  bool CentiHomologacao();
};

class TNFSeEnviarLoteRPS : public TNFSeServicoRps {
 public:
  explicit TNFSeEnviarLoteRPS(INFSeDono& owner);
  ~TNFSeEnviarLoteRPS() override;

  // The receipt of the last answer.
  const TretEnvLote* RetEnvLote() const { return FRetEnvLote.get(); }

 protected:
  TNFSeEnviarLoteRPS(INFSeDono& owner, const TDefinicaoServico& definicao);
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoNomeArquivo() override { return NumeroLote; }

  // The batch data part; the test send keeps to the common form.
  void MontarDadosLote(bool teste);
  // The new receipt read, protocol and batch number taken, Msg and aMsg emptied.
  void LerReciboLote();

  std::unique_ptr<TretEnvLote> FRetEnvLote;
};

// The batch data part of a send, saved and never transmitted; with
// Sincrono its root is the synchronous send's.
class TNFSeGerarLoteRPS : public TNFSeEnviarLoteRPS {
 public:
  explicit TNFSeGerarLoteRPS(INFSeDono& owner);

 protected:
  void DefinirDadosMsg() override;
  // Built, signed, checked and saved like a send's data part; nothing is
  // transmitted, no answer read and nothing logged.
  void TransmitirEnvelope() override {}
  void RegistrarLog(const std::string&, bool) override {}
  bool TratarResposta() override;
};

class TNFSeTesteEnvioLoteRPS : public TNFSeEnviarLoteRPS {
 public:
  explicit TNFSeTesteEnvioLoteRPS(INFSeDono& owner);

 protected:
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
};
