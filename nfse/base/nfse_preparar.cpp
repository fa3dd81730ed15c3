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

// Quotes a URI for use as an attribute value. The text is not escaped, so it suits the fixed URIs
// of the table rather than free values.
std::string Q(std::string_view uri) { return "\"" + std::string(uri) + "\""; }

// Every `marca` of the credentials template replaced by `valor` as XML
// text: escaped, or, inside a CDATA section, as it is with any "]]>" of it
// split across two sections. A value holding markup characters then neither
// breaks the request nor adds elements to it.
std::string SubstituirComoTextoXml(const std::string& modelo, std::string_view marca, std::string_view valor) {
  static constexpr std::string_view kAbreCdata = "<![CDATA[", kFechaCdata = "]]>";
  const std::string escapado = ZAVaUtil::ConverterEntidadesXml(valor, false);
  // Splitting keeps a value from ending its section early: "a]]>b" becomes "a]]]]><![CDATA[>b", so
  // the first section ends after "a]]" and the next one starts with ">b".
  const std::string emCdata = ZAVaUtil::SubstituirTodas(valor, kFechaCdata, "]]]]><![CDATA[>");
  std::string r;
  size_t p = 0;
  // The search runs over modelo while the result grows in r, and it resumes after the marker just
  // handled. A value that contains its own marker is therefore not expanded again and cannot loop.
  for (size_t i = modelo.find(marca); i != std::string::npos; i = modelo.find(marca, p)) {
    const size_t abre = modelo.rfind(kAbreCdata, i);
    const size_t fecha = modelo.rfind(kFechaCdata, i);
    // The marker lies inside a CDATA section when the nearest opening before it comes later than
    // the nearest closing, or when nothing has been closed yet.
    const bool dentroDeCdata = abre != std::string::npos && (fecha == std::string::npos || fecha < abre);
    r.append(modelo, p, i - p);
    r += dentroDeCdata ? emCdata : escapado;
    p = i + marca.size();
  }
  r.append(modelo, p);
  return r;
}
// Gives the URI as a std::string so that it can be joined with +. A name that is not in the table
// raises std::out_of_range, so a mistyped name surfaces when the branch using it runs.
std::string U(std::string_view nome) { return std::string(NP::Uri(nome)); }

// "xmlns:" + the prefix without its first ":" + "=" and a quote, or
// "xmlns=" and a quote without a prefix.
std::string Declaracao(const std::string& prefixo) {
  // The quote is left open on purpose: the caller appends the URI and closes it. The prefix "ns3:"
  // gives xmlns:ns3=" and an empty prefix declares the default namespace.
  if (prefixo.empty()) return "xmlns=\"";
  std::string p = prefixo;
  if (const size_t c = p.find(':'); c != std::string::npos) p.erase(c, 1);
  return "xmlns:" + p + "=\"";
}

// The text between the first `a` and the next `b` after it; empty when `a` is missing.
std::string Entre(const std::string& s, const std::string& a, const std::string& b) {
  // Callers often pass a start marker without its ">", such as "<InfRps". The result then begins
  // with the tag's attributes and its ">", which they glue back behind the same tag name. When the
  // end marker is missing, everything up to the end of the text is returned.
  const size_t i = s.find(a);
  if (i == std::string::npos) return {};
  const size_t inicio = i + a.size();
  const size_t f = s.find(b, inicio);
  return f == std::string::npos ? s.substr(inicio) : s.substr(inicio, f - inicio);
}

// This exact text is both written in front of messages and searched for when a declaration has to
// be removed, so changing it affects both uses.
constexpr const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

}  // namespace

// Loads the provider's configuration into the fields that the other steps read. It must run before
// MontarTagIeTagF, which uses NameSpaceDad and Prefixo3, and before the RPS texts are added, since
// they depend on VersaoNFSe and Prefixo4. xsdServico has to be set by then, because it decides
// whether the data namespaces are built.
void TNFSeWebServicePreparar::PrepararDadosMsg(bool IncluiEncodingCab) {
  TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  const bool producao = Producao();
  // The RPS texts are appended to vNotas one after another, so whatever an earlier request left
  // there has to go first.
  vNotas.clear();
  URI.clear();
  URISig.clear();
  URIRef.clear();
  FOwner.Configuracoes().WebServices().QuebradeLinha = g.ConfigGeral().QuebradeLinha;

  NameSpace = g.ConfigXML().NameSpace;
  if (Traco::NameSpaceAmbiente.Contem(Provedor))
    NameSpace = ZAVaUtil::SubstituirTodas(NameSpace, "%Ambiente%", producao ? "nfseserv" : "homologacao");
  // The test-environment rewriting below applies just to namespaces that carry this placeholder.
  // It runs after the city's URL name has been inserted, so it works on the completed address; for
  // example "/nfseserv/" turns into "/homologacao/", unless the city belongs to the set that has
  // "//nfse" rewritten instead.
  if (NameSpace.find("%NomeURL_HP%") != std::string::npos) {
    if (!producao) {
      NameSpace = ZAVaUtil::SubstituirTodas(NameSpace, "%NomeURL_HP%", g.xNomeURL_H());
      if (Traco::NameSpaceHomologacao.Contem(Provedor))
        NameSpace = Municipios::AmbienteNfse.Contem(g.CodigoMunicipio())
                        ? ZAVaUtil::SubstituirTodas(NameSpace, "//nfse", "//homologacao")
                        : ZAVaUtil::SubstituirTodas(NameSpace, "/nfseserv/", "/homologacao/");
    } else {
      NameSpace = ZAVaUtil::SubstituirTodas(NameSpace, "%NomeURL_HP%", g.xNomeURL_P());
    }
  }

  VersaoXML = g.ConfigXML().VersaoXML;
  bool ok = false;
  VersaoNFSe = NFSeConversao::CodigoParaVersaoNFSe(ok, VersaoXML);
  // An unknown version code counts as 1.00. The RPS are then cut by the tables for versions other
  // than 2.00.
  if (!ok) VersaoNFSe = TVersaoNFSe::ve100;
  DefTipos = g.ConfigSchemas().DefTipos;
  Cabecalho = g.ConfigSchemas().Cabecalho;
  Prefixo2 = g.ConfigGeral().Prefixo2;
  Prefixo3 = g.ConfigGeral().Prefixo3;
  Prefixo4 = g.ConfigGeral().Prefixo4;
  CabMsg = g.ConfigEnvelope().CabecalhoMsg;
  if (IncluiEncodingCab) CabMsg = kDeclaracao + CabMsg;
  // Avoids a double slash when a file name is joined to the namespace: "urn:x" gets "/" and
  // "urn:x/" gets nothing. The standard form below also uses it to tell the two kinds of namespace
  // apart.
  Separador = (NameSpace.empty() || NameSpace.back() != '/') ? "/" : "";
  // Both forms include the ">" that ends the header's opening tag. With prefix "ns2:", namespace
  // "urn:x" and Cabecalho "cab.xsd" the result is xmlns:ns2="urn:x/cab.xsd"> after a leading
  // space.
  NameSpaceCab = Cabecalho.empty() ? ">" : " " + Declaracao(Prefixo2) + NameSpace + Separador + Cabecalho + "\">";

  TDFeSSL& ssl = FPOwner->SSL();
  // This is state of the component's shared SSL object, not of the request. The standard form
  // below may replace or clear it, so this default has to be set before the switch.
  ssl.NameSpaceURI = NameSpace;
  // Both end in an open quote, so every use must append a URI and then the closing quote.
  const std::string D3 = Declaracao(Prefixo3), D4 = Declaracao(Prefixo4);
  NameSpaceDad.clear();
  // Without a service schema no provider form is applied, and NameSpaceDad can then hold nothing
  // but the types declaration added after the switch.
  if (!xsdServico.empty()) {
    using F = Forma::TNameSpaceDad;
    switch (Forma::NameSpaceDadDe(Provedor)) {
      case F::WebISS:
        NameSpaceDad = D3 + NameSpace + "\"";
        break;
      case F::IssDSF:
        NameSpaceDad = D3 + NameSpace + "\" xmlns:tipos=" + Q(U("DSFTipos")) + " xmlns:xsi=" + Q(U("XSI")) +
                       " xsi:schemaLocation=\"" + U("DSFLote") + " " + U("DSFPastaSchemas") + xsdServico + "\"";
        break;
      case F::GovBR:
        NameSpaceDad = "xmlns:ns2=" + Q(U("XMLDSig")) + " xmlns:ns3=" + Q(U("ABRASFv1"));
        break;
      case F::EL:
        NameSpaceDad = "xmlns=\"" + NameSpace + Separador + xsdServico + "\" xmlns:xsi=" + Q(U("XSI")) +
                       " xmlns:xsd=" + Q(U("XSD")) + " xsi:schemaLocation=\"" + NameSpace + Separador + xsdServico +
                       " " + xsdServico + " \"";
        break;
      case F::NFSeBrasil:
        NameSpaceDad = " xmlns:xs=" + Q(U("NFSeBrasilRps")) + " xmlns:xsi=" + Q(U("XSI"));
        break;
      case F::Sigep:
        NameSpaceDad = "xsi:schemaLocation=\"" + U("ABRASFv2") + " nfse-v2.xsd\" xmlns:xsi=" + Q(U("XSI")) + " " +
                       D3 + NameSpace + "\" xmlns:ds=" + Q(U("XMLDSig"));
        break;
      case F::Tiplanv2:
        NameSpaceDad = D3 + NameSpace + "\" xmlns:xsd=" + Q(U("XSD")) + " xmlns:xsi=" + Q(U("XSI"));
        break;
      case F::WebFisco:
        NameSpaceDad = D3 + NameSpace + "\" xmlns:enc=" + Q(U("SoapEncoding"));
        break;
      case F::Padrao:
        // A namespace without a final slash is complete and is declared as it stands. One that
        // ends in a slash is a base to which the schema name is added: "urn:x/" with "envio.xsd"
        // gives "urn:x/envio.xsd". The SSL object must receive the same full URI, or it would
        // differ from the one declared in the message.
        if (Separador == "/") {
          NameSpaceDad = D3 + NameSpace + "\"";
        } else {
          NameSpaceDad = D3 + NameSpace + xsdServico + "\"";
          ssl.NameSpaceURI = NameSpace + xsdServico;
        }
        // Has to come after the assignments above, since it overrides both of them for these
        // cities.
        if (Municipios::SemNameSpaceUriAssinatura.Contem(g.CodigoMunicipio())) ssl.NameSpaceURI.clear();
        break;
    }
  }
  if (!DefTipos.empty()) NameSpaceDad += " " + D4 + NameSpace + Separador + DefTipos + "\"";
  // NameSpaceDad is pasted directly behind a tag name, so it must start with a space. An empty
  // value stays empty, which leaves a plain tag.
  if (!NameSpaceDad.empty()) NameSpaceDad = " " + NameSpaceDad;
  DadosSenha = PreencherDadosSenha(g.ConfigGeral().DadosSenha);
}

// Fills the credentials template marker by marker, each replacement working on the result of the
// previous one. The built-in markers go before the configured parameters, so they win over a
// parameter of the same name.
std::string TNFSeWebServicePreparar::PreencherDadosSenha(const std::string& Modelo) {
  TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  const std::string usuario = UsuarioWeb(), senha = SenhaWeb();
  if (usuario.empty() && Traco::DadosSenhaExigeWebUser.Contem(Provedor)) FaltaPropriedade("WebUser");
  // The template is XML: every value goes in as XML text.
  std::string r = SubstituirComoTextoXml(Modelo, "%Usuario%", usuario);
  // The check looks at the password as configured, before hashing, because the digest of an empty
  // password is itself not empty.
  if (senha.empty() && Traco::DadosSenhaExigeWebSenha.Contem(Provedor)) FaltaPropriedade("WebSenha");
  std::string textoSenha = senha;
  // The digest is taken over the ANSI bytes of the password, not over the string as stored. For
  // accented letters the two encodings differ and would give different hashes.
  if (Traco::SenhaHashSHA1.Contem(Provedor))
    textoSenha = FPOwner->SSL().CalcHash(tv::ToAnsi(senha).bytes, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64);
  r = SubstituirComoTextoXml(r, "%Senha%", textoSenha);
  // Providers in this set identify the city by a text of their own, one for production and one for
  // tests. The others get the numeric city code.
  const std::string municipio = Traco::MunicipioBanco.Contem(Provedor) ? (Producao() ? g.Banco_P() : g.Banco_H())
                                                             : std::to_string(g.CodigoMunicipio());
  r = SubstituirComoTextoXml(r, "%Municipio%", municipio);
  r = SubstituirComoTextoXml(r, "%WebChaveAcesso%", g.Emitente().WebChaveAcesso);
  // Each parameter supplies its own marker name: Param "Token" replaces every "%Token%" of the
  // template with its Conteudo.
  TDadosSenhaParamsCollection& params = g.Emitente().DadosSenhaParams();
  for (int i = 0; i < params.Count(); ++i)
    r = SubstituirComoTextoXml(r, "%" + params.Items(i).Param + "%", params.Items(i).Conteudo);
  return r;
}

// Builds the opening text TagI and the closing text TagF for the current Layout, each in the form
// the catalogue gives for the provider. Layout, TagGrupo and the namespaces from PrepararDadosMsg
// must be in place, because they are copied into the tags here and later changes to them have no
// effect.
void TNFSeWebServicePreparar::MontarTagIeTagF() {
  using L = TLayOutNFSe;
  const TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  const std::string simples = "<" + TagGrupo + ">";
  const std::string comNS = "<" + TagGrupo + NameSpaceDad + ">";
  const std::string fechamento = "</" + TagGrupo + ">";
  auto abaco = [&] { return Municipios::AbacoTagISimples.Contem(g.CodigoMunicipio()) ? simples : comNS; };
  auto equiplano = [&] {
    // The batch submission schema is the default. The queries and the cancellation replace it, so
    // a layout not listed in the switch is sent with the submission schema's name.
    const char* esquema = "esRecepcionarLoteRpsEnvio_v01.xsd";
    switch (Layout) {
      case L::LayNfseConsultaLote: esquema = "esConsultarLoteRpsEnvio_v01.xsd"; break;
      case L::LayNfseConsultaNfseRps: esquema = "esConsultarNfsePorRpsEnvio_v01.xsd"; break;
      case L::LayNfseConsultaSitLoteRps: esquema = "esConsultarSituacaoLoteRpsEnvio_v01.xsd"; break;
      case L::LayNfseCancelaNfse: esquema = "esCancelarNfseEnvio_v01.xsd"; break;
      default: break;
    }
    return "<" + TagGrupo + " xmlns:es=" + Q(U("Equiplano")) + " xmlns:xsi=" + Q(U("XSI")) +
           " xsi:schemaLocation=\"" + U("EquiplanoEnfs") + " " + esquema + "\">";
  };
  // The UnidadeGestora element is opened and closed here, so the closing side has to end nothing
  // but the group tag.
  auto agili = [&] { return comNS + "<UnidadeGestora>" + ZAVaUtil::SomenteDigitos(g.CNPJPrefeitura) + "</UnidadeGestora>"; };
  auto sjp = [&] { return "<" + TagGrupo + NameSpaceDad + " Id=\"consultar\">"; };
  // Declares its own default namespace and leaves NameSpaceDad out, so the configured data
  // namespace does not reach these requests.
  auto sp = [&] { return "<" + TagGrupo + " xmlns=" + Q(U("SP")) + ">"; };
  auto notaBlu = [&] { return "<" + TagGrupo + " xmlns=" + Q(U("NotaBlu")) + " xmlns:xsi=" + Q(U("XSI")) + ">"; };
  // Every request root of the provider's schema requires this fixed version.
  auto infisc = [&] { return "<" + TagGrupo + " versao=\"1.0\">"; };
  // The cancellation's namespaces are kept for the cancellation message.
  auto cancelamento = [&](std::string ns, std::string_view prefixo = {}) {
    // Besides returning a tag, this sets NameSpaceCan. The cancellation forms that do not go
    // through here leave it empty.
    NameSpaceCan = std::move(ns);
    return "<" + std::string(prefixo) + TagGrupo + NameSpaceCan + ">";
  };

  auto tagI = [&]() -> std::string {
    switch (Layout) {
      case L::LayNfseRecepcaoLote: {
        using F = Forma::TTagIRecepcaoLote;
        switch (Forma::TagIRecepcaoLoteDe(Provedor)) {
          case F::Padrao: return comNS;
          case F::Abaco: return abaco();
          case F::Equiplano: return equiplano();
          case F::Simples: return simples;
          case F::Saatri:
            return "<" + TagGrupo + NameSpaceDad + " xmlns:xsi=" + Q(U("XSI")) + " xmlns:xsd=" + Q(U("XSD")) + ">";
          case F::Vazio: return {};
          case F::ABase: return "<" + TagGrupo + NameSpaceDad + " xmlns:xsi=" + Q(U("XSI")) + ">";
          case F::CTA:
            // All namespaces are written out here, without NameSpaceDad, and the schema name is
            // fixed instead of coming from xsdServico.
            return "<" + TagGrupo + " xmlns:ns1=" + Q(U("DSFLote")) + " xmlns:tipos=" + Q(U("DSFTipos")) +
                   " xmlns:xsi=" + Q(U("XSI")) + " xsi:schemaLocation=\"" + U("DSFLote") + " " +
                   U("DSFPastaSchemas") + "ReqEnvioLoteRPS.xsd\">";
        }
        break;
      }
      case L::LayNfseConsultaLote: {
        using F = Forma::TTagIConsultaLote;
        switch (Forma::TagIConsultaLoteDe(Provedor)) {
          case F::Padrao: return comNS;
          case F::Abaco: return abaco();
          case F::Equiplano: return equiplano();
          case F::Simples: return simples;
          case F::Vazio: return {};
          case F::Agili: return agili();
          case F::SJP: return sjp();
          case F::SP: return sp();
          case F::NotaBlu: return notaBlu();
        }
        break;
      }
      case L::LayNfseConsultaNfseRps: {
        using F = Forma::TTagIConsultaNfseRps;
        switch (Forma::TagIConsultaNfseRpsDe(Provedor)) {
          case F::Padrao: return comNS;
          case F::Abaco: return abaco();
          case F::Equiplano: return equiplano();
          case F::Simples: return simples;
          case F::Vazio: return {};
          // Opens an extra element around the group; the DBSeller form of the closing tag ends it.
          case F::DBSeller: return "<ConsultarNfsePorRps><" + TagGrupo + NameSpaceDad + ">";
          case F::SJP: return sjp();
          case F::SP: return sp();
          case F::NotaBlu: return notaBlu();
        }
        break;
      }
      case L::LayNfseConsultaSitLoteRps: {
        using F = Forma::TTagIConsultaSitLoteRps;
        switch (Forma::TagIConsultaSitLoteRpsDe(Provedor)) {
          case F::Padrao: return comNS;
          case F::Abaco: return abaco();
          case F::Equiplano: return equiplano();
          case F::Simples: return simples;
          case F::Infisc: return infisc();
          case F::Vazio: return {};
          case F::SJP: return sjp();
          case F::SP: return sp();
          case F::NotaBlu: return notaBlu();
        }
        break;
      }
      case L::LayNfseConsultaNfse: {
        using F = Forma::TTagIConsultaNfse;
        switch (Forma::TagIConsultaNfseDe(Provedor)) {
          case F::Padrao: return comNS;
          case F::Abaco: return abaco();
          case F::Infisc: return infisc();
          case F::Simples: return simples;
          case F::Vazio: return {};
          case F::SJP: return sjp();
        }
        break;
      }
      case L::LayNfseCancelaNfse: {
        using F = Forma::TTagICancelaNfse;
        switch (Forma::TagICancelaNfseDe(Provedor)) {
          case F::Padrao: return cancelamento(NameSpaceDad);
          case F::ISSNet:
            // The "p1:" passed here goes in front of TagGrupo, and the ISSNet closing form writes
            // the same prefix literally. The two must change together.
            return cancelamento(" xmlns:p1=" + Q(U("ISSNetCancelamento")) + " xmlns:tc=" +
                                    Q(U("ISSNetTiposComplexos")) + " xmlns:ts=" + Q(U("ISSNetTiposSimples")),
                                "p1:");
          case F::GINFES:
            return cancelamento(" xmlns=" + Q(U("GINFESCancelamento")) + " xmlns:ns4=" + Q(U("GINFESTipos")));
          case F::Abaco: return abaco();
          case F::Vazio: return {};
          case F::Equiplano: return equiplano();
          case F::Simples: return simples;
          case F::Infisc: return infisc();
          case F::Agili: return agili();
          case F::SP: return sp();
          case F::DSFSJC: {
            // The same URI is bound to the default namespace, ns3 and ns4, so an element has the
            // same qualified name whichever of the three it is written with.
            const std::string u = Q(U("ABRASFv2UmaBarra"));
            return cancelamento(" xmlns=" + u + " xmlns:ns3=" + u + " xmlns:ns4=" + u);
          }
        }
        break;
      }
      case L::LayNfseGerar: {
        using F = Forma::TTagIGerar;
        switch (Forma::TagIGerarDe(Provedor)) {
          case F::Padrao: return comNS;
          case F::Simples: return simples;
          case F::Vazio: return {};
        }
        break;
      }
      case L::LayNfseRecepcaoLoteSincrono: {
        using F = Forma::TTagIRecepcaoLoteSincrono;
        switch (Forma::TagIRecepcaoLoteSincronoDe(Provedor)) {
          case F::Padrao: return comNS;
          case F::Vazio: return {};
        }
        break;
      }
      case L::LayNfseSubstituiNfse: {
        using F = Forma::TTagISubstituiNfse;
        switch (Forma::TagISubstituiNfseDe(Provedor)) {
          // Opens a second element inside the group, so what follows is nested two levels deep.
          // The standard closing form ends both, the inner one first.
          case F::Padrao: return comNS + "<" + Prefixo3 + "SubstituicaoNfse>";
          case F::Agili: return agili();
          case F::ComNameSpace: return comNS;
          case F::Vazio: return {};
          case F::Simples: return simples;
        }
        break;
      }
      case L::LayNfseAbrirSessao:
      case L::LayNfseFecharSessao: return {};
    }
    return {};
  };
  // The closing forms come from tables separate from the opening ones. A provider moved to an
  // empty or wrapped form in one table needs the matching entry in the other, or the message is no
  // longer well formed.
  auto tagF = [&]() -> std::string {
    switch (Layout) {
      case L::LayNfseRecepcaoLote: {
        using F = Forma::TTagFRecepcaoLote;
        switch (Forma::TagFRecepcaoLoteDe(Provedor)) {
          case F::Padrao: return fechamento;
          case F::Vazio: return {};
        }
        break;
      }
      case L::LayNfseConsultaLote: {
        using F = Forma::TTagFConsultaLote;
        switch (Forma::TagFConsultaLoteDe(Provedor)) {
          case F::Padrao: return fechamento;
          case F::Vazio: return {};
        }
        break;
      }
      case L::LayNfseConsultaNfseRps: {
        using F = Forma::TTagFConsultaNfseRps;
        switch (Forma::TagFConsultaNfseRpsDe(Provedor)) {
          case F::Padrao: return fechamento;
          case F::Vazio: return {};
          case F::DBSeller: return fechamento + "</ConsultarNfsePorRps>";
        }
        break;
      }
      case L::LayNfseConsultaSitLoteRps: {
        using F = Forma::TTagFConsultaSitLoteRps;
        switch (Forma::TagFConsultaSitLoteRpsDe(Provedor)) {
          case F::Padrao: return fechamento;
          case F::Vazio: return {};
        }
        break;
      }
      case L::LayNfseConsultaNfse: {
        using F = Forma::TTagFConsultaNfse;
        switch (Forma::TagFConsultaNfseDe(Provedor)) {
          case F::Padrao: return fechamento;
          case F::Vazio: return {};
        }
        break;
      }
      case L::LayNfseCancelaNfse: {
        using F = Forma::TTagFCancelaNfse;
        switch (Forma::TagFCancelaNfseDe(Provedor)) {
          case F::Padrao: return fechamento;
          case F::ISSNet: return "</p1:" + TagGrupo + ">";
          case F::Vazio: return {};
        }
        break;
      }
      case L::LayNfseGerar: {
        using F = Forma::TTagFGerar;
        switch (Forma::TagFGerarDe(Provedor)) {
          case F::Padrao: return fechamento;
          case F::Vazio: return {};
        }
        break;
      }
      case L::LayNfseRecepcaoLoteSincrono: {
        using F = Forma::TTagFRecepcaoLoteSincrono;
        switch (Forma::TagFRecepcaoLoteSincronoDe(Provedor)) {
          case F::Padrao: return fechamento;
          case F::Vazio: return {};
        }
        break;
      }
      case L::LayNfseSubstituiNfse: {
        using F = Forma::TTagFSubstituiNfse;
        switch (Forma::TagFSubstituiNfseDe(Provedor)) {
          case F::Padrao: return "</" + Prefixo3 + "SubstituicaoNfse>" + fechamento;
          case F::Fechamento: return fechamento;
          case F::Vazio: return {};
        }
        break;
      }
      case L::LayNfseAbrirSessao:
      case L::LayNfseFecharSessao: return {};
    }
    return {};
  };
  // Must precede tagI(), which may fill NameSpaceCan again. Other layouts leave the value of the
  // last cancellation untouched.
  if (Layout == L::LayNfseCancelaNfse) NameSpaceCan.clear();
  TagI = tagI();
  TagF = tagF();
  // This wrapper goes outside whatever form was chosen, so it is put before the opening text and
  // after the closing text. It is added even when the provider's own tags are empty.
  if (Layout == L::LayNfseCancelaNfse && Traco::CancelamentoEmCancelarNfse.Contem(Provedor)) {
    TagI = "<CancelarNfse>" + TagI;
    TagF += "</CancelarNfse>";
  }
}

// Cuts the signed element out of S, from its opening tag to the first signature end, and appends
// it to vNotas inside the wrapper the provider expects. S must therefore hold a single RPS:
// anything after the first signature is dropped, except in the form that takes S whole.
void TNFSeWebServicePreparar::AcrescentarRpsAssinado(const std::string& S) {
  const std::string& P4 = Prefixo4;
  // Written without a prefix, so a signature whose closing tag carries one does not match and is
  // reported as missing.
  const std::string sig = "</Signature>";
  // A signed RPS whose markers are missing would be sent as empty wrappers.
  auto exigir = [&](const std::string& marca) {
    if (S.find(marca) == std::string::npos) GerarErro("Elemento não encontrado no RPS assinado: " + marca);
  };
  if (VersaoNFSe == TVersaoNFSe::ve200) {
    using F = Forma::TRpsAssinadoV2;
    switch (Forma::RpsAssinadoV2De(Provedor)) {
      case F::fintelISS:
        exigir("<" + P4 + "Rps");
        exigir(sig);
        vNotas += "<" + P4 + "Rps" + Entre(S, "<" + P4 + "Rps", sig) + sig + "</" + P4 + "Rps>";
        break;
      case F::Tecnos: {
        const std::string t = P4 + "tcDeclaracaoPrestacaoServico";
        exigir("<" + t);
        exigir(sig);
        // The signature is taken to be the last child of the declaration, so the declaration is
        // closed after it. The standard form closes just the Rps, because there the declaration's
        // end tag precedes the signature and is already part of the cut.
        vNotas += "<" + P4 + "Rps><" + t + Entre(S, "<" + t, sig) + sig + "</" + t + "></" + P4 + "Rps>";
        break;
      }
      case F::Friburgo: {
        const std::string t = P4 + "InfDeclaracaoPrestacaoServico";
        exigir("<" + t);
        exigir(sig);
        // Adds an Id taken from the first Numero in the text: number 15 gives Id="15". The cut
        // begins right after the element's name, so the rest of the original tag follows the new
        // attribute.
        vNotas += "<" + P4 + "Rps><" + t + " Id=\"" + Entre(S, "<Numero>", "</Numero>") + "\"" +
                  Entre(S, "<" + t, sig) + sig + "</" + P4 + "Rps>";
        break;
      }
      case F::Padrao: {
        const std::string t = P4 + "InfDeclaracaoPrestacaoServico";
        exigir("<" + t);
        exigir(sig);
        vNotas += "<" + P4 + "Rps><" + t + Entre(S, "<" + t, sig) + sig + "</" + P4 + "Rps>";
        break;
      }
    }
    return;
  }
  using F = Forma::TRpsAssinadoOutras;
  switch (Forma::RpsAssinadoOutrasDe(Provedor)) {
    case F::EgoverneISS:
      exigir("<rgm:NotaFiscal");
      exigir(sig);
      // The "rgm:" prefix is fixed here and does not follow Prefixo4.
      vNotas += "<rgm:NotaFiscal" + Entre(S, "<rgm:NotaFiscal", sig) + sig + "</rgm:NotaFiscal>";
      break;
    case F::SMARAPD:
      // Assigns instead of appending: the whole signed text is the message, so a second RPS would
      // replace the first. VerificarRpsUnico guards this form.
      vNotas = S;
      break;
    case F::Padrao: {
      const std::string t = P4 + "InfRps";
      exigir("<" + t);
      exigir(sig);
      vNotas += "<" + P4 + "Rps><" + t + Entre(S, "<" + t, sig) + sig + "</" + P4 + "Rps>";
      break;
    }
  }
}

// Counterpart of AcrescentarRpsAssinado for unsigned RPS. With no signature to stop at, most forms
// cut up to the element's own end tag; Entre leaves that tag out, so it is written again here.
void TNFSeWebServicePreparar::AcrescentarRpsOriginal(const std::string& S) {
  const std::string& P4 = Prefixo4;
  // An RPS without the element it is cut from would go out as empty
  // wrappers; the text after a missing end marker is kept as it is.
  auto exigir = [&](const std::string& marca) {
    if (S.find(marca) == std::string::npos) GerarErro("Elemento não encontrado no RPS: " + marca);
  };
  if (VersaoNFSe == TVersaoNFSe::ve200) {
    const std::string inf = P4 + "InfDeclaracaoPrestacaoServico";
    using F = Forma::TRpsOriginalV2;
    switch (Forma::RpsOriginalV2De(Provedor)) {
      case F::Tecnos: {
        const std::string t = P4 + "tcDeclaracaoPrestacaoServico";
        exigir("<" + t);
        vNotas += "<" + P4 + "Rps><" + t + Entre(S, "<" + t, "</" + t + ">") + "</" + t + "></" + P4 + "Rps>";
        break;
      }
      case F::CONAM:
        vNotas += S;
        break;
      case F::Agiliv2:
        exigir("<" + inf);
        // The element is renamed on the way: the content and attributes of
        // InfDeclaracaoPrestacaoServico come out under DeclaracaoPrestacaoServico, with no Rps
        // around them.
        vNotas += "<" + P4 + "DeclaracaoPrestacaoServico" + Entre(S, "<" + inf, "</" + inf + ">") + "</" + P4 +
                  "DeclaracaoPrestacaoServico>";
        break;
      case F::Sigep:
        exigir("<" + P4 + "credenciais>");
        // The cut starts at the credentials and runs to the end of the declaration, so the
        // credentials' end tag and the declaration's opening tag come along inside it. This relies
        // on the credentials standing before the declaration in S.
        vNotas += "<" + P4 + "credenciais>" + Entre(S, "<" + P4 + "credenciais>", "</" + inf + ">") + "</" +
                  inf + "></" + P4 + "Rps>";
        break;
      case F::Padrao:
        exigir("<" + inf);
        vNotas +=
            "<" + P4 + "Rps><" + inf + Entre(S, "<" + inf, "</" + inf + ">") + "</" + inf + "></" + P4 + "Rps>";
        break;
    }
    return;
  }
  using F = Forma::TRpsOriginalOutras;
  switch (Forma::RpsOriginalOutrasDe(Provedor)) {
    case F::IssDSF:
      // An XML declaration is allowed only at the very start of a document, so it must go before
      // the RPS is placed inside the batch.
      vNotas += ZAVaUtil::SubstituirTodas(S, kDeclaracao, "");
      break;
    case F::Agili: {
      const std::string inf = P4 + "InfDeclaracaoPrestacaoServico";
      exigir("<" + inf);
      vNotas += "<" + P4 + "DeclaracaoPrestacaoServico" + Entre(S, "<" + inf, "</" + inf + ">") + "</" + P4 +
                "DeclaracaoPrestacaoServico>";
      break;
    }
    case F::EL:
      vNotas += S;
      break;
    case F::EgoverneISS:
      // Unlike the signed form, this marker includes the ">", so the element must come without
      // attributes.
      exigir("<rgm:NotaFiscal>");
      vNotas += "<rgm:NotaFiscal>" + Entre(S, "<rgm:NotaFiscal>", "</rgm:NotaFiscal>") + "</rgm:NotaFiscal>";
      break;
    case F::Infisc:
      exigir("<NFS-e");
      vNotas += "<NFS-e" + Entre(S, "<NFS-e", "</NFS-e>") + "</NFS-e>";
      break;
    case F::NFSeBrasil: {
      std::string t = ZAVaUtil::SubstituirTodas(S, "</Rps>", "");
      t = ZAVaUtil::SubstituirTodas(t, "<Rps>", "");
      t = ZAVaUtil::SubstituirTodas(t, "<InfRps>", "");
      vNotas += "<Rps>" + t + "</Rps>";
      break;
    }
    case F::SP:
      exigir("<RPS");
      // The empty xmlns cancels any default namespace of the surrounding request, leaving RPS and
      // its unprefixed children in no namespace. Attributes already on the tag are kept, as the
      // cut starts right after its name.
      vNotas += "<RPS xmlns=\"\"" + Entre(S, "<RPS", "</RPS>") + "</RPS>";
      break;
    case F::SMARAPD:
      vNotas = S;
      break;
    case F::Padrao:
      exigir("<" + P4 + "InfRps");
      vNotas += "<" + P4 + "Rps><" + P4 + "InfRps" + Entre(S, "<" + P4 + "InfRps", "</Rps>") + "</" + P4 + "Rps>";
      break;
  }
}

void TNFSeWebServicePreparar::VerificarRpsUnico(int quantidade, bool assinados) {
  // The one-RPS form is a form of the tables of versions other than 2.00.
  const bool umRps = VersaoNFSe != TVersaoNFSe::ve200 &&
                     (assinados ? Forma::RpsAssinadoOutrasDe(Provedor) == Forma::TRpsAssinadoOutras::SMARAPD
                                : Forma::RpsOriginalOutrasDe(Provedor) == Forma::TRpsOriginalOutras::SMARAPD);
  // The single-RPS form overwrites vNotas, so without this check a larger batch would be reduced
  // to its last RPS. Counts of zero and one pass.
  if (umRps && quantidade > 1)
    GerarErro("ERRO: Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: " +
              std::to_string(quantidade));
}

void TNFSeWebServicePreparar::AjustarDeclaracaoDadosMsg(bool IncluiEncoding) {
  // Removes every copy first, including those brought in by embedded texts, so the message ends up
  // with one declaration at the front or with none. Running this twice gives the same result. Just
  // the exact text of kDeclaracao is matched.
  DadosMsg = ZAVaUtil::SubstituirTodas(DadosMsg, kDeclaracao, "");
  if (IncluiEncoding) DadosMsg = kDeclaracao + DadosMsg;
}
