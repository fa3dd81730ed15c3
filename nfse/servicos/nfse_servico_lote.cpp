// The batch send with its receipt; the batch generation and the test send
// build their data part through it.
#include "nfse/servicos/nfse_servico_lote.h"

#include "helpers/utf8.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_mensagens_gen.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfse_ret_env_lote.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace {

// Must match the declaration in the text character for character, because it is removed by plain
// text replacement.
constexpr std::string_view kDeclaracaoUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

const TDefinicaoServico kLote{"Enviar Lote", TStatusZAVaNFSe::stNFSeRecepcao,
                              TLayOutNFSe::LayNfseRecepcaoLote, "env-lot", "rec",
                              "EnviarLoteRPS", &TConfigSoapAction::Recepcionar};

}  // namespace

TNFSeEnviarLoteRPS::TNFSeEnviarLoteRPS(INFSeDono& owner) : TNFSeEnviarLoteRPS(owner, kLote) {}

TNFSeEnviarLoteRPS::TNFSeEnviarLoteRPS(INFSeDono& owner, const TDefinicaoServico& definicao)
    : TNFSeServicoRps(owner, definicao) {}

// Defined here, where TretEnvLote is complete; the header only declares it, and unique_ptr needs
// the full type to delete the receipt.
TNFSeEnviarLoteRPS::~TNFSeEnviarLoteRPS() = default;

void TNFSeEnviarLoteRPS::DefinirDadosMsg() { MontarDadosLote(false); }

void TNFSeEnviarLoteRPS::MontarDadosLote(bool teste) {
  // A test batch is limited to 50 RPS, while a real one takes its limit from qMaxRps.
  VerificarQuantidade(NFSeMensagens::NenhumRpsLote, teste ? 50 : qMaxRps);
  const int quantidade = NotasFiscais->Count();
  TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  const TParamEnvelope& bloco = teste ? g.ConfigEnvelope().Teste : g.ConfigEnvelope().Recepcionar;
  LerBloco(bloco);
  xsdServico = teste ? g.ConfigSchemas().ServicoTeste : g.ConfigSchemas().ServicoEnviar;
  PrepararDadosMsg(bloco.IncluiEncodingCab);
  // Two traits can drop the prefix. A provider listed only in LoteSemPrefixoForaDoTeste still has
  // its tags prefixed in a test send.
  const bool semPrefixo = Traco::LoteSemPrefixo.Contem(Provedor) ||
                          (!teste && Traco::LoteSemPrefixoForaDoTeste.Contem(Provedor));
  PrefixarTags(!semPrefixo);
  MontarNotas(g.ConfigAssinar().RPS);
  MontarTagIeTagF();
  const std::unique_ptr<TNFSeG> G = NovoGerador();
  G->NumeroLote = NumeroLote;
  PreencherDadosLote(*G, !teste);
  const std::string dados = GerarDados(*G, &TNFSeG::Gera_DadosMsgEnviarLote);
  if (!teste && Traco::LoteComDadosSenha.Contem(Provedor)) {
    DadosMsg = TagI + dados + DadosSenha + TagF;
  } else if (!teste && Traco::LoteArquivoEscapado.Contem(Provedor)) {
    // The inner declaration has to go before the escaping, since afterwards its angle brackets
    // would no longer match. The escaping then turns "<a>" into "&lt;a&gt;", so the batch travels
    // as text inside arquivo.
    std::string arquivo = Trocar(dados, kDeclaracaoUtf8, "");
    arquivo = Trocar(Trocar(arquivo, "<", "&lt;"), ">", "&gt;");
    DadosMsg = TagI + "<identificacaoPrestador>" + g.Emitente().CNPJ + "</identificacaoPrestador>" +
               "<hashIdentificador>" + HashIdent + "</hashIdentificador>" + "<arquivo>" + arquivo + "</arquivo>" +
               TagF;
  } else {
    DadosMsg = TagI + dados + TagF;
  }
  DadosEnvelope = bloco.Envelope;
  // A batch of up to three RPS goes to the limited operation and one of four stays with the
  // ordinary one. Envelope and SOAP action change together because they must name the same
  // operation.
  if (!teste && Traco::LoteRecepcaoLimitada.Contem(Provedor) && quantidade < 4) {
    DadosEnvelope = Trocar(DadosEnvelope, "recepcionarLoteRps", "recepcionarLoteRpsLimitado");
    SoapAction = Trocar(SoapAction, "recepcionarLoteRps", "recepcionarLoteRpsLimitado");
  }

  if (!DadosMsg.empty() && !DadosEnvelope.empty()) {
    PrepararNoAssinatura(TagGrupo);
    AssinarLote(g.ConfigAssinar().Lote);
    // These clean-ups follow the signature but precede the schema check, so the check sees the
    // text without them.
    if (!teste && !Traco::LoteMantemXmlnsVazio.Contem(Provedor)) DadosMsg = Trocar(DadosMsg, "xmlns=\"\"", "");
    if (!teste && Traco::LoteSemDeclaracao.Contem(Provedor)) DadosMsg = Trocar(DadosMsg, kDeclaracaoUtf8, "");
    ValidarLote(g.ConfigSchemas().ServicoEnviar);
  } else if (teste || !Traco::EnvioFormulario.Contem(Provedor)) {
    // A test send with an empty data part or envelope is reported for every provider; a real send
    // spares those of the EnvioFormulario trait.
    Indisponivel("Enviar Lote");
  }
  AjustarDeclaracaoDadosMsg(bloco.IncluiEncodingDados);

  if (!teste) {
    // The provider and the municipality must both match. Such a request gets the root Arg without
    // the namespace, and skips the common provider rewrites of the other branch.
    if (Traco::LoteRaizArgPorMunicipio.Contem(Provedor) && Municipios::LoteRaizArg.Contem(g.CodigoMunicipio())) {
      DadosMsg = Trocar(DadosMsg, "EnviarLoteRpsEnvio", "Arg");
      DadosMsg = Trocar(DadosMsg, " xmlns=\"" + NameSpace + "\"", "");
    } else {
      const TConfigSoapAction& hosts = g.ConfigSoapAction();
      DadosMsg = NFSeServicos::ReescreverDadosProvedor(Provedor, DadosMsg, "EnviarLoteRpsEnvio", g.CodigoMunicipio(),
                                                       Producao(), hosts.HostProducao, hosts.HostHomologacao);
    }
  }
  // The size is checked last, when the signature, the declaration and the rewrites have all had
  // their effect on the length.
  VerificarTamanho();
}

void TNFSeEnviarLoteRPS::LerReciboLote() {
  const TConfigGrupoMsgRet& grupos = ConfiguracoesNFSe().Geral().ConfigGrupoMsgRet();
  RetWS = ExtrairConteudoResposta(grupos.GrupoMsg, grupos.Recepcionar);
  LerRecibo(FRetEnvLote);
  // Emptied after the receipt is read, so that TratarResposta starts its own messages from
  // nothing.
  Msg.clear();
  aMsg.clear();
}

bool TNFSeEnviarLoteRPS::TratarResposta() {
  LerReciboLote();
  // Taken only after LerReciboLote has read the new receipt, since the reference points into that
  // object.
  const TInfRec& rec = FRetEnvLote->InfRec;
  if (!Protocolo.empty()) {
    for (int i = 0; i < NotasFiscais->Count(); ++i) {
      NotaFiscal& nota = NotasFiscais->Items(i);
      TNFSe& n = nota.NFSe();
      n.Protocolo = Protocolo;
      n.dhRecebimento = DataRecebimento;
      // An invoice without a key of its own in the answer keeps its values.
      if (i >= rec.ListaChaveNFeRPS.Count()) continue;
      // Keys are matched by position, not by RPS number. With three invoices and two keys, the
      // third gets the protocol and the date but no number, and it is not saved below either.
      const TChaveNFeRPS& k = rec.ListaChaveNFeRPS.Items(i)->ChaveNFeRPS;
      if (Traco::ReciboNumero.Contem(Provedor)) n.Numero = k.Numero;
      if (Traco::ReciboChaveLote.Contem(Provedor)) {
        n.Numero = k.Numero;
        n.CodigoVerificacao = k.CodigoVerificacao;
        n.NumeroLote = rec.NumeroLote;
      }
      if (Traco::ReciboChaveLink.Contem(Provedor)) {
        n.Numero = k.Numero;
        n.CodigoVerificacao = k.CodigoVerificacao;
        n.Link = k.Link;
      }
      if (Traco::ReciboGravaNotas.Contem(Provedor)) {
        // Runs after the key fields are set, so the XML is generated from the updated invoice.
        nota.GerarXML();
        nota.GravarXML();
      }
    }
    aMsg = CabecalhoRecibo(*FRetEnvLote);
  }
  // The protocol decides by default. The two traits below replace that verdict rather than add to
  // it, and if both applied the key count would win. The messages are then appended for every
  // provider, because that call stands before the trait test in its condition.
  bool ok = !rec.Protocolo.empty();
  if (Traco::ReciboSucesso.Contem(Provedor)) ok = tv::SameTextAscii(rec.Sucesso, "true");
  if (Traco::ReciboGravaNotas.Contem(Provedor)) ok = rec.ListaChaveNFeRPS.Count() > 0;
  // A receipt with a protocol is accepted whatever messages it carries, except for DBSeller.
  if (AcrescentarMensagens(*FRetEnvLote) > 0 && Traco::ReciboMensagensRecusam.Contem(Provedor)) ok = false;
  return ok;
}
