/*
 * Replaces the installed program with a newer release and starts it again. TAtualizadorVersao
 * drives the work and TFrmAtualizadorAutomatico holds the state of one attempt:
 * ObterConfiguracoesFTP stores the location, file name and version offered, which the version
 * comparison and EnderecoArquivo then read, so it has to run before BaixarAtualizacao. The
 * installed files are first renamed after the archive has been downloaded and its signature
 * accepted, so a failed download leaves them as they were. From then on the list of moved files
 * lets the failure branches give the old names back.
 */
#include "frame/atualizacao_versao.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "frame/manipular_arquivos.h"
#include "frame/mensagem.h"
#include "frame/servicos.h"
#include "frame/tulvo_config.h"
#include "frame/tulvo_util.h"
#include "helpers/date_time.h"
#include "helpers/number_format.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "platform/ini/ini_file.h"
#include "platform/http/assinatura.h"
#include "platform/http/http_client.h"
#include "platform/process/process.h"
#include "platform/ui/ui.h"
#include "platform/zip/zip_archive.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const char* const kSecao = "Atualizacao";
const char* const kMarcador = "Atualiza.bat";
// The marker's content: nothing here runs it; the next instance only looks for it.
const char* const kConteudoMarcador = "REM TulvoSped reiniciado pela atualizacao automatica\r\n";

void Pausa(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The link itself is examined, not its target, so a dangling symbolic link counts as existing. An
// error such as a denied folder reads as not existing instead of raising.
bool Existe(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

std::string ComBarra(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// "1.2.3" as numbers; empty when it is not such a version.
std::vector<long> PartesVersao(std::string_view v) {
  std::vector<long> r;
  std::string t(tv::Trim(v));
  if (t.empty()) return {};
  size_t i = 0;
  // The bound includes t.size() so that a trailing dot is seen: for "1.2." the last round starts
  // at 4, finds an empty part and rejects the text. For "1.2" the last part ends at 3, i becomes 4
  // and the loop stops.
  while (i <= t.size()) {
    size_t j = t.find('.', i);
    if (j == std::string::npos) j = t.size();
    const std::string parte = t.substr(i, j - i);
    // Nine digits at most keep std::stol within range even where long has 32 bits.
    if (parte.empty() || parte.size() > 9 || parte.find_first_not_of("0123456789") != std::string::npos)
      return {};
    r.push_back(std::stol(parte));
    i = j + 1;
  }
  return r;
}

// A version that is plainly not newer than the running one; unknown forms are not judged.
bool NaoEhMaisNova(std::string_view oferecida, std::string_view atual) {
  std::vector<long> a = PartesVersao(oferecida), b = PartesVersao(atual);
  if (a.empty() || b.empty()) return false;
  // Padding with zeros makes "1.2" equal to "1.2.0". The vectors are then compared number by
  // number, so 1.10 is newer than 1.9, which a text comparison would get wrong.
  const size_t n = std::max(a.size(), b.size());
  a.resize(n, 0);
  b.resize(n, 0);
  return a <= b;
}

// The accepted name is used both as the last part of a URL and as a file inside a folder, so
// separators and the characters with a meaning in URLs are refused. The loop reads unsigned bytes;
// with a signed char, accented UTF-8 letters would be negative and fail the control character
// test.
bool NomeSimples(std::string_view n) {
  if (n.empty() || n == "." || n == ".." || n.size() > 255) return false;
  for (unsigned char c : n)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '?' || c == '#' || c == '%')
      return false;
  return true;
}

// A missing or null field reads as empty text, while a field of another type raises and so rejects
// the whole answer.
std::string Texto(const json& o, const char* chave) {
  auto it = o.find(chave);
  if (it == o.end() || it->is_null()) return {};
  if (!it->is_string()) throw Exception(std::string("Campo inválido na resposta do serviço: ") + chave);
  return it->get<std::string>();
}

// Same rule as Texto: missing or null gives 0, and a text or a fraction raises.
int32_t Inteiro(const json& o, const char* chave) {
  auto it = o.find(chave);
  if (it == o.end() || it->is_null()) return 0;
  if (!it->is_number_integer()) throw Exception(std::string("Campo inválido na resposta do serviço: ") + chave);
  return it->get<int32_t>();
}

// "yyyy-mm-ddThh:nn:ss[.zzz...]" with an optional zone, which is ignored; 0 otherwise.
TDateTime DataHora(const std::string& s) {
  int a, m, d, h = 0, n = 0, seg = 0;
  if (s.size() < 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d", &a, &m, &d) != 3) return 0;
  // The time is read only when the text reaches the seconds: "2024-05-10T14:30:00" has 19
  // characters. Offset 11 skips the date and its separator, whichever character that is. A shorter
  // text keeps midnight.
  if (s.size() >= 19) std::sscanf(s.c_str() + 11, "%2d:%2d:%2d", &h, &n, &seg);
  TDateTime r = 0;
  return tv::TryEncodeDateTime(a, m, d, h, n, seg, 0, r) ? r : 0;
}

// Keeps its own copy of the settings, so it does not depend on the lifetime of the object it was
// created from. Failures raise, as the interface demands; ObterConfiguracoesFTP turns them into
// "no update".
class TClienteJson : public IVersaoSistema {
 public:
  explicit TClienteJson(TConfigAtualizacao cfg) : FCfg(std::move(cfg)) {}
  std::vector<TAtualizacaoSistemas> Versao(const std::string& Projeto, const std::string& Revisao,
                                           const std::string& data) override {
    if (FCfg.EnderecoServico.empty()) throw Exception("Serviço de versões não configurado");
    const json pedido = {{"Projeto", Projeto}, {"Revisao", Revisao}, {"data", data}};
    const std::string resposta = tv::http::PostJson(ComBarra(FCfg.EnderecoServico) + "IVersaoSistema/Versao",
                                                    pedido.dump(), {.CertificadoCA = FCfg.CertificadoCA});
    return LerRespostaVersao(resposta);
  }

 private:
  TConfigAtualizacao FCfg;
};

// The run's private temporary folder (0700), removed with everything in it.
struct TPastaPrivada {
  fs::path pasta;
  TPastaPrivada() {
    // mkdtemp writes the final name over the X characters, so it needs a modifiable buffer. The
    // name is appended directly to the temporary folder, which therefore has to end with a
    // separator.
    std::string modelo = TPastasPadraoWindows::PastaTempWindows() + "tulvosped-XXXXXX";
    if (!::mkdtemp(modelo.data()))
      throw Exception("Não foi possível criar pasta temporária em " + TPastasPadraoWindows::PastaTempWindows());
    pasta = modelo;
  }
  ~TPastaPrivada() {
    std::error_code ec;
    // The error_code form is used because an exception leaving a destructor would end the program.
    fs::remove_all(pasta, ec);
  }
};

}  // namespace

// ---- settings and service -----------------------------------------------------

TConfigAtualizacao TConfigAtualizacao::DaInstalacao() {
  TConfigAtualizacao c;
  const fs::path arquivo = TulvoConfig::Arquivo();
  std::error_code ec;
  // Without the settings file the defaults come back, and their empty service address makes
  // AtualizarVersao stop before any request.
  if (!fs::is_regular_file(arquivo, ec)) return c;
  const TIniFile ini(arquivo);
  auto ler = [&](const char* chave) { return std::string(tv::Trim(ini.ReadString(kSecao, chave, ""))); };
  c.EnderecoServico = ler("EnderecoServico");
  c.EnderecoDownload = ler("EnderecoDownload");
  c.PrefixoServidor = ler("PrefixoPastaServidor");
  c.ChavePublica = ler("ChavePublica");
  c.CertificadoCA = ler("CertificadoCA");
  for (const char* k : {"FinalCompanheiro1", "FinalCompanheiro2"})
    if (std::string f = ler(k); !f.empty()) c.FinaisCompanheiros.push_back(f);
  // The value is widened to 64 bits before the shift, since 2048 << 20 is 2147483648, one more
  // than a 32-bit int holds. Zero or a negative number leaves the default limit in place.
  const int mb = ini.ReadInteger(kSecao, "LimiteDescompactadoMB", 2048);
  if (mb > 0) c.LimiteDescompactado = uint64_t(mb) << 20;
  return c;
}

std::unique_ptr<IVersaoSistema> NovoClienteVersaoSistema(const TConfigAtualizacao& cfg) {
  return std::make_unique<TClienteJson>(cfg);
}

// The answer is taken whole or not at all: one record that is not an object, or has a field of the
// wrong type, raises and discards the others. An empty list is valid and later means that there is
// no update. Fields not read here are ignored.
std::vector<TAtualizacaoSistemas> LerRespostaVersao(std::string_view texto) {
  json j;
  try {
    j = json::parse(texto);
  } catch (const json::exception&) {
    throw Exception("Resposta inválida do serviço de versões");
  }
  if (!j.is_array()) throw Exception("Resposta inválida do serviço de versões");
  std::vector<TAtualizacaoSistemas> r;
  for (const json& o : j) {
    if (!o.is_object()) throw Exception("Resposta inválida do serviço de versões");
    TAtualizacaoSistemas a;
    a.Id = Inteiro(o, "Id");
    a.IDEmpresa = Inteiro(o, "IDEmpresa");
    a.Sistema = Texto(o, "Sistema");
    a.Versao = Texto(o, "Versao");
    a.nomeExe = Texto(o, "nomeExe");
    a.CaminhoFTP = Texto(o, "CaminhoFTP");
    a.dataExecutavel = DataHora(Texto(o, "dataExecutavel"));
    r.push_back(std::move(a));
  }
  return r;
}

// ---- the updater form ----------------------------------------------------------

TFrmAtualizadorAutomatico::TFrmAtualizadorAutomatico(const std::string& executavel, TConfigAtualizacao cfg)
    : Config(std::move(cfg)) {
  // For "/opt/app/TulvoSped" this gives the folder "/opt/app/", the name "TulvoSped" and the
  // archive "/opt/app/TulvoSped.zip". AtualizarVersao later replaces that archive path with one in
  // its private folder.
  const fs::path exe(executavel);
  sCaminhoExe = ComBarra(exe.parent_path().string());
  sArquivo = exe.stem().string();
  sNomeArquivoZip = sCaminhoExe + sArquivo + sExtZip;
}

void TFrmAtualizadorAutomatico::FormShow() { Caption = "Atualização automática"; }

std::string TFrmAtualizadorAutomatico::NomeParaServico(const std::string& nome, const std::string& versao) {
  const std::string digitos = ZAVaUtil::SubstituirTodas(versao, ".", "");
  return tv::StrToIntDef(digitos, 0) >= 3000 ? nome + "13" : nome;
}

std::string TFrmAtualizadorAutomatico::FormatarBaixado(int64_t bytes) {
  return tv::FormatFloat("0.000 KBs", double(bytes) / 1024 / 1024);
}

// Fills the three fields the rest of the update depends on. A failure of the service is reported
// just like an empty list, with false, so the program goes on with its installed version.
bool TFrmAtualizadorAutomatico::ObterConfiguracoesFTP(const std::string& aNomeSistema,
                                                      const std::string& aVersaoSistema) {
  try {
    if (Config.EnderecoServico.empty()) return false;
    auto cliente = NovoClienteVersaoSistema(Config);
    const auto lista = cliente->Versao(aNomeSistema, aVersaoSistema, "");
    if (lista.empty()) return false;
    // The last record of the list wins, so the order in which the service sends them matters.
    CaminhoArquivo = lista.back().CaminhoFTP;
    NomeExecutavelAPI = lista.back().nomeExe;
    VersaoOferecida = lista.back().Versao;
    return true;
  } catch (...) {
    return false;
  }
}

bool TFrmAtualizadorAutomatico::ExisteAtualizacaoEUsuarioQuerAtualizar(const std::string& aNomeSistema,
                                                                       const std::string& aVersaoSistema,
                                                                       bool aMostrarAviso) {
  // The connection test comes first to avoid a request that cannot succeed. The version comparison
  // has to follow ObterConfiguracoesFTP, which sets VersaoOferecida.
  if (!TTulvoUtil::ExisteInternet()) return false;
  if (!ObterConfiguracoesFTP(NomeParaServico(aNomeSistema, aVersaoSistema), aVersaoSistema)) return false;
  // A release that is not newer would be installed again on every run.
  if (NaoEhMaisNova(VersaoOferecida, aVersaoSistema)) return false;
  // Without the notice there is no question, and the update counts as accepted.
  if (!aMostrarAviso) return true;
  return TMensagem::MsgTulvoPergunta("Existe uma nova versão do sistema, deseja atualizar agora?");
}

// A separate way in that always asks and stops after the download: the verified archive stays at
// sNomeArquivoZip and nothing is unpacked here. AtualizarVersao does not pass through it.
bool TFrmAtualizadorAutomatico::AtualizacaoAutomatica(const std::string& aNomeSistema,
                                                      const std::string& aVersaoSistema) {
  try {
    if (!TTulvoUtil::ExisteInternet()) return false;
    TMensagem::MsgTulvoFecharComTempo(2, "Verificando atualizações ... Aguarde.");
    if (!ObterConfiguracoesFTP(NomeParaServico(aNomeSistema, aVersaoSistema), aVersaoSistema)) return false;
    if (NaoEhMaisNova(VersaoOferecida, aVersaoSistema)) return false;
    if (!TMensagem::MsgTulvoPergunta("Existe uma nova versão do sistema, deseja atualizar agora?"))
      return false;
    FormShow();
    return BaixarAtualizacao();
  } catch (...) {
    return false;
  }
}

// Builds the address in steps and checks only the final result. With the prefix "D:\pub\" and the
// location "D:\pub\app\2", it yields the download site, then "ftp/app/2/", then the file name.
std::string TFrmAtualizadorAutomatico::EnderecoArquivo() const {
  if (!NomeSimples(NomeExecutavelAPI))
    throw Exception("Nome de arquivo de atualização recusado: " + NomeExecutavelAPI);
  std::string local = CaminhoArquivo;
  // The prefix is replaced before the backslashes are turned, so the setting must be written with
  // the same separators the service sends.
  if (!Config.PrefixoServidor.empty()) {
    const size_t p = local.find(Config.PrefixoServidor);
    if (p != std::string::npos)
      local.replace(p, Config.PrefixoServidor.size(), ComBarra(Config.EnderecoDownload) + "ftp/");
  }
  for (char& c : local)
    if (c == '\\') c = '/';
  // A location without a scheme is taken as relative to the download site; its leading slash is
  // dropped because ComBarra already supplies one.
  if (local.find("://") == std::string::npos)
    local = ComBarra(Config.EnderecoDownload) + (local.rfind('/', 0) == 0 ? local.substr(1) : local);
  const std::string url = ComBarra(local) + NomeExecutavelAPI;

  // The service may send a complete address of its own, so the finished URL is parsed again and
  // compared with the configured site. Changes to the steps above stay bound by this comparison as
  // long as it comes last.
  const tv::http::TEndereco e = tv::http::AnalisarEndereco(url);
  const tv::http::TEndereco site = tv::http::AnalisarEndereco(Config.EnderecoDownload);
  if (!e.Valido || !site.Valido || e.Esquema != "https" || site.Esquema != "https" || e.Host != site.Host ||
      e.Porta != site.Porta)
    throw Exception("Endereço de download recusado (só https no site de download configurado): " + url);
  return url;
}

// Returns true only when the archive is on disk and its signature was accepted; AtualizarVersao
// relies on this before it unpacks. Problems are shown to the user here and come back as false,
// not as an exception.
bool TFrmAtualizadorAutomatico::BaixarAtualizacao() {
  FBaixado = false;
  FCancelado = false;
  const std::string assinatura = sNomeArquivoZip + ".sig";
  try {
    // Leftovers of an earlier attempt go first, so that an old archive or signature cannot be
    // taken for the new one.
    TManipularArquivos::ApagarArquivo(sNomeArquivoZip, 1, 0);
    TManipularArquivos::ApagarArquivo(assinatura, 1, 0);
    const std::string url = EnderecoArquivo();
    // Tested before the transfer, since an archive that cannot be verified would be thrown away
    // anyway.
    if (Config.ChavePublica.empty())
      throw Exception("Nenhuma chave pública configurada para verificar a atualização");
    const tv::http::TOpcoes opcoes{.CertificadoCA = Config.CertificadoCA};

    // The window is told when the percentage changes, or, without a size, every 256 KiB.
    int64_t ultimo = -1;
    tv::http::Baixar(url, sNomeArquivoZip, opcoes, [this, &ultimo](int64_t recebidos, int64_t total) {
      // With a known size the step is the percentage: 505000 and 509999 of 1000000 both give 50,
      // so the second is not shown. Without one, 600000 bytes give step 2. The initial -1 makes
      // the first call count as a change.
      const int64_t passo = total > 0 ? recebidos * 100 / total : recebidos / (256 * 1024);
      if (passo == ultimo && recebidos != total) return true;
      ultimo = passo;
      std::string texto;
      if (total > 0) {
        // Rounding down keeps 99.9% at 99, so 100% appears only when everything has arrived.
        const double pct = std::floor(double(recebidos) / double(total) * 100);
        texto = "Recebendo nova atualização " + tv::FormatFloat("##0", pct) + "% | Baixado " +
                FormatarBaixado(recebidos);
      } else {
        // No announced size: the count alone.
        texto = "Recebendo nova atualização | Baixado " + FormatarBaixado(recebidos);
      }
      lbStatus = texto;
      // A false from the window means that the user cancelled. The callback passes it on as its
      // own result, and the flag is tested again after the download, so a cancelled transfer never
      // reaches the signature check.
      if (!tv::ui::Atual().Progresso(texto)) FCancelado = true;
      return !FCancelado;
    });
    if (FCancelado) throw Exception(tv::http::kMsgCancelado);
    lbStatus = "Atualização Recebida: 100%";
    tv::ui::Atual().Progresso(lbStatus);

    // The origin: a detached signature beside the archive, by the installation's key.
    try {
      // The signature's address is the checked archive address plus ".sig", so it needs no check
      // of its own. A missing signature ends the update just as a wrong one does.
      tv::http::Baixar(url + ".sig", assinatura, opcoes);
    } catch (const std::exception& e) {
      throw Exception(std::string("Assinatura da atualização não encontrada: ") + e.what());
    }
    // Binary mode and the stream buffer iterators keep each byte as received, including white
    // space that formatted reading would skip.
    std::ifstream in(assinatura, std::ios::binary);
    const std::string sig((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string motivo;
    // The check runs on the file on disk, the same one that is unpacked later. Nothing may write
    // to it between this point and the unpacking.
    if (!tv::http::VerificarAssinatura(sNomeArquivoZip, sig, Config.ChavePublica, motivo))
      throw Exception("A atualização recebida não foi aceita: " + motivo);
    TManipularArquivos::ApagarArquivo(assinatura, 1, 0);
    FBaixado = !FCancelado;
    return FBaixado && fs::exists(sNomeArquivoZip);
  } catch (const std::exception& e) {
    // The archive is deleted on failure too, so one that was refused or is incomplete does not
    // remain under the expected name.
    TManipularArquivos::ApagarArquivo(sNomeArquivoZip, 3, 100);
    TManipularArquivos::ApagarArquivo(assinatura, 3, 100);
    TMensagem::MsgTulvo(std::string("Não foi possível baixar a atualização: ") + e.what(),
                        TTipoMensagem::MAviso);
    return false;
  }
}

// ---- the transaction -----------------------------------------------------------

bool TAtualizadorVersao::AtualizarVersao(const std::string& NomeEXEApp, const std::string& NomeEXEServico,
                                         const std::string& NomeServico, const std::string& NomeZipBaixar,
                                         bool Avisar) {
  // The version record is expected to hold the name first and the version second; a missing entry
  // becomes empty text.
  const auto v = TVersionamentoSistema::GetVersao(NomeEXEApp);
  return AtualizarVersao(v.size() > 0 ? v[0] : "", v.size() > 1 ? v[1] : "", NomeEXEApp, NomeEXEServico,
                         NomeServico, NomeZipBaixar, Avisar);
}

bool TAtualizadorVersao::AtualizarVersao(const std::string& aNome, const std::string& aVersao,
                                         const std::string& NomeEXEApp, const std::string& NomeEXEServico,
                                         const std::string& NomeServico, const std::string& NomeZipBaixar,
                                         bool Avisar) {
  const fs::path exe(NomeEXEApp);
  const fs::path pasta = exe.parent_path();
  // The marker of an earlier restart is removed before anything else, even when no update follows.
  // A marker seen afterwards therefore comes from a new ReiniciarAplicativo.
  TManipularArquivos::ApagarArquivo((pasta / kMarcador).string(), 10, 100);
  // The real path is used as it is (no ".exe" is added on this system).
  const std::string exeOld = fs::path(exe).replace_extension(".old").string();

  try {
    TConfigAtualizacao cfg = TConfigAtualizacao::DaInstalacao();
    if (cfg.EnderecoServico.empty()) return false;  // the installation has no version service
    TFrmAtualizadorAutomatico frm(NomeEXEApp, cfg);
    if (!frm.ExisteAtualizacaoEUsuarioQuerAtualizar(aNome, aVersao, Avisar)) return false;

    frm.FormShow();
    // Joining a path with an absolute one discards the left side, and ".." would climb out of it;
    // the plain name test keeps the archive inside the private folder.
    if (!NomeSimples(NomeZipBaixar)) throw Exception("Nome de arquivo recusado: " + NomeZipBaixar);
    // Declared inside the try block so that the folder lives until the unpacking is done and is
    // removed on each way out, including the early returns.
    TPastaPrivada temporaria;
    frm.sNomeArquivoZip = (temporaria.pasta / NomeZipBaixar).string();
    if (!frm.BaixarAtualizacao()) {
      if (Avisar) TMensagem::MsgTulvoAviso("Falha ao baixar atualização o aplicativo.");
      return false;
    }

    // Holds the moves in the order they were made. The executable has to stay the first entry,
    // because movidos.front() is used below to restore it alone. A running program can be renamed
    // on this system, as the process keeps its open file.
    std::vector<std::pair<std::string, std::string>> movidos;
    if (!TManipularArquivos::Renomear(exe.string(), exeOld)) return false;
    movidos.emplace_back(exe.string(), exeOld);
    // Each ending is added to the executable's name without extension: "TulvoSped" and "_x" give
    // "TulvoSped_x". Companions that are not installed are skipped; one that cannot be moved
    // cancels the update and undoes the earlier moves.
    for (const auto& fim : cfg.FinaisCompanheiros) {
      const fs::path comp = pasta / (frm.sArquivo + fim);
      if (!Existe(comp)) continue;
      const std::string compOld = fs::path(comp).replace_extension(".old").string();
      if (!TManipularArquivos::Renomear(comp.string(), compOld)) {
        DesfazerRenomeacoes(movidos);
        return false;
      }
      movidos.emplace_back(comp.string(), compOld);
    }

    bool servicoParado = false;
    if (!tv::Trim(NomeServico).empty()) {
      // A service that was not running is left that way: servicoParado becomes true only when this
      // run stopped it, and that flag decides the later restart.
      if (TManipularServicos::StatusServico(NomeServico) == TStatusServico::mExecutando) {
        TManipularServicos::Servico(TAcao::mParar, NomeServico, NomeEXEServico, 0, true);
        bool parou = false;
        // Waits up to 20 times 500 ms, about ten seconds, for the service to leave the running
        // state.
        for (int i = 0; i < 20 && !parou; ++i) {
          Pausa(500);
          parou = TManipularServicos::StatusServico(NomeServico, 0) != TStatusServico::mExecutando;
        }
        if (!parou) {
          // The program must not stay without its executable.
          DesfazerRenomeacoes(movidos);
          return false;
        }
        servicoParado = true;
      }
      // A service executable that is also a companion has already been moved and no longer exists
      // under its name, so it is not moved twice. If this rename fails, the update goes on and the
      // pair is not recorded, so the undo does not touch it.
      if (!NomeEXEServico.empty() && Existe(NomeEXEServico)) {
        const std::string svcOld = fs::path(NomeEXEServico).replace_extension(".old").string();
        if (TManipularArquivos::Renomear(NomeEXEServico, svcOld)) movidos.emplace_back(NomeEXEServico, svcOld);
      }
    }

    struct stat modoAntigo {};
    // The mode is read from the ".old" name because the executable no longer has its own at this
    // point.
    const bool temModo = ::stat(exeOld.c_str(), &modoAntigo) == 0;
    try {
      tv::zip::DescompactarTudo(frm.sNomeArquivoZip, pasta,
                                {.TotalDescompactado = cfg.LimiteDescompactado});
    } catch (const std::exception& e) {
      // The names come back before the service is started, so that it starts from its previous
      // file. The program is restarted here as well, so the result can be true although the
      // release was not installed.
      DesfazerRenomeacoes(movidos);
      ReiniciarServico(pasta.string(), NomeServico, servicoParado, servicoParado);
      if (Avisar) TMensagem::MsgTulvoAviso(std::string("Falha ao atualizar o aplicativo, erro: ") + e.what());
      return ReiniciarAplicativo(NomeEXEApp);
    }
    // A release without the executable: the present one gets its name back.
    if (!Existe(exe)) DesfazerRenomeacoes({movidos.front()});
    // A new executable packed without its execute bits keeps the installed one's mode.
    struct stat modoNovo {};
    // st_mode also carries the file type; the mask 07777 keeps just the permission, setuid, setgid
    // and sticky bits. A mode that already lets the owner execute is left as the archive set it.
    if (temModo && ::stat(exe.c_str(), &modoNovo) == 0 && !(modoNovo.st_mode & S_IXUSR))
      ::chmod(exe.c_str(), modoAntigo.st_mode & 07777);
    ReiniciarServico(pasta.string(), NomeServico, servicoParado, servicoParado);
    if (Avisar && Existe(exe)) {
      std::string nome = exe.filename().string();
      // The length test keeps a file named just ".exe" from ending up with an empty name.
      if (nome.size() > 4 && nome.compare(nome.size() - 4, 4, ".exe") == 0) nome.resize(nome.size() - 4);
      TMensagem::MsgTulvoConfirmacao("O Aplicativo " + nome + " foi Atualizado.");
    }
    return ReiniciarAplicativo(NomeEXEApp);
  } catch (const std::exception& e) {
    if (Avisar) TMensagem::MsgTulvoAviso(e.what());
    return false;
  }
}

bool TAtualizadorVersao::ReiniciarAplicativo(const std::string& NomeEXEApp) {
  try {
    const fs::path marcador = fs::path(NomeEXEApp).parent_path() / kMarcador;
    {
      // The inner block closes the stream, so the marker is written out before the wait begins and
      // the new instance can find it.
      std::ofstream f(marcador, std::ios::binary | std::ios::trunc);
      f << kConteudoMarcador;
      if (!f) return false;
    }
    // The marker normally exists in the first round, so the start comes after about one second. If
    // it stays absent for ten rounds, nothing is started and the result is false.
    for (int i = 0; i < 10; ++i) {
      // Lets this instance end its run before the new one starts.
      Pausa(1000);
      if (Existe(marcador)) {
        tv::process::Iniciar({NomeEXEApp}, {.Desanexar = true, .SemConsole = true});
        return true;
      }
    }
    return false;
  } catch (...) {
    return false;
  }
}

void TAtualizadorVersao::DesfazerRenomeacoes(const std::vector<std::pair<std::string, std::string>>& movidos) {
  // Goes backwards, undoing the last move first. A file that already stands under the original
  // name is not overwritten, and a pair restored earlier is passed over because its ".old" is
  // gone.
  for (auto it = movidos.rbegin(); it != movidos.rend(); ++it)
    if (Existe(it->second) && !Existe(it->first)) TManipularArquivos::Renomear(it->second, it->first);
}

void TAtualizadorVersao::ReiniciarServico(const std::string&, const std::string& pNomeServico,
                                          bool pParadoAgora, bool pRodavaAntes) {
  // Both conditions are required, so a service that was already stopped before the update is not
  // started by it.
  if (tv::Trim(pNomeServico).empty() || !pParadoAgora || !pRodavaAntes) return;
  TManipularServicos::Servico(TAcao::mIniciar, pNomeServico, "", 0, true);
}

bool TAtualizadorVersao::VerificaNovaAtualizacao(const std::string& NomeEXEApp) {
  // Only looks; the marker stays until the next AtualizarVersao deletes it.
  return Existe(fs::path(NomeEXEApp).parent_path() / kMarcador);
}

bool AtualizarVersaoTulvoSped(const fs::path& executavel) {
  // The zip name is just the local name in the private folder, while the name requested from the
  // site comes from the service. The final true turns on the question to the user and the messages
  // about the outcome.
  return TAtualizadorVersao::AtualizarVersao(executavel.string(), "", "", "TulvoSped.zip", true);
}
