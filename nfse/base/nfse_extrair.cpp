// The provider's answer made into the XML text its reader understands, and
// the NFS-e texts kept from an answer.
#include "nfse/base/nfse_extrair.h"

#include <cstring>

#include "helpers/busca_texto.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_xml.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"
#include "nfse/base/nfse_preparacao.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"

namespace {

// The first "<?...?>" removed where it stands.
void RetirarPrimeiraDeclaracao(std::string& t) {
  const size_t i = t.find("<?");
  if (i == std::string::npos) return;
  const size_t f = t.find("?>", i);
  if (f != std::string::npos) t.erase(i, f + 2 - i);
}


// The whole element `nome` (start tag to end tag) of the text; empty when absent.
std::string Elemento(const std::string& texto, const std::string& nome) {
  return ZAVaUtil::ExtrairElementoXml(texto, nome, true, false);
}

std::string Interno(const std::string& texto, const std::string& nome) {
  return ZAVaUtil::ExtrairElementoXml(texto, nome, false, true);
}

}  // namespace

std::string TNFSeWebServiceExtrair::LimparTextoRetorno(const std::string& Texto) const {
  std::string t = Texto;
  LimparTextoRetornoDe(t);
  return t;
}

void TNFSeWebServiceExtrair::LimparTextoRetornoDe(std::string& t) const {
  const TConfigRemover& r = FOwner.Configuracoes().Geral().ConfigRemover();
  auto remover = [&t](std::string_view s) { tv::TrocarNoLugar(t, s, ""); };
  if (r.Tabulacao) remover("#9");
  if (r.QuebradeLinhaRetorno) {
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
  remover("<![CDATA[");
  remover("]]>");
}

std::string TNFSeWebServiceExtrair::ExtrairConteudoResposta(const std::string& Grupo, const std::string& SubGrupo) {
  const TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  // The string readers rely on the answer's escaped document being opened
  // here. The answer is cleaned where it is held: it may be tens of
  // megabytes, and each intermediate text goes as soon as the next is made.
  for (const auto& [de, para] : {std::pair<const char*, const char*>{"&lt;", "<"}, {"&gt;", ">"}, {"lt;", "<"}, {"gt;", ">"}})
    tv::TrocarNoLugar(RetornoWS, de, para);
  LimparTextoRetornoDe(RetornoWS);
  RetirarPrimeiraDeclaracao(RetornoWS);
  NFSeConversao::RetirarEspacosEntreTagsDe(RetornoWS);

  // The whole answer stays only for its saved copy; otherwise it becomes,
  // where it is held, the Windows-1252 text the content is taken from.
  const bool guardar = FOwner.Configuracoes().WebServices().Salvar;
  const bool comoAnsi = Traco::RespostaAnsi.Contem(Provedor);
  std::string R;
  {
    std::string T;
    {
      const AnsiString ansi = guardar ? tv::ToAnsi(RetornoWS) : tv::ToAnsiInPlace(std::move(RetornoWS));
      if (!guardar) std::string().swap(RetornoWS);
      T = ZAVaUtil::ConverterEntidadesXml(ansi, true, !comoAnsi);
      if (T.empty() && !comoAnsi) T = ZAVaUtil::ConverterEntidadesXml(ansi, true, false);
    }
    if (g.RetirarAcentos) T = ZAVaUtil::RemoverAcentos(T);

    if (!Grupo.empty()) {
      R = Interno(T, Grupo);
    } else {
      for (const char* nome : {"return", "ns:return", "outputXML", "RetornoXML", "s:Body", "soap:Body", "env:Body",
                               "soapenv:Body", "SOAP-ENV:Body"}) {
        R = Interno(T, nome);
        if (!R.empty()) break;
      }
    }
    if (R.empty()) R = std::move(T);
  }
  RetirarPrimeiraDeclaracao(R);
  if (!SubGrupo.empty()) {
    std::string sub = Interno(R, SubGrupo);
    if (!sub.empty()) return sub;
  }
  return R;
}

std::string TNFSeWebServiceExtrair::AplicarModeloRetornoNFSe(const std::string& XMLNFSe) const {
  const TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  std::string r = ZAVaUtil::SubstituirTodas(g.ConfigGeral().RetornoNFSe, "%NomeURL_P%", g.xNomeURL_P());
  return ZAVaUtil::SubstituirTodas(r, "%DadosNFSe%", XMLNFSe);
}

std::string TNFSeWebServiceExtrair::AplicarModeloRetornoNFSe(const AnsiString& XMLNFSe) const {
  // The NFS-e goes into the model as it is converted: no UTF-8 copy of it
  // stands beside the result.
  const TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  const std::string modelo = ZAVaUtil::SubstituirTodas(g.ConfigGeral().RetornoNFSe, "%NomeURL_P%", g.xNomeURL_P());
  constexpr std::string_view kDados = "%DadosNFSe%";
  size_t vezes = 0, altos = 0;
  for (size_t p = modelo.find(kDados); p != std::string::npos; p = modelo.find(kDados, p + kDados.size())) ++vezes;
  for (const char c : XMLNFSe.bytes) altos += static_cast<unsigned char>(c) >= 0x80;
  std::string r;
  // Room for the result at once (a byte from 0x80 on takes at most three in
  // UTF-8): no copy of it is made while it grows.
  r.reserve(modelo.size() + vezes * (XMLNFSe.size() + 2 * altos));
  size_t de = 0;
  for (size_t p = modelo.find(kDados); p != std::string::npos; p = modelo.find(kDados, de)) {
    r.append(modelo, de, p - de);
    tv::AppendWin1252AsUtf8(r, XMLNFSe.bytes);
    de = p + kDados.size();
  }
  r.append(modelo, de);
  return r;
}

std::string TNFSeWebServiceExtrair::MontarNFSeEL(const std::string& XMLRps, const std::string& XMLNFSe) const {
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

std::string TNFSeWebServiceExtrair::MontarNFSeEquiplano(const std::string& XMLRps, const std::string& XMLNFSe) const {
  return "<compNfse xmlns=\"" + std::string(NFSePreparacao::Uri("Equiplano")) + "\"><nfse>" + XMLNFSe +
         ZAVaUtil::ExtrairElementoXml(XMLRps, "rps", false, false) + "</nfse></compNfse>";
}
