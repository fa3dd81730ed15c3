#include "frame/frm_principal.h"

#include <sys/stat.h>

#include <iostream>
#include <optional>

#include "efd_writer/zava_spedfiscal.h"
#include "frame/manipular_arquivos.h"
#include "frame/tela_aguarde.h"
#include "frame/tulvo_config.h"
#include "frame/tulvo_util.h"
#include "helpers/date_time.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "platform/files/file_replacement.h"
#include "platform/ini/ini_file.h"

namespace fs = std::filesystem;

namespace {

const char* const kMsgRenomear = "Não foi possível renomear o arquivo: ";
// The result until the run reports its outcome (without accents, as the result file carries it).
const char* const kMsgNaoConcluido = "Execucao nao concluida";

}  // namespace

fs::path NomeOld(const fs::path& arquivo) {
  fs::path r = arquivo;
  r.replace_extension(".old");
  return r;
}

std::string MotivoParaRetorno(const std::string& textoProgresso, const std::string& motivo) {
  std::string r = motivo;
  if (!tv::Trim(r).empty() && !textoProgresso.empty()) r = textoProgresso + ": " + r;
  r = ZAVaUtil::RemoverAcentos(tv::Trim(r));
  r = ZAVaUtil::SubstituirTodas(r, "\r\n", " ");
  // A lone CR or LF would end the INI line early.
  for (char& c : r)
    if (c == '\r' || c == '\n') c = ' ';
  return r;
}

TFrmPrincipal::TFrmPrincipal(TTulvoRunSteps passos, TOpcoesExecucao opcoes)
    : FPassos(std::move(passos)),
      FOpcoes(std::move(opcoes)),
      ZAVaSPEDFiscal1(std::make_unique<TZAVaSPEDFiscal>()),
      sped_fiscal(ArvoreVazia()) {
  // These bind the file that is written.
  ZAVaSPEDFiscal1->SetDelimitador("|");
  ZAVaSPEDFiscal1->SetReplaceDelimitador(false);
  ZAVaSPEDFiscal1->SetTrimString(true);
  ZAVaSPEDFiscal1->SetCurMascara("#0.00");
}

TFrmPrincipal::~TFrmPrincipal() { TTelaAguarde::ReleaseInstance(); }

int TFrmPrincipal::Executar() {
  try {
    FormCreate();
  } catch (const std::exception& e) {
    // The result file itself could not be written.
    const std::string nota = TulvoConfig::NotaPastaErp();
    std::cerr << "Erro: " << e.what() << (nota.empty() ? "" : " ") << nota << std::endl;
    sped_fiscal.reset();
    TTelaAguarde::ReleaseInstance();
    return kSaidaSemResultado;
  }
  sped_fiscal.reset();
  TTelaAguarde::ReleaseInstance();
  return FSaida;
}

void TFrmPrincipal::FormCreate() {
  // Start-up: the data module reads the ERP's server settings.
  std::string erroInicio;
  bool falhouInicio = false;
  try {
    if (FPassos.CriarModuloDados) FModuloDados = FPassos.CriarModuloDados(FOpcoes.PastaErp);
  } catch (const std::exception& e) {
    falhouInicio = true;
    erroInicio = e.what();
  } catch (...) {
    falhouInicio = true;
    erroInicio = "Erro desconhecido";
  }

  const fs::path marcador = FOpcoes.Executavel.parent_path() / "Atualiza.bat";
  std::error_code ec;
  const bool reiniciado = fs::exists(fs::symlink_status(marcador, ec));
  if (reiniciado) {
    if (!TManipularArquivos::ApagarArquivo(marcador.string(), 1, 0))
      TManipularArquivos::Renomear(marcador.string(), NomeOld(marcador).string());
    // The restarted instance has no arguments and writes nothing; a call with
    // arguments that meets a leftover marker still does its work.
    if (FOpcoes.Argumentos.empty()) {
      if (falhouInicio) std::cerr << "Erro: " << erroInicio << std::endl;
      return;
    }
  }
  // Before anything is done, the result file takes "not completed": a run that
  // cannot report its outcome stops here (exit status 1, the reason on standard
  // error) with nothing changed, and an earlier run's result never stands for
  // this one, whatever ends it. A start-up failure is the outcome already:
  // written at once, its reason said first even when the file cannot be.
  if (falhouInicio) {
    GravarRetorno("-1", erroInicio);
    return;
  }
  GravarRetornoBruto("-1", kMsgNaoConcluido);

  try {
    if (!reiniciado && FPassos.AtualizarVersao && FPassos.AtualizarVersao(FOpcoes.Executavel)) {
      GravarRetorno("-2", "Aplicativo atualzado");
      return;
    }
    if (!ValidarParametros()) return;
    TTelaAguarde::GetInstance().Posicao(TPosition::poScreenCenter);
    Importar();
    CarregarESalvar();
    TTelaAguarde::ReleaseInstance();
  } catch (const Exception& e) {
    GravarRetorno(std::to_string(e.HelpContext()), e.Message());
  } catch (const std::exception& e) {
    GravarRetorno("-1", e.what());
  } catch (...) {
    GravarRetorno("-1", "Erro desconhecido");
  }
}

bool TFrmPrincipal::ValidarParametros() {
  const auto& a = FOpcoes.Argumentos;
  try {
    if (a.empty()) throw Exception("Filial não informada");
    ValidarFilial(tv::StrToInt(a[0]));
    if (a.size() < 2) throw Exception("Data não informada");
    Fdata = TTulvoUtil::AnsiDateStrToDate(a[1]);
    if (a.size() < 3) throw Exception("Arquivo não informado");
    ValidarArquivo(a[2]);
    return true;
  } catch (const std::exception& e) {
    GravarRetorno("1", e.what());
    FSaida = kSaidaArgumentos;
    return false;
  }
}

void TFrmPrincipal::ValidarFilial(int filial) {
  if (filial < 1 || filial > 99)
    throw Exception("Filial (" + std::to_string(filial) + ") informada, não é válida");
  Ffilial = filial;
}

void TFrmPrincipal::ValidarArquivo(const std::string& caminho) {
  std::error_code ec;
  if (fs::is_directory(caminho, ec)) throw Exception("O arquivo (" + caminho + ") é uma pasta, não um arquivo");
  if (!fs::is_regular_file(caminho, ec)) throw Exception("O arquivo (" + caminho + ") não exite");
  Farquivo = caminho;
}

namespace {
TIdentidadeArquivo IdentidadeDe(const std::string& caminho) {
  struct stat st {};
  if (::stat(caminho.c_str(), &st) != 0) return {};
  return {true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
}
}  // namespace

void TFrmPrincipal::Importar() {
  // What a killed run on this file left beside it goes; the input as it is
  // now is what the new file must replace.
  tv::files::RemoveStaleTemporaries(fs::absolute(Farquivo));
  FIdentidade = IdentidadeDe(Farquivo);
  if (!FPassos.Importar) return;
  sped_fiscal = FPassos.Importar(Farquivo, Ffilial, tv::EndOfTheMonth(Fdata));
}

void TFrmPrincipal::CarregarESalvar() {
  auto& escritor = *ZAVaSPEDFiscal1;
  escritor.CancelaGeracao();
  if (FPassos.Carregar) FPassos.Carregar(escritor, sped_fiscal.get(), Ffilial, tv::EndOfTheMonth(Fdata));

  const fs::path entrada = fs::absolute(Farquivo);
  const fs::path pasta = entrada.parent_path();
  const std::string nome = entrada.filename().string();
  const fs::path old = NomeOld(entrada);
  auto& tela = TTelaAguarde::GetInstance();

  tela.MsgInformacao("Fazendo backup do arquivo: " + nome);
  // An input that is its own backup name would be lost by the renames.
  std::error_code ec;
  if (tv::UpperAscii(entrada.extension().string()) == ".OLD" || old == entrada ||
      (fs::exists(old, ec) && fs::equivalent(old, entrada, ec)))
    throw Exception(kMsgRenomear + Farquivo);

  tela.MsgInformacao("Exportando arquivo: " + nome);
  // The new file is written beside the input under a name of its own, with
  // the input's rights, and takes the input's place only when complete; the
  // input then becomes the backup, replacing an earlier one.
  std::optional<tv::files::TFileReplacement> novo;
  try {
    novo.emplace(entrada);
  } catch (const tv::files::EFileReplacement&) {
    throw Exception(std::string("Não foi possível criar arquivo temporário em ") + pasta.string());
  }
  escritor.SetPath(pasta.string());
  escritor.SetArquivo(novo->Temporary().filename().string());
  escritor.SaveFileTXT(*novo);
  if (FOpcoes.AposGravar) FOpcoes.AposGravar(novo->Temporary());
  // A change to the input after it was read (a line appended, a byte
  // changed, another file in its place) would survive only in the backup.
  if (!(IdentidadeDe(Farquivo) == FIdentidade))
    throw Exception("O arquivo " + Farquivo + " foi alterado ou removido durante a gravação do novo arquivo.");
  try {
    novo->CommitKeeping(old);
  } catch (const tv::files::EFileReplacement&) {
    throw Exception(kMsgRenomear + Farquivo);
  }
  GravarRetorno("0", "");
}

void TFrmPrincipal::GravarRetorno(const std::string& codigo, const std::string& motivo) {
  std::string c(tv::Trim(codigo));
  if (c == "0") c = "-1";
  const std::string texto = MotivoParaRetorno(TTelaAguarde::GetInstance().Msg(), motivo);
  // A reason means a failure, except the update's restart; it is said before
  // the result file is written, so that it is seen even when that fails.
  if (!texto.empty() && c != "-2") {
    std::cerr << "Erro: " << texto << std::endl;
    FSaida = kSaidaFalha;
  }
  GravarRetornoBruto(c, texto);
}

void TFrmPrincipal::GravarRetornoBruto(const std::string& codigo, const std::string& motivo) {
  // Both keys in one replacement: a report is never half new.
  TIniFile(FOpcoes.PastaErp / "Tulvo_Sped.ini").WriteStrings("Geral", {{"Codigo", codigo}, {"Motivo", motivo}});
}
