#pragma once
// What the NFS-e web-service operations share beyond their base: the receipt
// and message texts of the sends and queries, the data-part size limit, the
// batch figures handed to the request builder, the answer-file prefixes
// that come from outside input, the batch-situation texts, the cancellation
// done rule and the generic send's plain SOAP envelope. Free functions
// without state; none raises but CopiarSecaoEnvelope.
#include <string>
#include <string_view>

#include "helpers/core_types.h"
#include "nfse_model/nfse_tipos.h"

class TNotasFiscais;
class TMsgRetornoItem;
class TNFSeWebService;
class TNFSe;
class TGerador;
struct TParamEnvelope;

namespace NFSeServicos {

// The names and switches of the operation's envelope section into the
// service (CabecalhoStr, DadosStr and the element names).
void CopiarNomesSecao(TNFSeWebService& servico, const TParamEnvelope& secao);
// The first step of a request: the section's names and its schema into the
// service, then the provider's data preparation (which may raise for a
// missing credential).
void CopiarSecaoEnvelope(TNFSeWebService& servico, const TParamEnvelope& secao, const std::string& xsdServico);

// The most RPS one generate request may carry for the provider: one list
// serves the component's check and the generate service's.
int MaximoRpsGerar(TnfseProvedor provedor);

// The data part's limit: 500 Kbytes counted in characters.
inline constexpr size_t TamanhoMaximoDadosMsg = 500 * 1024;

// A returned message counts unless its code is exactly "L000" or "A0000".
bool MensagemConta(std::string_view codigo);

// The receipt header of the sends (lines ended by CR LF): caption of the
// layout, the receipt's batch number, the receipt time (empty when 0),
// protocol and provider name.
std::string CabecalhoRecibo(TLayOutNFSe layout, std::string_view numeroLote, TDateTime dataRecebimento,
                            std::string_view protocolo, std::string_view xProvedor);
// One returned message: its block appended to `aMsg`, its text and
// correction to `Msg`.
void AcrescentarMensagem(std::string& Msg, std::string& aMsg, TLayOutNFSe layout, const TMsgRetornoItem& m,
                         std::string_view xProvedor);

// "" when the data part fits, else the size text with the whole Kbytes.
std::string ErroTamanhoDadosMsg(std::string_view dadosMsg);

// The batch figures over the invoices in list order. Money is summed in
// fixed point (exact, unlike a floating-point sum).
struct TTotaisLote {
  TDateTime DataInicial = 0, DataFinal = 0;  // earliest and latest issue date
  int QtdTributos = 0;  // rates above 0 among PIS, COFINS, CSLL, INSS and IR
  Currency ValorServicos, ValorDeducoes, ValorIss, ValorIssRetido, ValorTributos;
};
TTotaisLote TotaisLote(TNotasFiscais& notas);

// The batch query's file prefix: the protocol without blanks, "(", ")",
// ",", "-", "." and "/".
std::string PrefixoConsultaLote(std::string_view protocolo);
// The NFS-e query's file prefix: both dates as "yyyymmdd" (date 0 is
// "18991230").
std::string PrefixoConsultaNFSe(TDateTime dataInicial, TDateTime dataFinal);

// The batch is still waiting: situation "1" for the providers of
// Traco::SituacaoLoteAguardaEm1, "2" for every other provider.
bool SituacaoAguardando(TnfseProvedor provedor, std::string_view situacao);
// The situation's text by provider ("Lote não Recebido." for a code the
// ABRASF table does not know).
std::string TextoSituacaoLote(TnfseProvedor provedor, std::string_view situacao);
// The final situation lines of a batch without messages.
std::string MensagemSituacaoLote(TnfseProvedor provedor, std::string_view numeroLote, std::string_view situacao);

// A cancellation is done when the answer carries its date and time, or its
// success text is "S" or any letter case of "TRUE".
bool CancelamentoConcluido(TDateTime dataHora, std::string_view sucesso);
// Traco::CancelamentoAssinaturaHash: the text signed for a cancellation, the
// municipal registration in 8 and the NFS-e number in 12 zero-filled digits.
std::string TextoAssinaturaCancelamento(std::string_view inscricaoMunicipal, std::string_view numeroNFSe);
// The DSF form of Forma::TNotasCancelamento (and Traco::SubstituicaoLoteDSF):
// one note to cancel, its element's Id "nota:" + the number as given, its
// number field in digits.
void EscreverNotaCancelamento(TGerador& g, std::string_view numero, std::string_view codigoVerificacao,
                              std::string_view inscricaoMunicipal, std::string_view motivo,
                              bool numeroEmDigitos = true);
// The SigIss form of Forma::TNotasCancelamento (and Traco::ConsultaRpsSigIss):
// the DadosPrestador group of its own requests (the provider's user number,
// CNPJ digits and password) from the invoice.
void EscreverDadosPrestadorSigIss(TGerador& g, const TNFSe& nota);
// The substitution element's Id: "sub" + the NFS-e number (the number alone
// for Traco::IdSubstituicaoSemPrefixo).
std::string IdSubstituicao(TnfseProvedor provedor, std::string_view numeroNFSe);

// The signed data part with its element `elemento` (written whole, as the
// text has it) moved right behind the signature, where the provider's schema
// puts it. The text without the signature stays the same, so the enveloped
// signature still holds; an unsigned text, or one without the element
// before its signature, comes back as it is.
std::string ElementoAposAssinatura(const std::string& dados, std::string_view elemento);

// The rewrites of the query and cancellation data parts whose root element
// is `raiz`: Traco::DadosRaizArg names the root "Arg" (except in the
// municipalities of Municipios::DadosRaizSemArg) and, in homologation, swaps its production host for
// the homologation host (the provider file's, none when the first is empty);
// Traco::DadosUriUmaBarra writes the ABRASF version 2 namespace with a
// single slash. Other providers' text is returned unchanged.
std::string ReescreverDadosProvedor(TnfseProvedor provedor, std::string dados, std::string_view raiz,
                                    int codigoMunicipio, bool producao, std::string_view hostProducao,
                                    std::string_view hostHomologacao);

// The generic send: the XML in the Body of a plain SOAP 1.1 envelope, and
// the content of the answer's first soap:Body (empty when it has none).
std::string EnvelopeSoap11(std::string_view xml);
std::string ConteudoCorpoSoap(std::string_view resposta);

}  // namespace NFSeServicos
