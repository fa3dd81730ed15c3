// The test send of a batch, judged by the provider's success text.
#include "nfse/servicos/nfse_servico_teste_envio.h"

#include "helpers/utf8.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse_readers/nfse_ret_env_lote.h"

namespace {

// Uses the batch reception's status and layout, but takes its SOAP action from the Teste entry.
const TDefinicaoServico kTeste{"Teste Envio Lote", TStatusZAVaNFSe::stNFSeRecepcao,
                               TLayOutNFSe::LayNfseRecepcaoLote, "env-lot", "rec",
                               "TesteEnvioLoteRPS", &TConfigSoapAction::Teste};

}  // namespace

TNFSeTesteEnvioLoteRPS::TNFSeTesteEnvioLoteRPS(INFSeDono& owner) : TNFSeEnviarLoteRPS(owner, kTeste) {}

void TNFSeTesteEnvioLoteRPS::DefinirDadosMsg() { MontarDadosLote(true); }

bool TNFSeTesteEnvioLoteRPS::TratarResposta() {
  LerReciboLote();
  // The header is assigned, so it must precede the messages or it would erase them.
  if (!Protocolo.empty()) aMsg = CabecalhoRecibo(*FRetEnvLote);
  // Case is ignored: "True" passes, while "1" or an empty text fails.
  const bool ok = tv::SameTextAscii(FRetEnvLote->InfRec.Sucesso, "true");
  AcrescentarMensagens(*FRetEnvLote);
  return ok;
}
