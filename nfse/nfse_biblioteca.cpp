/*
 * Turns the settings of "Pomerix.ini" into a configured NFS-e component and keeps the text log in
 * the same folder. A call asks ConfiguracaoAusente first and only then builds its component, since
 * the factory itself accepts a missing file. Failures part ways here: those of the configuration
 * reach the caller, while those of the log are swallowed. Folder and file name are joined by plain
 * concatenation, so every folder passed in must end with '/'.
 */
#include "nfse/nfse_biblioteca.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "dfe/componente/dfe_arquivos.h"
#include "helpers/date_time.h"
#include "helpers/format_settings.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_arquivos.h"
#include "nfse/base/nfse_configuracoes.h"
#include "nfse/base/nfse_ini.h"
#include "nfse/nfse_webservices.h"

namespace NFSeBiblioteca {

std::string PastaDoHost() { return ZAVaUtil::PastaDoExecutavel(); }

namespace {

// The range check comes before the cast, with `ultimo` included, so a number outside 0 to `ultimo`
// never becomes an enumerator: -1 gives `padrao`.
template <class E>
E Enumeracao(int valor, int ultimo, E padrao) {
  return valor >= 0 && valor <= ultimo ? static_cast<E>(valor) : padrao;
}

}  // namespace

std::optional<std::string> ConfiguracaoAusente(const std::string& pasta) {
  const std::string arquivo = pasta + "Pomerix.ini";
  std::error_code ec;
  // With the error code nothing is thrown: a path that cannot be examined, or a directory of that
  // name, counts as absent too.
  if (std::filesystem::is_regular_file(arquivo, ec)) return std::nullopt;
  return "Arquivo de configuração não encontrado: " + arquivo;
}

std::unique_ptr<TZAVaNFSe> CriarComponenteNFSe(const std::string& pasta) {
  auto componente = TZAVaDFe::Criar<TZAVaNFSe>();
  const TPomerixIni ini(pasta + "Pomerix.ini");
  TConfiguracoesNFSe& c = componente->Configuracoes();
  TGeralConfNFSe& geral = c.Geral();
  TArquivosConfNFSe& arquivos = c.Arquivos();
  TWebServicesConf& ws = c.WebServices();

  // The upper bound and the fallback are separate choices: an SSLType past LT_SSHv2 becomes
  // LT_TLSv1_2, not the nearest valid value.
  componente->SSL().SSLType =
      Enumeracao(ini.Inteiro("Certificado", "SSLType"), static_cast<int>(TSSLType::LT_SSHv2), TSSLType::LT_TLSv1_2);
  geral.SetSSLLib(Enumeracao(ini.Inteiro("Certificado", "SSLLib"), static_cast<int>(TSSLLib::libCustom),
                             TSSLLib::libWinCrypt));
  geral.SetSSLCryptLib(Enumeracao(ini.Inteiro("Certificado", "CryptLib"), static_cast<int>(TSSLCryptLib::cryWinCrypt),
                                  TSSLCryptLib::cryWinCrypt));
  geral.SetSSLHttpLib(Enumeracao(ini.Inteiro("Certificado", "HttpLib"), static_cast<int>(TSSLHttpLib::httpIndy),
                                 TSSLHttpLib::httpWinHttp));
  geral.SetSSLXmlSignLib(Enumeracao(ini.Inteiro("Certificado", "XmlSignLib"),
                                    static_cast<int>(TSSLXmlSignLib::xsLibXml2), TSSLXmlSignLib::xsMsXml));

  geral.Emitente().CNPJ = ini.Texto("Emitente", "CNPJ");
  geral.Emitente().InscMun = ini.Texto("Emitente", "InscMun");
  geral.Emitente().RazSocial = ini.Texto("Emitente", "RazSocial");
  geral.UserWeb = ini.Texto("Geral", "UserWeb");
  geral.SetSenhaWeb(ini.Texto("WebService", "WebSenha"));
  geral.Salvar = true;

  geral.PathIniCidades = ini.Texto("Geral", "PathIniCidades");
  geral.PathIniProvedor = ini.Texto("Geral", "PathIniProvedor");
  geral.SetCodigoMunicipio(ini.Inteiro("Geral", "CodigoMunicipio"));
  // The batch branch of EnviarSincrono makes this query itself, through ConsultarLoteRps after
  // Enviar.
  geral.ConsultaLoteAposEnvio = false;

  c.Certificados().SetNumeroSerie(ini.Texto("Certificado", "NumeroSerie"));

  arquivos.AdicionarLiteral = true;
  arquivos.EmissaoPathNFSe = true;
  arquivos.SetSepararPorMes(true);
  arquivos.SepararPorCNPJ = false;
  arquivos.PathGer = ini.Texto("Arquivos", "PathGer");
  arquivos.SetPathSchemas(ini.Texto("Arquivos", "PathSchemas"));
  arquivos.NomeLongoNFSe = true;
  // The saving folder, where every call later finds what the services saved.
  const std::string pastaGravacao = arquivos.GetPathGer();
  arquivos.PathCan = pastaGravacao;
  // RespostaDaChamada joins this folder to the name of the answer file a service saved, so the two
  // must stay in step.
  arquivos.SetPathSalvar(pastaGravacao);
  arquivos.Salvar = true;
  ws.Salvar = false;

  // A number out of range selects production, not the test environment.
  ws.Ambiente = Enumeracao(ini.Inteiro("WebService", "Ambiente"), static_cast<int>(TDFeTipoAmbiente::taHomologacao),
                           TDFeTipoAmbiente::taProducao);
  ws.SetUF(ini.Texto("WebService", "UF"));
  ws.SetTimeOut(ini.Inteiro("WebService", "TimeOut"));
  ws.Visualizar = ini.Inteiro("Geral", "GerarLog") == 1;
  return componente;
}

// The whole part of a TDateTime is the day and the fraction the time: 45000.5 gives date and noon,
// 45000.0 the date alone. CancelarNFSe also returns this text and its MD5, so a change of format
// changes both outputs.
std::string DataHoraDoLog(TDateTime agora) {
  const TFormatSettings fs = tv::DefaultFormatSettings();
  std::string texto = tv::FormatDateTime(fs.ShortDateFormat, agora, fs);
  double inteira = 0;
  if (std::modf(agora, &inteira) != 0) texto += " " + tv::FormatDateTime(fs.LongTimeFormat, agora, fs);
  return texto;
}

void EscreverLogDll(const std::string& mensagem, const std::string& pasta,
                    const std::vector<std::string>& credenciais) {
  try {
    // A message of several lines stays one log line: each line break is a
    // blank. Line breaks only shorten the text, so twice the maximum is
    // enough to look at; a credential that begins before that is masked whole.
    const std::string inicio = DFeArquivos::TMascaraCredenciais(credenciais).Aplicar(mensagem, 2 * kMaximoMensagemLog);
    std::string texto;
    for (size_t i = 0; i < inicio.size(); ++i) {
      const char ch = inicio[i];
      // A pair CR LF gives one blank, written at the LF: "A\r\nB" becomes "A B". A CR without an
      // LF after it gives its own blank.
      if (ch != '\r' && ch != '\n') {
        texto += ch;
      } else if (ch == '\n' || i + 1 >= inicio.size() || inicio[i + 1] != '\n') {
        texto += ' ';
      }
    }
    texto = std::string(tv::Trim(texto));
    // Counted in characters, not bytes, so no UTF-8 sequence is split: 8193 characters become 8189
    // plus "...", again 8192.
    if (tv::Utf8Length(texto) > kMaximoMensagemLog) texto = std::string(tv::Utf8Left(texto, kMaximoMensagemLog - 3)) + "...";
    const std::string linha = tv::Utf8ToWin1252(DataHoraDoLog(tv::Now()) + " " + texto + "\r\n");
    const std::string arquivo = pasta + "Pomerix.log";
    // O_NOFOLLOW makes the open fail when the log's name is a symbolic link, and the line is
    // dropped. The mode 0600 counts only when the file is created.
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // A log made wider before is narrowed, when it is ours to change.
    struct stat st {};
    // The mask 0077 picks the group and other bits: 0644 leaves 0044 and is narrowed, 0600 leaves
    // 0. The line is written even if the change fails.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 0077) != 0 && st.st_uid == ::geteuid()) (void)!::fchmod(fd, 0600);
    (void)!::write(fd, linha.data(), linha.size());
    ::close(fd);
  } catch (...) {
    // the log never changes a call's outcome
  }
}

}  // namespace NFSeBiblioteca
