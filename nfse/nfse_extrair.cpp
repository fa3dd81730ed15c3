// The provider's answer made into the XML text its reader understands, and
// the NFS-e texts kept from an answer.
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_xml.h"
#include "nfse/nfse_configuracoes.h"
#include "nfse/nfse_preparacao.h"
#include "nfse/nfse_webservices_base.h"
#include "nfse/servicos/nfse_dono.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"

namespace {

// Drops only the first "<?...?>" of the text, wherever it lies, keeping what stands on both sides:
// "a<?xml?>b" gives "ab". One without its "?>" leaves the text unchanged.
std::string SemPrimeiraDeclaracao(const std::string& t) {
  const size_t i = t.find("<?");
  if (i == std::string::npos) return t;
  const size_t f = t.find("?>", i);
  if (f == std::string::npos) return t;
  return t.substr(0, i) + t.substr(f + 2);
}

// The whole element `nome` (start tag to end tag) of the text; empty when absent.
std::string Elemento(const std::string& texto, const std::string& nome) {
  return ZAVaUtil::ExtrairElementoXml(texto, nome, true, false);
}

// The content between the element's tags. Callers take an empty result as "not found" and go on
// with a wider text.
std::string Interno(const std::string& texto, const std::string& nome) {
  return ZAVaUtil::ExtrairElementoXml(texto, nome, false, true);
}

}  // namespace

std::string TNFSeWebService::LimparTextoRetorno(const std::string& Texto) const {
  const TConfigRemover& r = FOwner.Configuracoes().Geral().ConfigRemover();
  std::string t = Texto;
  auto remover = [&t](std::string_view s) { t = ZAVaUtil::SubstituirTodas(t, s, ""); };
  if (r.Tabulacao) remover("#9");
  if (r.QuebradeLinhaRetorno) {
    // Breaks are removed, not turned into spaces, so "a\nb" becomes "ab". The escaped carriage
    // return is matched in both letter cases.
    remover("\n");
    remover("\r");
    remover("&#xD;");
    remover("&#xd;");
  }
  if (r.TagQuebradeLinhaUnica) {
    remover("<br&amp;>");
    remover("lt;brgt;");
    remover("</>");
  }
  if (r.EComercial) remover("&amp;");
  // Only the markers go; the document they enclose stays, so the tag searches that follow can
  // reach into it.
  remover("<![CDATA[");
  remover("]]>");
  return t;
}

// Rewrites RetornoWS in place and returns a further converted part of it. A missing group falls
// back to the whole text and a missing subgroup to the group's content, so an unexpected wrapper
// does not lose the answer.
std::string TNFSeWebService::ExtrairConteudoResposta(const std::string& Grupo, const std::string& SubGrupo) {
  const TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  // The string readers rely on the answer's escaped document being opened here.
  for (const auto& [de, para] : {std::pair<const char*, const char*>{"&lt;", "<"}, {"&gt;", ">"}, {"lt;", "<"}, {"gt;", ">"}})
    RetornoWS = ZAVaUtil::SubstituirTodas(RetornoWS, de, para);
  RetornoWS = LimparTextoRetorno(RetornoWS);
  RetornoWS = SemPrimeiraDeclaracao(RetornoWS);
  RetornoWS = NFSeConversao::RetirarEspacosEntreTags(RetornoWS);

  // Each intermediate text goes as soon as the next is made: an answer may
  // be tens of megabytes.
  const bool comoAnsi = Traco::RespostaAnsi.Contem(Provedor);
  std::string R;
  {
    std::string T;
    {
      const AnsiString ansi = tv::ToAnsi(RetornoWS);
      T = ZAVaUtil::ConverterEntidadesXml(ansi, true, !comoAnsi);
      // An empty conversion is tried again with the last flag off. With comoAnsi that flag was off
      // already, so a retry would only repeat the call.
      if (T.empty() && !comoAnsi) T = ZAVaUtil::ConverterEntidadesXml(ansi, true, false);
    }
    if (g.RetirarAcentos) T = ZAVaUtil::RemoverAcentos(T);

    if (!Grupo.empty()) {
      R = Interno(T, Grupo);
    } else {
      // The first name with content wins. The inner return elements stand before the SOAP bodies
      // that can enclose them: "<s:Body><return>X</return></s:Body>" gives "X", not
      // "<return>X</return>".
      for (const char* nome : {"return", "ns:return", "outputXML", "RetornoXML", "s:Body", "soap:Body", "env:Body",
                               "soapenv:Body", "SOAP-ENV:Body"}) {
        R = Interno(T, nome);
        if (!R.empty()) break;
      }
    }
    if (R.empty()) R = std::move(T);
  }
  // The earlier pass removed one declaration, normally the envelope's; the document carried inside
  // may have its own.
  R = SemPrimeiraDeclaracao(R);
  if (!SubGrupo.empty()) {
    const std::string sub = Interno(R, SubGrupo);
    if (!sub.empty()) return sub;
  }
  return R;
}

std::string TNFSeWebService::AplicarModeloRetornoNFSe(const std::string& XMLNFSe) const {
  const TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  // The URL name goes in before the invoice data, so a "%NomeURL_P%" inside the data is left as it
  // is.
  std::string r = ZAVaUtil::SubstituirTodas(g.ConfigGeral().RetornoNFSe, "%NomeURL_P%", g.xNomeURL_P());
  return ZAVaUtil::SubstituirTodas(r, "%DadosNFSe%", XMLNFSe);
}

// Joins the answer's number and identifiers with the data of the RPS that was sent. The two name
// lists fix the order of the output, whatever the order in the RPS, and IdentificacaoNfse goes
// between them.
std::string TNFSeWebService::MontarNFSeEL(const std::string& XMLRps, const std::string& XMLNFSe) const {
  const std::string R = ZAVaUtil::ExtrairElementoXml(XMLRps, "Rps", false, false);
  std::string parte1, parte2;
  for (const char* n : {"LocalPrestacao", "IssRetido", "DataEmissao"}) parte1 += Elemento(R, n);
  for (const char* n : {"DadosPrestador", "DadosTomador", "Servicos", "Valores", "Status"}) parte2 += Elemento(R, n);
  auto interno = [&](const char* n) { return ZAVaUtil::ExtrairElementoXml(XMLNFSe, n, false, false); };
  return "<tcListaNFse xmlns=\"" + std::string(NFSePreparacao::Uri("EL")) + "\"><Nfse><Id>" + interno("idNota") +
         "</Id>" + parte1 + "<IdentificacaoNfse><Numero>" + interno("numero") + "</Numero><NumeroRps>" +
         interno("rpsnumero") + "</NumeroRps><Serie>NFS-e</Serie>" + Elemento(R, "Tipo") + "</IdentificacaoNfse>" +
         parte2 + "</Nfse></tcListaNFse>";
}

// The answer's content comes first, then the inside of the sent rps without its own tags, both
// under a single nfse element.
std::string TNFSeWebService::MontarNFSeEquiplano(const std::string& XMLRps, const std::string& XMLNFSe) const {
  return "<compNfse xmlns=\"" + std::string(NFSePreparacao::Uri("Equiplano")) + "\"><nfse>" + XMLNFSe +
         ZAVaUtil::ExtrairElementoXml(XMLRps, "rps", false, false) + "</nfse></compNfse>";
}
