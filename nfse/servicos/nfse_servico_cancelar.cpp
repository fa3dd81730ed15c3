/*
 * Turns a cancellation order into the provider's request and judges the answer. DefinirDadosMsg
 * completes missing data from the first loaded invoice, has the identifier and the note list made,
 * fills the generator, and then wraps and signs the text. The provider's traits choose the form of
 * nearly every step, and their order matters because later ones embed what earlier ones set.
 * TratarResposta keeps its reader for the caller and lets the date or the success text decide,
 * while GravarArquivosResposta records a failed copy without touching that decision.
 */
#include "nfse/servicos/nfse_servico_cancelar.h"

#include "dfe/componente/zava_dfe.h"
#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"
#include "nfse/base/nfse_mensagens_gen.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/base/nfse_preparacao.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfse_ret_canc.h"
#include "nfse_writers/nfse_gerador_msg.h"
#include "nfse_writers/nfsew.h"

namespace {

using K = TDFeTipoCampo;
namespace NP = NFSePreparacao;

constexpr std::string_view CRLF = "\r\n";

const TDefinicaoServico kCancelar{"Cancelar NFSe", TStatusZAVaNFSe::stNFSeCancelamento,
                                  TLayOutNFSe::LayNfseCancelaNfse, "ped-can", "can",
                                  "NFSeCancNfse", &TConfigSoapAction::Cancelar};

}  // namespace

TNFSeCancelarNFSe::TNFSeCancelarNFSe(INFSeDono& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFSeServicoDefinido(AOwner, kCancelar) {
  NotasFiscais = &ANotasFiscais;
  TNFSeCancelarNFSe::Clear();
}

TNFSeCancelarNFSe::~TNFSeCancelarNFSe() = default;

void TNFSeCancelarNFSe::Clear() {
  TNFSeServicoDefinido::Clear();
  DataHora = 0;
}

// Several callers index Items(0) right after this check, so they rely on GerarErro leaving by
// exception when the list is empty.
void TNFSeCancelarNFSe::ExigirNota() {
  if (NotasFiscais->Count() == 0) GerarErro(std::string(NFSeMensagens::NenhumaNFSe));
}

void TNFSeCancelarNFSe::DefinirURI() {
  const TEmitenteConfNFSe& em = ConfiguracoesNFSe().Geral().Emitente();
  // Only the ISSNet form sets URIRef, so it is emptied first; otherwise the reference of an
  // earlier call would stay for another form. NumeroNFSe must be final by now, since most forms
  // build it into the identifier.
  URIRef.clear();
  using F = Forma::TURICancelar;
  switch (Forma::URICancelarDe(Provedor)) {
    case F::ISSNet:
      URI.clear();
      URIRef = std::string(NP::Uri("XHTML1"));
      break;
    case F::Equiplano: URI.clear(); break;
    case F::Recife: URI = "Cancelamento_NF" + NumeroNFSe; break;
    case F::Publica: URI = "CANC" + NumeroNFSe; break;
    case F::Saatri: URI = "Cancelamento_" + em.CNPJ; break;
    case F::GovDigital: URI = NumeroNFSe; break;
    case F::CONAM: URI = "Sdt_cancelanfe"; break;
    case F::ABase:
      // The number is padded to a fixed width of 16: for 123 the last part is 0000000000000123,
      // after the digit 2 and the issuer's CNPJ.
      URI = "2" + em.CNPJ + ZAVaUtil::InteiroComZeros(tv::StrToInt64(NumeroNFSe), ZAVaUtil::Largura(16));
      break;
    case F::Centi:
      ExigirNota();
      URI = NotasFiscais->Items(0).NFSe().InfID.ID;
      break;
    case F::Padrao: URI = "pedidoCancelamento_" + em.CNPJ + em.InscMun + NumeroNFSe; break;
  }
}

void TNFSeCancelarNFSe::GerarNotas() {
  TGerador g;
  const TEmitenteConfNFSe& em = ConfiguracoesNFSe().Geral().Emitente();
  const int n = NotasFiscais->Count();
  using F = Forma::TNotasCancelamento;
  switch (Forma::NotasCancelamentoDe(Provedor)) {
    case F::DSF:
      // Without invoices the one note is the service's own, its number unchanged.
      if (n == 0)
        NFSeServicos::EscreverNotaCancelamento(g, NumeroNFSe, CodigoVerificacao, em.InscMun, MotivoCancelamento,
                                               false);
      // With invoices loaded, each gives one note with its own number and verification code, while
      // the registration and the reason are the same for all; NumeroNFSe is not used then.
      for (int i = 0; i < n; ++i) {
        const TNFSe& f = NotasFiscais->Items(i).NFSe();
        NFSeServicos::EscreverNotaCancelamento(g, f.Numero, f.CodigoVerificacao, em.InscMun, MotivoCancelamento);
      }
      break;
    case F::Infisc:
      ExigirNota();
      for (int i = 0; i < n; ++i) {
        g.wCampo(K::tcStr, "", "chvAcessoNFS-e", 1, 39, 1, NotasFiscais->Items(i).NFSe().ChaveNFSe);
        // The element called motivo carries the cancellation code in this form, not the reason
        // text.
        g.wCampo(K::tcStr, "", "motivo", 1, 39, 1, CodigoCancelamento);
      }
      break;
    case F::Governa:
      ExigirNota();
      for (int i = 0; i < n; ++i) {
        const TNFSe& f = NotasFiscais->Items(i).NFSe();
        g.Prefixo = Prefixo4;
        g.wGrupo("NotCan");
        g.wGrupo("InfNotCan");
        // The groups take Prefixo4 and the fields between them Prefixo3. The prefix has to be
        // switched back before the closing tags, or they would not match the opening ones.
        g.Prefixo = Prefixo3;
        g.wCampo(K::tcStr, "", "NumNot", 1, 10, 1, ZAVaUtil::SomenteDigitos(f.Numero));
        g.wCampo(K::tcStr, "", "CodVer", 1, 255, 1, f.CodigoVerificacao);
        g.wCampo(K::tcStr, "", "DesMotCan", 1, 80, 1, MotivoCancelamento);
        g.Prefixo = Prefixo4;
        g.wGrupo("/InfNotCan");
        g.wGrupo("/NotCan");
      }
      break;
    case F::SigIss: {
      ExigirNota();
      // This form cancels a single note, the first of the list; further loaded invoices are not
      // read.
      const TNFSe& f = NotasFiscais->Items(0).NFSe();
      g.Prefixo = Prefixo4;
      g.wGrupo("CancelarNota");
      NFSeServicos::EscreverDadosPrestadorSigIss(g, f);
      g.wGrupo("DescricaoCancelaNota");
      g.wCampo(K::tcStr, "", "nota", 1, 10, 1, ZAVaUtil::SomenteDigitos(f.Numero));
      g.wCampo(K::tcStr, "", "motivo", 1, 255, 1, MotivoCancelamento);
      g.wCampo(K::tcStr, "", "email", 1, 80, 1, f.Tomador.Contato.Email);
      g.wGrupo("/DescricaoCancelaNota");
      g.wGrupo("/CancelarNota");
      break;
    }
    case F::Padrao:
      // The standard form has no list of its own. Returning here skips the assignment after the
      // switch, so vNotas keeps what it held.
      return;
  }
  vNotas = g.ArquivoFormatoXML;
}

void TNFSeCancelarNFSe::DefinirDadosMsg() {
  INFSeDono& c = FOwner;
  TGeralConfNFSe& g = c.Configuracoes().Geral();
  const TParamEnvelope& e = g.ConfigEnvelope().Cancelar;
  NFSeServicos::CopiarSecaoEnvelope(*this, e, g.ConfigSchemas().ServicoCancelar);

  TNFSeG gerador;
  // The prefix must be on the name before MontarTagIeTagF and the signing step use it. An empty
  // name stays empty instead of becoming a bare prefix.
  if (!TagGrupo.empty() && !Traco::CancelamentoGrupoSemPrefixo.Contem(Provedor)) TagGrupo = Prefixo3 + TagGrupo;
  if (!DocElemento.empty() && !Traco::CancelamentoDocSemPrefixo.Contem(Provedor))
    DocElemento = Prefixo3 + DocElemento;

  TNotasFiscais& notas = *NotasFiscais;
  const bool comNotas = notas.Count() > 0;
  if (comNotas) {
    const TNFSe& f = notas.Items(0).NFSe();
    // A number given by the caller wins, and only an empty one is taken from the first invoice.
    // This has to precede DefinirURI: with no number given and invoice 57 loaded, the Publica form
    // yields CANC57.
    if (NumeroNFSe.empty()) NumeroNFSe = f.Numero;
    // One trait takes the invoice's verification code even over the caller's, the other only when
    // the caller gave none. Without either trait the caller's value stays, empty or not.
    if (Traco::CancelamentoCodigoDaNota.Contem(Provedor) ||
        (CodigoVerificacao.empty() && Traco::CancelamentoCodigoDaNotaSemCodigo.Contem(Provedor)))
      CodigoVerificacao = f.CodigoVerificacao;
  }

  DefinirURI();
  MontarTagIeTagF();
  GerarNotas();
  ConfigurarGeradorDadosMsg(gerador);

  // The hash covers the ANSI bytes of a text made from the issuer's municipal registration and the
  // note number, so NumeroNFSe must already be completed from the invoice.
  if (Traco::CancelamentoAssinaturaHash.Contem(Provedor))
    gerador.AssinaturaCan = FPOwner->SSL().CalcHash(
        tv::ToAnsi(NFSeServicos::TextoAssinaturaCancelamento(g.Emitente().InscMun, NumeroNFSe)).bytes,
        TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true);

  // The municipality the request names.
  if (Traco::CancelamentoMunicipioTeste.Contem(Provedor) && !Producao()) {
    // This test comes first so that it overrides the choices below outside production; in
    // production the same provider falls through to them.
    gerador.CodMunicipio = 999;
  } else if (Traco::CancelamentoMunicipioDoPrestador.Contem(Provedor)) {
    ExigirNota();
    // A municipality code that is not a number becomes 0 here instead of stopping the request.
    gerador.CodMunicipio = tv::StrToIntDef(notas.Items(0).NFSe().PrestadorServico.Endereco.CodigoMunicipio, 0);
  } else if (Traco::CancelamentoMunicipioIncidencia.Contem(Provedor)) {
    ExigirNota();
    gerador.CodMunicipio = notas.Items(0).NFSe().Servico.MunicipioIncidencia;
  } else {
    gerador.CodMunicipio = g.CodigoMunicipio();
  }

  gerador.NumeroNFSe = NumeroNFSe;
  gerador.CodigoCanc = CodigoCancelamento;
  gerador.MotivoCanc = MotivoCancelamento;
  // Without an invoice these generator fields are left as they are, so the request rests on the
  // caller's number, code and reason.
  if (comNotas) {
    const TNFSe& f = notas.Items(0).NFSe();
    gerador.SerieNFSe = f.SeriePrestacao;
    gerador.NumeroRps = f.IdentificacaoRps.Numero;
    gerador.SerieRps = f.IdentificacaoRps.Serie;
    gerador.ValorNota = f.Servico.Valores.ValorLiquidoNfse;
    gerador.ChaveNFSe = f.ChaveNFSe;
  }
  gerador.Transacao = notas.Transacao;
  gerador.Notas = vNotas;
  // The batch number of the invoice list wins; the operation's own serves only when the list has
  // none.
  gerador.NumeroLote = notas.NumeroLote.empty() ? NumeroLote : notas.NumeroLote;
  if (Traco::CancelamentoTransacaoDaNota.Contem(Provedor) && comNotas)
    gerador.Transacao = notas.Items(0).NFSe().Producao == TnfseSimNao::snNao;
  gerador.ChaveAcessoPrefeitura = g.Emitente().WebChaveAcesso;
  gerador.CodVerificacaoRPS = CodigoVerificacao;
  AplicarOpcoesGerador(gerador.Gerador().Opcoes);

  const std::string gerado = gerador.Gera_DadosMsgCancelarNFSe();
  const bool declaracoesAntes = Traco::CancelamentoDeclaracoesNaAssinatura.Contem(Provedor);
  if (declaracoesAntes) {
    // The declarations of the root go on the signed element while it is
    // signed, and back to the root afterwards.
    const size_t pos =
        gerado.find(Traco::CancelamentoInfPedidoPrefixado.Contem(Provedor) ? "><tc:InfPedido" : "><InfPedido");
    // The search finds the bracket that ends the parent's start tag, so the insertion lands inside
    // that tag. If the text starts with a Pedido tag directly followed by InfPedido, the position
    // is 7, just after the name Pedido.
    DadosMsg = gerado;
    DadosMsg.insert(pos == std::string::npos ? 0 : pos, NameSpaceCan);
  } else if (Traco::CancelamentoCredenciais.Contem(Provedor)) {
    TGerador credenciais;
    credenciais.Prefixo = Prefixo4;
    credenciais.wGrupo("credenciais");
    wCampoCredencial(credenciais, K::tcStr, "#01", "usuario", 1, 15, 1, gerador.UserWeb);
    wCampoCredencial(credenciais, K::tcStr, "#02", "senha", 1, 5, 1, gerador.SenhaWeb);
    wCampoCredencial(credenciais, K::tcStr, "#03", "chavePrivada", 1, 1, 1, gerador.ChaveAcessoPrefeitura);
    credenciais.wGrupo("/credenciais");
    // The credentials stand inside the outer tags and ahead of the generated request, so they are
    // part of the text handed to AssinarXML.
    DadosMsg = TagI + credenciais.ArquivoFormatoXML + gerado + TagF;
  } else {
    DadosMsg = TagI + gerado + TagF;
  }
  IDLote = gerador.IdLote;

  // For these providers the bare number is the whole message and replaces everything assembled
  // above; it still passes through the steps below.
  if (Traco::ConsultaDadosSoValor.Contem(Provedor)) DadosMsg = NumeroNFSe;

  PrepararNoAssinatura(TagGrupo);
  DadosMsg = notas.AssinarXML(DadosMsg, DocElemento, InfElemento, g.ConfigAssinar().Cancelar, "", "", "");

  if (declaracoesAntes) {
    // Each occurrence is removed, so this must run before TagI is put in front, or a copy in the
    // root would go as well. The test avoids a replacement with an empty search text.
    if (!NameSpaceCan.empty()) DadosMsg = ZAVaUtil::SubstituirTodas(DadosMsg, NameSpaceCan, "");
    DadosMsg = TagI + DadosMsg + TagF;
  } else if (Traco::CancelamentoEmGrupo.Contem(Provedor)) {
    DadosMsg = "<" + TagGrupo + NameSpaceDad + ">" + DadosMsg + "</" + TagGrupo + ">";
  }

  AjustarDeclaracaoDadosMsg(e.IncluiEncodingDados);
  DadosEnvelope = e.Envelope;

  const TConfigSoapAction& hosts = g.ConfigSoapAction();
  DadosMsg = NFSeServicos::ReescreverDadosProvedor(Provedor, DadosMsg, "CancelarNfseEnvio", g.CodigoMunicipio(),
                                                  Producao(), hosts.HostProducao, hosts.HostHomologacao);

  // Empty data is refused for every provider; an empty envelope is accepted only from those with
  // the EnvioFormulario trait.
  if (DadosMsg.empty() || (DadosEnvelope.empty() && !Traco::EnvioFormulario.Contem(Provedor)))
    GerarErro("A funcionalidade [Cancelar NFSe] não foi disponibilizada pelo provedor: " + g.xProvedor());
}

bool TNFSeCancelarNFSe::TratarResposta() {
  const TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  RetWS = ExtrairConteudoResposta(g.ConfigGrupoMsgRet().GrupoMsg, g.ConfigGrupoMsgRet().Cancelar);

  // Each answer gets a new reader, which stays after the call. A pointer obtained earlier from
  // RetCancNFSe() is no longer valid from here on.
  FRetCancNFSe = std::make_unique<TretCancNFSe>();
  FRetCancNFSe->Leitor.Arquivo = RetWS;
  FRetCancNFSe->Provedor = Provedor;
  FRetCancNFSe->VersaoXML = VersaoXML;
  FRetCancNFSe->LerXml();

  const TInfCanc& inf = FRetCancNFSe->InfCanc;
  DataHora = inf.DataHora;
  Msg.clear();
  aMsg.clear();
  const std::string& xProvedor = g.xProvedor();
  // An answer without messages gets a summary as its long text. A DataHora of 0 leaves the date
  // blank there instead of printing a formatted zero.
  if (inf.MsgRetorno.Count() == 0) {
    aMsg = "Método........ : " + NFSeConversao::LayOutNFSeParaDescricao(Layout) + std::string(CRLF) +
           "Numero da NFSe : " + NumeroNFSe + std::string(CRLF) +
           "Data Hora..... : " + (DataHora == 0 ? std::string() : tv::FormatDateTime("c", DataHora)) +
           std::string(CRLF);
    // Text in Msg does not mean failure here, because the result below looks only at the date and
    // the success text.
    if (Traco::CancelamentoMensagemDaResposta.Contem(Provedor)) Msg = inf.MsgCanc;
  } else {
    for (int i = 0; i < inf.MsgRetorno.Count(); ++i)
      NFSeServicos::AcrescentarMensagem(Msg, aMsg, Layout, *inf.MsgRetorno.Items(i), xProvedor);
  }
  // Messages alone decide nothing: the date or the success text do.
  return NFSeServicos::CancelamentoConcluido(DataHora, inf.Sucesso);
}

void TNFSeCancelarNFSe::GravarArquivosResposta() {
  // Emptied first, so that a text found afterwards belongs to the latest answer.
  FalhaCopiaLocal.clear();
  try {
    // The base's saving is inside the try too: if it throws, the copy for the NFS-e folder is
    // skipped and the reason goes into the same field.
    TNFSeServicoWS::GravarArquivosResposta();
    TArquivosConfNFSe& arquivos = FOwner.Configuracoes().Arquivos();
    if (arquivos.Salvar)
      FPOwner->Gravar(PrefixoNomeArquivo() + "-can.xml", RetWS,
                    ZAVaUtil::IncluiBarraFinal(arquivos.GetPathNFSe()));
  } catch (const std::exception& e) {
    // The provider has decided already: a copy that cannot be written is
    // reported beside its decision, never instead of it.
    FalhaCopiaLocal = e.what();
  }
}
