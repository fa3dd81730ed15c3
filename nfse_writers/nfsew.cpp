// The front and the shared part of the layout writers.
#include "nfse_writers/nfsew.h"

#include "dfe/base/zava_dfe_exception.h"
#include "helpers/core_types.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_writers/nfsew_layouts.h"

namespace {

// XML 1.0 name characters, restricted to ASCII: the settings files hold
// plain names, and a non-ASCII name is far likelier a damaged file.
bool InicioDeNome(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
// Digits, hyphen and dot are accepted only after the first character. The colon is left out on
// purpose, because PrefixoValido handles it separately.
bool CaractereDeNome(char c) {
  return InicioDeNome(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
// An XML name without ':' (the prefix and the local name are checked apart).
bool NomeXml(std::string_view s) {
  // The empty test has to come first, as it guards the read of s[0]. "ws1" passes, "1ws" does not.
  if (s.empty() || !InicioDeNome(s[0])) return false;
  for (char c : s)
    if (!CaractereDeNome(c)) return false;
  return true;
}

}  // namespace

TNFSeWClass::TNFSeWClass(TNFSeW* ANFSeW) : pNFSeW(ANFSeW) {
  Gerador.IgnorarTagNivel = "|?xml version|NFSe xmlns|infNFSe versao|obsCont|obsFisco|";
}

std::string TNFSeWClass::ObterNomeArquivo() {
  throw EZAVaDFeException::CreateDef(ClassName() + ".ObterNomeArquivo, não implementado");
}

bool TNFSeWClass::GerarXml() {
  // A caller reaches this by generating before a layout is chosen, because Clear installs this
  // base class as the writer.
  throw EZAVaDFeException::CreateDef(ClassName() + ".GerarXml, não implementado");
}

bool TNFSeWClass::ComRegimeEspecial() const {
  // NFSe is read without a null test here and in the queries below, so they need a writer that
  // SetLayOutXML has already given its NFSe.
  return NFSe->RegimeEspecialTributacao != TnfseRegimeEspecialTributacao::retNenhum;
}

bool TNFSeWClass::Simples() const { return NFSe->OptanteSimplesNacional == TnfseSimNao::snSim; }

bool TNFSeWClass::TomadorVazio() const {
  // The taker counts as empty only when all five fields are. The address is judged by its Endereco
  // text alone, so one with just its other fields filled does not count as informed.
  const TDadosTomador& t = NFSe->Tomador;
  return t.IdentificacaoTomador.CpfCnpj.empty() && t.RazaoSocial.empty() &&
         t.Endereco.Endereco.empty() && t.Contato.Telefone.empty() && t.Contato.Email.empty();
}

bool TNFSeWClass::ContatoInformado() const {
  const TContato& c = NFSe->Tomador.Contato;
  return !c.Telefone.empty() || !c.Email.empty();
}

bool TNFSeWClass::ComIntermediario() const {
  const TIdentificacaoIntermediarioServico& i = NFSe->IntermediarioServico;
  return !i.RazaoSocial.empty() || !i.CpfCnpj.empty();
}

std::string TNFSeWClass::AtributoIdentificador(std::string_view valor) const {
  // The result is meant to be appended to a tag name: with Identificador "Id" and value "R1" it is
  // a space followed by Id="R1". Without a configured name nothing is added.
  return Identificador.empty() ? std::string() : AtributoXml(Identificador, valor);
}

bool TNFSeWClass::PrefixoValido(std::string_view prefixo) {
  if (prefixo.empty()) return true;
  // A prefix must bring its own colon, and only one: "ns:" is valid, while "ns", ":" and "a:b:"
  // are refused.
  return prefixo.back() == ':' && NomeXml(prefixo.substr(0, prefixo.size() - 1));
}

bool TNFSeWClass::IdentificadorValido(std::string_view nome) {
  return nome.empty() || NomeXml(nome);
}

void TNFSeWClass::ValidarConfiguracao(std::string_view Prefixo3, std::string_view Prefixo4,
                                      std::string_view Identificador) {
  auto recusar = [](std::string_view nome, std::string_view valor) {
    throw EZAVaDFeException::CreateDef("Configuração inválida do provedor: " + std::string(nome) +
                                       " \"" + std::string(valor) + "\"");
  };
  // These settings become part of tag and attribute names, where escaping cannot help, so a bad
  // one is refused outright. The first invalid value throws and the rest are not checked.
  if (!PrefixoValido(Prefixo3)) recusar("Prefixo3", Prefixo3);
  if (!PrefixoValido(Prefixo4)) recusar("Prefixo4", Prefixo4);
  if (!IdentificadorValido(Identificador)) recusar("Identificador", Identificador);
}

void TNFSeWClass::IniciarDocumento() {
  Gerador.ListaDeAlertas.clear();
  Gerador.ArquivoFormatoXML.clear();
  // The tag path of the alerts starts afresh too, so that a generation that
  // ended early never shows in the next one's alerts.
  Gerador.TagNivel.clear();
  // The line break is copied at this moment, so a change to QuebradeLinha takes effect only at the
  // next IniciarDocumento.
  Gerador.Opcoes.QuebraLinha = QuebradeLinha;
}

void TNFSeWClass::MontarAtributo() {
  // Puts exactly one slash between the two parts: "urn:x" and "t.xsd" join as "urn:x/t.xsd".
  // DefTipos is changed in place, so call this once after each time it is set.
  if (!URL.empty() && URL.back() != '/' && !DefTipos.empty()) DefTipos = "/" + DefTipos;
  const std::string_view prefixo = tv::Trim(Prefixo4);
  if (!prefixo.empty()) {
    std::string nome(Prefixo4);
    // The declaration needs the prefix without its colon: "ns:" becomes xmlns:ns. With a blank
    // prefix the same address is declared as the default namespace instead.
    const size_t doisPontos = nome.find(':');
    if (doisPontos != std::string::npos) nome.erase(doisPontos, 1);
    Atributo = AtributoXml("xmlns:" + std::string(tv::Trim(nome)), URL + DefTipos);
  } else {
    Atributo = AtributoXml("xmlns", URL + DefTipos);
  }
}

std::string TNFSeWClass::ValorAtributo(std::string_view valor) {
  return ZAVaUtil::ConverterEntidadesXml(valor, false);
}

std::string TNFSeWClass::AtributoXml(std::string_view nome, std::string_view valor) {
  return " " + std::string(nome) + "=\"" + ValorAtributo(valor) + "\"";
}

void wCampoCredencial(TGerador& g, TDFeTipoCampo Tipo, std::string_view ID, std::string_view TAG,
                      int16_t min, int16_t max, int16_t ocorrencias, const TDFeVariante& valor,
                      std::string_view Descricao, std::string_view Atributo) {
  // Remembers where the list ended, so that only alerts raised by this field are masked and
  // earlier ones stay as they were.
  const size_t antes = g.ListaDeAlertas.size();
  g.wCampo(Tipo, ID, TAG, min, max, ocorrencias, valor, Descricao, true, Atributo);
  const std::string texto = valor.AsString();
  if (texto.empty()) return;
  // The value is matched together with its brackets. A short password such as "1" would otherwise
  // also blot out digits elsewhere in the alert text.
  const std::string comValor = " [" + texto + "]";
  for (size_t i = antes; i < g.ListaDeAlertas.size(); ++i)
    g.ListaDeAlertas[i] = ZAVaUtil::SubstituirTodas(g.ListaDeAlertas[i], comValor, " [***]");
}

void TNFSeWClass::wCampoCredencial(TDFeTipoCampo Tipo, std::string_view ID, std::string_view TAG,
                                   int16_t min, int16_t max, int16_t ocorrencias,
                                   std::string_view valor, std::string_view Descricao) {
  ::wCampoCredencial(Gerador, Tipo, ID, TAG, min, max, ocorrencias, valor, Descricao);
}

std::string TNFSeWClass::NomeArquivoPeloInfID() const {
  // Only the digits of the ID are kept: "NFS12-3" gives "123.xml". A missing NFSe or an ID without
  // digits gives just ".xml".
  return ZAVaUtil::SomenteDigitos(NFSe ? NFSe->InfID.ID : std::string()) + ".xml";
}

// ---- Front ---------------------------------------------------------------------

TNFSeW::TNFSeW(TNFSe* AOwner) : FNFSe(AOwner) { Clear(); }

TNFSeW::~TNFSeW() = default;

void TNFSeW::Clear() {
  FLayOutXML = TLayOutXML::loNone;
  FNFSeWClass.reset();
  // A base writer is installed so that GerarXml has an object to call and ends in its exception,
  // not in a null pointer. This writer is not given the NFSe.
  FNFSeWClass = std::make_unique<TNFSeWClass>(this);
}

void TNFSeW::SetLayOutXML(TLayOutXML valor) {
  // Choosing the current layout again keeps the existing writer with the settings made on it. To
  // get a fresh one, call Clear first.
  if (valor == FLayOutXML) return;
  FNFSeWClass.reset();
  FNFSeWClass = CriarEscritorLayout(valor, this);
  // The document is handed over after construction, so a layout's constructor cannot rely on NFSe.
  FNFSeWClass->NFSe = FNFSe;
  FLayOutXML = valor;
}

bool TNFSeW::GerarXml() { return FNFSeWClass->GerarXml(); }
