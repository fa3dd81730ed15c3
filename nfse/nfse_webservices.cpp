/*
 * Drives the NFS-e operations by loading the arguments into a long-lived service object, executing
 * it and passing a failed run's message to the owner's exception path. The send operations then
 * copy the batch's protocol from the send service into the query services, so a send has to finish
 * before its follow-up queries start. Whether a follow-up runs depends on the owner's
 * configuration, the provider's layout version and its membership in the Traco sets. Cancellation
 * has its own follow-up, whose failure changes only the message. Because the service objects are
 * shared state, one operation can see fields that another left behind.
 */
#include "nfse/nfse_webservices.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "dfe/componente/zava_dfe.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"
#include "nfse/base/nfse_mensagens_gen.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/servicos/nfse_servico_abrir_sessao.h"
#include "nfse/servicos/nfse_servico_cancelar.h"
#include "nfse/servicos/nfse_servico_consultar_lote.h"
#include "nfse/servicos/nfse_servico_consultar_nfse.h"
#include "nfse/servicos/nfse_servico_consultar_rps.h"
#include "nfse/servicos/nfse_servico_envio_ws.h"
#include "nfse/servicos/nfse_servico_fechar_sessao.h"
#include "nfse/servicos/nfse_servico_gerar.h"
#include "nfse/servicos/nfse_servico_gerar_lote.h"
#include "nfse/servicos/nfse_servico_lote.h"
#include "nfse/servicos/nfse_servico_sincrono.h"
#include "nfse/servicos/nfse_servico_situacao_lote.h"
#include "nfse/servicos/nfse_servico_substituir.h"
#include "nfse/servicos/nfse_servico_teste_envio.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"

// The owner's NotasFiscais() is called during construction, so the owner must already be able to
// supply its invoice list when it creates this object. The services keep working against that same
// owner, which therefore has to outlive them.
TWebServices::TWebServices(INFSeDono& owner) : FOwner(owner) {
  FGerarLoteRPS = std::make_unique<TNFSeGerarLoteRPS>(owner);
  FEnviarLoteRPS = std::make_unique<TNFSeEnviarLoteRPS>(owner);
  FEnviarSincrono = std::make_unique<TNFSeEnviarSincrono>(owner);
  FGerarNFSe = std::make_unique<TNFSeGerarNFSe>(owner);
  FConsSitLoteRPS = std::make_unique<TNFSeConsultarSituacaoLoteRPS>(owner);
  FConsLote = std::make_unique<TNFSeConsultarLoteRPS>(owner);
  FConsNFSeRps = std::make_unique<TNFSeConsultarNFSeRPS>(owner);
  FConsNFSe = std::make_unique<TNFSeConsultarNFSe>(owner);
  FCancNFSe = std::make_unique<TNFSeCancelarNFSe>(owner, owner.NotasFiscais());
  FSubNFSe = std::make_unique<TNFSeSubstituirNFSe>(owner, owner.NotasFiscais());
  FAbrirSessao = std::make_unique<TNFSeAbrirSessao>(owner, owner.NotasFiscais());
  FFecharSessao = std::make_unique<TNFSeFecharSessao>(owner, owner.NotasFiscais());
  FEnvioWebService = std::make_unique<TNFSeEnvioWebService>(owner);
  FTesteEnvioLoteRPS = std::make_unique<TNFSeTesteEnvioLoteRPS>(owner);
}

TWebServices::~TWebServices() = default;

// Gives the address of the member pointer itself, so a caller can replace the service in place.
// The match is exact, including case: "ConsLote" is found, "consLote" gives nullptr. Replacing a
// slot destroys the old service, which leaves references taken earlier from the accessors
// dangling.
std::unique_ptr<TNFSeServicoWS>* TWebServices::Servico(const std::string& nome) {
  const std::pair<const char*, std::unique_ptr<TNFSeServicoWS>*> slots[] = {
      {"GerarLoteRPS", &FGerarLoteRPS},   {"EnviarLoteRPS", &FEnviarLoteRPS},
      {"EnviarSincrono", &FEnviarSincrono}, {"GerarNFSe", &FGerarNFSe},
      {"ConsSitLoteRPS", &FConsSitLoteRPS}, {"ConsLote", &FConsLote},
      {"ConsNFSeRps", &FConsNFSeRps},     {"ConsNFSe", &FConsNFSe},
      {"CancNFSe", &FCancNFSe},           {"SubNFSe", &FSubNFSe},
      {"AbrirSessao", &FAbrirSessao},     {"FecharSessao", &FFecharSessao},
      {"EnvioWebService", &FEnvioWebService}, {"TesteEnvioLoteRPS", &FTesteEnvioLoteRPS}};
  for (const auto& [n, slot] : slots)
    if (nome == n) return slot;
  return nullptr;
}

void TWebServices::Esperar(uint32_t ms) {
  // A replacement wait is called even for 0 ms, whereas the real sleep is skipped for 0.
  if (Aguardar) Aguardar(ms);
  else if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Only EZAVaDFeTratada is absorbed and becomes false; any other exception passes on to the caller.
// Code after a failed Rodar is thus reached only when the error was handled, and has to test the
// result.
bool TWebServices::Falhar(const std::string& msg) {
  try {
    FOwner.GerarException(msg);
  } catch (const EZAVaDFeTratada&) {
  }
  return false;
}

// Msg is read only after Executar has returned false. An exception thrown by Executar itself does
// not go through Falhar.
bool TWebServices::Rodar(TNFSeServicoWS& servico) { return servico.Executar() || Falhar(servico.Msg); }

namespace {

void CopiarLote(const TNFSeServicoWS& de, TNFSeServicoWS& para) {
  para.Protocolo = de.Protocolo;
  para.NumeroLote = de.NumeroLote;
}

}  // namespace

bool TWebServices::GeraLote(const std::string& ALote, int AqMaxRps, bool ASincrono) {
  FGerarLoteRPS->NumeroLote = ALote;
  FGerarLoteRPS->qMaxRps = AqMaxRps;
  FGerarLoteRPS->Sincrono = ASincrono;
  return Rodar(*FGerarLoteRPS);
}

// Queries the batch once after the configured delay, then, if asked to, again while the service
// reports it unprocessed. A failed query ends the loop at once. Running out of attempts is not a
// failure: the result is that of the last query.
bool TWebServices::ConsultaLoteComRepeticoes(bool repetir) {
  TWebServicesConf& ws = FOwner.Configuracoes().WebServices();
  Esperar(ws.AguardarConsultaRet);
  bool ok = FConsLote->Executar();
  if (repetir) {
    int feitas = 0;
    while (ok && FConsLote->LoteNaoProc && feitas < ws.Tentativas()) {
      // The interval has a floor of one second. With Tentativas 3 and an interval of 500, there
      // are up to three extra queries, each after 1000 ms, so four in total.
      Esperar(std::max<uint32_t>(ws.IntervaloTentativas(), 1000));
      ok = FConsLote->Executar();
      ++feitas;
    }
  }
  // The status goes back to idle before Falhar, which may throw and would otherwise leave it
  // unchanged. This is also why the queries above call Executar directly instead of Rodar.
  FOwner.SetStatus(TStatusZAVaNFSe::stNFSeIdle);
  return ok || Falhar(FConsLote->Msg);
}

bool TWebServices::Envia(const std::string& ALote) {
  const TnfseProvedor p = FOwner.Configuracoes().Geral().Provedor();
  bool ok = true;
  const bool sessao = Traco::EnvioEmSessao.Contem(p);
  if (sessao) {
    FAbrirSessao->NumeroLote = ALote;
    const bool aberta = FAbrirSessao->Executar();
    // The session's hash travels from opening to sending, and is later taken from the send service
    // for closing.
    FEnviarLoteRPS->HashIdent = FAbrirSessao->HashIdent;
    // Raised without Falhar, so even an EZAVaDFeTratada leaves Envia here, before the batch is
    // sent.
    if (!aberta) FOwner.GerarException(FAbrirSessao->Msg);
  }
  FEnviarLoteRPS->NumeroLote = ALote;
  FEnviarLoteRPS->qMaxRps = 50;
  ok = Rodar(*FEnviarLoteRPS);
  if (sessao) {
    FFecharSessao->NumeroLote = ALote;
    FFecharSessao->HashIdent = FEnviarLoteRPS->HashIdent;
    ok = Rodar(*FFecharSessao);
  }
  // Copied even when no automatic query follows, so both query services already hold this batch's
  // protocol and number.
  CopiarLote(*FEnviarLoteRPS, *FConsSitLoteRPS);
  CopiarLote(*FEnviarLoteRPS, *FConsLote);
  if (!(FOwner.Configuracoes().Geral().ConsultaLoteAposEnvio && ok)) return ok;
  const TVersaoNFSe versao = NFSeConversao::ProvedorParaVersaoNFSe(p);
  // A ve100 provider is asked for the batch's situation first, unless its set exempts it, and then
  // gets a single batch query. A ve200 provider skips the situation and gets the repeating batch
  // query.
  if (versao == TVersaoNFSe::ve100 && !Traco::AposEnvioSemConsSitLote.Contem(p))
    ok = Rodar(*FConsSitLoteRPS);
  if (Traco::AposEnvioSemConsLote.Contem(p)) return true;
  return ConsultaLoteComRepeticoes(versao == TVersaoNFSe::ve200);
}

bool TWebServices::EnviaSincrono(const std::string& ALote) {
  FEnviarSincrono->NumeroLote = ALote;
  bool ok = Rodar(*FEnviarSincrono);
  // With the invoice already in the answer there is nothing to poll for, so the query services are
  // left untouched.
  if (FEnviarSincrono->NotaRetornada) return ok;
  FConsSitLoteRPS->Protocolo = FEnviarSincrono->Protocolo;
  FConsLote->Protocolo = FEnviarSincrono->Protocolo;
  FConsSitLoteRPS->NumeroLote = FEnviarSincrono->NumeroLote;
  if (!(FOwner.Configuracoes().Geral().ConsultaLoteAposEnvio && ok)) return ok;
  const TnfseProvedor p = FOwner.Configuracoes().Geral().Provedor();
  const TVersaoNFSe versao = NFSeConversao::ProvedorParaVersaoNFSe(p);
  if (versao == TVersaoNFSe::ve100) ok = Rodar(*FConsSitLoteRPS);
  // The second set counts only in the homologation environment; in production its providers still
  // go on to the batch query.
  if (Traco::AposSincronoSemConsLote.Contem(p) ||
      (Traco::AposSincronoHomologacaoSemConsLote.Contem(p) &&
       FOwner.Configuracoes().WebServices().Ambiente == TDFeTipoAmbiente::taHomologacao))
    return true;
  // Repetition is not tied to ve200 here: a provider of another version also gets it when listed
  // in the set.
  return ConsultaLoteComRepeticoes(versao == TVersaoNFSe::ve200 ||
                                   Traco::AposSincronoConsLoteRepetida.Contem(p));
}

// Follows the sequence of Envia without a session and with its own exemption sets. The closing
// batch query is a plain Rodar, so it has no initial wait, no repetition and no reset to idle.
bool TWebServices::TestaEnvio(const std::string& ALote) {
  FTesteEnvioLoteRPS->NumeroLote = ALote;
  bool ok = Rodar(*FTesteEnvioLoteRPS);
  CopiarLote(*FTesteEnvioLoteRPS, *FConsSitLoteRPS);
  CopiarLote(*FTesteEnvioLoteRPS, *FConsLote);
  if (!(FOwner.Configuracoes().Geral().ConsultaLoteAposEnvio && ok)) return ok;
  const TnfseProvedor p = FOwner.Configuracoes().Geral().Provedor();
  if (NFSeConversao::ProvedorParaVersaoNFSe(p) == TVersaoNFSe::ve100 &&
      !Traco::AposTesteSemConsSitLote.Contem(p))
    ok = Rodar(*FConsSitLoteRPS);
  if (Traco::AposTesteSemConsLote.Contem(p)) return true;
  return Rodar(*FConsLote);
}

bool TWebServices::Gera(const std::string& ARps, const std::string& ALote) {
  FGerarNFSe->NumeroRps = ARps;
  FGerarNFSe->NumeroLote = ALote;
  return Rodar(*FGerarNFSe);
}

bool TWebServices::ConsultaSituacao(const std::string& AProtocolo, const std::string& ANumLote) {
  FConsSitLoteRPS->Protocolo = AProtocolo;
  FConsSitLoteRPS->NumeroLote = ANumLote;
  return Rodar(*FConsSitLoteRPS);
}

// Takes the batch number first and the protocol second, the reverse of ConsultaSituacao. Both are
// strings, so swapped arguments compile without complaint.
bool TWebServices::ConsultaLoteRps(const std::string& ANumLote, const std::string& AProtocolo) {
  FConsLote->NumeroLote = ANumLote;
  FConsLote->Protocolo = AProtocolo;
  return Rodar(*FConsLote);
}

bool TWebServices::ConsultaNFSeporRps(const std::string& ANumero, const std::string& ASerie,
                                      const std::string& ATipo, const std::string& ANumLote,
                                      int ACodMunicipioTOM) {
  FConsNFSeRps->NumeroRps = ANumero;
  FConsNFSeRps->Serie = ASerie;
  FConsNFSeRps->Tipo = ATipo;
  FConsNFSeRps->NumeroLote = ANumLote;
  FConsNFSeRps->CodMunicipioTOM = ACodMunicipioTOM;
  return Rodar(*FConsNFSeRps);
}

bool TWebServices::ConsultaNFSe(TDateTime ADataInicial, TDateTime ADataFinal, const std::string& NumeroNFSe,
                                int APagina, const std::string& ACNPJTomador, const std::string& AIMTomador,
                                const std::string& ANomeInter, const std::string& ACNPJInter,
                                const std::string& AIMInter, const std::string& ASerie,
                                const std::string& ANumLote) {
  // Every filter is assigned, so an empty argument clears what an earlier query left in the
  // service.
  TNFSeServicoWS& s = *FConsNFSe;
  s.DataInicial = ADataInicial;
  s.DataFinal = ADataFinal;
  s.NumeroNFSe = NumeroNFSe;
  s.Pagina = APagina;
  s.CNPJTomador = ACNPJTomador;
  s.IMTomador = AIMTomador;
  s.NomeInter = ANomeInter;
  s.CNPJInter = ACNPJInter;
  s.IMInter = AIMInter;
  s.Serie = ASerie;
  s.NumeroLote = ANumLote;
  return Rodar(s);
}

bool TWebServices::CancelaNFSe(const std::string& ACodigoCancelamento, const std::string& ANumeroNFSe,
                               const std::string& AMotivoCancelamento, const std::string& ANumLote,
                               const std::string& ACodigoVerificacao) {
  TNFSeServicoWS& c = *FCancNFSe;
  c.CodigoCancelamento = ACodigoCancelamento;
  c.NumeroNFSe = ANumeroNFSe;
  c.MotivoCancelamento = AMotivoCancelamento;
  c.NumeroLote = ANumLote;
  c.CodigoVerificacao = ACodigoVerificacao;
  // Past this point the cancellation has been accepted, and the remaining paths return true.
  if (!Rodar(c)) return false;
  // An accepted cancellation stays accepted when the follow-up query fails;
  // what the query said is kept with the cancellation's message.
  auto consultar = [&c](TNFSeServicoWS& consulta) {
    std::string falha;
    try {
      // Executar is used instead of Rodar so that a failed query does not reach GerarException.
      if (!consulta.Executar()) falha = consulta.Msg;
    } catch (const std::exception& e) {
      falha = e.what();
    }
    // With "A" already in the message and "B" from the query, the result is "A", a line break,
    // then "B"; an empty message becomes just "B". A failure without text adds nothing.
    if (!falha.empty()) c.Msg += (c.Msg.empty() ? "" : "\r\n") + falha;
    return true;
  };
  const TnfseProvedor p = FOwner.Configuracoes().Geral().Provedor();
  if (Traco::AposCancelamentoSemConsulta.Contem(p)) return true;
  TWebServicesConf& ws = FOwner.Configuracoes().WebServices();
  // Tested before the RPS exemption below, so a provider in both sets is still queried by NFS-e
  // number.
  if (Traco::AposCancelamentoConsultaNFSe.Contem(p)) {
    Esperar(ws.AguardarConsultaRet);
    FConsNFSe->NumeroNFSe = ANumeroNFSe;
    FConsNFSe->Pagina = 1;
    return consultar(*FConsNFSe);
  }
  if (Traco::AposCancelamentoSemConsultaRps.Contem(p)) return true;
  TNotasFiscais& notas = FOwner.NotasFiscais();
  // The RPS query takes its key from the first loaded invoice, so an empty list ends here, before
  // any time is spent waiting.
  if (notas.Count() == 0) return true;
  Esperar(ws.AguardarConsultaRet);
  const TIdentificacaoRps& rps = notas.Items(0).NFSe().IdentificacaoRps;
  FConsNFSeRps->NumeroRps = rps.Numero;
  FConsNFSeRps->Serie = rps.Serie;
  FConsNFSeRps->Tipo = NFSeConversao::TipoRPSParaCodigo(rps.Tipo);
  return consultar(*FConsNFSeRps);
}

// The first invoice in the list supplies the RPS number of the substitution; further invoices are
// not looked at here.
bool TWebServices::SubstituiNFSe(const std::string& ACodigoCancelamento, const std::string& ANumeroNFSe,
                                 const std::string& AMotivoCancelamento) {
  FSubNFSe->NumeroNFSe = ANumeroNFSe;
  FSubNFSe->CodigoCancelamento = ACodigoCancelamento;
  if (FOwner.NotasFiscais().Count() == 0) {
    // Stored in the service as well as raised, so the reason can still be read through SubNFSe()
    // afterwards. The service itself is not run.
    FSubNFSe->Msg = std::string(NFSeMensagens::NenhumRpsLote);
    return Falhar(FSubNFSe->Msg);
  }
  FSubNFSe->NumeroRps = FOwner.NotasFiscais().Items(0).NFSe().IdentificacaoRps.Numero;
  FSubNFSe->MotivoCancelamento = AMotivoCancelamento;
  return Rodar(*FSubNFSe);
}
