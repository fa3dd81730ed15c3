// The per-provider preparation of a request's data part: namespaces and
// prefixes, the credentials text, the opening and closing tags around the
// generated data and the RPS texts of a batch.
#include "nfse/base/nfse_preparar.h"

#include "dfe/componente/zava_dfe.h"
#include "dfe/ssl/dfe_ssl.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_xml.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"
#include "nfse/base/nfse_preparacao.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"

namespace {

namespace NP = NFSePreparacao;

std::string Q(std::string_view uri) { return "\"" + std::string(uri) + "\""; }

// Every `marca` of the credentials template replaced by `valor` as XML
// text: escaped, or, inside a CDATA section, as it is with any "]]>" of it
// split across two sections. A value holding markup characters then neither
// breaks the request nor adds elements to it.
std::string SubstituirComoTextoXml(const std::string& modelo, std::string_view marca, std::string_view valor) {
  static constexpr std::string_view kAbreCdata = "<![CDATA[", kFechaCdata = "]]>";
  const std::string escapado = ZAVaUtil::ConverterEntidadesXml(valor, false);
  const std::string emCdata = ZAVaUtil::SubstituirTodas(valor, kFechaCdata, "]]]]><![CDATA[>");
  std::string r;
  size_t p = 0;
  for (size_t i = modelo.find(marca); i != std::string::npos; i = modelo.find(marca, p)) {
    const size_t abre = modelo.rfind(kAbreCdata, i);
    const size_t fecha = modelo.rfind(kFechaCdata, i);
    const bool dentroDeCdata = abre != std::string::npos && (fecha == std::string::npos || fecha < abre);
    r.append(modelo, p, i - p);
    r += dentroDeCdata ? emCdata : escapado;
    p = i + marca.size();
  }
  r.append(modelo, p);
  return r;
}
std::string U(std::string_view nome) { return std::string(NP::Uri(nome)); }

// "xmlns:" + the prefix without its first ":" + "=" and a quote, or
// "xmlns=" and a quote without a prefix.
std::string Declaracao(const std::string& prefixo) {
  if (prefixo.empty()) return "xmlns=\"";
  std::string p = prefixo;
  if (const size_t c = p.find(':'); c != std::string::npos) p.erase(c, 1);
  return "xmlns:" + p + "=\"";
}

// The text between the first `a` and the next `b` after it; empty when `a` is missing.
std::string Entre(const std::string& s, const std::string& a, const std::string& b) {
  const size_t i = s.find(a);
  if (i == std::string::npos) return {};
  const size_t inicio = i + a.size();
  const size_t f = s.find(b, inicio);
  return f == std::string::npos ? s.substr(inicio) : s.substr(inicio, f - inicio);
}

constexpr const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

}  // namespace

void TNFSeWebServicePreparar::PrepararDadosMsg(bool IncluiEncodingCab) {
  TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  const bool producao = Producao();
  vNotas.clear();
  URI.clear();
  URISig.clear();
  URIRef.clear();
  FOwner.Configuracoes().WebServices().QuebradeLinha = g.ConfigGeral().QuebradeLinha;

  NameSpace = g.ConfigXML().NameSpace;
  if (Traco::NameSpaceAmbiente.Contem(Provedor))
    NameSpace = ZAVaUtil::SubstituirTodas(NameSpace, "%Ambiente%", producao ? "nfseserv" : "homologacao");
  if (NameSpace.find("%NomeURL_HP%") != std::string::npos) {
    if (!producao) {
      NameSpace = ZAVaUtil::SubstituirTodas(NameSpace, "%NomeURL_HP%", g.xNomeURL_H());
      if (Traco::NameSpaceHomologacao.Contem(Provedor))
        NameSpace = g.CodigoMunicipio() == 3167202 ? ZAVaUtil::SubstituirTodas(NameSpace, "//nfse", "//homologacao")
                                                   : ZAVaUtil::SubstituirTodas(NameSpace, "/nfseserv/", "/homologacao/");
    } else {
      NameSpace = ZAVaUtil::SubstituirTodas(NameSpace, "%NomeURL_HP%", g.xNomeURL_P());
    }
  }

  VersaoXML = g.ConfigXML().VersaoXML;
  bool ok = false;
  VersaoNFSe = NFSeConversao::CodigoParaVersaoNFSe(ok, VersaoXML);
  if (!ok) VersaoNFSe = TVersaoNFSe::ve100;
  DefTipos = g.ConfigSchemas().DefTipos;
  Cabecalho = g.ConfigSchemas().Cabecalho;
  Prefixo2 = g.ConfigGeral().Prefixo2;
  Prefixo3 = g.ConfigGeral().Prefixo3;
  Prefixo4 = g.ConfigGeral().Prefixo4;
  CabMsg = g.ConfigEnvelope().CabecalhoMsg;
  if (IncluiEncodingCab) CabMsg = kDeclaracao + CabMsg;
  Separador = (NameSpace.empty() || NameSpace.back() != '/') ? "/" : "";
  NameSpaceCab = Cabecalho.empty() ? ">" : " " + Declaracao(Prefixo2) + NameSpace + Separador + Cabecalho + "\">";

  TDFeSSL& ssl = FPOwner->SSL();
  ssl.NameSpaceURI = NameSpace;
  const std::string D3 = Declaracao(Prefixo3), D4 = Declaracao(Prefixo4);
  NameSpaceDad.clear();
  if (!xsdServico.empty()) {
    const std::string_view forma = NP::Forma("NameSpaceDad", Provedor);
    if (forma == "WebISS") {
      NameSpaceDad = D3 + NameSpace + "\"";
    } else if (forma == "IssDSF") {
      NameSpaceDad = D3 + NameSpace + "\" xmlns:tipos=" + Q(U("DSFTipos")) + " xmlns:xsi=" + Q(U("XSI")) +
                     " xsi:schemaLocation=\"" + U("DSFLote") + " " + U("DSFPastaSchemas") + xsdServico + "\"";
    } else if (forma == "GovBR") {
      NameSpaceDad = "xmlns:ns2=" + Q(U("XMLDSig")) + " xmlns:ns3=" + Q(U("ABRASFv1"));
    } else if (forma == "EL") {
      NameSpaceDad = "xmlns=\"" + NameSpace + Separador + xsdServico + "\" xmlns:xsi=" + Q(U("XSI")) +
                     " xmlns:xsd=" + Q(U("XSD")) + " xsi:schemaLocation=\"" + NameSpace + Separador + xsdServico +
                     " " + xsdServico + " \"";
    } else if (forma == "NFSeBrasil") {
      NameSpaceDad = " xmlns:xs=" + Q(U("NFSeBrasilRps")) + " xmlns:xsi=" + Q(U("XSI"));
    } else if (forma == "Sigep") {
      NameSpaceDad = "xsi:schemaLocation=\"" + U("ABRASFv2") + " nfse-v2.xsd\" xmlns:xsi=" + Q(U("XSI")) + " " + D3 +
                     NameSpace + "\" xmlns:ds=" + Q(U("XMLDSig"));
    } else if (forma == "Tiplanv2") {
      NameSpaceDad = D3 + NameSpace + "\" xmlns:xsd=" + Q(U("XSD")) + " xmlns:xsi=" + Q(U("XSI"));
    } else if (forma == "WebFisco") {
      NameSpaceDad = D3 + NameSpace + "\" xmlns:enc=" + Q(U("SoapEncoding"));
    } else {
      if (Separador == "/") {
        NameSpaceDad = D3 + NameSpace + "\"";
      } else {
        NameSpaceDad = D3 + NameSpace + xsdServico + "\"";
        ssl.NameSpaceURI = NameSpace + xsdServico;
      }
      if (g.CodigoMunicipio() == 1302603) ssl.NameSpaceURI.clear();
    }
  }
  if (!DefTipos.empty()) NameSpaceDad += " " + D4 + NameSpace + Separador + DefTipos + "\"";
  if (!NameSpaceDad.empty()) NameSpaceDad = " " + NameSpaceDad;
  DadosSenha = PreencherDadosSenha(g.ConfigGeral().DadosSenha);
}

std::string TNFSeWebServicePreparar::PreencherDadosSenha(const std::string& Modelo) {
  TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  const std::string usuario = UsuarioWeb(), senha = SenhaWeb();
  if (usuario.empty() && NP::Nomeado("Credencial", "DadosSenha.WebUser", Provedor)) FaltaPropriedade("WebUser");
  // The template is XML: every value goes in as XML text.
  std::string r = SubstituirComoTextoXml(Modelo, "%Usuario%", usuario);
  if (senha.empty() && NP::Nomeado("Credencial", "DadosSenha.WebSenha", Provedor)) FaltaPropriedade("WebSenha");
  std::string textoSenha = senha;
  if (Traco::SenhaHashSHA1.Contem(Provedor))
    textoSenha = FPOwner->SSL().CalcHash(tv::ToAnsi(senha).bytes, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64);
  r = SubstituirComoTextoXml(r, "%Senha%", textoSenha);
  const std::string municipio = Traco::MunicipioBanco.Contem(Provedor) ? (Producao() ? g.Banco_P() : g.Banco_H())
                                                             : std::to_string(g.CodigoMunicipio());
  r = SubstituirComoTextoXml(r, "%Municipio%", municipio);
  r = SubstituirComoTextoXml(r, "%WebChaveAcesso%", g.Emitente().WebChaveAcesso);
  TDadosSenhaParamsCollection& params = g.Emitente().DadosSenhaParams();
  for (int i = 0; i < params.Count(); ++i)
    r = SubstituirComoTextoXml(r, "%" + params.Items(i).Param + "%", params.Items(i).Conteudo);
  return r;
}

void TNFSeWebServicePreparar::MontarTagIeTagF() {
  const TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  const std::string simples = "<" + TagGrupo + ">";
  const std::string comNS = "<" + TagGrupo + NameSpaceDad + ">";
  const std::string fechamento = "</" + TagGrupo + ">";
  auto formaTagI = [&](std::string_view f) -> std::string {
    if (f == "plain") return simples;
    if (f == "with namespaces") return comNS;
    if (f == "empty") return {};
    if (f == "Abaco") return g.CodigoMunicipio() == 1302603 ? simples : comNS;
    if (f == "Equiplano") {
      const char* esquema = "esRecepcionarLoteRpsEnvio_v01.xsd";
      switch (Layout) {
        case TLayOutNFSe::LayNfseConsultaLote: esquema = "esConsultarLoteRpsEnvio_v01.xsd"; break;
        case TLayOutNFSe::LayNfseConsultaNfseRps: esquema = "esConsultarNfsePorRpsEnvio_v01.xsd"; break;
        case TLayOutNFSe::LayNfseConsultaSitLoteRps: esquema = "esConsultarSituacaoLoteRpsEnvio_v01.xsd"; break;
        case TLayOutNFSe::LayNfseCancelaNfse: esquema = "esCancelarNfseEnvio_v01.xsd"; break;
        default: break;
      }
      return "<" + TagGrupo + " xmlns:es=" + Q(U("Equiplano")) + " xmlns:xsi=" + Q(U("XSI")) +
             " xsi:schemaLocation=\"" + U("EquiplanoEnfs") + " " + esquema + "\">";
    }
    if (f == "Agili")
      return comNS + "<UnidadeGestora>" + ZAVaUtil::SomenteDigitos(g.CNPJPrefeitura) + "</UnidadeGestora>";
    if (f == "SJP") return "<" + TagGrupo + NameSpaceDad + " Id=\"consultar\">";
    if (f == "SP") return "<" + TagGrupo + " xmlns=" + Q(U("SP")) + ">";
    if (f == "NotaBlu") return "<" + TagGrupo + " xmlns=" + Q(U("NotaBlu")) + " xmlns:xsi=" + Q(U("XSI")) + ">";
    if (f == "Saatri") return "<" + TagGrupo + NameSpaceDad + " xmlns:xsi=" + Q(U("XSI")) + " xmlns:xsd=" + Q(U("XSD")) + ">";
    if (f == "ABase") return "<" + TagGrupo + NameSpaceDad + " xmlns:xsi=" + Q(U("XSI")) + ">";
    if (f == "CTA")
      return "<" + TagGrupo + " xmlns:ns1=" + Q(U("DSFLote")) + " xmlns:tipos=" + Q(U("DSFTipos")) +
             " xmlns:xsi=" + Q(U("XSI")) + " xsi:schemaLocation=\"" + U("DSFLote") + " " + U("DSFPastaSchemas") +
             "ReqEnvioLoteRPS.xsd\">";
    if (f == "DBSeller") return "<ConsultarNfsePorRps><" + TagGrupo + NameSpaceDad + ">";
    // Every request root of the provider's schema requires this fixed version.
    if (f == "Infisc") return "<" + TagGrupo + " versao=\"1.0\">";
    if (f == "ISSNet") {
      NameSpaceCan = " xmlns:p1=" + Q(U("ISSNetCancelamento")) + " xmlns:tc=" + Q(U("ISSNetTiposComplexos")) +
                     " xmlns:ts=" + Q(U("ISSNetTiposSimples"));
      return "<p1:" + TagGrupo + NameSpaceCan + ">";
    }
    if (f == "GINFES") {
      NameSpaceCan = " xmlns=" + Q(U("GINFESCancelamento")) + " xmlns:ns4=" + Q(U("GINFESTipos"));
      return "<" + TagGrupo + NameSpaceCan + ">";
    }
    if (f == "DSFSJC") {
      const std::string u = Q(U("ABRASFv2UmaBarra"));
      NameSpaceCan = " xmlns=" + u + " xmlns:ns3=" + u + " xmlns:ns4=" + u;
      return "<" + TagGrupo + NameSpaceCan + ">";
    }
    if (f == "outros") {
      if (Layout == TLayOutNFSe::LayNfseCancelaNfse) {
        NameSpaceCan = NameSpaceDad;
        return "<" + TagGrupo + NameSpaceCan + ">";
      }
      return comNS + "<" + Prefixo3 + "SubstituicaoNfse>";  // the substitution
    }
    return {};
  };
  auto formaTagF = [&](std::string_view f) -> std::string {
    if (f == "empty") return {};
    if (f == "DBSeller") return fechamento + "</ConsultarNfsePorRps>";
    if (f == "ISSNet") return "</p1:" + TagGrupo + ">";
    if (f == "outros") return "</" + Prefixo3 + "SubstituicaoNfse>" + fechamento;
    return fechamento;
  };
  if (Layout == TLayOutNFSe::LayNfseCancelaNfse) NameSpaceCan.clear();
  TagI = formaTagI(NP::Forma("TagI", Provedor, Layout));
  TagF = formaTagF(NP::Forma("TagF", Provedor, Layout));
  if (Layout == TLayOutNFSe::LayNfseCancelaNfse && Traco::CancelamentoEmCancelarNfse.Contem(Provedor)) {
    TagI = "<CancelarNfse>" + TagI;
    TagF += "</CancelarNfse>";
  }
}

void TNFSeWebServicePreparar::AcrescentarRpsAssinado(const std::string& S) {
  const std::string& P4 = Prefixo4;
  const std::string sig = "</Signature>";
  // A signed RPS whose markers are missing would be sent as empty wrappers.
  auto exigir = [&](const std::string& marca) {
    if (S.find(marca) == std::string::npos) GerarErro("Elemento não encontrado no RPS assinado: " + marca);
  };
  if (VersaoNFSe == TVersaoNFSe::ve200) {
    const std::string_view f = NP::Forma("RpsAssinado.ve200", Provedor);
    if (f == "fintelISS") {
      exigir("<" + P4 + "Rps");
      exigir(sig);
      vNotas += "<" + P4 + "Rps" + Entre(S, "<" + P4 + "Rps", sig) + sig + "</" + P4 + "Rps>";
    } else if (f == "Tecnos") {
      const std::string t = P4 + "tcDeclaracaoPrestacaoServico";
      exigir("<" + t);
      exigir(sig);
      vNotas += "<" + P4 + "Rps><" + t + Entre(S, "<" + t, sig) + sig + "</" + t + "></" + P4 + "Rps>";
    } else if (f == "Friburgo") {
      const std::string t = P4 + "InfDeclaracaoPrestacaoServico";
      exigir("<" + t);
      exigir(sig);
      vNotas += "<" + P4 + "Rps><" + t + " Id=\"" + Entre(S, "<Numero>", "</Numero>") + "\"" +
                Entre(S, "<" + t, sig) + sig + "</" + P4 + "Rps>";
    } else {
      const std::string t = P4 + "InfDeclaracaoPrestacaoServico";
      exigir("<" + t);
      exigir(sig);
      vNotas += "<" + P4 + "Rps><" + t + Entre(S, "<" + t, sig) + sig + "</" + P4 + "Rps>";
    }
    return;
  }
  const std::string_view f = NP::Forma("RpsAssinado.outras", Provedor);
  if (f == "EgoverneISS") {
    exigir("<rgm:NotaFiscal");
    exigir(sig);
    vNotas += "<rgm:NotaFiscal" + Entre(S, "<rgm:NotaFiscal", sig) + sig + "</rgm:NotaFiscal>";
  } else if (f == "SMARAPD") {
    vNotas = S;
  } else {
    const std::string t = P4 + "InfRps";
    exigir("<" + t);
    exigir(sig);
    vNotas += "<" + P4 + "Rps><" + t + Entre(S, "<" + t, sig) + sig + "</" + P4 + "Rps>";
  }
}

void TNFSeWebServicePreparar::AcrescentarRpsOriginal(const std::string& S) {
  const std::string& P4 = Prefixo4;
  // An RPS without the element it is cut from would go out as empty
  // wrappers; the text after a missing end marker is kept as it is.
  auto exigir = [&](const std::string& marca) {
    if (S.find(marca) == std::string::npos) GerarErro("Elemento não encontrado no RPS: " + marca);
  };
  if (VersaoNFSe == TVersaoNFSe::ve200) {
    const std::string_view f = NP::Forma("RpsOriginal.ve200", Provedor);
    const std::string inf = P4 + "InfDeclaracaoPrestacaoServico";
    if (f == "Tecnos") {
      const std::string t = P4 + "tcDeclaracaoPrestacaoServico";
      exigir("<" + t);
      vNotas += "<" + P4 + "Rps><" + t + Entre(S, "<" + t, "</" + t + ">") + "</" + t + "></" + P4 + "Rps>";
    } else if (f == "CONAM") {
      vNotas += S;
    } else if (f == "Agiliv2") {
      exigir("<" + inf);
      vNotas += "<" + P4 + "DeclaracaoPrestacaoServico" + Entre(S, "<" + inf, "</" + inf + ">") + "</" + P4 +
                "DeclaracaoPrestacaoServico>";
    } else if (f == "Sigep") {
      exigir("<" + P4 + "credenciais>");
      vNotas += "<" + P4 + "credenciais>" + Entre(S, "<" + P4 + "credenciais>", "</" + inf + ">") + "</" + inf +
                "></" + P4 + "Rps>";
    } else {
      exigir("<" + inf);
      vNotas += "<" + P4 + "Rps><" + inf + Entre(S, "<" + inf, "</" + inf + ">") + "</" + inf + "></" + P4 + "Rps>";
    }
    return;
  }
  const std::string_view f = NP::Forma("RpsOriginal.outras", Provedor);
  if (f == "IssDSF") {
    vNotas += ZAVaUtil::SubstituirTodas(S, kDeclaracao, "");
  } else if (f == "Agili") {
    const std::string inf = P4 + "InfDeclaracaoPrestacaoServico";
    exigir("<" + inf);
    vNotas += "<" + P4 + "DeclaracaoPrestacaoServico" + Entre(S, "<" + inf, "</" + inf + ">") + "</" + P4 +
              "DeclaracaoPrestacaoServico>";
  } else if (f == "EL") {
    vNotas += S;
  } else if (f == "EgoverneISS") {
    exigir("<rgm:NotaFiscal>");
    vNotas += "<rgm:NotaFiscal>" + Entre(S, "<rgm:NotaFiscal>", "</rgm:NotaFiscal>") + "</rgm:NotaFiscal>";
  } else if (f == "Infisc") {
    exigir("<NFS-e");
    vNotas += "<NFS-e" + Entre(S, "<NFS-e", "</NFS-e>") + "</NFS-e>";
  } else if (f == "NFSeBrasil") {
    std::string t = ZAVaUtil::SubstituirTodas(S, "</Rps>", "");
    t = ZAVaUtil::SubstituirTodas(t, "<Rps>", "");
    t = ZAVaUtil::SubstituirTodas(t, "<InfRps>", "");
    vNotas += "<Rps>" + t + "</Rps>";
  } else if (f == "SP") {
    exigir("<RPS");
    vNotas += "<RPS xmlns=\"\"" + Entre(S, "<RPS", "</RPS>") + "</RPS>";
  } else if (f == "SMARAPD") {
    vNotas = S;
  } else {
    exigir("<" + P4 + "InfRps");
    vNotas += "<" + P4 + "Rps><" + P4 + "InfRps" + Entre(S, "<" + P4 + "InfRps", "</Rps>") + "</" + P4 + "Rps>";
  }
}

void TNFSeWebServicePreparar::VerificarRpsUnico(int quantidade, bool assinados) {
  const std::string_view f = assinados ? NP::Forma(VersaoNFSe == TVersaoNFSe::ve200 ? "RpsAssinado.ve200"
                                                                                   : "RpsAssinado.outras",
                                                   Provedor)
                                       : NP::Forma(VersaoNFSe == TVersaoNFSe::ve200 ? "RpsOriginal.ve200"
                                                                                   : "RpsOriginal.outras",
                                                   Provedor);
  if (f == "SMARAPD" && quantidade > 1)
    GerarErro("ERRO: Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: " +
              std::to_string(quantidade));
}

void TNFSeWebServicePreparar::AjustarDeclaracaoDadosMsg(bool IncluiEncoding) {
  DadosMsg = ZAVaUtil::SubstituirTodas(DadosMsg, kDeclaracao, "");
  if (IncluiEncoding) DadosMsg = kDeclaracao + DadosMsg;
}
