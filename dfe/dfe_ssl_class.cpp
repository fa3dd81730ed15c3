/*
 * Extracts the holder and issuer from certificate names, loads the configured certificate on first
 * use and prepares XML for signing. The classes are bases working on one TDFeSSL, which supplies
 * the settings; operations a base cannot do throw with the class name. A certificate load empties
 * the old data, picks one source, reads the certificate's details and only then marks it as read,
 * and the Cert getters start that load themselves. On the HTTP side the request is filled first
 * and HTTPMethod then runs it.
 */
#include "dfe/dfe_ssl_class.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "dfe/dfe_ssl.h"
#include "dfe/zava_dfe_exception.h"
#include "dfe/zava_dfe_util.h"
#include "dfe/zava_validador.h"
#include "helpers/segredo.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"

using enum TSSLDgst;
using enum TSSLTipoCertificado;

namespace {

// 0-based position of `alvo` in `texto` from `inicio`, npos when absent.
size_t Achar(std::string_view texto, std::string_view alvo, size_t inicio = 0) {
  return texto.find(alvo, inicio);
}

}  // namespace

// ---- TDadosCertificado -------------------------------------------------------

void TDadosCertificado::Clear() {
  NumeroSerie.clear();
  Certificadora.clear();
  DataVenc = 0;
  DataInicio = 0;
  RazaoSocial.clear();
  CNPJ.clear();
  Tipo = tpcDesconhecido;
  DERBase64.clear();
  ThumbPrint.clear();
  // The names must go together with the fields taken from them: SetSubjectName and SetIssuerName
  // return early on an equal name, so a name left here would keep those fields empty when the same
  // certificate is loaded again.
  FSubjectName.clear();
  FIssuerName.clear();
}

void TDadosCertificado::SetSubjectName(const std::string& valor) {
  if (valor == FSubjectName) return;
  FSubjectName = valor;
  RazaoSocial = GetRazaoSocialFromSubjectName(valor);
  CNPJ = GetCNPJFromSubjectName(valor);
}

void TDadosCertificado::SetIssuerName(const std::string& valor) {
  if (valor == FIssuerName) return;
  FIssuerName = valor;
  Certificadora = GetCertificadoraFromIssuerName(valor);
}

// Reads the number that follows the first ":" after "CN=". Returns empty when either mark is
// missing or when the digits are neither a valid CNPJ nor a valid CPF.
std::string TDadosCertificado::GetCNPJFromSubjectName(std::string_view subjectName) {
  size_t p = Achar(subjectName, "CN=");
  if (p == std::string_view::npos) return {};
  size_t dp = Achar(subjectName, ":", p);
  if (dp == std::string_view::npos) return {};
  // Fourteen characters hold a whole CNPJ. A CPF has eleven digits, so the cut may take in what
  // follows: "12345678909,O=" is reduced to "12345678909".
  std::string numero = ZAVaUtil::SomenteDigitos(subjectName.substr(dp + 1, 14));
  // The validators answer with an error text, so empty means valid; the number is dropped only
  // when both complain.
  if (!ZAVaValidador::ErroCNPJ(numero).empty() && !ZAVaValidador::ErroCPF(numero).empty()) return {};
  return numero;
}

// Takes the text after "CN=" up to the first ":", or up to a "," when there is no colon, or else
// to the end. "CN=EMPRESA X:12345678000195,C=BR" gives "EMPRESA X".
std::string TDadosCertificado::GetRazaoSocialFromSubjectName(std::string_view subjectName) {
  size_t p = Achar(subjectName, "CN=");
  if (p == std::string_view::npos) return {};
  size_t e = Achar(subjectName, ":", p);
  if (e == std::string_view::npos) e = Achar(subjectName, ",", p);
  if (e == std::string_view::npos) e = subjectName.size();
  return std::string(subjectName.substr(p + 3, e - (p + 3)));
}

std::string TDadosCertificado::GetCertificadoraFromIssuerName(std::string_view issuerName) {
  size_t p = Achar(issuerName, "CN=");
  if (p == std::string_view::npos) return {};
  size_t e = Achar(issuerName, "RFB", p);
  if (e == std::string_view::npos) e = Achar(issuerName, ",", p);
  if (e == std::string_view::npos) e = issuerName.size();
  // Cutting before "RFB" leaves a blank at the end, hence the trim: "CN=AC EXEMPLO RFB G5,C=BR"
  // gives "AC EXEMPLO".
  return std::string(tv::Trim(issuerName.substr(p + 3, e - (p + 3))));
}

// Throws on every call, which is why callers that declare a result have no return after it.
void RaiseNaoSuportado(std::string_view operacao, std::string_view classe) {
  throw EZAVaDFeException("\"" + std::string(operacao) + "\" não suportado em: " + std::string(classe));
}

// ---- TDFeSSLCryptClass -------------------------------------------------------

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL& ssl)
    : FpDFeSSL(ssl),
      FDadosCertificado(std::make_unique<TDadosCertificado>()),
      FListaCertificados(std::make_unique<TListaCertificados>()) {}

TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

std::string TDFeSSLCryptClass::CertPFXData() { return FpDFeSSL.DadosPFX(); }

// Reads the whole file and hands its bytes to the facade, because CarregarCertificadoDeDadosPFX
// takes no argument. The certificate's details are not read here; the caller does that with
// LerInfoCertificadoCarregado.
void TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX() {
  const std::string arquivo = FpDFeSSL.ArquivoPFX();
  std::error_code ec;
  // With the error_code form a failing file system query counts as "not found" and raises the same
  // exception as a missing file.
  if (arquivo.empty() || !std::filesystem::is_regular_file(arquivo, ec))
    throw EZAVaDFeException("Arquivo: " + arquivo + " não encontrado");
  std::ifstream f(arquivo, std::ios::binary);
  if (!f) throw EZAVaDFeException("Arquivo: " + arquivo + " não encontrado");
  std::string dados((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  FpDFeSSL.SetDadosPFX(dados);
  // Must stay after SetDadosPFX, which still needs the bytes; the loader below does not use this
  // buffer.
  ZAVaUtil::LimparMemoria(dados.data(), dados.size());
  CarregarCertificadoDeDadosPFX();
}

void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX() {
  throw EZAVaDFeException("\"CarregarCertificadoDeDadosPFX\" não implementado em: " + ClassName());
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie() {
  RaiseNaoSuportado("CarregarCertificadoDeNumeroSerie", ClassName());
}

void TDFeSSLCryptClass::Clear() {
  FDadosCertificado->Clear();
  FListaCertificados->Clear();
}

std::string TDFeSSLCryptClass::CalcHash(std::istream&, TSSLDgst, bool) {
  RaiseNaoSuportado("CalcHash", ClassName());
}

bool TDFeSSLCryptClass::ValidarHash(std::istream&, TSSLDgst, const std::string&, bool) {
  RaiseNaoSuportado("ValidarHash", ClassName());
}

// Clear empties the data but leaves FCertificadoLido alone. Resetting the flag is what lets
// CarregarCertificadoSeNecessario load again.
void TDFeSSLCryptClass::DescarregarCertificado() {
  Clear();
  FCertificadoLido = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado() {
  RaiseNaoSuportado("SelecionarCertificado", ClassName());
}

void TDFeSSLCryptClass::LerCertificadosStore() { RaiseNaoSuportado("LerCertificadosStore", ClassName()); }

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string&) {
  RaiseNaoSuportado("CarregarCertificadoPublico", ClassName());
}

// Loads from the first source that is set, in the order URL, data, file, serial number; the others
// are then ignored, and a failure does not fall through to the next one.
void TDFeSSLCryptClass::CarregarCertificado() {
  DescarregarCertificado();
  Clear();
  if (!FpDFeSSL.URLPFX().empty())
    CarregarCertificadoDeURLPFX();
  else if (!FpDFeSSL.DadosPFX().empty())
    CarregarCertificadoDeDadosPFX();
  else if (!FpDFeSSL.ArquivoPFX().empty())
    CarregarCertificadoDeArquivoPFX();
  else if (!FpDFeSSL.NumeroSerie().empty())
    CarregarCertificadoDeNumeroSerie();
  else
    throw EZAVaDFeException("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
  LerInfoCertificadoCarregado();
  // Set last, so that a load that threw leaves the flag false and the next use tries again.
  FCertificadoLido = true;
}

void TDFeSSLCryptClass::CarregarCertificadoSeNecessario() {
  if (!FCertificadoLido) CarregarCertificado();
}

// An empty serial number stands for "no data yet". If a certificate was read but gave no serial
// number, the flag still prevents a reload on each getter call.
void TDFeSSLCryptClass::CarregarSeSemDados() {
  if (FDadosCertificado->NumeroSerie.empty()) CarregarCertificadoSeNecessario();
}

// These getters may load the certificate, so even a plain read can throw when no source is set or
// the load fails.
std::string TDFeSSLCryptClass::CertNumeroSerie() { CarregarSeSemDados(); return FDadosCertificado->NumeroSerie; }
std::string TDFeSSLCryptClass::CertIssuerName() { CarregarSeSemDados(); return FDadosCertificado->IssuerName(); }
std::string TDFeSSLCryptClass::CertCertificadora() { CarregarSeSemDados(); return FDadosCertificado->Certificadora; }
TDateTime TDFeSSLCryptClass::CertDataVenc() { CarregarSeSemDados(); return FDadosCertificado->DataVenc; }
std::string TDFeSSLCryptClass::CertSubjectName() { CarregarSeSemDados(); return FDadosCertificado->SubjectName(); }
std::string TDFeSSLCryptClass::CertRazaoSocial() { CarregarSeSemDados(); return FDadosCertificado->RazaoSocial; }
std::string TDFeSSLCryptClass::CertCNPJ() { CarregarSeSemDados(); return FDadosCertificado->CNPJ; }
TSSLTipoCertificado TDFeSSLCryptClass::CertTipo() { CarregarSeSemDados(); return FDadosCertificado->Tipo; }

// ---- TDFeSSLHttpClass --------------------------------------------------------

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL& ssl) : FpDFeSSL(ssl) { Clear(); }

TDFeSSLHttpClass::~TDFeSSLHttpClass() = default;

// Resets only the previous answer. Requisicao, SoapAction and MimeType stay, since Enviar has
// already filled them for the coming request.
void TDFeSSLHttpClass::ConfigurarHTTP() {
  DataResp.clear();
  HTTPResultCode = 0;
  InternalErrorCode = 0;
}

void TDFeSSLHttpClass::Clear() {
  // HTTPGet and HTTPPost call Clear first, so the body and headers of an earlier request are not
  // sent again.
  Requisicao = {};
  DataResp.clear();
  HeaderResp.Clear();
  HTTPResultCode = 0;
  InternalErrorCode = 0;
  SoapAction.clear();
  MimeType.clear();
}

// Overwrites only the method and the address; body and headers must already be in Requisicao.
void TDFeSSLHttpClass::HTTPMethod(const std::string& metodo, const std::string& url) {
  Requisicao.Metodo = metodo;
  Requisicao.Url = url;
  Execute();
}

// ---- TDFeSSLXmlSignClass -----------------------------------------------------

std::string TDFeSSLXmlSignClass::Assinar(const std::string&, const std::string&, const std::string&,
                                         const std::string&, const std::string&, const std::string&,
                                         const std::string&) {
  throw EZAVaDFeException(ClassName() + ".Assinar, não implementado");
}

bool TDFeSSLXmlSignClass::Validar(const std::string&, const std::string&, std::string&) {
  RaiseNaoSuportado("Validar", ClassName());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const std::string&, std::string&, const std::string&,
                                              const std::string&, const std::string&,
                                              const std::string&, const std::string&) {
  RaiseNaoSuportado("ValidarAssinatura", ClassName());
}

std::string TDFeSSLXmlSignClass::InserirModeloAssinatura(const std::string& conteudoXML,
                                                         bool addX509Data,
                                                         const std::string& docElement,
                                                         const std::string& idSignature,
                                                         const std::string& idAttr) {
  const std::string uri = ZAVaDFeUtil::LocalizarURI(conteudoXML, docElement, idAttr);
  const std::string fim = "</" + docElement + ">";
  // The last closing tag is the one wanted, so the signature becomes the last child of docElement
  // even if the same name closes earlier. The match is exact: a prefix in the XML must also be in
  // docElement.
  size_t p = conteudoXML.rfind(fim);
  if (p == std::string::npos) throw EZAVaDFeException("Não encontrei final do elemento: " + fim);
  return conteudoXML.substr(0, p) +
         ZAVaDFeUtil::MontarModeloAssinatura(uri, addX509Data, idSignature, FpDFeSSL.SSLDgst) +
         conteudoXML.substr(p);
}

// Works on a copy, in four steps. Steps 3 and 4 start from the last SignatureValue, so with
// several signatures the certificates of the earlier ones are kept; without any, only the first
// two steps have an effect.
std::string TDFeSSLXmlSignClass::NormalizarXmlAssinado(const std::string& conteudoXML,
                                                       const std::string& certificado) {
  std::string xml = conteudoXML;
  // 1. A first declaration that is not UTF-8 goes.
  if (!ZAVaUtil::TemDeclaracaoUtf8(ZAVaUtil::ObterDeclaracaoXml(xml)))
    xml = ZAVaUtil::RetirarDeclaracaoXml(xml);
  // 2. No line breaks.
  std::string sem;
  sem.reserve(xml.size());
  for (char c : xml)
    if (c != '\n' && c != '\r') sem += c;
  xml.swap(sem);
  // 3. The certificate element.
  const size_t sv = xml.rfind("<SignatureValue>");
  if (sv != std::string::npos) {
    if (!certificado.empty()) {
      auto trocar = [&](const std::string& abre, const std::string& fecha,
                        const std::string& conteudo) {
        // Replaces all that lies between the first opening tag after the signature value and the
        // last closing tag. Returns false with the text unchanged when a tag is missing or they
        // are out of order, so the caller can try KeyInfo instead.
        size_t a = xml.find(abre, sv);
        size_t f = xml.rfind(fecha);
        if (a == std::string::npos || f == std::string::npos || f < a) return false;
        size_t ini = a + abre.size();
        xml.replace(ini, f - ini, conteudo);
        return true;
      };
      const std::string x509 = "<X509Certificate>" + certificado + "</X509Certificate>";
      if (!trocar("<X509Data>", "</X509Data>", x509))
        trocar("<KeyInfo>", "</KeyInfo>", "<X509Data>" + x509 + "</X509Data>");
    } else {
      size_t primeiro = xml.find("<X509Certificate>", sv);
      size_t ultimo = xml.rfind("<X509Certificate>");
      // Erasing from the first opening tag to the last one keeps only the final certificate: of A,
      // B and C, C stays. With a single one both positions are equal and nothing is erased.
      if (primeiro != std::string::npos && ultimo > primeiro) xml.erase(primeiro, ultimo - primeiro);
    }
  }
  // 4. No blanks between the signature value and the end of KeyInfo.
  const size_t sv2 = xml.rfind("<SignatureValue>");
  if (sv2 != std::string::npos) {
    size_t ki = xml.find("</KeyInfo>", sv2);
    if (ki != std::string::npos) {
      std::string meio;
      for (size_t i = sv2; i < ki; ++i)
        if (xml[i] != ' ') meio += xml[i];
      xml.replace(sv2, ki - sv2, meio);
    }
  }
  return xml;
}

// Reads the name after "#" in the SignatureMethod, not the DigestMethod. Two namespaces are tried
// because rsa-sha1 belongs to the older one and rsa-sha256 and rsa-sha512 to the newer. An
// Algorithm ending in "#rsa-sha256" gives dgstSHA256; rsa-sha384 throws.
TSSLDgst TDFeSSLXmlSignClass::DigestDaAssinatura(const std::string& conteudoXML) {
  auto fragmento = [&](const std::string& ns) {
    return ZAVaUtil::TextoEntreMarcadores(conteudoXML, "SignatureMethod Algorithm=\"" + ns + "#",
                                          "\"", false);
  };
  std::string f = fragmento("http://www.w3.org/2000/09/xmldsig");
  if (f.empty()) f = fragmento("http://www.w3.org/2001/04/xmldsig-more");
  f = tv::LowerAscii(f);
  if (f.empty())
    throw EZAVaDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
  if (f == "rsa-sha1") return dgstSHA1;
  if (f == "rsa-sha256") return dgstSHA256;
  if (f == "rsa-sha512") return dgstSHA512;
  throw EZAVaDFeException("Digest Algorithm, \"" + f + "\" não suportado");
}
