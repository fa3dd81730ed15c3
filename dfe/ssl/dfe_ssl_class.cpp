#include "dfe/ssl/dfe_ssl_class.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "dfe/base/dfe_auxiliar.h"
#include "dfe/base/zava_dfe_exception.h"
#include "dfe/base/zava_dfe_util.h"
#include "dfe/doc/zava_validador.h"
#include "dfe/ssl/dfe_ssl.h"
#include "helpers/date_time.h"
#include "helpers/segredo.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "platform/files/file_replacement.h"

using enum TSSLDgst;
using enum TSSLTipoCertificado;

namespace {

// 0-based position of `alvo` in `texto` from `inicio`, npos when absent.
size_t Achar(std::string_view texto, std::string_view alvo, size_t inicio = 0) {
  return texto.find(alvo, inicio);
}


std::string Formatar(std::string_view padrao, std::string_view argumento) {
  std::string r(padrao);
  const size_t i = r.find("%s");
  if (i != std::string::npos) r.replace(i, 2, argumento);
  return r;
}

bool ComecaComHttps(std::string_view url) {
  if (url.size() < 8) return false;
  std::string p(url.substr(0, 8));
  for (char& c : p) c = char(std::tolower(static_cast<unsigned char>(c)));
  return p == "https://";
}

// The text of the first element of that local name (any prefix), or nothing.
std::optional<std::string> ElementoLocal(std::string_view texto, std::string_view nome) {
  for (size_t i = texto.find(nome); i != std::string_view::npos; i = texto.find(nome, i + 1)) {
    size_t a = i;
    while (a > 0 && texto[a - 1] != '<' && texto[a - 1] != '/' && texto[a - 1] != '>' &&
           !std::isspace(static_cast<unsigned char>(texto[a - 1])))
      --a;
    if (a == 0 || texto[a - 1] != '<') continue;
    const size_t depois = i + nome.size();
    if (depois >= texto.size() || (texto[depois] != '>' && texto[depois] != ' ' && texto[depois] != '/')) continue;
    const size_t inicio = texto.find('>', depois);
    if (inicio == std::string_view::npos || texto[inicio - 1] == '/') return std::string();
    const size_t fim = texto.find("</", inicio);
    if (fim == std::string_view::npos) return std::nullopt;
    return std::string(texto.substr(inicio + 1, fim - inicio - 1));
  }
  return std::nullopt;
}

// "Falha SOAP: code - text" of a SOAP 1.1 or 1.2 fault in the body; empty
// when the body holds none.
std::string MensagemFalhaSoap(std::string_view corpo) {
  const size_t falha = corpo.find("Fault>");
  if (falha == std::string_view::npos) return {};
  const std::string_view resto = corpo.substr(corpo.rfind('<', falha));
  auto codigo = ElementoLocal(resto, "faultcode");
  if (!codigo) codigo = ElementoLocal(resto, "Value");
  auto texto = ElementoLocal(resto, "faultstring");
  if (!texto) texto = ElementoLocal(resto, "Text");
  if (!codigo && !texto) return {};
  // The host reads the texts, not their XML: references, entities and CDATA decoded.
  return "Falha SOAP: " + DFeAuxiliar::DecodificarTextoXml(codigo.value_or("")) + " - " +
         DFeAuxiliar::DecodificarTextoXml(texto.value_or(""));
}

// UseCertificateHTTP off for the duration, restored also after a failure.
struct TSemCertificadoHttp {
  TDFeSSL& ssl;
  bool antes = ssl.UseCertificateHTTP;
  explicit TSemCertificadoHttp(TDFeSSL& s) : ssl(s) { ssl.UseCertificateHTTP = false; }
  ~TSemCertificadoHttp() { ssl.UseCertificateHTTP = antes; }
};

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

std::string TDadosCertificado::GetCNPJFromSubjectName(std::string_view subjectName) {
  size_t p = Achar(subjectName, "CN=");
  if (p == std::string_view::npos) return {};
  size_t dp = Achar(subjectName, ":", p);
  if (dp == std::string_view::npos) return {};
  std::string numero = ZAVaUtil::SomenteDigitos(subjectName.substr(dp + 1, 14));
  if (!ZAVaValidador::ErroCNPJ(numero).empty() && !ZAVaValidador::ErroCPF(numero).empty()) return {};
  return numero;
}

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
  return std::string(tv::Trim(issuerName.substr(p + 3, e - (p + 3))));
}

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

void TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX() {
  const std::string arquivo = FpDFeSSL.ArquivoPFX();
  std::error_code ec;
  if (arquivo.empty() || !std::filesystem::is_regular_file(arquivo, ec))
    throw EZAVaDFeException("Arquivo: " + arquivo + " não encontrado");
  std::ifstream f(arquivo, std::ios::binary);
  if (!f) throw EZAVaDFeException("Arquivo: " + arquivo + " não encontrado");
  std::string dados((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  FpDFeSSL.SetDadosPFX(dados);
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
  FCertificadoLido = true;
}

void TDFeSSLCryptClass::CarregarCertificadoSeNecessario() {
  if (!FCertificadoLido) CarregarCertificado();
}

void TDFeSSLCryptClass::CarregarSeSemDados() {
  if (FDadosCertificado->NumeroSerie.empty()) CarregarCertificadoSeNecessario();
}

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

void TDFeSSLHttpClass::ConfigurarHTTP() {
  DataResp.clear();
  HTTPResultCode = 0;
  InternalErrorCode = 0;
}

void TDFeSSLHttpClass::Clear() {
  Requisicao = {};
  DataResp.clear();
  HeaderResp.Clear();
  HTTPResultCode = 0;
  InternalErrorCode = 0;
  SoapAction.clear();
  MimeType.clear();
}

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
  size_t p = conteudoXML.rfind(fim);
  if (p == std::string::npos) throw EZAVaDFeException("Não encontrei final do elemento: " + fim);
  return conteudoXML.substr(0, p) +
         ZAVaDFeUtil::MontarModeloAssinatura(uri, addX509Data, idSignature, FpDFeSSL.SSLDgst) +
         conteudoXML.substr(p);
}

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

// ---- the transport: the send and the PFX download by URL ---------------------

std::string TDFeSSLHttpClass::Enviar(tv::http::TRequisicao requisicao, const std::string& soapAction,
                                     const std::string& mimeType) {
  // Text is UTF-8 inside and on the wire: the body goes as given.
  const std::string metodo = requisicao.Corpo.empty() ? "GET" : "POST";
  // Kept for the failure text: the request itself moves down.
  const std::string url = requisicao.Url;
  Requisicao = std::move(requisicao);
  SoapAction = soapAction;
  MimeType = mimeType;
  std::string causa;
  bool falhou = false;
  try {
    HTTPMethod(metodo, url);
  } catch (const Exception& e) {
    falhou = true;
    causa = e.Message();
  } catch (const std::exception& e) {
    falhou = true;
    causa = e.what();
  }
  if (!falhou && (HTTPResultCode < 200 || HTTPResultCode > 202)) {
    std::string falha = MensagemFalhaSoap(DataResp);
    if (!falha.empty()) throw EZAVaDFeFalhaSoap(std::move(falha), DataResp);
  }
  if (falhou || HTTPResultCode < 200 || HTTPResultCode > 202) {
    std::string desc = LastErrorDesc();
    // Without a transport text the caught failure says what went wrong.
    if (desc.empty()) desc = causa;
    // One line per fact, and no empty last line when nothing more is known.
    throw EZAVaDFeException::CreateDef("Erro Interno: " + std::to_string(InternalErrorCode) +
                                       "\r\nErro HTTP: " + std::to_string(HTTPResultCode) + "\r\nURL: " + url +
                                       (tv::Trim(desc).empty() ? std::string() : "\r\n" + desc));
  }
  // Handed over, not copied: an answer may be tens of megabytes.
  return std::move(DataResp);
}

void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX() {
  const std::string arquivo = FpDFeSSL.ArquivoPFX();
  const std::string url = FpDFeSSL.URLPFX();
  // The file carries the private key: it travels only over verified https.
  if (!ComecaComHttps(url))
    throw EZAVaDFeException::CreateDef("Certificado de " + url + " recusado: o endereço deve usar https");
  std::string cnpjAtual;
  std::error_code ec;
  if (!arquivo.empty() && std::filesystem::is_regular_file(arquivo, ec)) {
    CarregarCertificadoDeArquivoPFX();
    LerInfoCertificadoCarregado();
    cnpjAtual = FDadosCertificado->CNPJ;
    const double dias = std::floor(FDadosCertificado->DataVenc) - std::floor(tv::Date());
    struct stat st {};
    const bool deHoje =
        ::stat(arquivo.c_str(), &st) == 0 &&
        std::floor(tv::UnixToDateTimeLocal(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)) >= std::floor(tv::Date());
    if (dias > 15 || deHoje) return;
  }
  // A failed or refused download leaves the sources as they were, so that a
  // refused certificate is never loaded later from the data it left behind.
  auto restaurar = [&] {
    DescarregarCertificado();
    FpDFeSSL.SetArquivoPFX(arquivo);
    FpDFeSSL.SetURLPFX(url);
  };
  const std::string invalido = Formatar("Certificado obtido de %s é inválido", url);
  std::string corpo;
  try {
    {
      TSemCertificadoHttp sem(FpDFeSSL);
      corpo = FpDFeSSL.HTTPGet(url);
    }
    const int status = FpDFeSSL.SSLHttpClass().HTTPResultCode;
    if (status < 200 || status > 202)
      throw EZAVaDFeException::CreateDef("Http erro " + std::to_string(status) +
                                         ", baixando Certificado de " + url);
    if (corpo.empty()) throw EZAVaDFeException::CreateDef(invalido);
    try {
      FpDFeSSL.SetDadosPFX(corpo);
      DescarregarCertificado();
      CarregarCertificadoDeDadosPFX();
    } catch (const std::exception&) {
      throw EZAVaDFeException::CreateDef(invalido);
    }
    // Checked before the copy is kept: the company of the cached copy, or
    // the one configured, and the dates.
    if (!cnpjAtual.empty() && FDadosCertificado->CNPJ != cnpjAtual)
      throw EZAVaDFeException::CreateDef(
          Formatar("CNPJ do Certificado obtido de %s é diferente do CNPJ atual", url));
    if (!FpDFeSSL.CNPJEsperado.empty()) FpDFeSSL.ValidarCNPJCertificado(FpDFeSSL.CNPJEsperado);
    FpDFeSSL.VerificarValidadeCertificado(tv::Now());
  } catch (...) {
    restaurar();
    throw;
  }
  if (!arquivo.empty()) {
    std::filesystem::create_directories(std::filesystem::path(arquivo).parent_path(), ec);
    tv::files::ReplaceFile(arquivo, corpo, {.Mode = 0600, .ExactMode = true, .KeepTargetMode = false});
  }
}
