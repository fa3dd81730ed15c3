/*
 * Holds the settings and certificate source of the facade and hands the work to three replaceable
 * back-ends: one for certificates and hashes, one for HTTPS, one for XML signatures. A change of
 * source or password unloads the loaded certificate, so that later work does not go on with the
 * old one. Sends load the certificate first if needed and then run under FHttpSendCriticalSection,
 * either on the caller's thread or on a send thread that shares this lock. The text, list and file
 * forms of the hash functions all end in the stream form.
 */
#include "dfe/ssl/dfe_ssl.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "dfe/base/zava_dfe_exception.h"
#include "dfe/doc/zava_validador.h"
#include "dfe/ssl/zava_win_req_resp.h"
#include "dfe/ssl/dfe_send_thread.h"
#include "dfe/ssl/dfe_ssl_http_curl.h"
#include "dfe/ssl/dfe_ssl_openssl.h"
#include "dfe/ssl/dfe_xmlsign_libxml2.h"
#include "helpers/base64.h"
#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"

namespace {

// An unset variable and an empty one both give an empty path.
std::filesystem::path CaDoAmbiente() {
  const char* ca = std::getenv("POMERIX_CA_FILE");
  return ca && *ca ? std::filesystem::path(ca) : std::filesystem::path();
}

}  // namespace

// Clear builds the three neutral back-ends, so their pointers are set from construction on. The
// mutex is held by shared_ptr because send threads keep it and may outlive this object.
TDFeSSL::TDFeSSL() : CaFile(CaDoAmbiente()), FHttpSendCriticalSection(std::make_shared<std::mutex>()) {
  Clear();
}

TDFeSSL::~TDFeSSL() {
  ZAVaUtil::LimparMemoria(FDadosPFX.data(), FDadosPFX.size());  // it holds the private key
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  // The back-ends were built on *this, so they are released while the other members still exist.
  FSSLCryptClass.reset();
  FSSLHttpClass.reset();
  FSSLXmlSignClass.reset();
}

// Returns to the settings of a new object, with no certificate source and neutral back-ends.
// CaFile and the callbacks keep their values.
void TDFeSSL::Clear() {
  FArquivoPFX.clear();
  // Done before clear(), which only sets the length to zero and can leave the old bytes in the
  // buffer.
  ZAVaUtil::LimparMemoria(FDadosPFX.data(), FDadosPFX.size());
  FDadosPFX.clear();
  FURLPFX.clear();
  FNumeroSerie.clear();
  ProxyHost.clear();
  ProxyPort.clear();
  ProxyUser.clear();
  ProxyPass.clear();
  FSenha.Limpar();
  TimeOut = 5000;
  TimeOutPorThread = false;
  NameSpaceURI.clear();
  SSLType = TSSLType::LT_all;
  SSLDgst = TSSLDgst::dgstSHA1;
  StoreLocation = TSSLStoreLocation::slCurrentUser;
  StoreName = "My";
  UseCertificateHTTP = true;
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  // Each choice and its back-end object must change together: the setters return at once when the
  // choice is unchanged, so a mismatch would keep the wrong back-end in use.
  FSSLCryptLib = TSSLCryptLib::cryNone;
  FSSLHttpLib = TSSLHttpLib::httpNone;
  FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
  FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
  FSSLHttpClass = CriarSSLHttpClass(TSSLHttpLib::httpNone, *this);
  FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
}

// ---- Back-ends ---------------------------------------------------------------

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib valor) {
  // Choosing the same library again keeps the loaded certificate; a real change unloads it, and
  // the new back-end starts without one.
  if (valor == FSSLCryptLib) return;
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  FSSLCryptClass.reset();
  switch (valor) {
    case TSSLCryptLib::cryOpenSSL: FSSLCryptClass = std::make_unique<TDFeOpenSSL>(*this); break;
    case TSSLCryptLib::cryCapicom: FSSLCryptClass = std::make_unique<TDFeCapicom>(*this); break;
    case TSSLCryptLib::cryWinCrypt: FSSLCryptClass = std::make_unique<TDFeWinCrypt>(*this); break;
    default: FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this); break;
  }
  FSSLCryptLib = valor;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib valor) {
  if (valor == FSSLHttpLib) return;
  FSSLHttpClass.reset();
  FSSLHttpLib = valor;  // stored first: the back-end reads it to choose its engine
  FSSLHttpClass = CriarSSLHttpClass(valor, *this);
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib valor) {
  if (valor == FSSLXmlSignLib) return;
  // The previous back-end and its choice stay in place.
  if (valor == TSSLXmlSignLib::xsXmlSec)
    throw EZAVaDFeException("Suporte a \"xsXmlSec\" foi desativado nesta compilação");
  FSSLXmlSignClass.reset();
  switch (valor) {
    case TSSLXmlSignLib::xsMsXml: FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignMsXml>(*this); break;
    case TSSLXmlSignLib::xsMsXmlCapicom:
      FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignMsXmlCapicom>(*this);
      break;
    case TSSLXmlSignLib::xsLibXml2: FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignLibXml2>(*this); break;
    default: FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this); break;
  }
  FSSLXmlSignLib = valor;
}

// ---- Certificate sources -------------------------------------------------------

void TDFeSSL::DescarregarSeLido() {
  // The next use then has to load from the source that is now set.
  if (CertificadoLido()) DescarregarCertificado();
}

// A path replaces a serial number and raw PFX bytes but leaves FURLPFX alone, just as SetURLPFX
// leaves the path, so a path and a URL can be set together. An empty value clears only the path.
void TDFeSSL::SetArquivoPFX(const std::string& valor) {
  if (valor == FArquivoPFX) return;
  FArquivoPFX = valor;
  if (!valor.empty()) {
    FNumeroSerie.clear();
    FDadosPFX.clear();
  }
  DescarregarSeLido();
}

// Raw bytes exclude each of the other sources: path, URL and serial number. An empty value clears
// the bytes and leaves the others as they are.
void TDFeSSL::SetDadosPFX(const std::string& valor) {
  if (valor == FDadosPFX) return;
  ZAVaUtil::LimparMemoria(FDadosPFX.data(), FDadosPFX.size());
  FDadosPFX = valor;
  if (!valor.empty()) {
    FArquivoPFX.clear();
    FURLPFX.clear();
    FNumeroSerie.clear();
  }
  DescarregarSeLido();
}

void TDFeSSL::SetURLPFX(const std::string& valor) {
  if (valor == FURLPFX) return;
  FURLPFX = valor;
  if (!valor.empty()) {
    FNumeroSerie.clear();
    FDadosPFX.clear();
  }
  DescarregarSeLido();
}

void TDFeSSL::SetNumeroSerie(const std::string& valor) {
  // Compared before the text is normalised, so giving the same serial with spaces again still
  // unloads the certificate.
  if (valor == FNumeroSerie) return;
  std::string n;
  for (char c : valor)
    if (c != ' ') n += c;
  FNumeroSerie = std::string(tv::Trim(tv::UpperAscii(n)));
  // Decided on the normalised text: a serial of spaces alone counts as empty and leaves the other
  // sources in place.
  if (!FNumeroSerie.empty()) {
    FArquivoPFX.clear();
    FDadosPFX.clear();
    FURLPFX.clear();
  }
  DescarregarSeLido();
}

void TDFeSSL::SetSenha(std::string_view valor) {
  if (FSenha == valor) return;
  FSenha.Atribuir(valor);
  DescarregarSeLido();
}

// ---- Signatures and schemas ------------------------------------------------------

std::string TDFeSSL::Assinar(const std::string& conteudoXML, const std::string& docElement,
                             const std::string& infElement, const std::string& signatureNode,
                             const std::string& selectionNamespaces,
                             const std::string& idSignature, const std::string& idAttr) {
  // Remembered before signing, because the signed text may come back with another declaration or
  // with none. Only a UTF-8 declaration is kept.
  const std::string declaracao =
      ZAVaUtil::TemDeclaracaoUtf8(conteudoXML) ? ZAVaUtil::ObterDeclaracaoXml(conteudoXML) : "";
  // The hook works on a copy. If it changes the text, its result is final: neither the back-end
  // nor the declaration step below runs. If it leaves the text alone, signing goes on as usual.
  if (AntesDeAssinar) {
    std::string copia = conteudoXML;
    AntesDeAssinar(copia, docElement, infElement, signatureNode, selectionNamespaces, idSignature);
    if (copia != conteudoXML) return copia;
  }
  std::string assinado = FSSLXmlSignClass->Assinar(conteudoXML, docElement, infElement, signatureNode,
                                                   selectionNamespaces, idSignature, idAttr);
  // Puts the original declaration back: in front when the signed text has none, in place of the
  // present one when they differ.
  if (!declaracao.empty()) {
    const std::string atual = ZAVaUtil::ObterDeclaracaoXml(assinado);
    if (atual.empty())
      assinado = declaracao + assinado;
    else if (atual != declaracao)
      assinado.replace(assinado.find(atual), atual.size(), declaracao);
  }
  return assinado;
}

// Hands the text back unchanged when a signing hook is set, when no certificate is loaded, or when
// the word "Signature" does not occur in it. It does not load a certificate itself.
std::string TDFeSSL::AssinarNoLugar(const std::string& conteudoXML) {
  if (AntesDeAssinar || !CertificadoLido() || conteudoXML.find("Signature") == std::string::npos)
    return conteudoXML;
  return FSSLXmlSignClass->AssinarNoLugar(conteudoXML);
}

// A missing schema raises, while the verdict on the document comes back as the result, with
// msgErro passed to the back-end for its text.
bool TDFeSSL::Validar(const std::string& conteudoXML, const std::string& arqSchema, std::string& msgErro) {
  msgErro.clear();
  if (arqSchema.empty()) throw EZAVaDFeException("Arquivo de Schema não especificado");
  // With an error code, exists() answers false instead of throwing its own exception, so an
  // unreadable path is also reported as not found.
  std::error_code ec;
  if (!std::filesystem::exists(arqSchema, ec))
    throw EZAVaDFeException("Arquivo \r\n" + arqSchema + "\r\nNão encontrado");
  return FSSLXmlSignClass->Validar(conteudoXML, arqSchema, msgErro);
}

bool TDFeSSL::VerificarAssinatura(const std::string& conteudoXML, std::string& msgErro,
                                  const std::string& infElement, const std::string& signatureNode,
                                  const std::string& selectionNamespaces,
                                  const std::string& idSignature, const std::string& idAttr) {
  msgErro.clear();
  return FSSLXmlSignClass->VerificarAssinatura(conteudoXML, msgErro, infElement, signatureNode,
                                               selectionNamespaces, idSignature, idAttr);
}

// A plain pass-through: unlike HTTPGet and HTTPPost, it takes no lock and loads no certificate
// here.
void TDFeSSL::HTTPMethod(const std::string& metodo, const std::string& url) {
  FSSLHttpClass->HTTPMethod(metodo, url);
}

// ---- Hashes ------------------------------------------------------------------

namespace {

// Binary output returns the digest bytes as they are, which may include zero bytes.
std::string SaidaHash(const std::string& bytes, TSSLHashOutput modo) {
  switch (modo) {
    case TSSLHashOutput::outHexa: return ZAVaUtil::BytesParaHexa(AnsiString(bytes));
    case TSSLHashOutput::outBase64: return std::string(tv::Trim(ZAVaUtil::CodificarBase64(bytes)));
    case TSSLHashOutput::outBinary: break;
  }
  return bytes;
}

// The class library's text form of a string list: every line and CR LF.
std::string TextoDaLista(const std::vector<std::string>& lista) {
  std::string t;
  for (const auto& l : lista) t += l + "\r\n";
  return t;
}

// Raises on a null or empty stream and leaves a good one at its first byte, so a hash covers the
// whole content wherever the caller had stopped reading.
void ChecarStream(std::istream* stream) {
  if (!stream) throw EZAVaDFeException("Stream inválido");
  // A stream already read to its end may carry a fail flag, and tellg would then answer -1.
  stream->clear();
  stream->seekg(0, std::ios::end);
  std::streamoff tamanho = stream->tellg();
  stream->seekg(0);
  // A stream that cannot report its position gives -1 and ends here as well.
  if (tamanho <= 0) throw EZAVaDFeException("Stream vazio");
}

}  // namespace

// The other CalcHash forms and CalcHashArquivo end here, so empty text, an empty list and an empty
// file all raise "Stream vazio". A list with one empty line does not, since it yields CR LF.
std::string TDFeSSL::CalcHash(std::istream* stream, TSSLDgst digest, TSSLHashOutput modoSaida,
                              bool assina) {
  ChecarStream(stream);
  return SaidaHash(FSSLCryptClass->CalcHash(*stream, digest, assina), modoSaida);
}

std::string TDFeSSL::CalcHash(const std::string& binaryString, TSSLDgst digest,
                              TSSLHashOutput modoSaida, bool assina) {
  std::istringstream s(binaryString);
  return CalcHash(&s, digest, modoSaida, assina);
}

std::string TDFeSSL::CalcHash(const std::vector<std::string>& stringList, TSSLDgst digest,
                              TSSLHashOutput modoSaida, bool assina) {
  return CalcHash(TextoDaLista(stringList), digest, modoSaida, assina);
}

std::string TDFeSSL::CalcHashArquivo(const std::filesystem::path& nomeArquivo, TSSLDgst digest,
                                     TSSLHashOutput modoSaida, bool assina) {
  // Binary mode keeps line ends as stored; a translated CR LF would change the hash.
  std::ifstream f(nomeArquivo, std::ios::binary);
  if (!f) throw EZAVaDFeException("Arquivo: " + nomeArquivo.string() + " não encontrado");
  return CalcHash(&f, digest, modoSaida, assina);
}

// The expected hash goes to the back-end as given, without decoding here. The stream is checked
// before the hash, so its error comes first when both are empty.
bool TDFeSSL::ValidarHash(std::istream* stream, TSSLDgst digest, const std::string& hash, bool assinado) {
  ChecarStream(stream);
  if (hash.empty()) throw EZAVaDFeException("Hash vazio");
  return FSSLCryptClass->ValidarHash(*stream, digest, hash, assinado);
}

bool TDFeSSL::ValidarHash(const std::string& sourceString, TSSLDgst digest, const std::string& hash,
                          bool assinado) {
  std::istringstream s(sourceString);
  return ValidarHash(&s, digest, hash, assinado);
}

bool TDFeSSL::ValidarHash(const std::vector<std::string>& stringList, TSSLDgst digest,
                          const std::string& hash, bool assinado) {
  return ValidarHash(TextoDaLista(stringList), digest, hash, assinado);
}

// Returns the raw MAC bytes, not hexadecimal or Base64 text; a caller that needs text must encode
// them.
std::string TDFeSSL::CalcHMAC(const std::string& binaryString, const std::string& key, TSSLDgst digest) {
  const std::string nome = DFeOpenSSLUtil::NomeDigest(digest);
  // A fetched digest is owned by the caller and must be freed.
  EVP_MD* md = EVP_MD_fetch(nullptr, nome.c_str(), nullptr);
  if (!md) throw EZAVaDFeException("Erro ao carregar Digest: " + nome);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // OpenSSL takes the block size from the digest (128 bytes for SHA-512).
  unsigned char* r = HMAC(md, key.data(), int(key.size()),
                          reinterpret_cast<const unsigned char*>(binaryString.data()),
                          binaryString.size(), out, &len);
  // Freed before the result is tested, so the failure path releases it too.
  EVP_MD_free(md);
  if (!r || len == 0) throw EZAVaDFeException("Falha ao calcular o HMAC " + nome);
  return std::string(reinterpret_cast<char*>(out), len);
}

// ---- Certificate -------------------------------------------------------------

void TDFeSSL::CarregarCertificado() { FSSLCryptClass->CarregarCertificado(); }
void TDFeSSL::CarregarCertificadoSeNecessario() { FSSLCryptClass->CarregarCertificadoSeNecessario(); }
void TDFeSSL::DescarregarCertificado() {
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
}
void TDFeSSL::LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }

std::string TDFeSSL::SelecionarCertificado() {
  // An empty serial means that nothing was chosen; the certificate state is then left as it was.
  std::string serie = FSSLCryptClass->SelecionarCertificado();
  if (!serie.empty()) CarregarCertificado();
  return serie;
}

bool TDFeSSL::CarregarCertificadoPublico(const std::string& dadosX509Base64) {
  // Unloaded before the input is looked at, so an empty text answers false and still leaves no
  // certificate loaded.
  DescarregarCertificado();
  if (dadosX509Base64.empty()) return false;
  return FSSLCryptClass->CarregarCertificadoPublico(dadosX509Base64);
}

// Raises when the document's CNPJ is invalid or belongs to another company than the certificate's.
// A document number without exactly 14 digits, such as a CPF, is passed over without a check.
void TDFeSSL::ValidarCNPJCertificado(const std::string& cnpjDocumento) {
  const std::string doc = ZAVaUtil::SomenteDigitos(cnpjDocumento);
  if (doc.size() != 14) return;
  const std::string cert = ZAVaUtil::SomenteDigitos(CertCNPJ());
  if (cert.size() != 14) {
    // An e-CPF (a legal representative's certificate) may sign for the company.
    if (OnLog)
      OnLog("Certificado sem CNPJ (e-CPF " + CertRazaoSocial() +
            "): CNPJ do Documento não conferido com o Certificado Digital");
    return;
  }
  const std::string erro = ZAVaValidador::ErroCNPJ(doc);
  if (!erro.empty()) throw EZAVaDFeException::CreateDef("Erro CNPJ Documento: " + erro);
  // Only the first eight digits, the company's root, must agree, so one branch's certificate
  // serves another. A document of 11222333000181 passes with any certificate whose CNPJ begins
  // with 11222333.
  if (doc.compare(0, 8, cert, 0, 8) != 0)
    throw EZAVaDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

// Expiry is tested before the start date. Both comparisons are strict, so a certificate still
// passes at the exact moment it starts or ends.
void TDFeSSL::VerificarValidadeCertificado(TDateTime agora) {
  const TDateTime venc = CertDataVenc();
  if (venc < agora)
    throw EZAVaDFeException("Data de Validade do Certificado já expirou: " +
                            ZAVaUtil::FormatarData(venc, "DD/MM/YYYY"));
  const TDateTime inicio = DadosCertificado().DataInicio;
  if (inicio > agora)
    throw EZAVaDFeException("Certificado Digital ainda não é válido: " +
                            ZAVaUtil::FormatarData(inicio, "DD/MM/YYYY"));
}

// Also answers false while there is no back-end, which lets the source setters ask at any time.
bool TDFeSSL::CertificadoLido() const { return FSSLCryptClass && FSSLCryptClass->CertificadoLido(); }
std::string TDFeSSL::CertNumeroSerie() { return FSSLCryptClass->CertNumeroSerie(); }
TDateTime TDFeSSL::CertDataVenc() { return FSSLCryptClass->CertDataVenc(); }
std::string TDFeSSL::CertCertificadora() { return FSSLCryptClass->CertCertificadora(); }
std::string TDFeSSL::CertIssuerName() { return FSSLCryptClass->CertIssuerName(); }
std::string TDFeSSL::CertSubjectName() { return FSSLCryptClass->CertSubjectName(); }
std::string TDFeSSL::CertRazaoSocial() { return FSSLCryptClass->CertRazaoSocial(); }
std::string TDFeSSL::CertCNPJ() { return FSSLCryptClass->CertCNPJ(); }
TSSLTipoCertificado TDFeSSL::CertTipo() { return FSSLCryptClass->CertTipo(); }

// ---- the transport: the HTTPS back-end chosen by SSLHttpLib, the send
// (directly or through a send thread), HTTPGet and HTTPPost -----------------

std::unique_ptr<TDFeSSLHttpClass> CriarSSLHttpClass(TSSLHttpLib lib, TDFeSSL& ssl) {
  // Both Windows choices build the same class, which tells them apart by the stored SSLHttpLib.
  // Any value not listed gets the neutral base class.
  switch (lib) {
    case TSSLHttpLib::httpWinINet:
    case TSSLHttpLib::httpWinHttp: return std::make_unique<TDFeHttpWinHttp>(ssl);
    case TSSLHttpLib::httpOpenSSL: return std::make_unique<TDFeHttpOpenSSL>(ssl);
    case TSSLHttpLib::httpIndy: return std::make_unique<TDFeHttpIndy>(ssl);
    default: return std::make_unique<TDFeSSLHttpClass>(ssl);
  }
}

tv::http::TRequisicao TDFeSSL::NovaRequisicao(std::string corpo, const std::string& url,
                                              const std::string& authorizationHeader) {
  tv::http::TRequisicao req;
  req.Url = url;
  req.Corpo = std::move(corpo);
  // Added only when given, so no empty Authorization header is sent.
  if (!authorizationHeader.empty()) req.Cabecalhos.push_back("Authorization: " + authorizationHeader);
  return req;
}

std::string TDFeSSL::Enviar(std::string& conteudoXML, const std::string& url, const std::string& soapAction,
                            const std::string& mimeType, const std::string& authorizationHeader) {
  // The body is copied into the request, so the caller's text stays as it was.
  return Enviar(NovaRequisicao(conteudoXML, url, authorizationHeader), soapAction, mimeType);
}

std::string TDFeSSL::Enviar(tv::http::TRequisicao req, const std::string& soapAction,
                            const std::string& mimeType) {
  // Loaded on the caller's thread before any lock is taken: a certificate given by URL is fetched
  // through HTTPGet, which locks the same non-recursive mutex and would wait for itself.
  if (UseCertificateHTTP) CarregarCertificadoSeNecessario();
  const std::string mime = mimeType.empty() ? "application/soap+xml; charset=utf-8" : mimeType;
  // Direct mode holds the lock for the whole exchange, so sends through this facade run one after
  // another. Errors from the back-end reach the caller as they were thrown.
  if (!TimeOutPorThread) {
    std::lock_guard trava(*FHttpSendCriticalSection);
    return FSSLHttpClass->Enviar(std::move(req), soapAction, mime);
  }
  // The deadline counts milliseconds, so a time-out under a second still
  // waits; 0 waits as long as the exchange's own bounds allow.
  const long espera = TimeOut > 0 ? TimeOut : ZAVaWinReqResp::Prazos(TimeOut).Total;
  // The clock starts before the thread does, so time spent waiting for the lock behind another
  // send counts towards the time-out. A steady clock is not moved by changes of the system time.
  const auto prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(espera);
  std::shared_ptr<TDFeSendThread> envio =
      TDFeSendThread::Create(this, std::move(req), soapAction, mime);
  // Polls every 50 ms, so the wait can overrun slightly: with a TimeOut of 120 it looks at about
  // 0, 50 and 100 ms and gives up near 150.
  while (!envio->Done() && std::chrono::steady_clock::now() <= prazo)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string resposta = envio->Response();
  const std::string erro = envio->ExceptMessage();
  const bool terminou = envio->Terminou();
  // Only an exchange without any outcome is aborted. Dropping the pointer afterwards does not wait
  // for the thread, which holds a reference of its own.
  if (!envio->Done()) envio->Abort();
  envio.reset();
  // Only the text crosses the thread boundary, so the original exception type is lost and each
  // failure becomes an EZAVaDFeException.
  if (!erro.empty()) throw EZAVaDFeException::CreateDef("Erro na thread de envio: " + erro);
  if (resposta.empty()) {
    // terminou picks the message: a thread that has ended gave an empty answer, while one still
    // running has passed the deadline.
    if (terminou) throw EZAVaDFeException("Resposta vazia - O servidor não retornou conteúdo");
    throw EZAVaDFeException("Timeout - Não foi possível obter a resposta do servidor");
  }
  return resposta;
}

std::string TDFeSSL::HTTPGet(const std::string& url) {
  // Loaded before the lock: a certificate given by URL is itself fetched here.
  if (UseCertificateHTTP && FSSLCryptLib != TSSLCryptLib::cryNone) CarregarCertificadoSeNecessario();
  std::lock_guard trava(*FHttpSendCriticalSection);
  FSSLHttpClass->Clear();
  FSSLHttpClass->HTTPMethod("GET", url);
  // The answer is copied out while the lock is still held, because the next exchange reuses the
  // same back-end and its DataResp.
  return FSSLHttpClass->DataResp;
}

std::string TDFeSSL::HTTPPost(const std::string& dadosEnviar, const std::string& url) {
  // With cryNone there is no library to load a certificate with, so the request goes out without
  // trying.
  if (UseCertificateHTTP && FSSLCryptLib != TSSLCryptLib::cryNone) CarregarCertificadoSeNecessario();
  std::lock_guard trava(*FHttpSendCriticalSection);
  FSSLHttpClass->Clear();
  // Set after Clear, which prepares the back-end for a new request, and before HTTPMethod, which
  // takes no body argument.
  FSSLHttpClass->Requisicao.Corpo = dadosEnviar;
  FSSLHttpClass->HTTPMethod("POST", url);
  return FSSLHttpClass->DataResp;
}
