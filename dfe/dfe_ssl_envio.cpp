// The facade's transport: the HTTPS back-end chosen by SSLHttpLib, the send
// (directly or through a send thread), HTTPGet/HTTPPost and the PFX download
// by URL with its local copy.
#include <sys/stat.h>

#include <chrono>
#include <cctype>
#include <cmath>
#include <optional>
#include <thread>

#include "dfe/dfe_send_thread.h"
#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_http_curl.h"
#include "dfe/zava_dfe_exception.h"
#include "helpers/date_time.h"
#include "platform/files/file_replacement.h"

namespace {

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
  return "Falha SOAP: " + codigo.value_or("") + " - " + texto.value_or("");
}

// UseCertificateHTTP off for the duration, restored also after a failure.
struct TSemCertificadoHttp {
  TDFeSSL& ssl;
  bool antes = ssl.UseCertificateHTTP;
  explicit TSemCertificadoHttp(TDFeSSL& s) : ssl(s) { ssl.UseCertificateHTTP = false; }
  ~TSemCertificadoHttp() { ssl.UseCertificateHTTP = antes; }
};

}  // namespace

std::unique_ptr<TDFeSSLHttpClass> CriarSSLHttpClass(TSSLHttpLib lib, TDFeSSL& ssl) {
  switch (lib) {
    case TSSLHttpLib::httpWinINet:
    case TSSLHttpLib::httpWinHttp: return std::make_unique<TDFeHttpWinHttp>(ssl);
    case TSSLHttpLib::httpOpenSSL: return std::make_unique<TDFeHttpOpenSSL>(ssl);
    case TSSLHttpLib::httpIndy: return std::make_unique<TDFeHttpIndy>(ssl);
    default: return std::make_unique<TDFeSSLHttpClass>(ssl);
  }
}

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
    throw EZAVaDFeException::CreateDef("Erro Interno: " + std::to_string(InternalErrorCode) +
                                       "\r\nErro HTTP: " + std::to_string(HTTPResultCode) +
                                       "\r\nURL: " + url + "\r\n" + desc);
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

tv::http::TRequisicao TDFeSSL::NovaRequisicao(std::string corpo, const std::string& url,
                                              const std::string& authorizationHeader) {
  tv::http::TRequisicao req;
  req.Url = url;
  req.Corpo = std::move(corpo);
  if (!authorizationHeader.empty()) req.Cabecalhos.push_back("Authorization: " + authorizationHeader);
  return req;
}

std::string TDFeSSL::Enviar(std::string& conteudoXML, const std::string& url, const std::string& soapAction,
                            const std::string& mimeType, const std::string& authorizationHeader) {
  return Enviar(NovaRequisicao(conteudoXML, url, authorizationHeader), soapAction, mimeType);
}

std::string TDFeSSL::Enviar(tv::http::TRequisicao req, const std::string& soapAction,
                            const std::string& mimeType) {
  if (UseCertificateHTTP) CarregarCertificadoSeNecessario();
  const std::string mime = mimeType.empty() ? "application/soap+xml; charset=utf-8" : mimeType;
  if (!TimeOutPorThread) {
    std::lock_guard trava(*FHttpSendCriticalSection);
    return FSSLHttpClass->Enviar(std::move(req), soapAction, mime);
  }
  // The deadline counts milliseconds, so a time-out under a second still waits.
  const auto prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(TimeOut, 0));
  std::shared_ptr<TDFeSendThread> envio =
      TDFeSendThread::Create(this, std::move(req), soapAction, mime);
  while (!envio->Done() && std::chrono::steady_clock::now() <= prazo)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string resposta = envio->Response();
  const std::string erro = envio->ExceptMessage();
  const bool terminou = envio->Terminou();
  if (!envio->Done()) envio->Abort();
  envio.reset();
  if (!erro.empty()) throw EZAVaDFeException::CreateDef("Erro na thread de envio: " + erro);
  if (resposta.empty()) {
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
  return FSSLHttpClass->DataResp;
}

std::string TDFeSSL::HTTPPost(const std::string& dadosEnviar, const std::string& url) {
  if (UseCertificateHTTP && FSSLCryptLib != TSSLCryptLib::cryNone) CarregarCertificadoSeNecessario();
  std::lock_guard trava(*FHttpSendCriticalSection);
  FSSLHttpClass->Clear();
  FSSLHttpClass->Requisicao.Corpo = dadosEnviar;
  FSSLHttpClass->HTTPMethod("POST", url);
  return FSSLHttpClass->DataResp;
}
