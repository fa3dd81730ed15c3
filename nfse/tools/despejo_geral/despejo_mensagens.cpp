// Every request message of the message generator for every provider:
// mensagens/<provider>.txt, each method over a full set of inputs, the same
// with prefixes, and over the fewest inputs; then, for each municipality the
// code tells apart, what it changes in the full set's messages.
#include <functional>

#include "nfse/tools/despejo_geral/despejo_geral.h"
#include "nfse/tools/despejo_geral/despejo_preenchimento.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_writers/nfse_gerador_msg.h"
#include "testing/builders.h"

namespace DespejoGeral {

namespace {

using tv::testing::DiaHora;
using tv::testing::Moeda;

// The generator methods take no arguments, so everything they use must already be in the fields of
// the TNFSeG they are called on.
struct TMetodo {
  const char* Nome;
  std::string (TNFSeG::*Gerar)();
};

// The order here is the order of the sections within each set of inputs; eleven methods over three
// sets give 33 sections for each provider before the municipalities.
const TMetodo kMetodos[] = {
    {"EnviarLote", &TNFSeG::Gera_DadosMsgEnviarLote},
    {"EnviarSincrono", &TNFSeG::Gera_DadosMsgEnviarSincrono},
    {"GerarNFSe", &TNFSeG::Gera_DadosMsgGerarNFSe},
    {"ConsSitLote", &TNFSeG::Gera_DadosMsgConsSitLote},
    {"ConsLote", &TNFSeG::Gera_DadosMsgConsLote},
    {"ConsNFSeRPS", &TNFSeG::Gera_DadosMsgConsNFSeRPS},
    {"ConsNFSe", &TNFSeG::Gera_DadosMsgConsNFSe},
    {"CancelarNFSe", &TNFSeG::Gera_DadosMsgCancelarNFSe},
    {"SubstituirNFSe", &TNFSeG::Gera_DadosMsgSubstituirNFSe},
    {"AbrirSessao", &TNFSeG::Gera_DadosMsgAbrirSessao},
    {"FecharSessao", &TNFSeG::Gera_DadosMsgFecharSessao},
};

enum class TEntradas { Completas, Prefixadas, Minimas };

// Expects a newly built generator: with Minimas it returns early and the remaining fields keep
// their initial values. Prefixadas starts from the complete set and then replaces some of it.
void Preencher(TNFSeG& g, const TProvedor& p, TEntradas entradas, int municipio, const std::string& rps) {
  g.Provedor = p.Valor;
  g.VersaoNFSe = NFSeConversao::ProvedorParaVersaoNFSe(p.Valor);
  // Every version other than ve100 counts as version 2 here and gets the 2.x version texts.
  const bool v2 = g.VersaoNFSe != TVersaoNFSe::ve100;
  // A fixed clock, so messages that carry the current time come out the same on every run.
  g.Agora = [] { return DiaHora(2024, 5, 17, 11, 12, 13); };
  g.Identificador = "Id";
  g.NameSpaceDad = "xmlns=\"http://www.abrasf.org.br/nfse.xsd\"";
  g.VersaoDados = v2 ? "2.02" : "1.00";
  g.VersaoXML = v2 ? "2.00" : "1.00";
  g.CodMunicipio = municipio;
  g.SetCNPJ("11.222.333/0001-81");
  g.IM = "12345";
  g.NumeroLote = "77";
  if (entradas == TEntradas::Minimas) return;
  g.RazaoSocial = "Prestadora Ltda";
  g.QtdeNotas = 2;
  // Two copies of the same RPS, to agree with QtdeNotas; change both together.
  g.Notas = rps + rps;
  g.Protocolo = "PROT-2024-0001";
  g.FraseSecreta = "frase-secreta";
  g.NumeroRps = "123";
  g.SerieRps = "A";
  g.TipoRps = "1";
  g.DataInicial = DiaHora(2024, 5, 1, 0, 0, 0);
  g.DataFinal = DiaHora(2024, 5, 31, 0, 0, 0);
  g.NumeroNFSe = "2024000000000123";
  g.SerieNFSe = "E";
  g.Pagina = 2;
  g.SetCNPJTomador("123.456.789-09");
  g.IMTomador = "998877";
  g.SetCNPJInter("44.555.666/0001-91");
  g.IMInter = "5544";
  g.NomeInter = "Intermediária S/A";
  g.CodMunicipioTOM = 3304557;
  g.CodigoCanc = "1";
  g.MotivoCanc = "Erro na emissão";
  g.Transacao = true;
  g.SeriePrestacao = "99";
  // Twice the 1500.50 of one note, matching the two copies in Notas.
  g.ValorTotalServicos = Moeda("3001.00");
  g.ValorTotalDeducoes = Moeda("100.00");
  g.UserWeb = "usuario";
  g.SenhaWeb = "senha-web";
  g.TipoTributacao = "T";
  g.QtdTributos = 3;
  g.ValorNota = Moeda("1500.50");
  g.AliquotaSN = Moeda("4.50");
  g.AliquotaIss = Moeda("5.00");
  // 5% of 1500.50 is 75.025, written rounded as 75.03.
  g.ValorIss = Moeda("75.03");
  g.ValorIssRetido = Moeda("0.00");
  g.ValorTotalTributos = Moeda("257.35");
  g.DataOptanteSimples = DiaHora(2020, 1, 1, 0, 0, 0);
  g.ExigibilidadeISS = TnfseExigibilidadeISS::exiExigivel;
  g.OptanteSimples = TnfseSimNao::snNao;
  g.ChaveAcessoPrefeitura = "chave-prefeitura";
  g.CodVerificacaoRPS = "VER-1";
  g.ChaveNFSe = "CHAVE-NFSE-1";
  g.SetCNPJPrefeitura("46.395.000/0001-39");
  g.AssinaturaCan = "assinatura-cancelamento";
  g.HashIdent = "hash-sessao";
  g.IdCanc = "CANC123";
  g.NameSpaceWs = "http://ws.example.test/nfse";
  // Besides the prefixes and the namespace that declares ns3, this switches the transaction,
  // Simples and ISS settings, so the second pass also takes the other side of choices made on
  // them.
  if (entradas == TEntradas::Prefixadas) {
    g.Prefixo3 = "ns3:";
    g.Prefixo4 = "ns4:";
    g.NameSpaceDad = "xmlns:ns3=\"http://www.abrasf.org.br/nfse.xsd\"";
    g.VersaoDados = v2 ? "2.04" : "1.00";
    g.Transacao = false;
    g.OptanteSimples = TnfseSimNao::snSim;
    g.ExigibilidadeISS = TnfseExigibilidadeISS::exiIsencao;
  }
}

// Builds a new generator for each message, so no alert, lot id or field carries over from one
// method to the next.
std::string Mensagem(const TProvedor& p, const TMetodo& m, TEntradas entradas, int municipio, const std::string& rps) {
  TNFSeG g;
  std::string s;
  try {
    Preencher(g, p, entradas, municipio, rps);
    // The message is generated before anything is added to the text: IdLote and the alerts below
    // show what the call left behind, and a method that throws leaves only the exception line.
    const std::string texto = (g.*m.Gerar)();
    s += "IdLote=" + g.IdLote + "\n";
    s += std::string("PossuiAlertas=") + (g.PossuiAlertas ? "1" : "0") + "\n";
    for (const std::string& a : g.Gerador().ListaDeAlertas) s += "alerta: " + a + "\n";
    s += "dados:\n" + Bloco(texto);
  } catch (const std::exception& x) {
    s += std::string("exceção: ") + x.what() + "\n";
  }
  return s;
}

}  // namespace

void DespejarMensagens(const TSaida& s, const std::vector<TProvedor>& provedores) {
  static const std::pair<TEntradas, const char*> kEntradas[] = {
      {TEntradas::Completas, "completas"}, {TEntradas::Prefixadas, "prefixadas"}, {TEntradas::Minimas, "minimas"}};
  // The first municipality of the list serves both for the three full passes and as the base of
  // the comparisons.
  const int proprio = MunicipiosDistintos().front();
  for (const TProvedor& p : provedores) {
    const std::string rps = RpsDoProvedor(p, PreencherCompleto);
    std::string texto;
    for (const auto& [entradas, nome] : kEntradas)
      for (const TMetodo& m : kMetodos)
        texto += std::string("== ") + m.Nome + " (" + nome + ")\n" + Mensagem(p, m, entradas, proprio, rps);
    // For the other fourteen municipalities only the complete set is compared, method by method,
    // with the base municipality. Nothing but the municipality code differs between the two sides,
    // so any difference comes from it.
    for (int municipio : MunicipiosDistintos()) {
      if (municipio == proprio) continue;
      for (const TMetodo& m : kMetodos) {
        const std::string d = Diferenca(Mensagem(p, m, TEntradas::Completas, proprio, rps),
                                        Mensagem(p, m, TEntradas::Completas, municipio, rps));
        // This text must match exactly what Diferenca returns for equal inputs; otherwise every
        // unchanged message would be written too.
        if (d != "  (igual)\n") texto += "== " + std::string(m.Nome) + " (município " + std::to_string(municipio) + ")\n" + d;
      }
    }
    s.Escrever("mensagens/" + p.Arquivo + ".txt", texto);
  }
}

}  // namespace DespejoGeral
