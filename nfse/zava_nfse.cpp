/*
 * Implements the component a host calls to issue, query, cancel and replace service invoices. An
 * operation that sends notes checks how many are in the list, signs them as the configuration asks
 * and hands over to the web services object, while a query goes there directly. Configuration,
 * note list and web services belong to one component and work on the same state, and Inicializar
 * has to run before any operation because it creates the last two. The rest answers questions from
 * other layers about schemas, service addresses, versions, file names and links, and keeps the
 * two-way link with an attached DANFSE object.
 */
#include "nfse/zava_nfse.h"

#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse/base/nfse_mensagens_gen.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse/base/nfse_tabelas.h"
#include "nfse/nfse_webservices.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"

namespace {

// The message with each "%s" replaced by the next value.
std::string Montar(std::string_view modelo, std::initializer_list<std::string> valores) {
  // Values are used up from left to right. Surplus markers stay in the text as "%s" and surplus
  // values are dropped: "%s de %s" with only "51" gives "51 de %s".
  std::string out;
  auto v = valores.begin();
  for (size_t i = 0; i < modelo.size(); ++i) {
    if (modelo.compare(i, 2, "%s") == 0 && v != valores.end()) {
      out += *v++;
      // Steps over the "s"; the loop's own increment steps over the "%".
      ++i;
    } else {
      out += modelo[i];
    }
  }
  return out;
}

}  // namespace

// The loop ends only because Notification reaches SetDANFSE(nullptr), which erases the holder from
// FObservadores. Every entry must therefore be a component whose FDANFSE is this object, a rule
// SetDANFSE keeps by changing both together.
TZAVaNFSeDANFSeClass::~TZAVaNFSeDANFSeClass() {
  // Each holder clears its property; the list shrinks as they let go.
  while (!FObservadores.empty()) FObservadores.back()->Notification(this);
}

void TZAVaNFSe::SetDANFSE(TZAVaNFSeDANFSeClass* valor) {
  // Assigning the same object again must stop here, or the component would be taken off the list
  // and registered anew for nothing.
  if (valor == FDANFSE) return;
  if (TZAVaNFSeDANFSeClass* antigo = FDANFSE) {
    std::erase(antigo->FObservadores, this);
    // Several components may hold one DANFSE, and its back pointer names the last that took it. If
    // A and then B attach it, A letting go must leave the pointer at B.
    if (antigo->FZAVaNFSe == this) antigo->FZAVaNFSe = nullptr;
  }
  FDANFSE = valor;
  if (valor) {
    valor->FObservadores.push_back(this);
    valor->FZAVaNFSe = this;
  }
}

// A notice about an object other than the one held now is ignored, so a late one cannot detach its
// successor.
void TZAVaNFSe::Notification(TZAVaNFSeDANFSeClass* removido) {
  if (removido && removido == FDANFSE) SetDANFSE(nullptr);
}

TZAVaNFSe::TZAVaNFSe() = default;

TZAVaNFSe::~TZAVaNFSe() {
  // Detaching comes first, so that a DANFSE that outlives the component keeps neither its back
  // pointer nor its observer entry. The note list and the services, both built on a reference to
  // this component, then go while its other members still exist.
  SetDANFSE(nullptr);
  FNotasFiscais.reset();
  FWebServices.reset();
}

std::unique_ptr<TConfiguracoes> TZAVaNFSe::CriarConfiguracoes() {
  return TConfiguracoes::Criar<TConfiguracoesNFSe>(this);
}

void TZAVaNFSe::Inicializar() {
  TZAVaDFe::Inicializar();
  // Both objects receive a reference to the component, so they are built after the base class has
  // finished its own set-up.
  FNotasFiscais = std::make_unique<TNotasFiscais>(*this);
  FWebServices = std::make_unique<TWebServices>(*this);
}

void TZAVaNFSe::Esperar(uint32_t ms) { FWebServices->Esperar(ms); }


// Extends the base class's list with the secrets of this configuration. Values that are not set
// are added as well, so the result can hold empty strings.
std::vector<std::string> TZAVaNFSe::CredenciaisConfiguradas() {
  std::vector<std::string> r = TZAVaDFe::CredenciaisConfiguradas();
  TConfiguracoesNFSe& c = Configuracoes();
  TEmitenteConfNFSe& e = c.Geral().Emitente();
  for (std::string valor : {std::string(c.Geral().SenhaWeb()), e.WebSenha, e.WebFraseSecr, e.WebChaveAcesso})
    r.push_back(std::move(valor));
  // The services exist only after Inicializar, and this list can be asked for earlier; the session
  // hash is then left out.
  if (FWebServices) r.push_back(FWebServices->AbrirSessao().HashIdent);
  for (int i = 0; i < e.DadosSenhaParams().Count(); ++i) r.push_back(e.DadosSenhaParams().Items(i).Conteudo);
  return r;
}

void TZAVaNFSe::SetStatus(TStatusZAVaNFSe valor) {
  if (valor == FStatus) return;
  // Stored before the handler runs, so a handler that reads the status sees the new one. Setting
  // the current status again raises no event.
  FStatus = valor;
  if (OnStatusChange) OnStatusChange();
}

// ---- Sends ------------------------------------------------------------------------

void TZAVaNFSe::VerificarLote(int maximo) {
  // With a limit of 50, 50 notes pass and 51 are refused. The message is given the count found,
  // not the limit.
  const int n = FNotasFiscais->Count();
  if (n == 0) GerarException(std::string(NFSeMensagens::NenhumRpsLote));
  if (n > maximo) GerarException(Montar(NFSeMensagens::Maximo50, {std::to_string(n)}));
}

// The list carries the batch number the sends are given, so that a schema
// failure of the batch names it.
bool TZAVaNFSe::GerarLote(const std::string& ALote, int AqMaxRps, bool ASincrono) {
  // The limit is the caller's here, not the fixed 50 of the other sends. Its message takes the
  // limit first and the count second, so the order of the two values matters.
  const int n = FNotasFiscais->Count();
  if (n == 0) GerarException(std::string(NFSeMensagens::NenhumRpsLote));
  if (n > AqMaxRps)
    GerarException(Montar(NFSeMensagens::MaximoLote, {std::to_string(AqMaxRps), std::to_string(n)}));
  FNotasFiscais->NumeroLote = ALote;
  FNotasFiscais->Assinar(Configuracoes().Geral().ConfigAssinar().RPS);
  return FWebServices->GeraLote(ALote, AqMaxRps, ASincrono);
}

bool TZAVaNFSe::Enviar(const std::string& ALote, bool Imprimir) {
  (void)Imprimir;  // printing is the host's: the library never assigns a DANFSE
  // Runs before the batch number is stored and the notes are signed, so the count is judged before
  // anything in the list changes.
  VerificarLote(50);
  FNotasFiscais->NumeroLote = ALote;
  FNotasFiscais->Assinar(Configuracoes().Geral().ConfigAssinar().RPS);
  return FWebServices->Envia(ALote);
}

bool TZAVaNFSe::EnviarSincrono(const std::string& ALote, bool Imprimir) {
  (void)Imprimir;
  VerificarLote(50);
  FNotasFiscais->NumeroLote = ALote;
  FNotasFiscais->Assinar(Configuracoes().Geral().ConfigAssinar().RPS);
  // The steps before this are those of Enviar; only the service called at the end differs.
  return FWebServices->EnviaSincrono(ALote);
}

bool TZAVaNFSe::TesteEnviar(const std::string& ALote) {
  VerificarLote(50);
  FNotasFiscais->NumeroLote = ALote;
  FNotasFiscais->Assinar(Configuracoes().Geral().ConfigAssinar().RPS);
  return FWebServices->TestaEnvio(ALote);
}

bool TZAVaNFSe::Gerar(const std::string& ARps, const std::string& ALote, bool Imprimir) {
  (void)Imprimir;
  const int n = FNotasFiscais->Count();
  if (n == 0) GerarException(std::string(NFSeMensagens::NenhumRpsComponente));
  // The limit depends on the provider. Only a limit of 3 has a text of its own, and any other
  // value uses the Maximo1 message.
  const int maximo = NFSeServicos::MaximoRpsGerar(Configuracoes().Geral().Provedor());
  if (n > maximo)
    GerarException(Montar(maximo == 3 ? NFSeMensagens::Maximo3 : NFSeMensagens::Maximo1, {std::to_string(n)}));
  FNotasFiscais->NumeroLote = ALote;
  // Signing follows the RpsGerar setting here, while the batch sends follow RPS, so a provider can
  // ask for one without the other.
  FNotasFiscais->Assinar(Configuracoes().Geral().ConfigAssinar().RpsGerar);
  return FWebServices->Gera(ARps, ALote);
}

// ---- Queries and other requests ------------------------------------------------------

bool TZAVaNFSe::ConsultarSituacao(const std::string& AProtocolo, const std::string& ANumLote) {
  // Like the other queries, this neither reads nor signs the note list; the arguments go on
  // unchanged.
  return FWebServices->ConsultaSituacao(AProtocolo, ANumLote);
}

bool TZAVaNFSe::ConsultarLoteRps(const std::string& ANumLote, const std::string& AProtocolo) {
  return FWebServices->ConsultaLoteRps(ANumLote, AProtocolo);
}

bool TZAVaNFSe::ConsultarNFSeporRps(const std::string& ANumero, const std::string& ASerie,
                                    const std::string& ATipo, const std::string& ANumLote,
                                    int ACodMunicipioTOM) {
  return FWebServices->ConsultaNFSeporRps(ANumero, ASerie, ATipo, ANumLote, ACodMunicipioTOM);
}

bool TZAVaNFSe::ConsultarNFSe(TDateTime ADataInicial, TDateTime ADataFinal, const std::string& ANumeroNFSe,
                              int APagina, const std::string& ACNPJTomador, const std::string& AIMTomador,
                              const std::string& ANomeInter, const std::string& ACNPJInter,
                              const std::string& AIMInter, const std::string& ASerie,
                              const std::string& ANumeroLote) {
  return FWebServices->ConsultaNFSe(ADataInicial, ADataFinal, ANumeroNFSe, APagina, ACNPJTomador, AIMTomador,
                                    ANomeInter, ACNPJInter, AIMInter, ASerie, ANumeroLote);
}

bool TZAVaNFSe::CancelarNFSe(const std::string& ACodigoCancelamento, const std::string& ANumeroNFSe,
                             const std::string& AMotivoCancelamento, const std::string& ANumLote,
                             const std::string& ACodigoVerificacao) {
  if (!Traco::CancelamentoPorGerar.Contem(Configuracoes().Geral().Provedor()))
    return FWebServices->CancelaNFSe(ACodigoCancelamento, ANumeroNFSe, AMotivoCancelamento, ANumLote,
                                     ACodigoVerificacao);
  // That provider cancels through a generate request of the cancelled note.
  if (FNotasFiscais->Count() == 0) GerarException(std::string(NFSeMensagens::NenhumaNFSe));
  // The first note stands for the one to cancel, and it is changed in place: the cancelled status
  // and any values set below remain in the list after the call.
  TNFSe& nfse = FNotasFiscais->Items(0).NFSe();
  nfse.Status = TnfseStatusRPS::srCancelado;
  // An empty argument keeps what the note already holds.
  if (!ANumeroNFSe.empty()) nfse.Numero = ANumeroNFSe;
  if (!AMotivoCancelamento.empty()) nfse.OutrasInformacoes = AMotivoCancelamento;
  // Passing through an integer drops leading zeros, so "00012" becomes "12", and a number that
  // cannot be read becomes "0". Gerar then applies its own limit to the whole list and signs it.
  return Gerar(std::to_string(tv::StrToInt64Def(nfse.IdentificacaoRps.Numero, 0)), "1", false);
}

bool TZAVaNFSe::SubstituirNFSe(const std::string& ACodigoCancelamento, const std::string& ANumeroNFSe,
                               const std::string& AMotivoCancelamento) {
  // The order of the checks decides which message appears when several things are missing: code,
  // then note number, then empty list.
  if (ACodigoCancelamento.empty()) GerarException(std::string(NFSeMensagens::CodigoCancelamento));
  if (ANumeroNFSe.empty()) GerarException(std::string(NFSeMensagens::NumeroNFSe));
  if (FNotasFiscais->Count() == 0) GerarException(std::string(NFSeMensagens::NenhumRpsLote));
  FNotasFiscais->Assinar(Configuracoes().Geral().ConfigAssinar().RPS);
  return FWebServices->SubstituiNFSe(ACodigoCancelamento, ANumeroNFSe, AMotivoCancelamento);
}

// ---- Answers for the layers below ----------------------------------------------------

TSchemaNFSe TZAVaNFSe::IdentificaSchema(const std::string& AXML) {
  // The tags are searched without their closing bracket so that attributes may follow. Text with
  // both tags, or with neither, counts as an invoice.
  return AXML.find("<infCanc") != std::string::npos && AXML.find("<infNFSe") == std::string::npos
             ? TSchemaNFSe::schCancNFSe
             : TSchemaNFSe::schNFSe;
}

std::string TZAVaNFSe::SchemaDoServico(const std::string& NomeServico) {
  bool ok = false;
  const TLayOutNFSe layout = NFSeConversao::ServicoParaLayOutNFSe(ok, NomeServico);
  // An unknown service name gives an empty string, which GerarNomeArqSchema takes as a reason not
  // to look for a file.
  if (!ok) return {};
  return NFSeConversao::SchemaNFSeParaTexto(NFSeConversao::LayOutNFSeParaSchemaNFSe(layout));
}

std::string TZAVaNFSe::GerarNomeArqSchema(TLayOutNFSe ALayOut, double VersaoServico) {
  const std::string nome = SchemaDoServico(NFSeConversao::LayOutNFSeParaServico(ALayOut));
  if (nome.empty()) return {};
  return LocalizarArquivoSchema(nome, VersaoServico);
}

void TZAVaNFSe::LerServicoDeParams(TLayOutNFSe LayOutServico, double& Versao, std::string& URL) {
  (void)Versao;
  const TConfigURL& urls = Configuracoes().Geral().ConfigURL();
  const bool homologacao = Configuracoes().WebServices().Ambiente == TDFeTipoAmbiente::taHomologacao;
  // Each row pairs a layout with two pointers to members of the URL settings, one per environment.
  // The first match wins; without one, URL keeps the value the caller gave it.
  for (size_t i = 0; i < NFSeTabelas::kURLsPorLayoutCount; ++i) {
    const NFSeTabelas::TURLPorLayout& l = NFSeTabelas::kURLsPorLayout[i];
    if (l.layout == LayOutServico) {
      URL = urls.*(homologacao ? l.homologacao : l.producao);
      return;
    }
  }
}

std::string TZAVaNFSe::LerVersaoDeParams(TLayOutNFSe LayOutServico) {
  const double v = TZAVaDFe::LerVersaoDeParams(GetNomeModeloDFe(), Configuracoes().WebServices().UF(),
                                               Configuracoes().WebServices().Ambiente,
                                               NFSeConversao::LayOutNFSeParaServico(LayOutServico), 1.00);
  // The dot is fixed and two decimals are written, so 1 becomes "1.00".
  return ZAVaUtil::FormatarValorDecimal(v, "0.00", '.');
}

std::string TZAVaNFSe::GetNumID(const TNFSe* ANFSe) {
  if (!ANFSe) throw EZAVaNFSeException(NFSeMensagens::ObjetoTNFSe);
  // A note without a number of its own is known by its RPS number. In the short form, RPS 123 of
  // series A gives "123A".
  const std::string numero = ANFSe->Numero.empty() ? ANFSe->IdentificacaoRps.Numero : ANFSe->Numero;
  const std::string cnpj = ANFSe->PrestadorServico.IdentificacaoPrestador.Cnpj.empty()
                               ? ANFSe->Prestador.Cnpj
                               : ANFSe->PrestadorServico.IdentificacaoPrestador.Cnpj;
  if (Configuracoes().Arquivos().NomeLongoNFSe)
    return NFSeConversao::MontarChaveNFSe(Configuracoes().WebServices().UFCodigo(), ANFSe->DataEmissao,
                                          ZAVaUtil::SomenteDigitos(cnpj),
                                          tv::StrToInt64Def(numero, 0), 56);
  return numero + ANFSe->IdentificacaoRps.Serie;
}

std::string TZAVaNFSe::LinkNFSe(int64_t ANumeroNFSe, const std::string& ACodVerificacao,
                                const std::string& AChaveAcesso) {
  const TGeralConfNFSe& g = Configuracoes().Geral();
  const bool producao = Configuracoes().WebServices().Ambiente == TDFeTipoAmbiente::taProducao;
  std::string link = producao ? g.ConfigGeral().ProLinkNFSe : g.ConfigGeral().HomLinkNFSe;
  const std::pair<const char*, std::string> trocas[] = {
      {"%CodVerif%", ACodVerificacao},
      {"%NumeroNFSe%", std::to_string(ANumeroNFSe)},
      {"%NomeMunicipio%", producao ? g.xNomeURL_P() : g.xNomeURL_H()},
      {"%InscMunic%", g.Emitente().InscMun},
      {"%ChaveAcesso%", AChaveAcesso},
      {"%Cnpj%", g.Emitente().CNPJ},
      {"%LinkURL%", producao ? g.xLinkURL_P() : g.xLinkURL_H()}};
  // Markers are replaced one after another in the order of the table. As %LinkURL% comes last,
  // markers inside the address it brings in are not expanded.
  for (const auto& [marca, valor] : trocas) link = ZAVaUtil::SubstituirTodas(link, marca, valor);
  return link;
}

std::string TZAVaNFSe::GerarIntegridade(const std::string& AXML) {
  std::string texto;
  // Keeps printable ASCII without the space, so line breaks, indentation and each byte of an
  // accented letter drop out: "São Paulo" counts as "SoPaulo". The cast matters where char is
  // signed, since such bytes would be negative.
  for (const char c : AXML)
    if (static_cast<unsigned char>(c) >= 33 && static_cast<unsigned char>(c) <= 126) texto += c;
  // Added after the filter, so the key enters the hash whole, and the Windows-1252 conversion
  // below can only affect characters of the key.
  texto += Configuracoes().Geral().Emitente().WebChaveAcesso;
  return tv::LowerAscii(SSL().CalcHash(tv::Utf8ToWin1252(texto), TSSLDgst::dgstSHA512));
}

void TZAVaNFSe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                            const std::vector<std::string>* sMensagem, const std::vector<std::string>& sCC,
                            const std::vector<std::string>& Anexos, const std::string* StreamNFe,
                            const std::string& NomeArq, const std::vector<std::string>& sReplyTo) {
  SetStatus(TStatusZAVaNFSe::stNFSeEmail);
  try {
    TZAVaDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo);
  } catch (...) {
    // Without this a failed send would leave the component in the e-mail status; the exception
    // still reaches the caller.
    SetStatus(TStatusZAVaNFSe::stNFSeIdle);
    throw;
  }
  SetStatus(TStatusZAVaNFSe::stNFSeIdle);
}
