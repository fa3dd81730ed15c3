// The batch generation: built, signed and saved, never sent.
#include "nfse/servicos/nfse_servico_gerar_lote.h"

#include "dfe/componente/dfe_arquivos.h"
#include "helpers/zava_util.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_notas_fiscais.h"

namespace {

const TDefinicaoServico kGerarLote{"Gerar Lote", TStatusZAVaNFSe::stNFSeRecepcao,
                                   TLayOutNFSe::LayNfseRecepcaoLote, "lot-rps", "",
                                   "EnviarLoteRPS", &TConfigSoapAction::Recepcionar};

}  // namespace

TNFSeGerarLoteRPS::TNFSeGerarLoteRPS(INFSeDono& owner) : TNFSeEnviarLoteRPS(owner, kGerarLote) {}

void TNFSeGerarLoteRPS::DefinirDadosMsg() {
  // False selects the form of a real send, with its provider-specific variations and its batch
  // limit.
  MontarDadosLote(false);
  // The root is renamed only after MontarDadosLote has checked the text under its batch name.
  if (Sincrono) DadosMsg = Trocar(DadosMsg, "EnviarLoteRpsEnvio", "EnviarLoteRpsSincronoEnvio");
}

bool TNFSeGerarLoteRPS::TratarResposta() {
  Msg.clear();
  aMsg.clear();
  // Only the first invoice receives the path. With NumeroLote 15 and ArqEnv "lot-rps" the name is
  // 15-lot-rps.xml inside the PathSalvar folder.
  NotasFiscais->Items(0).NomeArq = ZAVaUtil::IncluiBarraFinal(ConfiguracoesNFSe().Arquivos().PathSalvar()) +
                                   DFeArquivos::NomeArquivoSeguro(PrefixoNomeArquivo() + "-" + ArqEnv + ".xml");
  return true;
}
