#include "dfe/ssl/dfe_xmlsign_libxml2.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <cctype>
#include <strings.h>
#include <string_view>
#include <memory>
#include <mutex>
#include <vector>

#include "dfe/base/zava_dfe_exception.h"
#include "dfe/base/zava_dfe_util.h"
#include "dfe/ssl/dfe_ssl.h"
#include "dfe/ssl/dfe_ssl_openssl.h"
#include "helpers/base64.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"

namespace {

constexpr const char* kNsDSig = "http://www.w3.org/2000/09/xmldsig#";
const std::string kFalhaLeitura = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";

struct TLiberaDoc {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, TLiberaDoc>;

void SemSaida(void*, const char*, ...) {}

// Once per process: the parser, and no network for anything libxml2 would
// fetch (schema imports included).
void PrepararLibXml2() {
  static std::once_flag uma;
  std::call_once(uma, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
  });
  // Per thread: nothing is printed; errors are collected by each call.
  xmlSetGenericErrorFunc(nullptr, SemSaida);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
}

struct TErroLeitura {
  int codigo = 0, linha = 0, coluna = 0;
  std::string motivo;
};

// No entity substitution, no DTD loading, no network; a DOCTYPE is refused.
DocPtr LerXml(const std::string& xml, TErroLeitura* erro = nullptr) {
  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(),
                                                                    &xmlFreeParserCtxt);
  if (!ctxt) return nullptr;
  DocPtr doc(xmlCtxtReadMemory(ctxt.get(), xml.data(), int(xml.size()), nullptr, nullptr,
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (doc && (doc->intSubset || doc->extSubset)) {
    if (erro) erro->motivo = "Documento com DOCTYPE recusado";
    return nullptr;
  }
  if (!doc && erro) {
    const xmlError* e = xmlCtxtGetLastError(ctxt.get());
    if (e) {
      erro->codigo = e->code;
      erro->linha = e->line;
      erro->coluna = e->int2;
      erro->motivo = e->message ? std::string(tv::Trim(e->message)) : "";
    }
  }
  return doc;
}

std::string NomeLocal(const std::string& nome) {
  size_t p = nome.find(':');
  return p == std::string::npos ? nome : nome.substr(p + 1);
}

bool NomeIgual(const xmlNode* n, const std::string& nome) {
  return n->type == XML_ELEMENT_NODE && n->name && nome == reinterpret_cast<const char*>(n->name);
}

bool EhAssinatura(const xmlNode* n) {
  return NomeIgual(n, "Signature") && n->ns && n->ns->href &&
         std::string(reinterpret_cast<const char*>(n->ns->href)) == kNsDSig;
}

// The node itself when its name matches, else the first match below it in
// document order; an empty name gives the node.
xmlNode* Achar(xmlNode* inicio, const std::string& nome) {
  if (!inicio || nome.empty()) return inicio;
  if (NomeIgual(inicio, nome)) return inicio;
  for (xmlNode* c = inicio->children; c; c = c->next)
    if (xmlNode* r = Achar(c, nome)) return r;
  return nullptr;
}

// Where the signature goes: the first element of the name. A name of the
// form "A></B" is the element A that closes just before an element B closes
// (a batch signed inside its last RPS, where a text signer would put it in
// front of the last "</A></B>").
xmlNode* AcharDestino(xmlNode* raiz, const std::string& docElement) {
  const size_t p = docElement.find("></");
  if (p == std::string::npos) return Achar(raiz, NomeLocal(docElement));
  xmlNode* externo = Achar(raiz, NomeLocal(docElement.substr(p + 3)));
  if (!externo) return nullptr;
  xmlNode* ultimo = nullptr;
  for (xmlNode* c = externo->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) ultimo = c;
  return ultimo && NomeIgual(ultimo, NomeLocal(docElement.substr(0, p))) ? ultimo : nullptr;
}

xmlNode* AcharDSig(xmlNode* inicio, const std::string& nome) {
  if (!inicio) return nullptr;
  if (NomeIgual(inicio, nome) && inicio->ns && inicio->ns->href &&
      std::string(reinterpret_cast<const char*>(inicio->ns->href)) == kNsDSig)
    return inicio;
  for (xmlNode* c = inicio->children; c; c = c->next)
    if (xmlNode* r = AcharDSig(c, nome)) return r;
  return nullptr;
}

// The signature that belongs to infElement: among its parent's children
// (last first, down to infElement), then its following siblings; else the
// root's last child or following siblings.
xmlNode* AcharAssinatura(xmlDoc* doc, const std::string& infElement) {
  xmlNode* raiz = xmlDocGetRootElement(doc);
  xmlNode* inf = Achar(raiz, NomeLocal(infElement));
  if (inf) {
    xmlNode* pai = inf->parent;
    if (pai && pai->type == XML_ELEMENT_NODE) {
      for (xmlNode* c = pai->last; c && c != inf; c = c->prev)
        if (EhAssinatura(c)) return c;
    }
    for (xmlNode* c = inf->next; c; c = c->next)
      if (EhAssinatura(c)) return c;
  }
  if (!raiz) return nullptr;
  if (raiz->last && EhAssinatura(raiz->last)) return raiz->last;
  for (xmlNode* c = raiz->next; c; c = c->next)
    if (EhAssinatura(c)) return c;
  return nullptr;
}

// The node set of a same-document reference with the enveloped-signature
// transform: the apex element's subtree (the whole document without apex),
// less the signature's subtree.
struct TConjuntoNos {
  const xmlNode* apice;
  const xmlNode* excluido;
};

int NoVisivel(void* dados, xmlNodePtr no, xmlNodePtr pai) {
  const auto* c = static_cast<const TConjuntoNos*>(dados);
  const xmlNode* el = (no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE) ? pai : no;
  for (const xmlNode* n = el; n; n = n->parent) {
    if (c->excluido && n == c->excluido) return 0;
    if (c->apice && n == c->apice) return 1;
  }
  return c->apice ? 0 : 1;
}

std::string Canonico(xmlDoc* doc, const xmlNode* apice, const xmlNode* excluido) {
  TConjuntoNos conjunto{apice, excluido};
  xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
  if (!buf) throw EZAVaDFeException("Erro ao aplicar transformação C14N");
  int r = xmlC14NExecute(doc, NoVisivel, &conjunto, XML_C14N_1_0, nullptr, 0, buf);
  std::string out;
  if (r >= 0) {
    const xmlChar* conteudo = xmlOutputBufferGetContent(buf);
    out.assign(reinterpret_cast<const char*>(conteudo), xmlOutputBufferGetSize(buf));
  }
  xmlOutputBufferClose(buf);
  if (r < 0 || out.empty()) throw EZAVaDFeException("Erro ao aplicar transformação C14N");
  return out;
}

std::string Conteudo(const xmlNode* n) {
  xmlChar* c = xmlNodeGetContent(n);
  std::string s = c ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return s;
}

std::string Atributo(const xmlNode* n, const std::string& nome) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(nome.c_str()));
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

void ContarIds(const xmlNode* n, const std::string& attr, const std::string& valor, int& total) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (xmlHasProp(n, reinterpret_cast<const xmlChar*>(attr.c_str())) && Atributo(n, attr) == valor)
      ++total;
    ContarIds(n->children, attr, valor, total);
  }
}

xmlNode* AcharPorId(xmlNode* n, const std::string& attr, const std::string& valor) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (xmlHasProp(n, reinterpret_cast<const xmlChar*>(attr.c_str())) && Atributo(n, attr) == valor)
      return n;
    if (xmlNode* r = AcharPorId(n->children, attr, valor)) return r;
  }
  return nullptr;
}

// The element of the name that carries the Id the reference names; without
// one, the first element of the name (an outer element may share the name of
// the one that holds the Id).
xmlNode* AcharComId(xmlNode* raiz, const std::string& nome, const std::string& attr, const std::string& valor) {
  xmlNode* n = AcharPorId(raiz, attr, valor);
  return n && NomeIgual(n, nome) ? n : Achar(raiz, nome);
}

bool EhDSig(const xmlNode* n, const char* nome) {
  return NomeIgual(n, nome) && n->ns && n->ns->href &&
         std::string(reinterpret_cast<const char*>(n->ns->href)) == kNsDSig;
}

// The first child element of `pai` that is the signature element `nome`.
xmlNode* FilhoDSig(xmlNode* pai, const char* nome) {
  for (xmlNode* c = pai ? pai->children : nullptr; c; c = c->next)
    if (EhDSig(c, nome)) return c;
  return nullptr;
}

// How many signature elements `nome` lie under `n` (itself included).
int ContarDSig(const xmlNode* n, const char* nome) {
  int total = EhDSig(n, nome) ? 1 : 0;
  for (const xmlNode* c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) total += ContarDSig(c, nome);
  return total;
}

// Whether every Reference and DigestValue of the document lies in a
// SignedInfo that is a child of a Signature: one outside would be a digest
// no signature value covers.
bool ReferenciasCobertas(const xmlNode* n) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (EhDSig(n, "SignedInfo") && n->parent && EhAssinatura(n->parent)) continue;
    if (EhDSig(n, "Reference") || EhDSig(n, "DigestValue")) return false;
    if (!ReferenciasCobertas(n->children)) return false;
  }
  return true;
}

// The URIs of the references of every other signature of the document.
void UrisDeOutrasAssinaturas(const xmlNode* n, const xmlNode* esta, std::vector<std::string>& uris) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (n != esta && EhAssinatura(n)) {
      xmlNode* si = FilhoDSig(const_cast<xmlNode*>(n), "SignedInfo");
      for (xmlNode* r = si ? si->children : nullptr; r; r = r->next)
        if (EhDSig(r, "Reference")) uris.push_back(Atributo(r, "URI"));
    }
    UrisDeOutrasAssinaturas(n->children, esta, uris);
  }
}

bool Dentro(const xmlNode* n, const xmlNode* ancestral) {
  for (; n; n = n->parent)
    if (n == ancestral) return true;
  return false;
}

// Whether `texto` holds a start tag the string readers would take for an
// element: "<" and a name, or, with a name given, "<name" or "<prefix:name"
// followed by a white space, "/" or ">".
bool TemMarcacao(const std::string& texto, const std::string& nome) {
  for (size_t p = texto.find('<'); p != std::string::npos; p = texto.find('<', p + 1)) {
    const size_t fim = std::min(texto.find_first_of(" \t\r\n/>", p + 1), texto.size());
    std::string_view marca(texto.data() + p + 1, fim - p - 1);
    if (marca.empty()) continue;
    const unsigned char c = static_cast<unsigned char>(marca[0]);
    if (!std::isalpha(c) && c != '_' && c != ':' && c < 0x80) continue;
    if (nome.empty()) return true;
    if (const size_t dp = marca.find(':'); dp != std::string_view::npos) marca.remove_prefix(dp + 1);
    if (marca == nome) return true;
  }
  return false;
}

// Why the readers, which take the first element of a name and search the
// text as written, would not read the signed element `assinado` (named
// `nome`): another element of the name before it, around it or beside it,
// or a start tag hidden where the digest does not look (a comment
// anywhere, a CDATA section or processing instruction outside the signed
// element). Empty when they read what is signed.
std::string ForaDoAssinado(xmlNode* raiz, const xmlNode* assinado, const std::string& nome) {
  if (Achar(raiz, nome) != assinado)
    return "O elemento \"" + nome + "\" assinado não é o primeiro do seu nome no documento";
  std::string motivo;
  auto visitar = [&](auto& self, xmlNode* n) -> void {
    for (; n && motivo.empty(); n = n->next) {
      const bool fora = !Dentro(n, assinado);
      if (n->type == XML_ELEMENT_NODE) {
        if (fora && NomeIgual(n, nome))
          motivo = "Outro elemento \"" + nome + "\" fora do elemento assinado";
        else
          self(self, n->children);
      } else if (n->type == XML_COMMENT_NODE) {
        if (TemMarcacao(Conteudo(n), {})) motivo = "Comentário com marcação de elemento no documento assinado";
      } else if (fora && (n->type == XML_CDATA_SECTION_NODE || n->type == XML_PI_NODE)) {
        if (TemMarcacao(Conteudo(n), nome))
          motivo = "Elemento \"" + nome + "\" em CDATA ou instrução fora do elemento assinado";
      }
    }
  };
  // The nodes beside the root (comments and instructions) count too.
  visitar(visitar, raiz->doc ? raiz->doc->children : raiz);
  return motivo;
}

std::string SemQuebras(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

std::string Gravar(xmlDoc* doc, bool comDeclaracao) {
  xmlBufferPtr buf = xmlBufferCreate();
  int opcoes = XML_SAVE_NO_EMPTY | (comDeclaracao ? 0 : XML_SAVE_NO_DECL);
  xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buf, "UTF-8", opcoes);
  std::string out;
  if (ctxt) {
    xmlSaveDoc(ctxt, doc);
    xmlSaveClose(ctxt);
    out.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)), size_t(xmlBufferLength(buf)));
  }
  xmlBufferFree(buf);
  if (out.empty()) throw EZAVaDFeException("Erro ao gravar o XML assinado");
  // The line ends the writer adds (after the declaration, at the end).
  if (size_t p = out.find("?>\n"); comDeclaracao && p != std::string::npos && p < 100) out.erase(p + 2, 1);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void RecusarDigestNaoXml(TSSLDgst d) {
  if (d != TSSLDgst::dgstSHA1 && d != TSSLDgst::dgstSHA256 && d != TSSLDgst::dgstSHA512)
    throw EZAVaDFeException("Digest Algorithm, \"" + DFeOpenSSLUtil::NomeDigest(d) +
                            "\" não suportado para assinatura XML");
}

struct TColetorErros {
  int codigo = 0;
  std::string mensagem;
};

void ColetarErro(void* dados, xmlErrorPtr erro) {
  auto* c = static_cast<TColetorErros*>(dados);
  if (!erro) return;
  c->codigo = erro->code;
  c->mensagem = erro->message ? std::string(tv::Trim(erro->message)) : "";
}

}  // namespace

std::string TDFeSSLXmlSignLibXml2::Assinar(const std::string& conteudoXML, const std::string& docElement,
                                           const std::string& infElement, const std::string&,
                                           const std::string&, const std::string& idSignature,
                                           const std::string& idAttr) {
  PrepararLibXml2();
  const TSSLDgst digest = FpDFeSSL.SSLDgst;
  RecusarDigestNaoXml(digest);
  // Line breaks go before anything is digested, so that what is returned is
  // exactly what was signed.
  std::string xml = SemQuebras(conteudoXML);
  const bool declaracaoAcrescentada = !ZAVaUtil::TemDeclaracaoUtf8(xml);
  if (declaracaoAcrescentada)
    xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ZAVaUtil::RetirarDeclaracaoXml(xml);

  std::string uri = ZAVaDFeUtil::LocalizarURI(xml, docElement, idAttr);
  DocPtr doc = LerXml(xml);
  if (!doc) throw EZAVaDFeException(kFalhaLeitura);
  xmlNode* raiz = xmlDocGetRootElement(doc.get());
  if (!raiz) throw EZAVaDFeException("Erro: Falha ao localizar o nó Raiz");

  if (xmlNode* antiga = AcharAssinatura(doc.get(), infElement)) {
    xmlUnlinkNode(antiga);
    xmlFreeNode(antiga);
  }

  // A part of the document is named by its Id: a reference to the whole
  // document ("") over a part would not verify once the part stands in a
  // message, so a part whose Id is empty gets one. (A part without the
  // attribute is signed with the whole document; AssinarNoLugar refuses it
  // once that document goes into another.)
  std::string atributoId = idAttr.empty() ? "Id" : idAttr;
  auto atributoDe = [&atributoId](const xmlNode* n) -> const xmlAttr* {
    for (const xmlAttr* a = n ? n->properties : nullptr; a; a = a->next)
      if (strcasecmp(reinterpret_cast<const char*>(a->name), atributoId.c_str()) == 0) return a;
    return nullptr;
  };
  // The part: infElement, else the first element of the group docElement
  // that carries the attribute (where the reference would find its Id).
  auto primeiroComAtributo = [&](auto& self, xmlNode* n) -> xmlNode* {
    if (!n || n->type != XML_ELEMENT_NODE) return nullptr;
    if (atributoDe(n)) return n;
    for (xmlNode* c = n->children; c; c = c->next)
      if (xmlNode* r = self(self, c)) return r;
    return nullptr;
  };
  xmlNode* parte = nullptr;
  if (uri.empty() && !infElement.empty())
    parte = Achar(raiz, NomeLocal(infElement));
  else if (uri.empty() && !docElement.empty())
    parte = primeiroComAtributo(primeiroComAtributo,
                                Achar(raiz, NomeLocal(docElement.substr(0, docElement.find("></")))));
  {
    if (parte && parte != raiz) {
      const xmlAttr* id = atributoDe(parte);
      if (id && Conteudo(reinterpret_cast<const xmlNode*>(id)).empty()) {
        const std::string base = reinterpret_cast<const char*>(parte->name);
        uri = base;
        for (int n = 2;; ++n) {
          int total = 0;
          ContarIds(raiz, reinterpret_cast<const char*>(id->name), uri, total);
          if (total == 0) break;
          uri = base + "_" + std::to_string(n);
        }
        atributoId = reinterpret_cast<const char*>(id->name);
        xmlSetProp(parte, id->name, reinterpret_cast<const xmlChar*>(uri.c_str()));
      }
    }
  }

  // The digest covers the element the reference names: without an element
  // name, the one carrying the Id (the whole document would not verify).
  const xmlNode* apice = nullptr;
  if (!uri.empty()) {
    const std::string& atributo = atributoId;
    apice = infElement.empty() ? AcharPorId(raiz, atributo, uri) : AcharComId(raiz, NomeLocal(infElement), atributo, uri);
    if (!apice) throw EZAVaDFeException("Erro: Falha ao localizar o nó de Assinatura");
  }
  const std::string dados = Canonico(doc.get(), apice == raiz ? nullptr : apice, nullptr);

  // The template, parsed apart and copied under docElement.
  const std::string modelo = "<a>" + ZAVaDFeUtil::MontarModeloAssinatura(uri, true, idSignature, digest) + "</a>";
  DocPtr docModelo = LerXml(modelo);
  if (!docModelo) throw EZAVaDFeException("Erro ao selecionar os elementos do XML.");
  xmlNode* destino = AcharDestino(raiz, docElement);
  if (!destino) throw EZAVaDFeException("Nenhum elemento encontrado");
  // The first Id after the group's start may belong to another element: a
  // reference to it over this element's digest would never verify.
  if (const std::string& atributo = atributoId; apice && Atributo(apice, atributo) != uri)
    throw EZAVaDFeException::CreateDef("O " + atributo + " \"" + Atributo(apice, atributo) + "\" do elemento \"" +
                                       NomeLocal(infElement) + "\" não é o \"" + uri +
                                       "\" que a referência da assinatura nomeia");
  xmlNode* assinatura = nullptr;
  for (xmlNode* c = xmlDocGetRootElement(docModelo.get())->children; c; c = c->next) {
    xmlNode* copia = xmlDocCopyNode(c, doc.get(), 1);
    if (!copia) throw EZAVaDFeException("Erro ao selecionar os elementos do XML.");
    xmlAddChild(destino, copia);
    if (EhAssinatura(copia)) assinatura = copia;
  }
  if (!assinatura) throw EZAVaDFeException("Node Signature não encontrado");

  xmlNode* digestValue = AcharDSig(assinatura, "DigestValue");
  if (!digestValue) throw EZAVaDFeException("Node DigestValue não encontrado");
  const std::string valorDigest = FpDFeSSL.CalcHash(dados, digest, TSSLHashOutput::outBase64, false);
  xmlNodeSetContent(digestValue, reinterpret_cast<const xmlChar*>(valorDigest.c_str()));

  xmlNode* signedInfo = AcharDSig(assinatura, "SignedInfo");
  if (!signedInfo) throw EZAVaDFeException("Node SignedInfo não encontrado");
  xmlNode* signatureValue = AcharDSig(assinatura, "SignatureValue");
  if (!signatureValue) throw EZAVaDFeException("Node SignatureValue não encontrado");
  const std::string valorAssinatura = FpDFeSSL.CalcHash(Canonico(doc.get(), signedInfo, nullptr), digest,
                                                        TSSLHashOutput::outBase64, true);
  xmlNodeSetContent(signatureValue, reinterpret_cast<const xmlChar*>(valorAssinatura.c_str()));

  xmlNode* x509 = AcharDSig(assinatura, "X509Certificate");
  if (!x509) throw EZAVaDFeException("Node X509Certificate não encontrado");
  const std::string der = FpDFeSSL.DadosCertificado().DERBase64;
  xmlNodeSetContent(x509, reinterpret_cast<const xmlChar*>(der.c_str()));

  return Gravar(doc.get(), !declaracaoAcrescentada);
}

namespace {

std::string SemEspacos(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

// The elements of a name written without a prefix, in document order: as
// the text writes them "<Nome>", so that the n-th is the n-th of the text.
void SemPrefixo(xmlNode* n, const char* nome, std::vector<xmlNode*>& achados) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (NomeIgual(n, nome) && !(n->ns && n->ns->prefix)) achados.push_back(n);
    SemPrefixo(n->children, nome, achados);
  }
}

// The elements holding an attribute of the value: among the attributes
// named "Id" in any case, or, with `qualquer`, of any name.
void ComValor(xmlNode* n, const std::string& valor, bool qualquer, std::vector<xmlNode*>& achados) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    for (const xmlAttr* a = n->properties; a; a = a->next)
      if ((qualquer || strcasecmp(reinterpret_cast<const char*>(a->name), "id") == 0) &&
          Conteudo(reinterpret_cast<const xmlNode*>(a)) == valor) {
        achados.push_back(n);
        break;
      }
    ComValor(n->children, valor, qualquer, achados);
  }
}

int Profundidade(const xmlNode* n) {
  int p = 0;
  for (; n && n->type == XML_ELEMENT_NODE; n = n->parent) ++p;
  return p;
}

// The content of the n-th element "<nome>...</nome>" of the text replaced.
void TrocarConteudo(std::string& texto, const std::string& nome, size_t indice, const std::string& valor) {
  const std::string abre = "<" + nome + ">", fecha = "</" + nome + ">";
  size_t p = texto.find(abre);
  for (size_t i = 0; i < indice && p != std::string::npos; ++i) p = texto.find(abre, p + 1);
  const size_t f = p == std::string::npos ? p : texto.find(fecha, p);
  if (f == std::string::npos) throw EZAVaDFeException("Erro ao refazer a assinatura no lugar: " + abre + " não encontrado");
  texto.replace(p + abre.size(), f - p - abre.size(), valor);
}

}  // namespace

std::string TDFeSSLXmlSignLibXml2::AssinarNoLugar(const std::string& conteudoXML) {
  PrepararLibXml2();
  DocPtr doc = LerXml(conteudoXML);
  xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!raiz) return conteudoXML;  // not a document this signer made
  const std::string der = SemEspacos(FpDFeSSL.DadosCertificado().DERBase64);

  struct TAssinaturaNoLugar {
    xmlNode *assinatura, *signedInfo, *digestValue, *signatureValue;
    const xmlNode* apice;  // nullptr: the whole document
    int profundidade;
  };
  std::vector<TAssinaturaNoLugar> nossas;
  std::vector<xmlNode*> todas;
  auto coletar = [&](auto& self, xmlNode* n) -> void {
    for (; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (EhAssinatura(n)) todas.push_back(n);
      self(self, n->children);
    }
  };
  coletar(coletar, raiz);
  for (xmlNode* a : todas) {
    xmlNode* si = FilhoDSig(a, "SignedInfo");
    xmlNode* ref = FilhoDSig(si, "Reference");
    xmlNode* dv = FilhoDSig(ref, "DigestValue");
    xmlNode* sv = FilhoDSig(a, "SignatureValue");
    xmlNode* x509 = AcharDSig(a, "X509Certificate");
    // Only the signatures of this certificate with the one reference this
    // signer writes; any other stays as it came.
    if (!dv || !sv || !x509 || ContarDSig(si, "Reference") != 1 || SemEspacos(Conteudo(x509)) != der) continue;
    const std::string uri = Atributo(ref, "URI");
    const xmlNode* apice = nullptr;
    if (!uri.empty()) {
      std::vector<xmlNode*> alvos;
      if (uri[0] == '#') ComValor(raiz, uri.substr(1), false, alvos);
      if (alvos.empty() && uri[0] == '#') ComValor(raiz, uri.substr(1), true, alvos);
      // A reference that names no single element is left as it came.
      if (alvos.size() != 1) continue;
      apice = alvos.front() == raiz ? nullptr : alvos.front();
    }
    nossas.push_back({a, si, dv, sv, apice, apice ? Profundidade(apice) : 0});
  }
  // An element holding another signed element is digested after it.
  std::stable_sort(nossas.begin(), nossas.end(),
                   [](const auto& a, const auto& b) { return a.profundidade > b.profundidade; });

  std::vector<std::pair<xmlNode*, std::string>> trocas;
  for (const TAssinaturaNoLugar& a : nossas) {
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, doc.get(), a.signedInfo, 0, 0);
    const std::string textoSignedInfo(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                                      size_t(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    const TSSLDgst digest = DigestDaAssinatura(textoSignedInfo);
    RecusarDigestNaoXml(digest);
    const std::string valorDigest = FpDFeSSL.CalcHash(Canonico(doc.get(), a.apice, a.assinatura), digest,
                                                      TSSLHashOutput::outBase64, false);
    if (valorDigest == SemEspacos(Conteudo(a.digestValue))) continue;  // it stands where it was signed
    // A reference to the whole document made over a document that is now a
    // part of another: made again it would sign the whole message, over
    // every other signature of it.
    if (!a.apice)
      throw EZAVaDFeException("A assinatura em \"" +
                              std::string(reinterpret_cast<const char*>(a.assinatura->parent->name)) +
                              "\" nomeia o documento inteiro (URI vazio), mas foi feita sobre uma parte dele: não "
                              "seria verificável na mensagem enviada");
    xmlNodeSetContent(a.digestValue, reinterpret_cast<const xmlChar*>(valorDigest.c_str()));
    const std::string valor = FpDFeSSL.CalcHash(Canonico(doc.get(), a.signedInfo, nullptr), digest,
                                                TSSLHashOutput::outBase64, true);
    xmlNodeSetContent(a.signatureValue, reinterpret_cast<const xmlChar*>(valor.c_str()));
    trocas.emplace_back(a.digestValue, valorDigest);
    trocas.emplace_back(a.signatureValue, valor);
  }
  if (trocas.empty()) return conteudoXML;

  // The new values go into the text where the old ones stand, so that
  // nothing else of it changes.
  std::string texto = conteudoXML;
  for (const char* nome : {"DigestValue", "SignatureValue"}) {
    std::vector<xmlNode*> elementos;
    SemPrefixo(raiz, nome, elementos);
    size_t noTexto = 0;
    for (size_t p = texto.find(std::string("<") + nome + ">"); p != std::string::npos;
         p = texto.find(std::string("<") + nome + ">", p + 1))
      ++noTexto;
    for (const auto& [no, valor] : trocas) {
      if (!NomeIgual(no, nome)) continue;
      const auto i = std::find(elementos.begin(), elementos.end(), no);
      if (i == elementos.end() || noTexto != elementos.size())
        throw EZAVaDFeException(std::string("Erro ao refazer a assinatura no lugar: ") + nome +
                                " escrito de outra forma");
      TrocarConteudo(texto, nome, size_t(i - elementos.begin()), valor);
    }
  }
  return texto;
}

std::string TDFeSSLXmlSignLibXml2::MensagemFalhaLeitura(int, int, int, const std::string&) const {
  return kFalhaLeitura;
}

std::string TDFeSSLXmlSignLibXml2::MensagemFalhaValidacao(int codigo, const std::string& motivo) const {
  if (codigo == 0 && motivo.empty()) return "Erro indefinido, ao validar o Documento com o Schema";
  return std::to_string(codigo) + " - " + motivo;
}

bool TDFeSSLXmlSignLibXml2::Validar(const std::string& conteudoXML, const std::string& arqSchema,
                                    std::string& msgErro) {
  PrepararLibXml2();
  msgErro.clear();
  TErroLeitura erro;
  DocPtr doc = LerXml(conteudoXML, &erro);
  if (!doc || !xmlDocGetRootElement(doc.get())) {
    msgErro = MensagemFalhaLeitura(erro.codigo, erro.linha, erro.coluna, erro.motivo);
    return false;
  }
  TColetorErros coletor;
  xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(arqSchema.c_str());
  if (!pctxt) {
    msgErro = "Error: não foi possivel criar um contexto de validação para o Schema";
    return false;
  }
  xmlSchemaSetParserStructuredErrors(pctxt, ColetarErro, &coletor);
  xmlSchemaPtr schema = xmlSchemaParse(pctxt);
  xmlSchemaFreeParserCtxt(pctxt);
  if (!schema) {
    msgErro = "Erro: Schema inválido";
    return false;
  }
  xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema);
  if (!vctxt) {
    xmlSchemaFree(schema);
    msgErro = "Erro: Não foi possivel criar um contexto para o Schema";
    return false;
  }
  coletor = {};
  xmlSchemaSetValidStructuredErrors(vctxt, ColetarErro, &coletor);
  const int r = xmlSchemaValidateDoc(vctxt, doc.get());
  xmlSchemaFreeValidCtxt(vctxt);
  xmlSchemaFree(schema);
  if (r == 0) return true;
  msgErro = MensagemFalhaValidacao(coletor.codigo, coletor.mensagem);
  return false;
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const std::string& conteudoXML, std::string& msgErro,
                                                const std::string& infElement,
                                                const std::string& signatureNode, const std::string&,
                                                const std::string&, const std::string& idAttr) {
  PrepararLibXml2();
  msgErro.clear();
  struct TDescarregar {
    TDFeSSL& ssl;
    ~TDescarregar() { ssl.DescarregarCertificado(); }
  } descarregar{FpDFeSSL};
  auto falha = [&](TFalhaVerificacao tipo, const std::string& texto) {
    msgErro = TextoFalhaVerificacao(tipo, texto, signatureNode);
    return false;
  };

  DocPtr doc = LerXml(conteudoXML);
  if (!doc) return falha(TFalhaVerificacao::Leitura, kFalhaLeitura);
  xmlNode* raiz = xmlDocGetRootElement(doc.get());
  if (!raiz) return falha(TFalhaVerificacao::Leitura, "Erro: Falha ao localizar o nó Raiz");
  xmlNode* assinatura = AcharAssinatura(doc.get(), infElement);
  // Only what the signature value covers counts: the SignedInfo child of
  // the signature, its one Reference and that Reference's DigestValue.
  xmlNode* signedInfo = FilhoDSig(assinatura, "SignedInfo");
  xmlNode* reference = FilhoDSig(signedInfo, "Reference");
  xmlNode* digestValue = FilhoDSig(reference, "DigestValue");
  xmlNode* signatureValue = FilhoDSig(assinatura, "SignatureValue");
  if (!reference || !digestValue || !signedInfo || !signatureValue)
    return falha(TFalhaVerificacao::Assinatura, "Erro: Falha ao localizar o nó de Assinatura");
  const std::string uri = Atributo(reference, "URI");
  std::vector<std::string> outrasUris;
  UrisDeOutrasAssinaturas(raiz, assinatura, outrasUris);
  if (ContarDSig(signedInfo, "Reference") != 1 || ContarDSig(signedInfo, "DigestValue") != 1 ||
      ContarDSig(assinatura, "SignedInfo") != 1 || ContarDSig(assinatura, "Signature") != 1 ||
      !ReferenciasCobertas(raiz) || std::find(outrasUris.begin(), outrasUris.end(), uri) != outrasUris.end())
    return falha(TFalhaVerificacao::Conteudo,
                 "Assinatura com Reference, DigestValue ou Signature fora do seu SignedInfo");

  xmlBufferPtr buf = xmlBufferCreate();
  xmlNodeDump(buf, doc.get(), signedInfo, 0, 0);
  const std::string textoSignedInfo(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                                    size_t(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  const TSSLDgst digest = DigestDaAssinatura(textoSignedInfo);

  // The reference must point at the element that is digested, and only at it.
  const xmlNode* apice = nullptr;
  if (!uri.empty()) {
    const std::string atributo = idAttr.empty() ? "Id" : idAttr;
    const std::string id = uri[0] == '#' ? uri.substr(1) : uri;
    int total = 0;
    ContarIds(raiz, atributo, id, total);
    xmlNode* porNome =
        infElement.empty() ? AcharPorId(raiz, atributo, id) : AcharComId(raiz, NomeLocal(infElement), atributo, id);
    if (uri[0] != '#' || total != 1 || !porNome || Atributo(porNome, atributo) != id)
      return falha(TFalhaVerificacao::Conteudo, "Referência da assinatura (URI \"" + uri +
                                                    "\") não corresponde ao elemento \"" + infElement + "\"");
    apice = porNome == raiz ? nullptr : porNome;
  }
  // The readers must read what the signature covers.
  {
    const xmlNode* assinado = apice ? apice : raiz;
    const std::string nome = infElement.empty() || !apice ? std::string(reinterpret_cast<const char*>(assinado->name))
                                                          : NomeLocal(infElement);
    if (const std::string motivo = ForaDoAssinado(raiz, assinado, nome); !motivo.empty())
      return falha(TFalhaVerificacao::Conteudo, motivo);
  }
  const std::string dados = Canonico(doc.get(), apice, assinatura);

  std::string digestEsperado;
  ZAVaUtil::DecodificarBase64(Conteudo(digestValue), digestEsperado);
  if (digestEsperado.empty() || !FpDFeSSL.ValidarHash(dados, digest, digestEsperado, false))
    return falha(TFalhaVerificacao::Conteudo,
                 "DigestValue não confere. Conteúdo de \"" + infElement + "\" foi alterado");

  xmlNode* x509 = AcharDSig(assinatura, "X509Certificate");
  if (!x509) return falha(TFalhaVerificacao::SemCertificado, "");
  if (!FpDFeSSL.CarregarCertificadoPublico(SemQuebras(Conteudo(x509))))
    return falha(TFalhaVerificacao::ChavePublica, "");
  std::string valorAssinatura;
  ZAVaUtil::DecodificarBase64(Conteudo(signatureValue), valorAssinatura);
  if (valorAssinatura.empty() ||
      !FpDFeSSL.ValidarHash(Canonico(doc.get(), signedInfo, nullptr), digest, valorAssinatura, true))
    return falha(TFalhaVerificacao::Valor, "");
  return true;
}

std::string TDFeSSLXmlSignLibXml2::TextoFalhaVerificacao(TFalhaVerificacao, const std::string& texto,
                                                         const std::string&) const {
  return texto;
}

// ---- The MSXML choices -------------------------------------------------------

std::string TDFeSSLXmlSignMsXml::MensagemFalhaLeitura(int codigo, int linha, int coluna,
                                                      const std::string& motivo) const {
  return "Não foi possível carregar o arquivo.\r\nErr: " + std::to_string(codigo) +
         ", Lin: " + std::to_string(linha) + ", Pos: " + std::to_string(coluna) + " - " + motivo;
}

std::string TDFeSSLXmlSignMsXml::MensagemFalhaValidacao(int, const std::string& motivo) const {
  return motivo;
}

std::string TDFeSSLXmlSignMsXml::TextoFalhaVerificacao(TFalhaVerificacao tipo, const std::string& texto,
                                                       const std::string& signatureNode) const {
  switch (tipo) {
    case TFalhaVerificacao::Leitura: return "Não foi possível carregar o arquivo.";
    case TFalhaVerificacao::Assinatura:
      return "Não foi possível ler o nó de Assinatura (" +
             (signatureNode.empty() ? std::string(".//ds:Signature") : signatureNode) + ")";
    case TFalhaVerificacao::SemCertificado: return "Erro ao ler <X509Data> da Assinatura";
    case TFalhaVerificacao::ChavePublica: return "Erro obter a Chave Publica de <X509Certificate>";
    case TFalhaVerificacao::Conteudo: return "Erro ao verificar assinatura do arquivo: " + texto;
    case TFalhaVerificacao::Valor: return "Erro ao verificar assinatura do arquivo: SignatureValue não confere";
  }
  return texto;
}

std::string TDFeSSLXmlSignMsXmlCapicom::Assinar(const std::string& conteudoXML,
                                                const std::string& docElement,
                                                const std::string& infElement,
                                                const std::string& signatureNode,
                                                const std::string& selectionNamespaces,
                                                const std::string& idSignature,
                                                const std::string& idAttr) {
  if (!dynamic_cast<TDFeCapicom*>(&FpDFeSSL.SSLCryptClass()))
    throw EZAVaDFeException("Erro de configuração. SSLCryptClass não é TDFeCapicom");
  return TDFeSSLXmlSignMsXml::Assinar(conteudoXML, docElement, infElement, signatureNode,
                                      selectionNamespaces, idSignature, idAttr);
}
