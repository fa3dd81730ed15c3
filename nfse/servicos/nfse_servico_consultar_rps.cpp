// The NFS-e of an RPS; they go into the invoice list.
#include "nfse/servicos/nfse_servico_consultar_rps.h"

#include "helpers/zava_util.h"
#include "helpers/zava_util_xml.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/base/nfse_servicos_comum.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg.h"

using K = TDFeTipoCampo;

namespace {

// The value becomes part of a group name, inside a quoted attribute, so its XML special characters
// are converted before it is joined in.
std::string Atributo(std::string_view valor) { return ZAVaUtil::ConverterEntidadesXml(valor, false); }

const TDefinicaoServico kNFSeRps{"Consultar NFSe por RPS", TStatusZAVaNFSe::stNFSeConsulta,
                                  TLayOutNFSe::LayNfseConsultaNfseRps, "con-nfse-rps", "comp-nfse",
                                  "NFSeConsNfseRPS", &TConfigSoapAction::ConsNFSeRps};

}  // namespace

TNFSeConsultarNFSeRPS::TNFSeConsultarNFSeRPS(INFSeDono& owner) : TNFSeConsultaWS(owner, kNFSeRps) {}

std::string TNFSeConsultarNFSeRPS::ListaNotasDSF() {
  TGerador g;
  // The first invoice decides the kind of the whole list, so the list must not be empty. Invoices
  // without a number of that kind are left out: with note numbers 10, none and 12, two Nota groups
  // are written and the second invoice's RPS is not asked for.
  const bool porNota = !NotasFiscais->Items(0).NFSe().Numero.empty();
  g.wGrupo(porNota ? "NotaConsulta" : "RPSConsulta");
  for (int i = 0; i < NotasFiscais->Count(); ++i) {
    const TNFSe& n = NotasFiscais->Items(i).NFSe();
    if (porNota) {
      if (n.Numero.empty()) continue;
      // The Id keeps the number as it stands, while NumeroNota below receives only its digits.
      g.wGrupo("Nota Id=\"nota:" + Atributo(n.Numero) + "\"");
      g.wCampo(K::tcStr, "", "InscricaoMunicipalPrestador", 1, 11, 1,
               ConfiguracoesNFSe().Geral().Emitente().InscMun);
      g.wCampo(K::tcStr, "#1", "NumeroNota", 1, 12, 1, ZAVaUtil::SomenteDigitos(n.Numero));
      g.wCampo(K::tcStr, "", "CodigoVerificacao", 1, 255, 1, n.CodigoVerificacao);
      g.wGrupo("/Nota");
    } else {
      const std::string& rps = n.IdentificacaoRps.Numero;
      if (rps.empty()) continue;
      g.wGrupo("RPS Id=\"rps:" + Atributo(rps) + "\"");
      // The registration comes from the invoice itself here, whereas the list by note takes the
      // issuer's from the settings.
      g.wCampo(K::tcStr, "", "InscricaoMunicipalPrestador", 1, 11, 1, n.Prestador.InscricaoMunicipal);
      g.wCampo(K::tcStr, "#1", "NumeroRPS", 1, 12, 1, ZAVaUtil::SomenteDigitos(rps));
      // An empty series is sent as 99 unless the provider's trait asks for it as typed; a filled
      // one, such as 1, goes unchanged in both cases.
      const bool serie99 = !Traco::DSFConsultaSerieComoDigitada.Contem(Provedor) && n.SeriePrestacao.empty();
      g.wCampo(K::tcStr, "", "SeriePrestacao", 1, 2, 1, serie99 ? std::string("99") : n.SeriePrestacao);
      g.wGrupo("/RPS");
    }
  }
  // The closing name must follow the same choice as the opening one, which is why porNota is fixed
  // once before the loop.
  g.wGrupo(porNota ? "/NotaConsulta" : "/RPSConsulta");
  return g.ArquivoFormatoXML;
}

std::string TNFSeConsultarNFSeRPS::NotaPrestadorSigIss() {
  // The first invoice is read without a check, so one must be loaded before this is called.
  const TNFSe& n = NotasFiscais->Items(0).NFSe();
  TGerador g;
  g.Prefixo = Prefixo4;
  g.wGrupo("ConsultarNotaPrestador");
  NFSeServicos::EscreverDadosPrestadorSigIss(g, n);
  g.wCampo(K::tcStr, "", "nota", 1, 10, 1, ZAVaUtil::SomenteDigitos(n.Numero));
  g.wGrupo("/ConsultarNotaPrestador");
  return g.ArquivoFormatoXML;
}

void TNFSeConsultarNFSeRPS::DefinirDadosMsg() {
  const TGeralConfNFSe& g = ConfiguracoesNFSe().Geral();
  // Where the query reads the loaded invoices, without one there is nothing to ask.
  if (NotasFiscais->Count() == 0 && Traco::ConsultaRpsPedeNota.Contem(Provedor))
    GerarErro("ERRO: Nenhum RPS carregado ao componente");
  const TParamEnvelope& secao = g.ConfigEnvelope().ConsNFSeRps;
  IniciarDadosMsg(secao, g.ConfigSchemas().ServicoConRps);
  PrefixarTagGrupo();
  MontarTagIeTagF();
  const bool listaDSF = Traco::ConsultaRpsListaDSF.Contem(Provedor);
  // The list has to be ready before Gerar runs, since the lambda below copies vNotas into the
  // generator.
  if (listaDSF && NotasFiscais->Count() > 0) vNotas = ListaNotasDSF();
  if (Traco::ConsultaRpsSigIss.Contem(Provedor)) vNotas = NotaPrestadorSigIss();
  std::string texto = Gerar(
      [&](TNFSeG& gerador) {
        gerador.NumeroRps = NumeroRps;
        gerador.SerieRps = Serie;
        gerador.TipoRps = Tipo;
        gerador.CodMunicipioTOM = CodMunicipioTOM;
        if (listaDSF) {
          gerador.NumeroLote = NumeroLote;
          gerador.Transacao = NotasFiscais->Transacao;
          gerador.Notas = vNotas;
        }
        // These values come from the first invoice and not from the operation's inputs, so this
        // branch needs a loaded invoice.
        if (Traco::ConsultaRpsChaveAcesso.Contem(Provedor)) {
          gerador.ChaveAcessoPrefeitura = NotasFiscais->Items(0).NFSe().Prestador.ChaveAcesso;
          gerador.CodVerificacaoRPS = NotasFiscais->Items(0).NFSe().CodigoVerificacao;
        }
        if (Traco::ConsultaRpsCodigoVerificacao.Contem(Provedor))
          gerador.CodVerificacaoRPS = NotasFiscais->Items(0).NFSe().CodigoVerificacao;
      },
      &TNFSeG::Gera_DadosMsgConsNFSeRPS);
  // The digest covers the generated text alone, before the outer tags and before its own field is
  // appended. A change to the text between Gerar and this point would change the digest, and one
  // made afterwards would no longer match it.
  if (Traco::ConsultaRpsIntegridade.Contem(Provedor)) {
    Integridade = FOwner.GerarIntegridade(texto);
    TGerador campo;
    campo.wCampo(K::tcStr, "", "Integridade", 1, 2000, 1, Integridade);
    texto += campo.ArquivoFormatoXML;
  }
  DadosMsg = TagI + texto + TagF;
  // The RPS number alone replaces the whole message, an appended integrity field included.
  if (Traco::ConsultaDadosSoValor.Contem(Provedor)) DadosMsg = NumeroRps;
  ConcluirDadosMsg(secao, g.ConfigAssinar().ConsNFSeRps, "Falha ao Assinar - Consultar NFSe por RPS: ",
                   "ConsultarNfseRpsEnvio");
  // The EnvioFormulario trait excuses only a missing envelope; empty data is refused for every
  // provider.
  if (DadosMsg.empty() || (DadosEnvelope.empty() && !Traco::EnvioFormulario.Contem(Provedor))) Indisponivel();
}

bool TNFSeConsultarNFSeRPS::TratarResposta() {
  // The answer takes the path shared by the queries; only the configured return group differs.
  return AplicarResposta(ConfiguracoesNFSe().Geral().ConfigGrupoMsgRet().ConsNFSeRps);
}
