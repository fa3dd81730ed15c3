/*
 * Fits the general DFe call frame to each NFS-e provider by overriding its steps, with the
 * behaviour chosen by provider sets (Traco), municipality sets (Municipios) and the production or
 * test environment. PrepararServico reads the provider that the later choices depend on, and
 * DefinirURL and DefinirServicoEAction settle where the call goes. ConfigurarGeradorDadosMsg and
 * PrepararNoAssinatura are public helpers that load a message generator and work out the batch
 * signature texts. MontarEnvelopeSoap turns DadosMsg, signed in place, into the final body: a SOAP
 * envelope, a multipart form or a JSON object. The steps communicate through inherited fields such
 * as SoapAction, MimeType, DadosMsg and EnvelopeSoap, so their order matters.
 */
#include "nfse/base/nfse_webservices_base.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <random>

#include "dfe/componente/dfe_arquivos.h"
#include "dfe/componente/zava_dfe.h"
#include "dfe/ssl/dfe_ssl.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/base/nfse_preparacao.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfse_gerador_msg.h"

namespace {

using P = TnfseProvedor;

std::string Aparado(std::string_view t) { return std::string(tv::Trim(t)); }

// A value inside a JSON string, escaped as RFC 8259 asks.
std::string TextoJson(std::string_view t) {
  std::string r;
  // Reading bytes as unsigned keeps those from 0x80 up out of the control-character test below, so
  // multi-byte UTF-8 sequences pass through unchanged.
  for (unsigned char ch : t) {
    switch (ch) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      case '\b': r += "\\b"; break;
      case '\f': r += "\\f"; break;
      default:
        if (ch < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", ch);
          r += b;
        } else {
          r += static_cast<char>(ch);
        }
    }
  }
  return r;
}

// "http://host/path" -> "host"; a text without "://" is a host already.
std::string HostDaUri(const std::string& uri) {
  const size_t i = uri.find("://");
  const size_t inicio = i == std::string::npos ? 0 : i + 3;
  // Without a slash after the host, find gives npos and the count is larger than what remains;
  // substr cuts it at the end of the text. A port stays part of the result.
  return uri.substr(inicio, uri.find('/', inicio) - inicio);
}

// Replaces the angle brackets only, so that XML can travel as plain text inside an envelope
// element. Running it on its own result changes nothing.
std::string Escapar(std::string texto) {
  texto = ZAVaUtil::SubstituirTodas(texto, "<", "&lt;");
  return ZAVaUtil::SubstituirTodas(texto, ">", "&gt;");
}

}  // namespace

TNFSeWebService::TNFSeWebService(INFSeDono& AOwner, TNotasFiscais* ANotasFiscais)
    : TNFSeWebServiceAplicarResposta(AOwner, ANotasFiscais) {}

TNFSeWebService::~TNFSeWebService() = default;

// The provider is stored before the base step runs, because the set checks here and in the other
// overrides read it.
void TNFSeWebService::PrepararServico() {
  TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  Provedor = g.Provedor();
  TDFeWebService::PrepararServico();
  const std::string& soap = g.ConfigGeral().VersaoSoap;
  // An empty SOAP version means plain XML, "1.2" gives application/soap+xml and any other value,
  // such as "1.1", gives text/xml. MontarEnvelopeSoap replaces this type when it builds a form or
  // a JSON body.
  MimeType = soap.empty() ? "application/xml" : soap == "1.2" ? "application/soap+xml" : "text/xml";
  FPOwner->SSL().UseCertificateHTTP = g.ConfigGeral().UseCertificateHTTP;
  if (Traco::AutorizacaoChaveAcesso.Contem(Provedor)) AuthorizationHeader = g.Emitente().WebChaveAcesso;
  FOwner.SetStatus(Status);
}

// LerServicoDeParams fills URL by reference for the current Layout. The version it reads goes to a
// local and is dropped: VersaoServico is set to the fixed "0.00" instead.
void TNFSeWebService::DefinirURL() {
  VersaoServico.clear();
  URL.clear();
  double versao = 0;
  FOwner.LerServicoDeParams(Layout, versao, URL);
  VersaoServico = "0.00";
}

// Rewrites SoapAction in place, one placeholder or host at a time. A placeholder replaced by an
// early step is gone for the later ones, so the order counts for a provider that belongs to more
// than one set.
void TNFSeWebService::DefinirServicoEAction() {
  const TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  const bool producao = Producao();
  if (SoapAction.find("%NomeURL_HP%") != std::string::npos)
    SoapAction = ZAVaUtil::SubstituirTodas(SoapAction, "%NomeURL_HP%", producao ? g.xNomeURL_P() : g.xNomeURL_H());
  if (Traco::SoapActionAmbiente.Contem(Provedor))
    SoapAction = ZAVaUtil::SubstituirTodas(SoapAction, "%Ambiente%", producao ? "nfseserv" : "homologacao");
  const TConfigSoapAction& a = g.ConfigSoapAction();
  auto trocar = [this](const std::string& de, const std::string& para) {
    // A provider without a configured production host leaves the action untouched, as there is no
    // text to search for.
    if (!de.empty()) SoapAction = ZAVaUtil::SubstituirTodas(SoapAction, de, para);
  };
  // In the test environment the production host is swapped for the test host. In production the
  // action is kept, except for the listed municipalities, whose host is cut from their production
  // namespace.
  if (Traco::SoapActionHostTinus.Contem(Provedor)) {
    if (!producao) trocar(a.HostProducao, a.HostHomologacao);
    else if (Municipios::HostDoNameSpace.Contem(g.CodigoMunicipio())) trocar(a.HostProducao, HostDaUri(g.ConfigNameSpace().Producao));
  }
  if (Traco::SoapActionHostHomologacao.Contem(Provedor) && !producao) trocar(a.HostProducao, a.HostHomologacao);
  // The same placeholder as above, but here the production word also depends on the municipality:
  // "nfse" for the listed ones and "nfseserv" for the others.
  if (Traco::SoapActionAmbienteMunicipio.Contem(Provedor))
    SoapAction = ZAVaUtil::SubstituirTodas(
        SoapAction, "%Ambiente%",
        !producao ? "homologacao" : Municipios::AmbienteNfse.Contem(g.CodigoMunicipio()) ? "nfse" : "nfseserv");
}

void TNFSeWebService::EncerrarExecucao() { FOwner.SetStatus(TStatusZAVaNFSe::stNFSeIdle); }

// Looks the version up only while VersaoServico is empty and keeps the result there; a value
// already set is used as it stands.
std::string TNFSeWebService::GerarVersaoDadosSoap() {
  if (VersaoServico.empty()) VersaoServico = FOwner.LerVersaoDeParams(Layout);
  return "<versaoDados>" + VersaoServico + "</versaoDados>";
}

// Produces EnvelopeSoap in one of three shapes. The form branch returns early, while the JSON
// branch runs last and overwrites the SOAP envelope built before it.
void TNFSeWebService::MontarEnvelopeSoap() {
  TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  // The data part goes out as it stands now: each signature of ours made
  // over its element where it stands in it (an RPS inside its batch, a
  // request inside the root around it).
  try {
    // Signing comes before any escaping or embedding, since the later steps copy DadosMsg into the
    // body.
    DadosMsg = FPOwner->SSL().AssinarNoLugar(DadosMsg);
  } catch (const std::exception& e) {
    GerarErro(std::string("Falha ao Assinar: ") + e.what());
  }
  if (Traco::EnvioFormulario.Contem(Provedor)) {
    // The issuer's own credentials win over the general ones here, see UsuarioWeb and SenhaWeb.
    const std::string usuario = UsuarioWeb(), senha = SenhaWeb();
    // A line break in a form value would start a part of its own.
    auto invalido = [](const std::string& v) { return v.empty() || v.find_first_of("\r\n") != std::string::npos; };
    if (invalido(usuario))
      GerarErro("O provedor IPM necessita que a propriedade: Configuracoes.Geral.Emitente.WebUser seja informada.");
    if (invalido(senha))
      GerarErro("O provedor IPM necessita que a propriedade: Configuracoes.Geral.Emitente.WebSenha seja informada.");
    // One generator per thread, seeded once, needs no lock between calls running at the same time.
    static thread_local std::mt19937 aleatorio{std::random_device{}()};
    char hexa[16];
    // The number is padded to eight hexadecimal digits, so 255 gives 000000FF. It makes the
    // boundary differ from call to call, as a boundary must not occur inside the parts it
    // separates.
    std::snprintf(hexa, sizeof hexa, "%08X",
                  static_cast<unsigned>(std::uniform_int_distribution<uint32_t>(0, 2147483646u)(aleatorio)));
    const std::string fronteira = std::string(hexa) + "_Pomerix_boundary";
    std::string arquivo = DFeArquivos::NomeArquivoSeguro(PrefixoNomeArquivo() + "-" + ArqEnv + ".xml");
    // A double quote would end the quoted filename value in the part header.
    std::replace(arquivo.begin(), arquivo.end(), '"', '_');
    const std::string CRLF = "\r\n";
    std::string corpo = DadosEnvelope;
    for (const auto& [campo, valor] : {std::pair<std::string, std::string>{"login", usuario}, {"senha", senha}})
      corpo += "--" + fronteira + CRLF + "Content-Disposition: form-data; name=\"" + campo + "\"" + CRLF + CRLF +
               valor + CRLF;
    // The file part comes after the two credential fields. The last boundary carries two extra
    // hyphens, which mark the end of the multipart body, and the blank line before DadosMsg ends
    // the part's headers.
    corpo += "--" + fronteira + CRLF + "Content-Disposition: form-data; name=\"f1\"; filename=\"" + arquivo + "\"" +
             CRLF + "Content-Type: text/xml" + CRLF + CRLF + DadosMsg + CRLF + "--" + fronteira + "--" + CRLF;
    EnvelopeSoap = corpo;
    // The type must name the very boundary used in the body, or the receiver cannot split the
    // parts.
    MimeType = "multipart/form-data; boundary=\"" + fronteira + "\"";
    return;
  }

  const std::string textoNameSpace = Producao() ? g.ConfigNameSpace().Producao : g.ConfigNameSpace().Homologacao;
  // This changes the CabMsg field itself, so MontarCabecalhoSoap also returns the header with the
  // credentials filled in. The replacements below work on a local copy only.
  if (Traco::CabecalhoSenhaMsg.Contem(Provedor))
    CabMsg = ZAVaUtil::SubstituirTodas(CabMsg, "%SenhaMsg%", DadosSenha);
  // Escaping is done before the namespace and version placeholders are filled, so those values go
  // in exactly as configured.
  std::string cabecalho = CabecalhoStr ? Escapar(CabMsg) : CabMsg;
  cabecalho = ZAVaUtil::SubstituirTodas(cabecalho, "%NameSpace%", textoNameSpace);
  cabecalho = ZAVaUtil::SubstituirTodas(cabecalho, "%NameSpaceXML%", NameSpace);
  cabecalho = ZAVaUtil::SubstituirTodas(cabecalho, "%VersaoAtrib%", g.ConfigXML().VersaoAtrib);
  cabecalho = ZAVaUtil::SubstituirTodas(cabecalho, "%VersaoDados%", g.ConfigXML().VersaoDados);

  std::string dados = DadosStr ? Escapar(DadosMsg) : DadosMsg;
  if (Traco::CancelamentoDadosEscapados.Contem(Provedor) && Layout == TLayOutNFSe::LayNfseCancelaNfse && !DadosStr)
    dados = Escapar(dados);

  // The data text goes in last, so nothing inside it is read as a placeholder.
  std::string e = DadosEnvelope;
  // The credentials go in first, so a %NameSpace% inside them is still resolved by the next step.
  // The header arrives with its own namespaces filled, and an %inscricaoMunicipal% in it is
  // replaced along with those of the envelope.
  e = ZAVaUtil::SubstituirTodas(e, "%SenhaMsg%", DadosSenha);
  e = ZAVaUtil::SubstituirTodas(e, "%NameSpace%", textoNameSpace);
  e = ZAVaUtil::SubstituirTodas(e, "%CabMsg%", cabecalho);
  e = ZAVaUtil::SubstituirTodas(e, "%inscricaoMunicipal%", g.Emitente().InscMun);
  e = ZAVaUtil::SubstituirTodas(e, "%DadosMsg%", dados);
  // The match has no bracket, so opening and closing tags change together, and longer names too:
  // dsf:enviarSincrono becomes dsf:testeEnviarSincrono.
  if (Traco::EnvelopeTesteEnviar.Contem(Provedor) && !Producao())
    e = ZAVaUtil::SubstituirTodas(e, "dsf:enviar", "dsf:testeEnviar");
  EnvelopeSoap = e;

  if (Traco::EnvioJsonPorMunicipio.Contem(Provedor) && Municipios::EnvioJson.Contem(g.CodigoMunicipio())) {
    // Starts again from the signed, unescaped DadosMsg. Its double quotes become apostrophes,
    // which delimit XML attributes equally well and need no JSON escape.
    std::string xml = DadosMsg;
    std::replace(xml.begin(), xml.end(), '"', '\'');
    MimeType = "application/json";
    EnvelopeSoap = "{\"xml\": \"" + TextoJson(xml) + "\", \"usuario\": \"" + TextoJson(g.UserWeb) +
                   "\", \"senha\": \"" + TextoJson(g.SenhaWeb()) + "\"}";
  }
}

// Loads the generator from the settings and from this call's state, so the fields copied from here
// (Prefixo3, NameSpaceDad, VersaoXML, URI and the like) must be set beforehand. Missing issuer
// data is reported through GerarErro, and some items are required only of certain providers.
void TNFSeWebService::ConfigurarGeradorDadosMsg(TNFSeG& G) {
  TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  const TEmitenteConfNFSe& em = g.Emitente();
  G.Provedor = Provedor;
  G.VersaoNFSe = VersaoNFSe;
  G.Prefixo3 = Prefixo3;
  G.Prefixo4 = Prefixo4;
  G.NameSpaceDad = NameSpaceDad;
  G.VersaoXML = VersaoXML;
  G.CodMunicipio = g.CodigoMunicipio();
  G.Identificador = g.ConfigGeral().Identificador;
  G.VersaoDados = g.ConfigXML().VersaoDados;
  G.NameSpaceWs = g.ConfigXML().NameSpaceWs;
  G.IdCanc = URI;
  G.SetCNPJPrefeitura(ZAVaUtil::SomenteDigitos(g.CNPJPrefeitura));
  G.SetCNPJ(em.CNPJ);
  // The test looks at the digits alone, so a value made only of punctuation counts as missing.
  if (ZAVaUtil::SomenteDigitos(em.CNPJ).empty()) GerarErro("O CNPJ não informado em: Configuracoes.Geral.Emitente.CNPJ");
  G.IM = em.InscMun;
  if (em.InscMun.empty() && !Traco::InscricaoMunicipalOpcional.Contem(Provedor))
    GerarErro("A I.M. não informada em: Configuracoes.Geral.Emitente.InscMun");
  G.RazaoSocial = em.RazSocial;
  if (em.RazSocial.empty()) GerarErro("A Razão Social não informada em: Configuracoes.Geral.Emitente.RazSocial");
  G.UserWeb = UsuarioWeb();
  if (G.UserWeb.empty() && Traco::ExigeWebUser.Contem(Provedor)) FaltaPropriedade("WebUser");
  G.SenhaWeb = SenhaWeb();
  if (G.SenhaWeb.empty() && Traco::ExigeWebSenha.Contem(Provedor)) FaltaPropriedade("WebSenha");
  // Trimmed before the test below, so a phrase of blanks counts as missing.
  G.FraseSecreta = Aparado(em.WebFraseSecr);
  if (G.FraseSecreta.empty() && Traco::ExigeWebFraseSecr.Contem(Provedor)) FaltaPropriedade("WebFraseSecr");
  G.ChaveAcessoPrefeitura = em.WebChaveAcesso;
  if (em.WebChaveAcesso.empty() && Traco::ExigeWebChaveAcesso.Contem(Provedor)) FaltaPropriedade("WebChaveAcesso");
}

// Works out three texts from Layout, URI, Prefixo3 and DadosMsg: the path to the signature node,
// its namespace declaration and its identifier attribute. DadosMsg must already hold the request,
// because the namespace may be cut out of it.
void TNFSeWebService::PrepararNoAssinatura(const std::string& Grupo) {
  const TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  // The group name gets an opening bracket for the prefix removal and loses it again, since the
  // searches below need the bare name.
  std::string nome = NFSeConversao::RetirarPrefixosNameSpace("<" + Grupo, Provedor);
  if (!nome.empty() && nome[0] == '<') nome.erase(0, 1);
  // Cleared first, so that the early returns below leave no text from an earlier call.
  xSignatureNode.clear();
  xDSIGNSLote.clear();
  xIdSignature.clear();
  const std::string id = g.ConfigGeral().Identificador;
  const int lay = static_cast<int>(Layout);
  // The range test relies on the order of TLayOutNFSe: a value inserted between these two would be
  // treated as a query as well.
  if (lay >= static_cast<int>(TLayOutNFSe::LayNfseConsultaLote) && lay <= static_cast<int>(TLayOutNFSe::LayNfseConsultaNfse)) {
    // The attribute text ends with its value still open, here and in the batch case below; the
    // closing quote has to come from whoever uses it.
    xIdSignature = " " + id + "=\"consultar";
    return;
  }
  if (Layout != TLayOutNFSe::LayNfseRecepcaoLote && Layout != TLayOutNFSe::LayNfseGerar &&
      Layout != TLayOutNFSe::LayNfseRecepcaoLoteSincrono)
    return;
  if (!g.ConfigAssinar().RPS && !g.ConfigAssinar().RpsGerar) return;
  if (!URI.empty()) {
    if (Traco::AssinaturaSemAssLote.Contem(Provedor)) return;
    // With an identifier attribute named Id and URI "5", this selects the signature whose Id is
    // AssLote_5.
    xSignatureNode = ".//ds:Signature[@" + id + "=\"AssLote_" + URI + "\"]";
    xIdSignature = " " + id + "=\"AssLote_" + URI;
    return;
  }
  // Without a prefix of its own the group is addressed as ds1, because an XPath step without a
  // prefix does not match an element in a default namespace.
  const std::string prefixo = Prefixo3.empty() ? "ds1:" : Prefixo3;
  std::string semDoisPontos = prefixo;
  if (const size_t c = semDoisPontos.find(':'); c != std::string::npos) semDoisPontos.erase(c, 1);
  const std::string declaracao = Prefixo3.empty() ? " xmlns=\"" : " xmlns:" + semDoisPontos + "=\"";
  size_t inicio = 0;
  if (Traco::AssinaturaLoteInfisc.Contem(Provedor)) {
    xSignatureNode = ".//ds:Signature";
    const size_t pos = DadosMsg.find(nome);
    inicio = (pos == std::string::npos ? 0 : pos) + (nome + declaracao).size();
  } else {
    xSignatureNode = ".//" + prefixo + nome + "/ds:Signature";
    const size_t pos = DadosMsg.find(nome + declaracao);
    inicio = (pos == std::string::npos ? 0 : pos) + (nome + declaracao).size() - 1;
  }
  const size_t fim = DadosMsg.find("\">");
  if (Traco::AssinaturaNameSpaceProprio.Contem(Provedor)) {
    xDSIGNSLote = "xmlns:" + semDoisPontos + "=\"" + Aparado(NameSpace) + "\"";
  } else {
    const std::string ns =
        fim == std::string::npos || fim < inicio ? std::string() : DadosMsg.substr(inicio, fim + 1 - inicio);
    xDSIGNSLote = "xmlns:" + semDoisPontos + "=" + ns;
    if (Traco::AssinaturaNameSpaceDs.Contem(Provedor)) xDSIGNSLote = "xmlns:ds=";
  }
}

// ---- Saved copies -----------------------------------------------------------------

std::vector<std::string> TNFSeWebService::ElementosCredenciais() {
  std::vector<std::string> nomes = TDFeWebService::ElementosCredenciais();
  // The elements the message builders fill with a password or key.
  for (const char* n : {"FraseSecreta", "ChaveDigital", "ChaveAutenticacao", "CodigoContribuinte", "chavePrivada",
                        "TokenEnvio", "ChvAcs"})
    nomes.emplace_back(n);
  // The elements of the provider's credentials template that hold a secret.
  TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  std::vector<std::string> marcas = {"%Senha%", "%WebChaveAcesso%"};
  // Each extra parameter configured for the credentials counts as a secret, whatever its name.
  for (int i = 0; i < g.Emitente().DadosSenhaParams().Count(); ++i)
    marcas.push_back("%" + g.Emitente().DadosSenhaParams().Items(i).Param + "%");
  const std::string& modelo = g.ConfigGeral().DadosSenha;
  for (const std::string& marca : marcas)
    for (size_t p = modelo.find(marca); p != std::string::npos; p = modelo.find(marca, p + 1)) {
      // The nearest opening bracket before the marker normally starts the element around it. If it
      // starts a CDATA section, the search steps back once more; the lt > 0 test keeps lt - 1 from
      // wrapping around.
      size_t lt = modelo.rfind('<', p);
      if (lt != std::string::npos && modelo.compare(lt, 9, "<![CDATA[") == 0 && lt > 0) lt = modelo.rfind('<', lt - 1);
      // A tag that is still open at the marker means the marker sits in an attribute, so there is
      // no element text to name.
      if (lt == std::string::npos || modelo.find('>', lt) > p) continue;
      size_t fim = lt + 1;
      while (fim < modelo.size() && !std::isspace(static_cast<unsigned char>(modelo[fim])) && modelo[fim] != '>' &&
             modelo[fim] != '/')
        ++fim;
      // Closing tags, declarations and processing instructions are passed over, as is an empty
      // name.
      if (fim > lt + 1 && modelo[lt + 1] != '/' && modelo[lt + 1] != '!' && modelo[lt + 1] != '?') {
        const std::string nome = modelo.substr(lt + 1, fim - lt - 1);
        // Only the local name is kept: a marker inside wsse:Senha adds Senha.
        nomes.push_back(nome.substr(nome.find(':') == std::string::npos ? 0 : nome.find(':') + 1));
      }
    }
  return nomes;
}

