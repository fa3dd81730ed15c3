// The RPS each layout writer makes, with its alerts, for every provider:
// rps/<provider>.txt holds the fills that together reach every group the
// writers write; rps_enumeracoes/<provider>.txt holds, for every value of
// each enumeration that gates a branch, what that value changes in the
// fullest RPS.
#include <functional>

#include "nfse/tools/despejo_geral/despejo_geral.h"
#include "nfse/tools/despejo_geral/despejo_preenchimento.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_writers/nfsew.h"

namespace DespejoGeral {

namespace {

// The settings a provider's file gives the writer: those of an ABRASF file
// of the provider's version, or the same with prefixes, type definitions and
// the homologation environment; QuebradeLinha set to ";" or left as the
// writer has it (the RPS of the messages and the readings).
struct TConfigEscritor {
  const char* Nome;
  bool Prefixada;
  bool Quebra;
};

struct TResultado {
  std::string Texto;  // the whole record of one generation
  std::string Xml;
};

TResultado Gerar(const TProvedor& p, const TConfigEscritor& c, const std::function<void(TNFSe&)>& preencher) {
  TNFSe nfse;
  preencher(nfse);
  TNFSeW w(&nfse);
  TResultado r;
  try {
    w.SetLayOutXML(NFSeConversao::ProvedorParaLayOutXML(p.Valor));
    TNFSeWClass& e = w.NFSeWClass();
    e.Provedor = p.Valor;
    e.VersaoNFSe = NFSeConversao::ProvedorParaVersaoNFSe(p.Valor);
    const bool v2 = e.VersaoNFSe != TVersaoNFSe::ve100;
    e.URL = "http://www.abrasf.org.br/nfse.xsd";
    e.Identificador = "Id";
    if (c.Quebra) e.QuebradeLinha = ";";
    e.VersaoDados = v2 ? "2.02" : "1.00";
    if (c.Prefixada) {
      e.Prefixo3 = "ns3:";
      e.Prefixo4 = "ns4:";
      e.DefTipos = "tipos_complexos.xsd";
      e.ServicoEnviar = "servico_enviar_lote_rps_envio.xsd";
      e.VersaoDados = v2 ? "2.04" : "1.00";
      e.Ambiente = TDFeTipoAmbiente::taHomologacao;
    }
    const bool ok = w.GerarXml();
    r.Xml = e.Gerador.ArquivoFormatoXML;
    r.Texto += std::string("ok=") + (ok ? "1" : "0") + "\n";
    for (const std::string& a : e.Gerador.ListaDeAlertas) r.Texto += "alerta: " + a + "\n";
    try {
      r.Texto += "arquivo=" + e.ObterNomeArquivo() + "\n";
    } catch (const std::exception& x) {
      r.Texto += std::string("arquivo: exceção: ") + x.what() + "\n";
    }
    r.Texto += "xml:\n" + Bloco(r.Xml);
  } catch (const std::exception& x) {
    r.Texto += std::string("exceção: ") + x.what() + "\n";
  }
  return r;
}

}  // namespace

std::string RpsDoProvedor(const TProvedor& p, const std::function<void(TNFSe&)>& preencher) {
  static const TConfigEscritor kMensagens{"mensagens", false, false};
  return Gerar(p, kMensagens, preencher).Xml;
}

void DespejarRps(const TSaida& s, const std::vector<TProvedor>& provedores) {
  static const TConfigEscritor kSimples{"abrasf", false, true}, kPrefixada{"prefixada", true, true};
  for (const TProvedor& p : provedores) {
    std::string texto;
    for (const TPreenchimento& f : Preenchimentos()) {
      texto += "== " + f.Nome + " (" + kSimples.Nome + ")\n" + Gerar(p, kSimples, f.Preencher).Texto;
      if (f.Nome == "tudo")
        texto += "== " + f.Nome + " (" + kPrefixada.Nome + ")\n" + Gerar(p, kPrefixada, f.Preencher).Texto;
    }
    s.Escrever("rps/" + p.Arquivo + ".txt", texto);

    // Every value of each gating enumeration over the fullest fill: only
    // what it changes.
    const TResultado base = Gerar(p, kSimples, PreencherTudo);
    std::string variantes;
    for (const TVarianteEnum& v : VariantesEnumeracao()) {
      const TResultado r = Gerar(p, kSimples, [&](TNFSe& n) {
        PreencherTudo(n);
        v.Aplicar(n);
      });
      variantes += "== " + v.Nome + "\n" + Diferenca(base.Texto, r.Texto);
    }
    s.Escrever("rps_enumeracoes/" + p.Arquivo + ".txt", variantes);
  }
}

}  // namespace DespejoGeral
