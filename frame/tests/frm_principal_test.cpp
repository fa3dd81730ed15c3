// The run with hand-made steps, in this process.
#include <gtest/gtest.h>

#include "efd_writer/zava_spedfiscal.h"
#include "frame/frm_principal.h"
#include "frame/tela_aguarde.h"
#include "frame/tests/run_fixture.h"
#include "helpers/date_time.h"
#include "platform/ui/ui.h"

namespace {

const std::string kEntrada = "|0000|entrada original|\r\n";

// Drives TFrmPrincipal with steps that only record their calls, on the folders of a TPastaRun. A
// test changes passos or opcoes first and then calls Executar.
struct Run : ::testing::Test {
  TPastaRun d;
  std::vector<std::string> chamadas;
  TTulvoRunSteps passos;
  TOpcoesExecucao opcoes;
  std::shared_ptr<tv::ui::TScriptedUI> ui = std::make_shared<tv::ui::TScriptedUI>();
  std::shared_ptr<tv::ui::IUserInterface> antiga;

  Run() { antiga = tv::ui::Instalar(ui); }
  ~Run() override { tv::ui::Instalar(antiga); }
  void SetUp() override { Preparar(); }
  // Also called by tests that loop over cases, to undo the steps and hooks of the previous one. It
  // rewrites the input but leaves chamadas, SPED.old and the result file alone, so a test that
  // depends on those must set them itself.
  void Preparar() {
    // The hook runs once the new file is written and before it takes the input's place. Left set,
    // it would make the next case fail with this one's error.
    opcoes.AposGravar = nullptr;
    TPastaRun::Escrever(d.efd / "SPED.txt", kEntrada);
    opcoes.Executavel = d.raiz / "TulvoSped";
    opcoes.PastaErp = d.erp;
    // The branch, the date and the input file, in the order the program takes them.
    opcoes.Argumentos = {"1", "2024-02-10", (d.efd / "SPED.txt").string()};
    passos.CriarModuloDados = [this](const fs::path& p) {
      chamadas.push_back("modulo " + p.string());
      return std::shared_ptr<void>();
    };
    // False means that no new version took over, so the run goes on.
    passos.AtualizarVersao = [this](const fs::path&) {
      chamadas.push_back("atualizar");
      return false;
    };
    // The date is recorded down to the millisecond because the run turns the argument into the
    // last instant of its month.
    passos.Importar = [this](const fs::path&, int filial, TDateTime data) {
      chamadas.push_back("importar " + std::to_string(filial) + " " +
                         tv::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", data));
      return ArvoreVazia();
    };
    // Sets the least the writer needs: without DT_INI it refuses to write. For 2024-02-29
    // 23:59:59.999 the period becomes 2024-02-01 to 2024-02-29, as DateOf drops the time.
    passos.Carregar = [this](TZAVaSPEDFiscal& w, Tsped_fiscal*, int, TDateTime data) {
      chamadas.push_back("carregar " + tv::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", data));
      w.SetDT_INI(tv::StartOfTheMonth(data));
      w.SetDT_FIN(tv::DateOf(data));
    };
  }
  // Builds a new form on each call, from the steps and options as the test has left them.
  int Executar() { return TFrmPrincipal(passos, opcoes).Executar(); }
};

}  // namespace

TEST_F(Run, CompletedRunKeepsTheInputAsOldAndUsesTheEndOfTheMonth) {
  TPastaRun::Escrever(d.efd / "SPED.old", "backup anterior");
  // Mode 0644. The new file must take over the permissions of the input it replaces, not those it
  // was created with.
  const auto modo = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                    fs::perms::others_read;
  fs::permissions(d.efd / "SPED.txt", modo);
  // The result file already holds another section and an old reason. The run must replace its own
  // two keys and keep the rest.
  TPastaRun::Escrever(d.Resultado(), "[Outra]\r\nChave=valor\r\n[Geral]\r\nCodigo=7\r\nMotivo=velho\r\n");
  EXPECT_EQ(Executar(), 0);
  // Success is code -1 with an empty reason. Most failures below also report -1, so the code alone
  // does not tell them apart.
  EXPECT_EQ(d.Codigo(), "-1");
  EXPECT_EQ(d.Motivo(), "");
  EXPECT_EQ(TIniFile(d.Resultado()).ReadString("Outra", "Chave", ""), "valor");
  EXPECT_EQ(TPastaRun::Ler(d.efd / "SPED.old"), kEntrada);  // the previous backup replaced
  EXPECT_EQ(TPastaRun::Ler(d.efd / "SPED.txt").substr(0, 6), "|0000|");
  EXPECT_EQ(fs::status(d.efd / "SPED.txt").permissions(), modo);
  // No temporary file may stay beside the input.
  EXPECT_EQ(d.ArquivosEfd(), (std::set<std::string>{"SPED.old", "SPED.txt"}));
  // The argument 2024-02-10 becomes the end of its month, the 29th because 2024 is a leap year.
  // The order of the calls is checked too: the update check comes before the import.
  EXPECT_EQ(chamadas, (std::vector<std::string>{"modulo " + d.erp.string(), "atualizar",
                                                "importar 1 2024-02-29 23:59:59.999",
                                                "carregar 2024-02-29 23:59:59.999"}));
  // The last, empty text clears the status when the run is over.
  EXPECT_EQ(ui->TextosStatus(),
            (std::vector<std::string>{"Fazendo backup do arquivo: SPED.txt",
                                      "Exportando arquivo: SPED.txt", ""}));
}

// Whatever is thrown, and by whichever step, the new file must not replace the input and the
// earlier backup must survive. The reason is the progress text, a colon and the cleaned message.
TEST_F(Run, FailuresLeaveTheInputAndTheOldBackupAsTheyWere) {
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    std::string codigo, motivo;
  };
  const std::string exportando = "Exportando arquivo: SPED.txt: ";
  std::vector<Caso> casos = {
      {"program failure after the new file", [&] {
         // Checks that the new file exists, so this failure falls between writing it and putting
         // it in place. The exception's own code, 112, is reported instead of -1, and each line
         // break in the message becomes one space.
         opcoes.AposGravar = [](const fs::path& p) {
           ASSERT_TRUE(fs::exists(p));
           throw Exception("Disco cheio\r\nao gravar\ro bloco\nC", 112);
         };
       }, "112", exportando + "Disco cheio ao gravar o bloco C"},
      {"library failure", [&] {
         opcoes.AposGravar = [](const fs::path&) { throw std::runtime_error("falha de E/S"); };
       }, "-1", exportando + "falha de E/S"},
      {"allocation failure", [&] {
         // The reason is what std::bad_alloc returns from what().
         opcoes.AposGravar = [](const fs::path&) { throw std::bad_alloc(); };
       }, "-1", exportando + "std::bad_alloc"},
      {"unknown failure", [&] {
         // An int is not a std::exception and has no text, so a fixed one is reported.
         opcoes.AposGravar = [](const fs::path&) { throw 7; };
       }, "-1", exportando + "Erro desconhecido"},
      {"loader failure with the loader's text", [&] {
         passos.Carregar = [](TZAVaSPEDFiscal&, Tsped_fiscal*, int, TDateTime) {
           // The text set here replaces the export status as the prefix of the reason. The accent
           // in the message is removed on the way to the result file.
           TTelaAguarde::GetInstance().MsgInformacao("Carregando bloco C");
           throw Exception("Registro inválido");
         };
       }, "-1", "Carregando bloco C: Registro invalido"},
      {"writer failure", [&] {
         passos.Carregar = [](TZAVaSPEDFiscal&, Tsped_fiscal*, int, TDateTime) {};  // no DT_INI
       }, "-1", exportando + "Informe a data inicial das informacoes contidas no arquivo!"},
  };
  for (auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Must come before c.preparar(), which overrides a step or hook that Preparar resets.
    Preparar();
    TPastaRun::Escrever(d.efd / "SPED.old", "backup anterior");
    c.preparar();
    // The reason also goes to standard error, and the status says it failed.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Executar(), TFrmPrincipal::kSaidaFalha);
    const std::string erro = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(erro.find("Erro: " + c.motivo + "\n"), std::string::npos) << erro;
    EXPECT_EQ(d.Codigo(), c.codigo);
    EXPECT_EQ(d.Motivo(), c.motivo);
    EXPECT_EQ(TPastaRun::Ler(d.efd / "SPED.txt"), kEntrada);
    // The old backup may be replaced only when the new file is ready to take the input's place.
    EXPECT_EQ(TPastaRun::Ler(d.efd / "SPED.old"), "backup anterior");
    EXPECT_EQ(d.ArquivosEfd(), (std::set<std::string>{"SPED.old", "SPED.txt"}));
  }
}

// The backup of SPED.old would be SPED.old itself, so the run must stop before it renames
// anything. The extension is compared without regard to case, which refuses SPED.OLD as well, even
// where the file system tells the two names apart.
TEST_F(Run, InputThatIsItsOwnBackupNameIsRefused) {
  for (const char* nome : {"SPED.old", "SPED.OLD", "sped.Old"}) {
    SCOPED_TRACE(nome);
    // Recreates the folder so that the file under test is the only one in it, without the SPED.txt
    // from SetUp.
    fs::remove_all(d.efd);
    fs::create_directories(d.efd);
    TPastaRun::Escrever(d.efd / nome, kEntrada);
    opcoes.Argumentos[2] = (d.efd / nome).string();
    Executar();
    EXPECT_EQ(d.Codigo(), "-1");
    EXPECT_EQ(d.Motivo(), "Fazendo backup do arquivo: " + std::string(nome) +
                              ": Nao foi possivel renomear o arquivo: " + (d.efd / nome).string());
    EXPECT_EQ(TPastaRun::Ler(d.efd / nome), kEntrada);
    EXPECT_EQ(d.ArquivosEfd(), std::set<std::string>{nome});
  }
}

TEST_F(Run, StartUpFailureEndsTheRunBeforeTheInputIsTouched) {
  // This step is the first to run. It fails before any progress text is set, so the reason has no
  // prefix.
  passos.CriarModuloDados = [](const fs::path&) -> std::shared_ptr<void> {
    throw Exception("Server inválido");
  };
  EXPECT_EQ(Executar(), TFrmPrincipal::kSaidaFalha);
  EXPECT_EQ(d.Codigo(), "-1");
  EXPECT_EQ(d.Motivo(), "Server invalido");
  // Neither the update check nor the import was reached.
  EXPECT_TRUE(chamadas.empty());
  EXPECT_EQ(d.ArquivosEfd(), std::set<std::string>{"SPED.txt"});
}

TEST_F(Run, UpdateRestartIsReportedBeforeTheArgumentsAreChecked) {
  passos.AtualizarVersao = [](const fs::path&) { return true; };
  // With no arguments the run could not go on, so getting code -2 shows that the update was
  // handled first.
  opcoes.Argumentos.clear();
  EXPECT_EQ(Executar(), TFrmPrincipal::kSaidaConcluida);  // no failure: the new version takes over
  EXPECT_EQ(d.Codigo(), "-2");
  EXPECT_EQ(d.Motivo(), "Aplicativo atualzado");
}

TEST_F(Run, MarkerWithArgumentsIsRemovedAndTheRunGoesOnWithoutTheUpdateCheck) {
  TPastaRun::Escrever(d.raiz / "Atualiza.bat", "x");
  Executar();
  EXPECT_FALSE(fs::exists(d.raiz / "Atualiza.bat"));
  EXPECT_EQ(d.Codigo(), "-1");
  EXPECT_EQ(d.Motivo(), "");
  // The module, the import and the loader. The update check is missing, so the import is the
  // second call.
  ASSERT_EQ(chamadas.size(), 3u);
  EXPECT_EQ(chamadas[1].rfind("importar", 0), 0u);
}

TEST_F(Run, TheRunFreesTheTreeItWasHanded) {
  // Static so that the deleter can count without a capture. It is set back to 0 because its value
  // survives when the test is repeated in one process.
  static int liberadas = 0;
  liberadas = 0;
  passos.Importar = [](const fs::path&, int, TDateTime) {
    // The tree is really an int, which only the deleter turns back into its true type. That works
    // because the fixture's loader ignores the pointer; a step that read the tree would access the
    // wrong type.
    return TArvoreSped(reinterpret_cast<Tsped_fiscal*>(new int(1)),
                       [](Tsped_fiscal* p) { delete reinterpret_cast<int*>(p); ++liberadas; });
  };
  Executar();
  EXPECT_EQ(liberadas, 1);
}

// Accents are removed, the ends are trimmed and a tab becomes a space. CR LF counts as one break
// and gives one space, so the two pairs between c and d leave two.
TEST(MotivoParaRetorno, CleanUp) {
  struct {
    const char* progresso;
    const char* motivo;
    const char* esperado;
  } casos[] = {
      {"", "  Ação\tinválida  ", "Acao invalida"},
      {"Lendo bloco C", "a\r\nb", "Lendo bloco C: a b"},
      {"Lendo bloco C", "a\nb\rc\r\n\r\nd", "Lendo bloco C: a b c  d"},
      {"Lendo bloco C", "   ", ""},  // no reason, no prefix
  };
  for (const auto& c : casos) EXPECT_EQ(MotivoParaRetorno(c.progresso, c.motivo), c.esperado);
}

// A run that could not report its outcome changes nothing: the result file is
// tried before anything else, and the failure goes to standard error.
TEST_F(Run, ResultFileThatCannotBeWrittenStopsTheRunBeforeTheInputIsTouched) {
  // The folder does not exist and the run must not create it, so Tulvo_Sped.ini cannot be written.
  opcoes.PastaErp = d.raiz / "sem_pasta";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Executar(), 1);
  const std::string erro = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(erro.find("Tulvo_Sped.ini"), std::string::npos) << erro;
  // Only the module step ran; the update check and the import were not reached.
  EXPECT_EQ(chamadas, std::vector<std::string>{"modulo " + (d.raiz / "sem_pasta").string()});
  EXPECT_EQ(TPastaRun::Ler(d.efd / "SPED.txt"), kEntrada);
  EXPECT_EQ(d.ArquivosEfd(), std::set<std::string>{"SPED.txt"});
  EXPECT_FALSE(fs::exists(d.raiz / "sem_pasta"));
}

// While the run works, the result file says it has not completed, so an
// earlier run's success never stands for a run that ends without reporting.
TEST_F(Run, EarlierSuccessIsReplacedBeforeTheRunStarts) {
  // What a successful earlier run leaves: code -1 and an empty reason.
  TPastaRun::Escrever(d.Resultado(), "[Geral]\r\nCodigo=-1\r\nMotivo=\r\n");
  std::string duranteCodigo, duranteMotivo;
  // The import happens in the middle of the run, so this reads the result file as another program
  // would see it at that moment.
  passos.Importar = [&](const fs::path&, int, TDateTime) {
    duranteCodigo = d.Codigo();
    duranteMotivo = d.Motivo();
    return ArvoreVazia();
  };
  EXPECT_EQ(Executar(), 0);
  // The code is the same as for success. Only the reason shows that the run is still unfinished.
  EXPECT_EQ(duranteCodigo, "-1");
  EXPECT_EQ(duranteMotivo, "Execucao nao concluida");
  EXPECT_EQ(d.Motivo(), "");
}

// The input must still be the file that was read when the new one takes its
// place: any change after the reading fails the run and leaves it as it is.
TEST_F(Run, InputChangedAfterTheReadingIsNotReplaced) {
  const fs::path entrada = d.efd / "SPED.txt";
  struct Caso {
    const char* nome;
    std::function<void()> mudar;
    std::string resultado;
  };
  const std::vector<Caso> casos = {
      {"line appended", [&] { TPastaRun::Escrever(entrada, kEntrada + "|9999|2|\r\n"); }, kEntrada + "|9999|2|\r\n"},
      {"byte changed, same size",
       [&] {
         std::string s = kEntrada;
         // Turns |0000| into |0100| and keeps the length, so comparing sizes would not notice the
         // change.
         s[2] = '1';
         TPastaRun::Escrever(entrada, s);
       },
       "|0100|entrada original|\r\n"},
      {"another file in its place",
       [&] {
         // The same content in a different file, which comparing the text would not notice.
         TPastaRun::Escrever(d.raiz / "outro.txt", kEntrada);
         fs::rename(d.raiz / "outro.txt", entrada);
       },
       kEntrada},
      {"removed", [&] { fs::remove(entrada); }, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Preparar();
    TPastaRun::Escrever(d.efd / "SPED.old", "backup anterior");
    // Called inside Executar, after the input has been read and the new file written. The
    // references stay valid because the run ends within this pass of the loop.
    opcoes.AposGravar = [&](const fs::path&) { c.mudar(); };
    EXPECT_EQ(Executar(), TFrmPrincipal::kSaidaFalha);
    EXPECT_EQ(d.Motivo(), "Exportando arquivo: SPED.txt: O arquivo " + entrada.string() +
                              " foi alterado ou removido durante a gravacao do novo arquivo.");
    // In the removed case there is nothing to read, and the empty resultado also takes SPED.txt
    // out of the expected names below: the run must not recreate it.
    if (fs::exists(entrada)) {
      EXPECT_EQ(TPastaRun::Ler(entrada), c.resultado);
    }
    EXPECT_EQ(TPastaRun::Ler(d.efd / "SPED.old"), "backup anterior");
    std::set<std::string> esperados = {"SPED.old"};
    if (!c.resultado.empty()) esperados.insert("SPED.txt");
    EXPECT_EQ(d.ArquivosEfd(), esperados);
  }
}

// Temporary files a killed run left beside the input go with the next run on
// it; files of other names stay.
TEST_F(Run, StaleTemporaryFilesOfTheInputAreRemoved) {
  // A leftover is recognised by a dot, the input's name, .tulvo- and six characters.
  for (const char* n : {".SPED.txt.tulvo-a1B2c3", ".SPED.txt.tulvo-zzzzzz"}) TPastaRun::Escrever(d.efd / n, "resto");
  // Each of these misses one part: the input's name, the length of the ending (three characters
  // instead of six) or the leading dot.
  for (const char* n : {".OUTRO.txt.tulvo-a1B2c3", ".SPED.txt.tulvo-abc", "SPED.txt.tulvo-a1B2c3"})
    TPastaRun::Escrever(d.efd / n, "de outro");
  EXPECT_EQ(Executar(), 0);
  EXPECT_EQ(d.ArquivosEfd(), (std::set<std::string>{"SPED.old", "SPED.txt", ".OUTRO.txt.tulvo-a1B2c3",
                                                    ".SPED.txt.tulvo-abc", "SPED.txt.tulvo-a1B2c3"}));
}
