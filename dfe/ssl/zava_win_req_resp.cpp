/*
 * Runs one HTTP exchange at a time: SetURL splits the address, BuildHeaders composes the header
 * block, and CompletarRequisicao writes the settings into the single FRequisicao that the
 * transport function reads. Execute fixes one deadline, picks the proxy, then loops over Send and
 * CheckRedirection until an answer needs no further hop. Transport failures become numeric codes
 * and Portuguese texts, thrown as EZAVaWinReqResp. The abort flag is shared: the steps here poll
 * it, and the transport gets its address. The anonymous helpers trim, fold case, mask credentials
 * for the log and match no_proxy entries.
 */
#include "dfe/ssl/zava_win_req_resp.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "helpers/date_time.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_arquivos.h"

namespace {

std::string Minusculo(std::string_view s) {
  std::string r(s);
  // The cast matters: a plain char may be negative for accented bytes, and tolower is undefined
  // for negative values other than EOF.
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string Maiusculo(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Trims only spaces and tabs. For " a b\t", i is 1 and f is 3, so three characters, "a b", are
// kept; a blank or empty text gives an empty string.
std::string Aparar(std::string_view s) {
  const size_t i = s.find_first_not_of(" \t"), f = s.find_last_not_of(" \t");
  return i == std::string_view::npos ? std::string() : std::string(s.substr(i, f - i + 1));
}

// An empty result means "no text here" and makes GetWinInetError fall back on the transport's own
// message. Among the codes CodigoDaFalha yields, 12004, 12005 and 12017 take that path.
const char* TextoDoCodigo(uint32_t codigo) {
  switch (codigo) {
    case 12002: return "TimeOut de Requisição";
    case 12007: return "O nome do servidor não pode ser resolvido";
    case 12029: return "Conexão com o Servidor falhou";
    case 12030:
      return "A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL incompatível "
             "foi encontrado";
    case 12031: return "A conexão com o servidor foi redefinida";
    case 12045: return "Certificado raiz não é confiável pelo provedor de confiança";
    case 12057:
      return "Revogação do Certificado não pode ser verificada porque o servidor de revogação está "
             "offline";
    case 12157: return "Erro relacionado ao Canal Seguro";
    case 12175:
      return "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo "
             "servidor";
    case 12185:
      return "O contexto para o certificado de cliente SSL não tem uma chave privada associada a ele. O "
             "certificado de cliente pode ter sido importado para o computador sem a chave privada";
    case 12186: return "Falha ao obter a Chave Privada do Certificado para comunicação segura";
    default: return "";
  }
}

// Header lines whose values are credentials: the log shows their names only.
bool CabecalhoSecreto(std::string_view linha) {
  // Lowercased because header names are case-insensitive. With no colon, find gives npos and the
  // whole line is taken as the name, which is why MascararBloco tests for the colon as well.
  const std::string nome = Minusculo(Aparar(linha.substr(0, linha.find(':'))));
  return nome == "authorization" || nome == "proxy-authorization" || nome == "cookie" ||
         nome == "set-cookie";
}

// Works line by line and keeps the CR LF layout: "Cookie: a=1\r\nHost: x\r\n" becomes
// "Cookie:\r\nHost: x\r\n".
std::string MascararBloco(std::string_view bloco) {
  std::string r;
  size_t i = 0;
  while (i < bloco.size()) {
    size_t f = bloco.find("\r\n", i);
    // A last line without CR LF runs to the end of the block; i then lands past the end, which
    // stops the loop, and no CR LF is added to it.
    if (f == std::string_view::npos) f = bloco.size();
    const std::string_view linha = bloco.substr(i, f - i);
    if (CabecalhoSecreto(linha) && linha.find(':') != std::string_view::npos) {
      r += linha.substr(0, linha.find(':') + 1);
    } else {
      r += linha;
    }
    if (f < bloco.size()) r += "\r\n";
    i = f + 2;
  }
  return r;
}

// A CR or LF inside a header value would be read by the peer as the start of another header, so
// Send refuses such a line before anything goes out.
bool TemQuebra(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Whether the environment's no_proxy list covers the host.
bool HostDispensado(const std::string& host) {
  const char* np = std::getenv("no_proxy");
  // The lowercase variable wins; the uppercase one is read only when the first is unset or empty.
  if (!np || !*np) np = std::getenv("NO_PROXY");
  if (!np) return false;
  const std::string h = Minusculo(host);
  std::vector<std::string> itens;
  ZAVaUtil::DividirTexto(np, ',', itens);
  for (std::string item : itens) {
    item = Minusculo(Aparar(item));
    if (item.empty()) continue;
    if (item == "*") return true;
    // ".site.test" and "site.test" thus mean the same: the host itself and its subdomains.
    if (item.front() == '.') item.erase(0, 1);
    // A suffix counts only at a label boundary. For the item "site.test" (9 characters),
    // "a.site.test" (11) has a dot at index 1 and matches; "mysite.test" has "y" there and does
    // not.
    if (h == item || (h.size() > item.size() && h.compare(h.size() - item.size(), item.size(), item) == 0 &&
                      h[h.size() - item.size() - 1] == '.'))
      return true;
  }
  return false;
}

}  // namespace

EZAVaWinReqResp::EZAVaWinReqResp(std::string_view msg) : Exception(ZAVaUtil::TextoNativo(msg)) {}

// soPrimeira limits the replacement to the first "%s", so one that happens to stand inside the
// argument is left alone. Only the pattern goes through TextoNativo; the argument goes in as it
// comes, and GetWinInetError has already converted its text.
EZAVaWinReqResp::EZAVaWinReqResp(std::string_view padrao, std::string_view argumento)
    : Exception(ZAVaUtil::SubstituirOcorrencias(ZAVaUtil::TextoNativo(padrao), "%s", argumento,
                                                ZAVaUtil::soPrimeira)) {}

uint32_t ZAVaWinReqResp::CodigoDaFalha(tv::http::TFalha falha) {
  using tv::http::TFalha;
  switch (falha) {
    case TFalha::TempoEsgotado: return ErroTimeOut;
    case TFalha::NomeNaoResolvido: return ErroNomeNaoResolvido;
    case TFalha::ConexaoRecusada: return ErroConexaoFalhou;
    case TFalha::ConexaoInterrompida: return ErroConexaoEncerrada;
    case TFalha::ServidorNaoConfiavel: return ErroRaizNaoConfiavel;
    case TFalha::CertificadoServidor: return ErroCertificadoServidor;
    case TFalha::CanalSeguro: return ErroCanalSeguro;
    case TFalha::CertificadoCliente: return ErroCertificadoCliente;
    case TFalha::Endereco: return ErroUrlInvalida;
    case TFalha::Abortada:
    case TFalha::Cancelada: return ErroOperacaoCancelada;
    // Any failure kind not listed above ends up here, so a new TFalha value still gets a nonzero
    // code.
    default: return ErroInterno;
  }
}

// A TimeOut of 10000 gives 10000, 10000 and a total of 20000; 0 gives 60000, 30000 and a total of
// 120000.
ZAVaWinReqResp::TPrazos ZAVaWinReqResp::Prazos(int timeOutMs) {
  TPrazos p;
  p.Conexao = timeOutMs > 0 ? timeOutMs : MsConexaoPadrao;
  p.Parado = timeOutMs > 0 ? timeOutMs : MsParadoPadrao;
  p.Total = 2 * std::max(p.Conexao, p.Parado);
  return p;
}

TZAVaWinReqResp::TZAVaWinReqResp() : FTransporte(tv::http::Executar) { Clear(); }

// Raises the flag and returns without waiting, so an Execute running on another thread must have
// ended before the object is destroyed.
TZAVaWinReqResp::~TZAVaWinReqResp() { Abortar(); }

// FAbortado is left as it is, so an abort requested before Clear still stops the next Execute.
void TZAVaWinReqResp::Clear() {
  FHeaderReq.Clear();
  FHeaderResp.Clear();
  FRedirections = 0;
  FInternalErrorCode = 0;
  FHttpResultCode = 0;
  FMensagemTransporte.clear();
  EncodeDataToUTF8 = false;
  // Only a proxy found by FindIEProxy is dropped, so that the next Execute reads the environment
  // again; one set by the caller stays.
  if (FProxyDoAmbiente) {
    ProxyHost.clear();
    ProxyPort.clear();
    FProxyDoAmbiente = false;
  }
  FRequisicao.Metodo = "GET";
  FRequisicao.Corpo.clear();
  FRequisicao.Cabecalhos.clear();
  SOAPAction.clear();
  MimeType = "text/html";
  Charsets = "utf-8";
}

// Only address, method, header lines and body are taken over. Proxy, TLS and time settings in the
// argument are ignored, since CompletarRequisicao writes the engine's own at each hop.
void TZAVaWinReqResp::Preparar(tv::http::TRequisicao&& requisicao) {
  std::string url = std::move(requisicao.Url);
  std::string metodo = std::move(requisicao.Metodo);
  FHeaderReq.Clear();
  for (auto& l : requisicao.Cabecalhos) FHeaderReq.Add(std::move(l));
  requisicao.Cabecalhos.clear();
  FRequisicao.Corpo = std::move(requisicao.Corpo);
  SetURL(url);
  SetMethod(metodo);
}

void TZAVaWinReqResp::SetURL(std::string_view AValue) {
  if (AValue == FRequisicao.Url) return;
  FProt.clear();
  FHost.clear();
  FPort.clear();
  FRequisicao.Url = std::string(AValue);
  std::string_view resto = FRequisicao.Url;
  const size_t esquema = resto.find("://");
  if (esquema == std::string_view::npos) {
    FProt = "http";
  } else {
    FProt = std::string(resto.substr(0, esquema));
    resto.remove_prefix(esquema + 3);
  }
  const std::string p = Minusculo(FProt);
  // The scheme's default comes first and is overwritten below when the address names a port.
  FPort = p == "https" ? "443" : p == "ftp" ? "21" : "80";
  const size_t barra = resto.find('/');
  std::string_view hostPorta = resto.substr(0, barra);
  // The last "@" is the separator, so one inside the user part does not cut the host short.
  const size_t arroba = hostPorta.rfind('@');
  if (arroba != std::string_view::npos) hostPorta.remove_prefix(arroba + 1);
  // A bracketed IPv6 address holds colons of its own, so the port is looked for only after the
  // "]": "[::1]:8080" gives host "::1" and port "8080". BuildHeaders puts the brackets back.
  if (!hostPorta.empty() && hostPorta.front() == '[') {
    const size_t fecha = hostPorta.find(']');
    FHost = std::string(hostPorta.substr(1, fecha == std::string_view::npos ? std::string_view::npos : fecha - 1));
    if (fecha != std::string_view::npos && fecha + 1 < hostPorta.size() && hostPorta[fecha + 1] == ':')
      FPort = std::string(hostPorta.substr(fecha + 2));
  } else {
    const size_t dois = hostPorta.find(':');
    FHost = std::string(hostPorta.substr(0, dois));
    if (dois != std::string_view::npos) FPort = std::string(hostPorta.substr(dois + 1));
  }
  if (FHost.empty()) FHost = "localhost";
  FURI = barra == std::string_view::npos ? "/" : "/" + std::string(resto.substr(barra + 1));
}

uint16_t TZAVaWinReqResp::PortNumber() const {
  long n = 0;
  // Fewer than ten digits always fit a long, even a 32-bit one, so stol cannot overflow. Text that
  // fails these tests leaves n at 0, and the scheme's default port is returned.
  if (!FPort.empty() && ZAVaUtil::TextoNumerico(FPort) && FPort.size() < 10) n = std::stol(FPort);
  const uint16_t p = uint16_t(n & 0xFFFF);
  if (p != 0) return p;
  return UseSSL() ? 443 : 80;
}

bool TZAVaWinReqResp::UseSSL() const { return Maiusculo(FProt) == "HTTPS"; }

std::string TZAVaWinReqResp::ProxyHostAndPort() const {
  long porta = 0;
  if (ZAVaUtil::TextoNumerico(ProxyPort) && ProxyPort.size() < 10) porta = std::stol(ProxyPort);
  // Without a nonzero port the bare host is returned; CompletarRequisicao recognises that case by
  // comparing the result with ProxyHost.
  return porta != 0 ? ProxyHost + ":" + ProxyPort : ProxyHost;
}

void TZAVaWinReqResp::SetMethod(std::string_view AValue) {
  // Uppercase matters later: AdjustForRedirection compares the method with "GET" and "POST"
  // exactly.
  if (AValue != FRequisicao.Metodo) FRequisicao.Metodo = Maiusculo(AValue);
}

void TZAVaWinReqResp::Log(std::string_view texto) const {
  // An empty LogFile turns logging off, but the argument has been built by then; Send therefore
  // tests LogFile itself before composing the larger texts.
  if (LogFile.empty()) return;
  const std::string linha = ZAVaUtil::FormatarDataHora(tv::Now(), "hh:nn:ss:zzz") + " - " + std::string(texto);
  ZAVaUtil::GravarLinhaLog(LogFile, AnsiString(ZAVaUtil::TextoAnsi(linha)), false);
}

void TZAVaWinReqResp::CheckNotAborted() const {
  if (FAbortado) throw EZAVaWinReqResp("Conexão foi abortada");
}

void TZAVaWinReqResp::Abortar() { FAbortado = true; }

std::string TZAVaWinReqResp::GetWinInetError(uint32_t ErrorCode) const {
  std::string texto = TextoDoCodigo(ErrorCode);
  // Without a text of its own, the request layer's description of the
  // failure stands where the system's message would.
  if (texto.empty() && ErrorCode != 0 && ErrorCode == FInternalErrorCode) texto = FMensagemTransporte;
  texto = ZAVaUtil::TextoNativo(texto);
  // 12002 gives "Erro: 12002 - TimeOut de Requisição". Code 0 has no text and no number, so the
  // result stays empty.
  if (ErrorCode != 0) texto = std::to_string(ErrorCode) + " - " + texto;
  return texto.empty() ? texto : "Erro: " + texto;
}

// Rewrites FHeaderReq as well as returning its text; Send relies on this, because
// CompletarRequisicao copies the lines from FHeaderReq afterwards. The Host line leaves out the
// scheme's default port: https on 443 gives "Host: h", on 8443 "Host: h:8443".
std::string TZAVaWinReqResp::BuildHeaders() {
  const bool portaPadrao = UseSSL() ? FPort == "443" : FPort == "80";
  const std::string host = FHost.find(':') != std::string::npos ? "[" + FHost + "]" : FHost;
  std::vector<std::string> outras;
  for (int i = 0; i < FHeaderReq.Count(); ++i) {
    // The lines are copied out because the Clear below empties the list they come from.
    if (FHeaderReq.GetHeaderIndex("Host") != i) outras.push_back(FHeaderReq.Strings(i));
  }
  // Every line named Host goes; the new one leads.
  FHeaderReq.Clear();
  FHeaderReq.Add("Host: " + host + (portaPadrao ? "" : ":" + FPort));
  for (auto& l : outras) {
    const std::string nome = Minusculo(Aparar(l.substr(0, l.find(':'))));
    if (nome != "host") FHeaderReq.Add(std::move(l));
  }
  if (!MimeType.empty())
    FHeaderReq.AddHeader("Content-Type", MimeType + (Charsets.empty() ? "" : "; charset=" + Charsets));
  if (!Charsets.empty()) FHeaderReq.AddHeader("Accept-Charset", Charsets);
  // The value is sent in quotes, with inner quotes doubled: a"b goes out as "a""b".
  if (!SOAPAction.empty())
    FHeaderReq.AddHeader("SOAPAction",
                         "\"" + ZAVaUtil::SubstituirOcorrencias(SOAPAction, "\"", "\"\"", ZAVaUtil::soTodas) + "\"");
  return FHeaderReq.Text();
}

void TZAVaWinReqResp::FindIEProxy() {
  const char* nomes[] = {UseSSL() ? "https_proxy" : "http_proxy", UseSSL() ? "HTTPS_PROXY" : "HTTP_PROXY"};
  const char* valor = nullptr;
  for (const char* n : nomes) {
    if ((valor = std::getenv(n)) && *valor) break;
  }
  if (!valor || !*valor || HostDispensado(FHost)) return;
  std::string texto = valor;
  const size_t esquema = texto.find("://");
  if (esquema != std::string::npos) texto.erase(0, esquema + 3);
  // Credentials in the variable are neither logged nor used as the address.
  const size_t barra = texto.find('/');
  if (barra != std::string::npos) texto.erase(barra);
  const size_t arroba = texto.rfind('@');
  if (arroba != std::string::npos) texto.erase(0, arroba + 1);
  Log("  FindIEProxy: " + texto);
  // Marks ProxyHost as borrowed, which is what lets Clear remove it without touching a caller's
  // proxy.
  FProxyDoAmbiente = true;
  const size_t dois = texto.find(':');
  if (dois != std::string::npos) {
    ProxyHost = texto.substr(0, dois);
    ProxyPort = texto.substr(dois + 1);
  } else {
    ProxyHost = texto;
  }
}

void TZAVaWinReqResp::CheckProxyParams() {
  // A proxy set by the caller wins over the environment. This runs once per Execute, so redirect
  // hops keep the choice made for the first address.
  if (ProxyHost.empty()) FindIEProxy();
  Log("  CheckProxyParams: " + ProxyHostAndPort());
}

// Runs before every hop and overwrites each setting, because FRequisicao is reused and would
// otherwise carry values from the hop or exchange before.
void TZAVaWinReqResp::CompletarRequisicao() {
  tv::http::TRequisicao& r = FRequisicao;
  r.SomenteHttps = false;
  r.AgenteUsuario = UserAgent;
  r.CaExtra = CaFile;
  // The time-out bounds each stage, and the exchange's one deadline the
  // hop, so that a peer trickling bytes or redirecting to itself cannot
  // hold the call longer than that.
  const ZAVaWinReqResp::TPrazos prazos = ZAVaWinReqResp::Prazos(TimeOut);
  const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(FPrazo - std::chrono::steady_clock::now());
  // With a TimeOut of 10000 the exchange has 20000 ms; if 14000 are spent, this hop gets 6000 and
  // its connect bound drops from 10000 to 6000. The floor of 1 covers a deadline that passes
  // between Send's check and this line.
  r.MsTotal = std::max<long>(1, long(resta.count()));
  r.MsConexao = std::min(prazos.Conexao, r.MsTotal);
  r.MsParado = prazos.Parado;
  r.LimiteCorpo = ZAVaWinReqResp::LimiteResposta;
  // The transport gets a pointer to the live flag, so an Abortar from another thread is visible to
  // it during the transfer.
  r.Abortar = &FAbortado;
  // The certificate is decided per hop, since a redirect may move from http to https; a plain http
  // request carries an empty one.
  r.Cliente = UseSSL() ? CertContext : tv::http::TCertificadoCliente{};
  r.VersaoMinima = tv::http::TVersaoTls::Tls1_2;
  r.VersaoMaxima = tv::http::TVersaoTls::Padrao;
  // A named TLS version is pinned by setting both bounds, so nothing newer or older is negotiated.
  // Any other value reaching this point keeps the bounds set above.
  switch (SSLType) {
    case TSSLType::LT_TLSv1: r.VersaoMinima = r.VersaoMaxima = tv::http::TVersaoTls::Tls1_0; break;
    case TSSLType::LT_TLSv1_1: r.VersaoMinima = r.VersaoMaxima = tv::http::TVersaoTls::Tls1_1; break;
    case TSSLType::LT_TLSv1_2: r.VersaoMinima = r.VersaoMaxima = tv::http::TVersaoTls::Tls1_2; break;
    case TSSLType::LT_TLSv1_3: r.VersaoMinima = r.VersaoMaxima = tv::http::TVersaoTls::Tls1_3; break;
    default: break;  // TLS 1.2 and newer
  }
  r.ProxyDoAmbiente = false;  // FindIEProxy has already read it
  r.Proxy.clear();
  r.ProxyDispensa.clear();
  r.ProxyUsuario.clear();
  r.ProxySenha.clear();
  if (!ProxyHost.empty()) {
    r.Proxy = ProxyHostAndPort();
    if (r.Proxy == ProxyHost) r.Proxy += ":80";
    r.ProxyDispensa = "localhost";
    // The password is written only along with a user name. Trimming serves the blank test alone;
    // the values are passed on untrimmed.
    if (!Aparar(ProxyUser).empty()) {
      r.ProxyUsuario = ProxyUser;
      if (!Aparar(ProxyPass).empty()) r.ProxySenha = ProxyPass;
    }
  }
  r.Cabecalhos.clear();
  for (int i = 0; i < FHeaderReq.Count(); ++i) r.Cabecalhos.push_back(FHeaderReq.Strings(i));
}

void TZAVaWinReqResp::FalhaDoTransporte(const tv::http::EFalhaHttp& f) {
  using tv::http::TFalha;
  using tv::http::TFase;
  // Code and message are stored before any throw: GetWinInetError uses the message only when the
  // code it is asked about equals FInternalErrorCode.
  FInternalErrorCode = ZAVaWinReqResp::CodigoDaFalha(f.Tipo);
  FMensagemTransporte = f.Message();
  if (f.Tipo == TFalha::Abortada) throw EZAVaWinReqResp("Conexão foi abortada");
  // Failures that mean the server was never reached. In the connection phase these and a time-out
  // are reported as opening errors, while a certificate fault in that same phase is reported as a
  // sending error.
  const bool abrindo = f.Tipo == TFalha::Endereco || f.Tipo == TFalha::NomeNaoResolvido ||
                       f.Tipo == TFalha::ConexaoRecusada;
  // The step that failed: reaching the server, sending (TLS included, as
  // the stack reports certificate faults when the request is sent) or the answer.
  const char* padrao = "Falha Enviando a Requisição. %s";
  if (f.Fase == TFase::Recepcao) {
    padrao = "Falha ao Receber Resposta. %s";
  } else if (f.Fase == TFase::Conexao && (abrindo || f.Tipo == TFalha::TempoEsgotado)) {
    padrao = "Falha abrindo Conexão HTTP. %s";
  }
  throw EZAVaWinReqResp(padrao, GetWinInetError(FInternalErrorCode));
}

void TZAVaWinReqResp::Send(std::string& Resp) {
  Log("Send");
  const std::string bloco = BuildHeaders();
  // The block is masked before it reaches the log; the unmasked text stays in the local variable.
  if (!LogFile.empty()) Log("  SetHeaderReq:\r\n" + MascararBloco(bloco));
  CheckNotAborted();
  for (int i = 0; i < FHeaderReq.Count(); ++i) {
    if (TemQuebra(FHeaderReq.Strings(i)))
      throw EZAVaWinReqResp("Falha ajustando o Cabeçalho da Requisição. %s",
                            "linha de cabeçalho com quebra de linha");
  }
  Log("  SendData: " + std::to_string(FRequisicao.Corpo.size()) + " bytes");
  CheckNotAborted();
  // A redirect that comes when the exchange's time is spent is not followed.
  if (std::chrono::steady_clock::now() >= FPrazo) {
    FInternalErrorCode = ZAVaWinReqResp::ErroTimeOut;
    throw EZAVaWinReqResp("Falha ao Receber Resposta. %s", GetWinInetError(FInternalErrorCode));
  }
  CompletarRequisicao();
  // The lines are already copied into FRequisicao. Emptying the list means lines added by the
  // caller go out on the first hop only; later hops rebuild theirs from the properties, so an
  // Authorization line does not follow a redirect.
  FHeaderReq.Clear();
  tv::http::TResposta resp;
  try {
    resp = FTransporte(FRequisicao);
  } catch (const tv::http::EFalhaHttp& f) {
    // Never returns, so the code below runs only with an answer in resp.
    FalhaDoTransporte(f);
  }
  // Receive
  Log("Receive");
  Log("  ReceiveResponse");
  CheckNotAborted();
  FHeaderResp.Clear();
  for (auto& l : resp.Cabecalhos) FHeaderResp.Add(std::move(l));
  if (!LogFile.empty()) {
    const std::string texto = FHeaderResp.Text();
    Log("  Response Header: " + std::to_string(ZAVaUtil::TamanhoTexto(texto)) + " bytes\r\n" +
        MascararBloco(texto));
    // The body has already arrived whole; the loop only logs it in blocks of 32768. A body of
    // 70000 bytes shows 32768, 32768 and 4464, then the closing 0.
    for (size_t i = 0; i < resp.Corpo.size(); i += 32768) {
      Log("  ReadData, BufferSize: 32768");
      Log("  BytesRead: " + std::to_string(std::min<size_t>(32768, resp.Corpo.size() - i)));
    }
    Log("  ReadData, BufferSize: 32768");
    Log("  BytesRead: 0");
    if (!resp.Corpo.empty()) Log("  Response Data: " + std::to_string(resp.Corpo.size()) + " bytes");
  }
  // Moved last, after the log has used its size. Each hop replaces Resp, so a redirect's own body
  // gives way to the next answer. Status and the zeroed error code are set only on success; after
  // a failed hop HttpResultCode still holds the earlier value.
  Resp = std::move(resp.Corpo);
  FInternalErrorCode = 0;
  FHttpResultCode = int(resp.Status);
}

bool TZAVaWinReqResp::CheckRedirection() {
  const int s = FHttpResultCode;
  // Ten redirects are followed. An eleventh is not an error: its 3xx answer is returned to the
  // caller as the final one.
  if ((s == 301 || s == 302 || s == 303 || s == 307 || s == 308) && FRedirections < 10) {
    AdjustForRedirection();
    return true;
  }
  return false;
}

void TZAVaWinReqResp::AdjustForRedirection() {
  ++FRedirections;
  Log("AdjustForRedirection - " + std::to_string(FRedirections));
  std::string local = FHeaderResp.GetHeaderValue("Location:");
  local = Aparar(local.substr(0, local.find(';')));
  Log("  Location: " + local);
  // Must run before SetURL, as a relative location needs the address that produced it. An empty
  // result means the location could not be resolved.
  const std::string novo = tv::http::ResolverEndereco(FRequisicao.Url, local);
  if (novo.empty())
    throw EZAVaWinReqResp("Falha ao Receber Resposta. %s", "endereço de redirecionamento inválido: " + local);
  // Read before SetURL, which replaces the FProt that UseSSL looks at. When the move to http is
  // refused, URL already holds the refused address.
  const bool eraSegura = UseSSL();
  SetURL(novo);
  // A peer reached over https never sends the exchange on in clear.
  if (eraSegura && !UseSSL())
    throw EZAVaWinReqResp("Falha ao Receber Resposta. %s", "redirecionamento de https para http recusado: " + novo);
  const int s = FHttpResultCode;
  // Cleared only now because Location was read from FHeaderResp above.
  FHeaderReq.Clear();
  FHeaderResp.Clear();
  // A POST answered with 302 goes on as a GET without body and with the default content type; with
  // 307 the method, body and MimeType stay.
  if (s != 307 && s != 308) {
    FRequisicao.Corpo.clear();
    MimeType = "text/html";
  }
  const std::string& m = FRequisicao.Metodo;
  if (m != "GET" && (s == 303 || (m == "POST" && (s == 301 || s == 302)))) FRequisicao.Metodo = "GET";
}

void TZAVaWinReqResp::Execute(std::string& Resp) {
  // An abort asked before the exchange began still counts; it is spent when
  // the exchange ends.
  struct TRearmar {
    std::atomic<bool>& f;
    // A destructor also runs when a step throws. Without it the flag would stay raised after an
    // abort, and the next Execute would stop at its first check.
    ~TRearmar() { f = false; }
  } rearmar{FAbortado};
  // BeginExecute
  FPrazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZAVaWinReqResp::Prazos(TimeOut).Total);
  FHeaderResp.Clear();
  FRedirections = 0;
  Resp.clear();
  // Converted once, in place: every hop sends the same bytes.
  if (EncodeDataToUTF8) FRequisicao.Corpo = ZAVaUtil::BytesAnsiParaTexto(AnsiString(FRequisicao.Corpo));
  // OpenSession
  Log("OpenSession, URL: " + FRequisicao.Url + ", Proxy: " + ProxyHostAndPort());
  // Has to come before the first Send, where CompletarRequisicao reads ProxyHost. The line logged
  // above shows only the proxy known beforehand; this call logs the one in use.
  CheckProxyParams();
  Log("  SetConnectionTimeOut " + std::to_string(TimeOut));
  CheckNotAborted();
  Log(std::string("  SetConnectionSSL, UseSSL: ") + (UseSSL() ? "True" : "False"));
  CheckNotAborted();
  // Refused before any connection is tried. The test looks at the first address only, and SSLType
  // has no effect on plain http here.
  if (UseSSL() && (SSLType == TSSLType::LT_SSLv2 || SSLType == TSSLType::LT_SSLv3))
    throw EZAVaWinReqResp("Falha ajustando SSL. %s", tv::http::VersaoOpenSsl() + ", não suporta " +
                                                         std::string(NomeEnumeracao(SSLType)));
  // OpenConnection
  Log("OpenConnection, Port: " + FPort + ", Host: " + FHost);
  CheckNotAborted();
  // OpenRequest
  const std::string ssl = UseSSL() ? "True" : "False";
  Log("OpenRequest, Method: " + FRequisicao.Metodo + ", URI: " + FURI + ", UseSSL: " + ssl);
  CheckNotAborted();
  // These steps only write log lines; the certificate and the proxy user enter the request in
  // CompletarRequisicao.
  Log("  SetConnectionCertificate, UseSSL: " + ssl);
  Log("  SetConnectionSecurityFlags, UseSSL: " + ssl);
  Log("  SetProxyUser, User: " + ProxyUser);
  CheckNotAborted();
  // When CheckRedirection returns true it has already changed address, method and body for the
  // next Send. With ten redirects allowed, Send runs at most eleven times.
  do {
    Send(Resp);
  } while (CheckRedirection());
}

void TZAVaWinReqResp::Execute(std::string DataToPost, std::string& Resp) {
  FRequisicao.Corpo = std::move(DataToPost);
  // Set on each call because a redirect in an earlier exchange may have left the method as GET.
  SetMethod("POST");
  Execute(Resp);
}
