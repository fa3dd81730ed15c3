/*
 * Turns invoices into XML and XML into invoices for the provider of the current settings. A note
 * keeps its invoice data beside an original and a signed text: GerarXML writes the original from
 * the data, GerarAssinarRps regenerates and signs it, and LerXML fills the note from a given text.
 * The list cuts a loaded text into documents, one note for each, and signs and validates the batch
 * texts. Settings, signing and file writing are reached through the owner at each call, so a
 * changed setting affects the next call and not the texts already made.
 */
#include "nfse/base/nfse_notas_fiscais.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "dfe/base/dfe_auxiliar.h"
#include "dfe/componente/zava_dfe.h"
#include "dfe/ssl/dfe_ssl.h"
#include "helpers/busca_texto.h"
#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_datas.h"
#include "helpers/zava_util_xml.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_dono.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_writers/nfsew_sp.h"
#include "nfse_writers/nfsew_webfisco.h"

namespace {

// The text of an escaped document: only when the first "&lt;" comes before
// any tag is the document itself carried escaped, so escaped characters
// inside the values of a plain document keep their meaning.
void DesfazerEscapeDoDocumento(std::string& texto) {
  const size_t lt = texto.find("&lt;");
  const size_t tag = texto.find('<');
  if (lt == std::string::npos || (tag != std::string::npos && tag < lt)) return;
  // Only the angle brackets are opened. An ampersand escape stays, so a bracket escaped twice
  // inside a value remains escaped once the document is opened.
  tv::TrocarNoLugar(texto, "&lt;", "<");
  tv::TrocarNoLugar(texto, "&gt;", ">");
}

// The signature elements that a provider wants self-closing.
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

}  // namespace

// ---- NotaFiscal ---------------------------------------------------------------

NotaFiscal::NotaFiscal(TNotasFiscais& owner) : FOwner(owner) {}

// Keeps the two texts in step: a text that holds a signature is also the signed text, and any
// other empties XMLAssinado, so no signature of an earlier content is left behind.
void NotaFiscal::SetXMLOriginal(std::string valor) {
  FXMLOriginal = std::move(valor);
  if (tv::BuscarTextoSemCaixa(FXMLOriginal, "<SIGNATURE") != std::string::npos)
    XMLAssinado = FXMLOriginal;
  else
    XMLAssinado.clear();
}

// Copies the settings into the writer at each call, completes the invoice from the issuer
// settings, then generates. The layout is chosen before the writer is taken, because the reference
// `w` receives everything that follows.
std::string NotaFiscal::GerarXML() {
  INFSeDonoNotas& c = FOwner.Dono();
  TConfiguracoesNFSe& cfg = c.Configuracoes();
  const TGeralConfNFSe& g = cfg.Geral();
  FNFSeW.SetLayOutXML(NFSeConversao::ProvedorParaLayOutXML(g.Provedor()));
  TNFSeWClass& w = FNFSeW.NFSeWClass();
  w.Provedor = g.Provedor();
  w.Prefixo3 = g.ConfigGeral().Prefixo3;
  w.Prefixo4 = g.ConfigGeral().Prefixo4;
  w.Identificador = g.ConfigGeral().Identificador;
  w.QuebradeLinha = g.ConfigGeral().QuebradeLinha;
  w.URL = g.ConfigXML().NameSpace;
  bool ok = false;
  w.VersaoNFSe = NFSeConversao::CodigoParaVersaoNFSe(ok, g.ConfigXML().VersaoXML);
  // An unknown version text counts as 1.00. GerarAssinarRps and Carregar fall back the same way,
  // and the three must agree: the version also decides which element is signed and where a loaded
  // RPS ends.
  if (!ok) w.VersaoNFSe = TVersaoNFSe::ve100;
  w.DefTipos = g.ConfigSchemas().DefTipos;
  w.ServicoEnviar = g.ConfigSchemas().ServicoEnviar;
  w.VersaoDados = g.ConfigXML().VersaoDados;
  w.Ambiente = cfg.WebServices().Ambiente;
  w.Gerador.Opcoes.FormatoAlerta = g.FormatoAlerta();
  w.Gerador.Opcoes.RetirarAcentos = g.RetirarAcentos;
  w.Gerador.Opcoes.RetirarEspacos = g.RetirarEspacos;
  w.Gerador.Opcoes.IdentarXML = g.IdentarXML;
  DFeAuxiliar::InstanciaTimeZoneConf().Assign(cfg.WebServices().TimeZoneConf());
  // Only the WebFisco writer has fields for the test credentials; for another writer the cast
  // gives null and the step is skipped.
  if (auto* webfisco = dynamic_cast<TNFSeW_WebFisco*>(&w)) {
    auto copiar = [](const TCredencialTeste& de, TCredencialTesteWebFisco& para) {
      para = {de.Usuario, de.Senha, de.CNPJPrefeitura, de.CNPJ};
    };
    copiar(g.ConfigTeste().SimplesNacional, webfisco->TesteSimplesNacional);
    copiar(g.ConfigTeste().Demais, webfisco->TesteDemais);
  }
  // What the issuer settings say of the provider, where the RPS leaves it out.
  TIdentificacaoPrestador& prestador = FNFSe.PrestadorServico.IdentificacaoPrestador;
  // These defaults are written into the invoice itself and not just into the XML. Once filled they
  // are no longer empty, so a later change of the issuer settings does not replace them. A
  // municipality code of 0 means none is set, and the address then stays without one.
  if (prestador.Cnpj.empty()) prestador.Cnpj = g.Emitente().CNPJ;
  if (prestador.InscricaoMunicipal.empty()) prestador.InscricaoMunicipal = g.Emitente().InscMun;
  if (FNFSe.Prestador.Endereco.CodigoMunicipio.empty() && g.CodigoMunicipio() != 0)
    FNFSe.Prestador.Endereco.CodigoMunicipio = std::to_string(g.CodigoMunicipio());

  FNFSeW.GerarXml();
  SetXMLOriginal(w.Gerador.ArquivoFormatoXML);
  // A generated text is unsigned by definition. SetXMLOriginal would have copied it to XMLAssinado
  // had it found a signature element in it, so the signed text is emptied afterwards.
  XMLAssinado.clear();
  FAlertas.clear();
  for (const std::string& a : w.Gerador.ListaDeAlertas) FAlertas += a + "\r\n";
  return FXMLOriginal;
}

// Hands the text to the reader together with the provider settings and takes it back afterwards as
// the original text. It returns true whenever it returns at all, so the result tells nothing of
// what the text held.
bool NotaFiscal::LerXML(std::string AXML) {
  TConfiguracoesNFSe& cfg = FOwner.Dono().Configuracoes();
  const TGeralConfNFSe& g = cfg.Geral();
  FNFSeR.Leitor.Arquivo = std::move(AXML);
  FNFSeR.Provedor = g.Provedor();
  FNFSeR.ProvedorConf = g.Provedor();
  FNFSeR.PathIniCidades = g.PathIniCidades;
  FNFSeR.TabServicosExt = cfg.Arquivos().TabServicosExt;
  FNFSeR.VersaoXML = g.ConfigXML().VersaoXML;
  FNFSeR.Producao =
      cfg.WebServices().Ambiente == TDFeTipoAmbiente::taProducao ? TnfseSimNao::snSim : TnfseSimNao::snNao;
  FNFSeR.LerXml();
  // Read, the reader's text becomes the original text: it is not kept twice.
  FNFSeR.Leitor.LimparNiveis();
  SetXMLOriginal(FNFSeR.Leitor.Arquivo.Tomar());
  return true;
}

// The "-rps.xml" ending is also what LoadFromFile looks for to tell an RPS file from an NFS-e
// file; the two must change together.
std::string NotaFiscal::NomeArquivoPadrao() {
  const std::string id = FOwner.Dono().GetNumID(&FNFSe);
  if (id.empty()) throw EZAVaNFSeException("ID Inválido. Impossível Salvar XML");
  return id + "-rps.xml";
}

std::string NotaFiscal::PastaPadrao() {
  TArquivosConfNFSe& a = FOwner.Dono().Configuracoes().Arquivos();
  // With EmissaoPathNFSe on, the folder follows the RPS date, so saving the same note again on
  // another day leads to the same folder; otherwise it follows the current date. An RPS date of 0
  // also ends as the current date, by the rule of GetPathRPS.
  const TDateTime data = a.EmissaoPathNFSe ? FNFSe.DataEmissaoRps : tv::Now();
  return ZAVaUtil::IncluiBarraFinal(a.GetPathRPS(data, FNFSe.Prestador.Cnpj, FNFSe.Prestador.InscricaoEstadual));
}

std::string NotaFiscal::NomeArquivoCompleto(const std::string& NomeArquivo, const std::string& PathArquivo) {
  // The name first: an invalid identifier creates no folder.
  const std::string nome = NomeArquivo.empty() ? NomeArquivoPadrao() : NomeArquivo;
  // Name and folder default independently: a given name with no folder goes to the default RPS
  // folder, and a given folder with no name takes the name made from the invoice's key.
  return (PathArquivo.empty() ? PastaPadrao() : ZAVaUtil::IncluiBarraFinal(PathArquivo)) + nome;
}

namespace {

// Splits the full path again, since the document component takes the file name and the folder
// separately.
bool GravarNoCaminho(INFSeDonoNotas& c, const std::string& caminho, const std::string& conteudo) {
  const std::filesystem::path p(caminho);
  return c.ComponenteDFe().Gravar(p.filename().string(), conteudo, p.parent_path().string());
}

}  // namespace

bool NotaFiscal::GravarXML(const std::string& NomeArquivo, const std::string& PathArquivo) {
  // Generates only when there is no text yet. Changes made to the invoice after that reach the
  // file only if GerarXML is called again.
  if (FXMLOriginal.empty()) GerarXML();
  // The path is kept in the note before the write; GerarAssinarRps later saves the signed text to
  // this same path.
  NomeArqRps = NomeArquivoCompleto(NomeArquivo, PathArquivo);
  return GravarNoCaminho(FOwner.Dono(), NomeArqRps, FXMLOriginal);
}

bool NotaFiscal::GravarStream(std::ostream& AStream) {
  if (FXMLOriginal.empty()) GerarXML();
  // The stream receives Windows-1252 bytes, the encoding that LoadFromStream expects when it reads
  // them back.
  const AnsiString bytes = tv::ToAnsi(FXMLOriginal);
  AStream.write(bytes.bytes.data(), static_cast<std::streamsize>(bytes.bytes.size()));
  return true;
}

void NotaFiscal::Imprimir() { throw EZAVaNFSeException("Componente DANFSE não associado."); }
void NotaFiscal::ImprimirPDF() { throw EZAVaNFSeException("Componente DANFSE não associado."); }
void NotaFiscal::EnviarEmail(const std::string&, const std::string&, const std::vector<std::string>&, bool,
                             const std::vector<std::string>&, const std::vector<std::string>&,
                             const std::vector<std::string>&, bool) {
  throw EZAVaNFSeException("Componente ZAVaMail não associado");
}

// Rewrites the empty signature elements from a start and end tag pair to the self-closing form,
// where the provider asks for it. The match is exact: an element with another algorithm, further
// attributes or any content stays as it is. It can run after signing because canonical XML expands
// a self-closing element to the pair again, so the signed bytes do not change.
std::string NotaFiscal::NormalizarTagsAssinatura(const std::string& Texto) const {
  if (!FOwner.Dono().Configuracoes().Geral().ConfigRemover().TagTransform) return Texto;
  // Transform stands twice because a signature names it once for each algorithm, enveloped and
  // canonical; each pass replaces only its own.
  const std::pair<const char*, const char*> elementos[] = {{"CanonicalizationMethod", kC14N},
                                                           {"SignatureMethod", kRsaSha1},
                                                           {"Transform", kEnveloped},
                                                           {"Transform", kC14N},
                                                           {"DigestMethod", kSha1}};
  std::string r = Texto;
  for (const auto& [nome, algoritmo] : elementos) {
    const std::string inicio = std::string("<") + nome + " Algorithm=\"" + algoritmo + "\"";
    r = ZAVaUtil::SubstituirTodas(r, inicio + "></" + nome + ">", inicio + " />");
  }
  return r;
}

// Takes the digest over the summary text in Windows-1252, so an accented letter counts as one byte
// and not as the two of UTF-8. The result is stored in the invoice, which is why Assinar calls
// this before the XML is generated.
void NotaFiscal::CalcularAssinaturaRps() {
  TDFeSSL& ssl = FOwner.Dono().ComponenteDFe().SSL();
  FNFSe.Assinatura = ssl.CalcHash(tv::ToAnsi(TNFSeW_SP::ResumoAssinatura(FNFSe)).bytes, TSSLDgst::dgstSHA1,
                                  TSSLHashOutput::outBase64, true);
}

// Generates the XML anew even when the note was loaded from a text, so the invoice data and not
// the loaded text is what gets signed. The result is always in XMLAssinado.
void NotaFiscal::GerarAssinarRps(bool Assina) {
  INFSeDonoNotas& c = FOwner.Dono();
  TConfiguracoesNFSe& cfg = c.Configuracoes();
  const TGeralConfNFSe& g = cfg.Geral();
  TDFeSSL& ssl = c.ComponenteDFe().SSL();
  // The issuer must be the certificate's company whatever the certificate's
  // source: the store by serial number or a PFX file.
  const bool certificadoConfigurado =
      !ssl.NumeroSerie().empty() || !ssl.ArquivoPFX().empty() || !ssl.DadosPFX().empty();
  // The check runs only in production and only while no AntesDeAssinar handler is set. It comes
  // before the generation, so an exception here leaves the note's texts as they were.
  if (certificadoConfigurado && cfg.WebServices().Ambiente == TDFeTipoAmbiente::taProducao && !ssl.AntesDeAssinar)
    ssl.ValidarCNPJCertificado(FNFSe.Prestador.Cnpj);

  GerarXML();
  SetXMLOriginal(ZAVaUtil::GarantirDeclaracaoUtf8(FXMLOriginal).bytes);

  const TnfseProvedor p = g.Provedor();
  // `doc` names the document element and `inf` the element to be signed. Both start with the
  // common names, which the Padrao cases keep; a provider with other names replaces either one on
  // its own.
  std::string doc = "Rps";
  {
    using D = Forma::TRpsAssinadoDoc;
    switch (Forma::RpsAssinadoDocDe(p)) {
      case D::tcDeclaracaoPrestacaoServico: doc = "tcDeclaracaoPrestacaoServico"; break;
      case D::infNFSe: doc = "infNFSe"; break;
      case D::RPS: doc = "RPS"; break;
      case D::tbnfd: doc = "tbnfd"; break;
      case D::nfse: doc = "nfse"; break;
      case D::nfe: doc = "nfe"; break;
      case D::Padrao: break;
    }
  }
  const std::string& p4 = g.ConfigGeral().Prefixo4;
  bool ok = false;
  TVersaoNFSe versao = NFSeConversao::CodigoParaVersaoNFSe(ok, g.ConfigXML().VersaoXML);
  if (!ok) versao = TVersaoNFSe::ve100;
  // With the prefix "ns:", version 1.00 gives "ns:InfRps" and a later one
  // "ns:InfDeclaracaoPrestacaoServico". Of the replacements below only NotaFiscal keeps the
  // prefix; the others stand without it.
  std::string inf = p4 + (versao == TVersaoNFSe::ve100 ? "InfRps" : "InfDeclaracaoPrestacaoServico");
  {
    using I = Forma::TRpsAssinadoInf;
    switch (Forma::RpsAssinadoInfDe(p)) {
      case I::Rps: inf = "Rps"; break;
      case I::NotaFiscal: inf = p4 + "NotaFiscal"; break;
      case I::RPS: inf = "RPS"; break;
      case I::nfd: inf = "nfd"; break;
      case I::nfse: inf = "nfse"; break;
      case I::notaFiscal: inf = "notaFiscal"; break;
      case I::Padrao: break;
    }
  }
  // The identifier attribute is passed only when the provider's signature refers to the element by
  // URI; otherwise the name goes empty.
  const std::string idAttr = g.ConfigAssinar().URI ? g.ConfigGeral().Identificador : std::string();

  // Without signing, XMLAssinado still receives the text, here the unsigned one, so a caller can
  // read the same field in both cases.
  XMLAssinado = Assina ? ssl.Assinar(FXMLOriginal, doc, inf, {}, {}, {}, idAttr) : FXMLOriginal;
  XMLAssinado = NormalizarTagsAssinatura(XMLAssinado);

  const TArquivosConfNFSe& a = cfg.Arquivos();
  if (a.Salvar && !a.SalvarApenasNFSeProcessadas) {
    // A path already known, from GravarXML or from the loaded "-rps.xml" file, is used again, so
    // the signed text goes where the RPS was kept. A new default path is made only for a note
    // without one.
    if (NomeArqRps.empty()) NomeArqRps = NomeArquivoCompleto({}, {});
    GravarNoCaminho(c, NomeArqRps, XMLAssinado);
  }
}

// ---- TNotasFiscais ------------------------------------------------------------

NotaFiscal& TNotasFiscais::Add() { return *FItens.emplace_back(std::make_unique<NotaFiscal>(*this)); }

// The index is brought into range instead of refused: with three notes, -1 inserts at 0 and 7
// appends at 3. The notes are held by pointer, so references to the others stay valid when the
// list moves them.
NotaFiscal& TNotasFiscais::Insert(int Index) {
  const size_t i = std::min(static_cast<size_t>(std::max(Index, 0)), FItens.size());
  return **FItens.insert(FItens.begin() + static_cast<std::ptrdiff_t>(i), std::make_unique<NotaFiscal>(*this));
}

void TNotasFiscais::GerarNFSe() {
  for (auto& n : FItens) n->GerarXML();
}

void TNotasFiscais::Assinar(bool Assina) {
  const TnfseProvedor p = FOwner.Configuracoes().Geral().Provedor();
  for (auto& n : FItens) {
    // The calculated signature goes into the invoice first, because GerarAssinarRps generates the
    // XML from that invoice right after.
    if (Traco::AssinaturaRpsCalculada.Contem(p)) n->CalcularAssinaturaRps();
    n->GerarAssinarRps(Assina);
  }
}

std::string TNotasFiscais::Assinatura(const std::string& texto, const std::string& docElemento,
                                      const std::string& infElemento, const std::string& SignatureNode,
                                      const std::string& SelectionNamespaces, const std::string& IdSignature) {
  const TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  const std::string idAttr = g.ConfigAssinar().URI ? g.ConfigGeral().Identificador : std::string();
  return FOwner.ComponenteDFe().SSL().Assinar(texto, docElemento, infElemento, SignatureNode, SelectionNamespaces,
                                              IdSignature, idAttr);
}

// Keeps both stages of the batch in the list, the text with its declaration and the signed one.
// Without signing, only XMLLoteOriginal is written and XMLLoteAssinado keeps its earlier value.
std::string TNotasFiscais::AssinarLote(const std::string& XMLLote, const std::string& docElemento,
                                       const std::string& infElemento, bool Assina,
                                       const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                       const std::string& IdSignature) {
  XMLLoteOriginal = ZAVaUtil::GarantirDeclaracaoUtf8(XMLLote).bytes;
  if (!Assina) return XMLLoteOriginal;
  XMLLoteAssinado = Assinatura(XMLLoteOriginal, docElemento, infElemento, SignatureNode, SelectionNamespaces,
                               IdSignature);
  // Any note does the normalisation: it depends on the provider only.
  if (!FItens.empty()) XMLLoteAssinado = FItens.front()->NormalizarTagsAssinatura(XMLLoteAssinado);
  else XMLLoteAssinado = NotaFiscal(*this).NormalizarTagsAssinatura(XMLLoteAssinado);
  return XMLLoteAssinado;
}

// Unlike AssinarLote, stores nothing in the list: the result goes only to the caller.
std::string TNotasFiscais::AssinarXML(const std::string& AXML, const std::string& docElemento,
                                      const std::string& infElemento, bool Assina,
                                      const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                      const std::string& IdSignature) {
  std::string r = ZAVaUtil::GarantirDeclaracaoUtf8(AXML).bytes;
  // The test is on the given text and not on `r`, which may already hold a declaration: an empty
  // request stays empty and is not signed.
  if (AXML.empty()) return {};
  if (!Assina) return r;
  r = Assinatura(r, docElemento, infElemento, SignatureNode, SelectionNamespaces, IdSignature);
  if (!FItens.empty()) r = FItens.front()->NormalizarTagsAssinatura(r);
  return r;
}

// Returns silently when the schema accepts the batch. Otherwise it keeps a short text, with the
// batch number and the alerts, and a complete one that adds the schema error; ExibirErroSchema
// chooses which of them the exception carries. NumeroLote has to be set beforehand to appear in
// it.
void TNotasFiscais::ValidarLote(const std::string& XMLLote, const std::string& NomeArqSchema) {
  std::string erro;
  if (FOwner.ComponenteDFe().SSL().Validar(XMLLote, NomeArqSchema, erro)) return;
  FErroValidacao = "Falha na validação dos dados do lote: " + NumeroLote + "\r\n" + FAlertas;
  FErroValidacaoCompleto = FErroValidacao + "\r\n" + erro;
  throw EZAVaNFSeException(FOwner.Configuracoes().Geral().ExibirErroSchema ? FErroValidacaoCompleto
                                                                            : FErroValidacao);
}

// Checks all the notes instead of stopping at the first refusal, so the caller gets every message
// at once. Each refused note adds at least a line break, so a note without a message still makes
// the result false. An empty list passes.
bool TNotasFiscais::ValidarRegrasdeNegocios(std::string& Erros) {
  Erros.clear();
  for (auto& n : FItens)
    if (!n->ValidarRegrasdeNegocios()) Erros += n->ErroRegrasdeNegocios() + "\r\n";
  return Erros.empty();
}

bool TNotasFiscais::LoadFromString(const std::string& AXMLString, bool AGerarNFSe) {
  return Carregar(AXMLString, AGerarNFSe);
}

// Opens an escaped document, removes the prefixes unless the provider's reader needs them, then
// cuts the text at its closing tags. NFS-e endings are tried first and RPS endings only when none
// of those occurs. Notes are added to those already listed, and AGerarNFSe has effect on RPS only.
bool TNotasFiscais::Carregar(std::string texto, bool AGerarNFSe) {
  const TGeralConfNFSe& g = FOwner.Configuracoes().Geral();
  const TnfseProvedor p = g.Provedor();
  DesfazerEscapeDoDocumento(texto);
  if (!Traco::LeituraComPrefixos.Contem(p)) NFSeConversao::RetirarPrefixosNameSpaceDe(texto, p);
  // The documents are cut from the text where it stands; the last one, when
  // nothing follows it, takes the text itself.
  std::string_view resto = texto;
  // Returns the text up to `fim` and moves `resto` past it. The text itself can be given away only
  // when `resto` still starts at its beginning, because only then is `fim` also an offset in
  // `texto`; a single document is thus never copied. `resto` is then emptied, as it would point
  // into a moved string, and the next search finds nothing and ends the loop.
  auto documentoAte = [&](size_t fim) {
    std::string documento;
    if (resto.data() == texto.data() && tv::Trim(resto.substr(fim)).empty()) {
      texto.resize(fim);
      documento = std::move(texto);
      resto = {};
    } else {
      documento = std::string(resto.substr(0, fim));
      resto = tv::Trim(resto.substr(fim));
    }
    return documento;
  };

  // The order is a priority and not the order in the text: the first ending of this list that
  // occurs anywhere wins. Enclosing elements therefore come before the ones they hold: with Nfse
  // closing at 100 and CompNfse at 150, the cut falls at 150 + 11 = 161. With Nfse first it would
  // leave the end of the outer element behind.
  static constexpr const char* kFimNFSe[] = {"</CompNfse>", "</ComplNfse>", "</NFS-e>", "</Nfse>",
                                             "</nfse>", "</Nota>", "</NFe>", "</tbnfd>",
                                             "</nfs>", "</nfeRpsNotaFiscal>", "</notasFiscais>",
                                             "</notaFiscal>", "</NOTA>"};
  auto fimNFSe = [&](std::string_view t) -> size_t {
    for (const char* tag : kFimNFSe) {
      const size_t pos = t.find(tag);
      if (pos != std::string::npos) return pos + std::char_traits<char>::length(tag);
    }
    return std::string::npos;
  };

  size_t fim = fimNFSe(resto);
  if (fim != std::string::npos) {
    const bool comCancelamento = Traco::LeituraComCancelamento.Contem(p);
    while (fim != std::string::npos) {
      std::string documento = documentoAte(fim);
      // For these providers the cancellation stands after the invoice's end. It is joined to the
      // document before the reading, so that one note holds both, and removed from the rest, so
      // that the next search starts behind it.
      if (comCancelamento) {
        std::string_view tag = "</NfseCancelamento>";
        size_t c = resto.find(tag);
        if (c == std::string::npos) {
          tag = "</CancelamentoNfse>";
          c = resto.find(tag);
        }
        if (c != std::string::npos) {
          documento += resto.substr(0, c + tag.size());
          resto = tv::Trim(resto.substr(c + tag.size()));
        }
      }
      Add().LerXML(std::move(documento));
      fim = fimNFSe(resto);
    }
  } else {
    bool ok = false;
    TVersaoNFSe versao = NFSeConversao::CodigoParaVersaoNFSe(ok, g.ConfigXML().VersaoXML);
    if (!ok) versao = TVersaoNFSe::ve100;
    // An RPS of version 2 encloses an inner "Rps": its end is the second one.
    const bool duplo = versao == TVersaoNFSe::ve200 || Traco::LeituraRpsDuplo.Contem(p);
    // Gives the position just after the RPS. When the elements are nested, with closings at 40 and
    // 90, the result is 90 + 6 = 96, and a single closing counts as no document. The three
    // spellings are all six characters long, hence the fixed 6; LoteRps closes with ten.
    auto fimRps = [&](std::string_view t) -> size_t {
      if (duplo) {
        const size_t a = t.find("</Rps>");
        if (a == std::string::npos) return std::string::npos;
        const size_t b = t.find("</Rps>", a + 6);
        return b == std::string::npos ? std::string::npos : b + 6;
      }
      for (const char* tag : {"</Rps>", "</RPS>", "</rps>"}) {
        const size_t pos = t.find(tag);
        if (pos != std::string::npos) return pos + 6;
      }
      if (Traco::LeituraRpsFimLoteRps.Contem(p)) {
        const size_t pos = t.find("</LoteRps>");
        if (pos != std::string::npos) return pos + 10;
      }
      return std::string::npos;
    };
    for (fim = fimRps(resto); fim != std::string::npos; fim = fimRps(resto)) {
      NotaFiscal& n = Add();
      n.LerXML(documentoAte(fim));
      // The generation replaces the text just read with one written from the invoice data, and so
      // drops a signature that came with it.
      if (AGerarNFSe) n.GerarXML();
    }
  }
  // Counts the whole list, so notes loaded earlier make the result true even when this text held
  // none.
  return !FItens.empty();
}

bool TNotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFSe) {
  std::ifstream f(CaminhoArquivo, std::ios::binary);
  // Read in one piece of its size; a valid UTF-8 text is taken as it is.
  std::string bytes;
  std::error_code erro;
  const auto tamanho = std::filesystem::file_size(CaminhoArquivo, erro);
  if (!erro && f) {
    bytes.resize(static_cast<size_t>(tamanho));
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Cut to what was really read, in case the file became shorter after its size was taken. The
    // stream is then no longer good, and the reading of the remainder below is skipped.
    bytes.resize(static_cast<size_t>(f.gcount()));
  }
  if (f) bytes.append(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());  // grown since
  // A lone accented byte of Windows-1252, such as E9 before a tag, is not valid UTF-8, so a single
  // one makes the whole file be converted. Plain ASCII is the same in both.
  std::string texto = !bytes.empty() && tv::IsValidUtf8(bytes) ? std::move(bytes) : tv::Win1252ToUtf8(bytes);
  // Marks where this call's notes begin, so that notes already in the list keep their own paths.
  const size_t antes = FItens.size();
  const bool r = Carregar(std::move(texto), AGerarNFSe);
  if (r) {
    const bool rps = CaminhoArquivo.find("-rps.xml") != std::string::npos;
    for (size_t i = antes; i < FItens.size(); ++i) (rps ? FItens[i]->NomeArqRps : FItens[i]->NomeArq) = CaminhoArquivo;
  }
  return r;
}

bool TNotasFiscais::LoadFromStream(std::istream& AStream, bool AGerarNFSe) {
  // The flags are cleared before the rewind, since a stream already read to its end would refuse
  // it. Reading then starts at the beginning, wherever the caller left the position.
  AStream.clear();
  AStream.seekg(0);
  const std::string bytes((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
  // The bytes are taken as Windows-1252 without the UTF-8 test of LoadFromFile, matching what
  // GravarStream writes.
  return LoadFromString(tv::Win1252ToUtf8(bytes), AGerarNFSe);
}

// A path ending in a separator has no file name, so each note takes its own default name in that
// folder; otherwise the last part is the name given to every note. The first failed write ends the
// loop, and the notes after it are not written.
bool TNotasFiscais::GravarXML(const std::string& PathNomeArquivo) {
  const std::filesystem::path p(PathNomeArquivo);
  for (auto& n : FItens)
    if (!n->GravarXML(p.filename().string(), p.parent_path().string())) return false;
  return true;
}

void TNotasFiscais::Imprimir() { throw EZAVaNFSeException("Componente DANFSE não associado."); }
void TNotasFiscais::ImprimirPDF() { throw EZAVaNFSeException("Componente DANFSE não associado."); }
