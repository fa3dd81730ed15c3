// What the RPS sends share: the request's blocks, RPS texts, batch figures,
// signature, schema check and size limit, and the reading of a receipt.
#include "nfse/servicos/nfse_servicos_envio.h"

#include "helpers/zava_util.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"
#include "nfse/base/nfse_mensagens_gen.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfse_ret_env_lote.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace {

// Fills the two %s marks in order, the limit first and the actual count second. With "max %s, got
// %s", 50 and 51, the marks are found at 4 and 12, the six characters between them are kept, and
// the result is "max 50, got 51". The template must contain both marks.
std::string TextoMaximoRps(int maximo, int quantidade) {
  const std::string_view modelo = NFSeMensagens::MaximoLote;
  const size_t a = modelo.find("%s"), b = modelo.find("%s", a + 2);
  return std::string(modelo.substr(0, a)) + std::to_string(maximo) + std::string(modelo.substr(a + 2, b - a - 2)) +
         std::to_string(quantidade) + std::string(modelo.substr(b + 2));
}

}  // namespace

TNFSeServicoRps::TNFSeServicoRps(INFSeDono& owner, const TDefinicaoServico& definicao)
    : TNFSeServicoDefinido(owner, definicao) {
  TNFSeServicoRps::Clear();
}

void TNFSeServicoRps::Clear() {
  TNFSeServicoDefinido::Clear();
  // Drops the protocol of an earlier receipt so that it cannot pass for this call's.
  Protocolo.clear();
}

std::string TNFSeServicoRps::Trocar(const std::string& texto, std::string_view de, std::string_view para) {
  return ZAVaUtil::SubstituirTodas(texto, de, para);
}

void TNFSeServicoRps::VerificarQuantidade(std::string_view nenhum, int maximo) {
  const int n = NotasFiscais->Count();
  if (n == 0) GerarErro(std::string(nenhum));
  // The limit itself is allowed: with a maximum of 50, a list of 50 passes and 51 fails.
  if (n > maximo) GerarErro(TextoMaximoRps(maximo, n));
}

void TNFSeServicoRps::LerBloco(const TParamEnvelope& bloco) { NFSeServicos::CopiarNomesSecao(*this, bloco); }

// A name the provider leaves empty stays empty instead of turning into a lone prefix.
void TNFSeServicoRps::PrefixarTags(bool elementoComPrefixo) {
  if (!TagGrupo.empty()) TagGrupo = Prefixo3 + TagGrupo;
  if (!TagElemento.empty() && elementoComPrefixo) TagElemento = Prefixo3 + TagElemento;
}

void TNFSeServicoRps::MontarNotas(bool assinados) {
  // Providers whose batch keeps one RPS only would lose the others.
  VerificarRpsUnico(NotasFiscais->Count(), assinados);
  for (int i = 0; i < NotasFiscais->Count(); ++i) {
    NotaFiscal& n = NotasFiscais->Items(i);
    if (assinados) AcrescentarRpsAssinado(n.XMLAssinado);
    else AcrescentarRpsOriginal(n.XMLOriginal());
  }
}

void TNFSeServicoRps::PreencherCabecalhoLote(TNFSeG& G) {
  const NFSeServicos::TTotaisLote t = NFSeServicos::TotaisLote(*NotasFiscais);
  G.Transacao = NotasFiscais->Transacao;
  G.DataInicial = t.DataInicial;
  G.DataFinal = t.DataFinal;
  G.ValorTotalServicos = t.ValorServicos;
  G.ValorTotalDeducoes = t.ValorDeducoes;
  // For other providers the tax fields below keep the values the builder started with.
  if (!Traco::LoteComTributos.Contem(Provedor)) return;
  G.QtdTributos = t.QtdTributos;
  // The note value is the services total before deductions: services of 1000.00 with deductions of
  // 200.00 still give 1000.00.
  G.ValorNota = t.ValorServicos;
  G.ValorIss = t.ValorIss;
  G.ValorIssRetido = t.ValorIssRetido;
  G.ValorTotalTributos = t.ValorTributos;
}

void TNFSeServicoRps::PreencherDadosLote(TNFSeG& G, bool comAliquotaSN) {
  PreencherCabecalhoLote(G);
  // The first invoice speaks for the whole batch in the fields below, so the list must not be
  // empty; VerificarQuantidade is the check that rejects an empty one.
  const TNFSe& primeira = NotasFiscais->Items(0).NFSe();
  G.NumeroRps = primeira.IdentificacaoRps.Numero;
  G.SerieRps = primeira.IdentificacaoRps.Serie;
  G.OptanteSimples = primeira.OptanteSimplesNacional;
  // The access key comes from the issuer's settings for the listed providers and from the first
  // invoice's own provider data for the rest.
  G.ChaveAcessoPrefeitura = Traco::LoteChaveDasConfiguracoes.Contem(Provedor)
                                ? ConfiguracoesNFSe().Geral().Emitente().WebChaveAcesso
                                : primeira.Prestador.ChaveAcesso;
  if (!Traco::LoteComTributos.Contem(Provedor)) return;
  // Without the flag, AliquotaSN stays as the builder had it, while the other rates are still
  // filled.
  if (comAliquotaSN) G.AliquotaSN = primeira.Servico.Valores.AliquotaSN;
  G.AliquotaIss = Currency::FromDouble(primeira.Servico.Valores.Aliquota);
  G.TipoTributacao = "4";
  G.ExigibilidadeISS = primeira.Servico.ExigibilidadeISS;
  G.DataOptanteSimples = primeira.DataOptanteSimplesNacional;
}

std::unique_ptr<TNFSeG> TNFSeServicoRps::NovoGerador() {
  auto G = std::make_unique<TNFSeG>();
  ConfigurarGeradorDadosMsg(*G);
  G->QtdeNotas = NotasFiscais->Count();
  // Takes vNotas as it stands at this moment, so MontarNotas has to run before the builder is
  // made. The caller owns the builder.
  G->Notas = vNotas;
  return G;
}

// The member pointer lets each operation choose its own generating method while sharing the steps
// around it. Options are applied before generation because they shape the text, and IdLote is read
// only afterwards.
std::string TNFSeServicoRps::GerarDados(TNFSeG& G, std::string (TNFSeG::*gerar)()) {
  AplicarOpcoesGerador(G.Gerador().Opcoes);
  std::string d = (G.*gerar)();
  IDLote = G.IdLote;
  return d;
}

void TNFSeServicoRps::AssinarLote(bool assinar) {
  // The result replaces DadosMsg whether or not signing is wanted; the flag is passed on to the
  // list, not tested here.
  DadosMsg = NotasFiscais->AssinarLote(DadosMsg, TagGrupo, TagElemento, assinar, xSignatureNode, xDSIGNSLote,
                                       xIdSignature);
}

void TNFSeServicoRps::ValidarLote(const std::string& schema) {
  if (!ConfiguracoesNFSe().Geral().ConfigSchemas().Validar) return;
  NotasFiscais->ValidarLote(DadosMsg, ConfiguracoesNFSe().Arquivos().PathSchemas() + schema);
}

void TNFSeServicoRps::VerificarTamanho() {
  // An empty text from the check means the size is within the limit.
  const std::string erro = NFSeServicos::ErroTamanhoDadosMsg(DadosMsg);
  if (!erro.empty()) GerarErro(erro);
}

void TNFSeServicoRps::Indisponivel(const std::string& funcionalidade) {
  GerarErro("A funcionalidade [" + funcionalidade + "] não foi disponibilizada pelo provedor: " +
            ConfiguracoesNFSe().Geral().xProvedor());
}

// ---- Receipts ---------------------------------------------------------------------

void TNFSeServicoRps::LerRecibo(std::unique_ptr<TretEnvLote>& recibo) {
  // Each reading starts with a fresh reader, which replaces the one the caller held, so nothing
  // from an earlier receipt remains. The answer text and the provider must both be set before
  // LerXml.
  recibo = std::make_unique<TretEnvLote>();
  recibo->Leitor.Arquivo = RetWS;
  recibo->Provedor = Provedor;
  recibo->LerXml();
  DataRecebimento = recibo->InfRec.DataRecebimento;
  Protocolo = recibo->InfRec.Protocolo;
  // A receipt without a batch number keeps the one already held: with 15 held and none returned,
  // NumeroLote stays 15. Protocolo has no such guard and becomes empty when the receipt lacks it.
  if (!recibo->InfRec.NumeroLote.empty()) NumeroLote = recibo->InfRec.NumeroLote;
}

// Copies the values LerRecibo stored, so it must run after it; an empty protocol is copied as
// well.
void TNFSeServicoRps::CopiarProtocoloNasNotas() {
  for (int i = 0; i < NotasFiscais->Count(); ++i) {
    TNFSe& n = NotasFiscais->Items(i).NFSe();
    n.Protocolo = Protocolo;
    n.dhRecebimento = DataRecebimento;
  }
}

std::string TNFSeServicoRps::CabecalhoRecibo(const TretEnvLote& recibo) const {
  // The batch number is the receipt's own, but time and protocol come from this service, so the
  // receipt passed should be the one last read.
  return NFSeServicos::CabecalhoRecibo(Layout, recibo.InfRec.NumeroLote, DataRecebimento, Protocolo,
                                       FOwner.Configuracoes().Geral().xProvedor());
}

int TNFSeServicoRps::AcrescentarMensagens(const TretEnvLote& recibo) {
  int contadas = 0;
  const std::string& provedor = FOwner.Configuracoes().Geral().xProvedor();
  for (int i = 0; i < recibo.InfRec.MsgRetorno.Count(); ++i) {
    const TMsgRetornoItem& m = *recibo.InfRec.MsgRetorno.Items(i);
    // Skipped messages reach neither text nor the count: three messages with one skipped return 2.
    if (!NFSeServicos::MensagemConta(m.Codigo)) continue;
    NFSeServicos::AcrescentarMensagem(Msg, aMsg, Layout, m, provedor);
    ++contadas;
  }
  return contadas;
}
