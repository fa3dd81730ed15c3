// The self-update transaction in this process, against a local HTTPS
// service and download site, with a scripted UI.
#include "frame/atualizacao_versao.h"

#include <gtest/gtest.h>

#include "frame/tests/atualizacao_teste.h"
#include "frame/tulvo_util.h"
#include "platform/ui/ui.h"

using tv::testing::EscreverArquivo;
using tv::testing::LerArquivo;
using tv::testing::TPkiTeste;
using tv::ui::TResposta;

namespace {

const char* const kPergunta = "Existe uma nova versão do sistema, deseja atualizar agora?";
// Only the start of the message. The cause that follows differs by case, so tests match this with
// rfind at position 0 instead of comparing the whole text.
const char* const kFalhaBaixar = "Não foi possível baixar a atualização: ";
const char* const kFalhaAplicativo = "Falha ao baixar atualização o aplicativo.";
const std::string kProgramaVelho = "#!/bin/sh\necho velho\n";

// Gives each test an old program at inst/prog and swaps two process-wide hooks, the UI and the
// internet probe. Both must be put back in TearDown, or later tests in the same binary would run
// with this fixture's versions.
struct Atualizacao : ::testing::Test {
  TMundoAtualizacao w;
  std::shared_ptr<tv::ui::TScriptedUI> ui = std::make_shared<tv::ui::TScriptedUI>();
  std::shared_ptr<tv::ui::IUserInterface> uiAntiga;
  std::function<bool()> sondaAntiga;
  fs::path exe;

  void SetUp() override {
    // Instalar hands back the UI it replaces; it is kept so TearDown can reinstall it.
    uiAntiga = tv::ui::Instalar(ui);
    // The probe answers true so that the outcome does not depend on the machine's own connection.
    // One test replaces it with false to run offline.
    sondaAntiga = TTulvoUtil::DefinirSondaInternet([] { return true; });
    exe = w.inst / "prog";
    EscreverArquivo(exe, kProgramaVelho);
    fs::permissions(exe, fs::perms::owner_all);
  }
  void TearDown() override {
    tv::ui::Instalar(uiAntiga);
    TTulvoUtil::DefinirSondaInternet(sondaAntiga);
  }

  // A release: the new "prog" and a data file; optionally a large file.
  std::string Lancamento(size_t extra = 0) {
    const fs::path r = w.raiz / "lancamento";
    // Starts from an empty folder, so a second call in the same test cannot pack files left by the
    // first.
    fs::remove_all(r);
    fs::create_directories(r / "dados");
    EscreverArquivo(r / "prog", ScriptNovaVersao());
    fs::permissions(r / "prog", fs::perms::owner_all);
    EscreverArquivo(r / "dados" / "novo.txt", "novo");
    // With extra at 0 the release has no grande.bin. Otherwise the file holds that many bytes, for
    // example 300000.
    if (extra) EscreverArquivo(r / "grande.bin", std::string(extra, 'g'));
    return TMundoAtualizacao::Zip(r);
  }
  // AssinarRsa signs a file, not a string, so the zip passes through z.tmp, which is removed
  // again. The signature comes back in rsa.
  void Assinar(const std::string& zip, std::string& rsa) {
    EscreverArquivo(w.raiz / "z.tmp", zip);
    rsa = TPkiTeste::Obter().AssinarRsa(w.raiz / "z.tmp");
    fs::remove(w.raiz / "z.tmp");
  }
  bool Atualizar() {
    return TAtualizadorVersao::AtualizarVersao("TulvoSped", "3.0.0.2", exe.string(), "", "", "TulvoSped.zip",
                                               true);
  }
  std::vector<std::string> Mensagens() const {
    std::vector<std::string> r;
    for (const auto& d : ui->Dialogos()) r.push_back(d.Mensagem);
    return r;
  }
  // Keeps the order of the transcript, so front() is the first progress text shown and back() the
  // last.
  std::vector<std::string> Progressos() const {
    std::vector<std::string> r;
    for (const auto& e : ui->Transcricao())
      if (e.Tipo == tv::ui::TRegistroUI::TTipo::Progresso) r.push_back(e.Texto);
    return r;
  }
};

}  // namespace

TEST(AtualizacaoNome, NameAskedOfTheService) {
  struct {
    const char *versao, *nome;
  } casos[] = {{"3.0.0.2", "TulvoSped13"}, {"3.0.0.0", "TulvoSped13"}, {"2.9.9", "TulvoSped"},
               {"2.9.9.9", "TulvoSped"},   {"x.1", "TulvoSped"},        {"", "TulvoSped"}};
  for (const auto& c : casos)
    EXPECT_EQ(TFrmAtualizadorAutomatico::NomeParaServico("TulvoSped", c.versao), c.nome) << c.versao;
}

// Any answer that is not a well-formed list with a newer version must count as no update: no
// question to the user and no exception. All the cases share one server and one UI object, which
// are set up again on each pass.
TEST_F(Atualizacao, ServiceAnswers) {
  const std::string r = TMundoAtualizacao::Registro("a.zip", "C:\\FTP\\A\\");
  struct {
    const char* caso;
    std::string versoes;
    int status;
    bool configurado, oferece;
  } casos[] = {
      {"vazia", "[]", 200, true, false},
      {"erro do servidor", "[" + r + "]", 500, true, false},
      {"json ruim", "[{", 200, true, false},
      {"não é lista", R"({"nomeExe":"a.zip"})", 200, true, false},
      {"campo de tipo errado", R"([{"nomeExe":5}])", 200, true, false},
      {"mesma versão", "[" + TMundoAtualizacao::Registro("a.zip", "x", "3.0.0.2") + "]", 200, true, false},
      {"versão mais velha", "[" + TMundoAtualizacao::Registro("a.zip", "x", "2.9") + "]", 200, true, false},
      {"sem serviço configurado", "[" + r + "]", 200, false, false},
      {"três registros", "[" + TMundoAtualizacao::Registro("1.zip", "C:\\FTP\\1\\") + "," +
                             TMundoAtualizacao::Registro("2.zip", "C:\\FTP\\2\\") + "," +
                             R"({"Id":null,"Sistema":null,"Versao":null,"UsuarioFTP":null,"SenhaFTP":null,)"
                             R"("nomeExe":"3.zip","CaminhoFTP":"C:\\FTP\\3\\","dataExecutavel":null}])",
       200, true, true},
  };
  for (const auto& c : casos) {
    w.Oferecer(c.versoes, c.status);
    // An empty configuration file makes an installation without a service. It must be written
    // before the form is built, because DaInstalacao is called right there.
    if (c.configurado) w.Configurar(TPkiTeste::Obter().EdPub.string());
    else EscreverArquivo(w.cfg, "");
    *ui = tv::ui::TScriptedUI();
    // The UI was reset by assignment, not replaced, so the object installed in SetUp is still this
    // one. The OK is queued in every case, but the question may appear only where an update is
    // offered.
    ui->Responder({TResposta::OK});
    TFrmAtualizadorAutomatico frm(exe.string(), TConfigAtualizacao::DaInstalacao());
    EXPECT_EQ(frm.ExisteAtualizacaoEUsuarioQuerAtualizar("TulvoSped", "3.0.0.2", true), c.oferece) << c.caso;
    EXPECT_EQ(Mensagens(), c.oferece ? std::vector<std::string>{kPergunta} : std::vector<std::string>{})
        << c.caso;
    if (c.oferece) {
      EXPECT_EQ(frm.NomeExecutavelAPI, "3.zip");
      EXPECT_EQ(frm.EnderecoArquivo(), w.srv->Base() + "/ftp/3/3.zip");
    }
  }
  // What the service was asked.
  const auto req = w.srv->Requisicoes();
  // Stops here when nothing was asked, since back() on an empty vector is undefined.
  ASSERT_FALSE(req.empty());
  EXPECT_EQ(req.back().Corpo, R"({"Projeto":"TulvoSped13","Revisao":"3.0.0.2","data":""})");
}

TEST_F(Atualizacao, DownloadAddress) {
  w.Configurar(TPkiTeste::Obter().EdPub.string());
  const std::string base = w.srv->Base(), porta = std::to_string(w.srv->Porta());
  struct {
    std::string caminho, nome, url;  // url "" when refused
  } casos[] = {
      {"C:\\FTP\\TulvoSped\\", "a.zip", base + "/ftp/TulvoSped/a.zip"},
      {"/ftp/TulvoSped/", "a.zip", base + "/ftp/TulvoSped/a.zip"},
      {"ftp/TulvoSped", "a.zip", base + "/ftp/TulvoSped/a.zip"},
      {base + "/outra/", "a.zip", base + "/outra/a.zip"},
      {"https://LOCALHOST:" + porta + "/ftp/", "a.zip", "https://LOCALHOST:" + porta + "/ftp/a.zip"},
      {"https://127.0.0.1:" + porta + "/ftp/", "a.zip", ""},
      {"http://localhost:" + porta + "/ftp/", "a.zip", ""},
      {"https://localhost:1/ftp/", "a.zip", ""},
      {"https://localhost.example.com:" + porta + "/ftp/", "a.zip", ""},
      {"https://localhost:" + porta + "@outro.example/ftp/", "a.zip", ""},
      {"C:\\FTP\\TulvoSped\\", "../a.zip", ""},
      {"C:\\FTP\\TulvoSped\\", "x/a.zip", ""},
      {"C:\\FTP\\TulvoSped\\", "x\\a.zip", ""},
      {"C:\\FTP\\TulvoSped\\", "..", ""},
      {"C:\\FTP\\TulvoSped\\", "", ""},
  };
  for (const auto& c : casos) {
    TFrmAtualizadorAutomatico frm(exe.string(), TConfigAtualizacao::DaInstalacao());
    frm.CaminhoArquivo = c.caminho;
    frm.NomeExecutavelAPI = c.nome;
    if (c.url.empty()) {
      EXPECT_THROW(frm.EnderecoArquivo(), Exception) << c.caminho << " " << c.nome;
    } else {
      EXPECT_EQ(frm.EnderecoArquivo(), c.url);
    }
  }
}

TEST_F(Atualizacao, AcceptedUpdateInstallsAndRestarts) {
  // The second pass publishes the zip without its size, so the progress texts cannot show a
  // percentage while the download runs.
  for (bool semTamanho : {false, true}) {
    // Brings back the old program and removes what the first pass left. A sentinel still there
    // would satisfy the wait at the end without the second start having happened.
    EscreverArquivo(exe, kProgramaVelho);
    fs::remove_all(w.inst / "dados");
    fs::remove(w.inst / "prog.old");
    fs::remove(w.inst / "sentinela");
    // The configured suffix Servico is appended to the program's name, so prog has the companion
    // progServico.
    EscreverArquivo(w.inst / "progServico", "companheiro");
    w.Configurar(TPkiTeste::Obter().RsaPub.string(), "FinalCompanheiro1=Servico\r\n");
    const std::string zip = Lancamento(300000);
    std::string sig;
    Assinar(zip, sig);
    w.Publicar("TulvoSped-3.0.0.3.zip", zip, sig, semTamanho);
    *ui = tv::ui::TScriptedUI();
    ui->Responder({TResposta::OK});

    EXPECT_TRUE(Atualizar());
    EXPECT_EQ(Mensagens(), (std::vector<std::string>{kPergunta, "O Aplicativo prog foi Atualizado."}));
    const auto p = Progressos();
    // The checks below need a first text, a last one and the one before the last.
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p.front(), "Recebendo nova atualização | Baixado 0,000 KBs");
    EXPECT_EQ(p.back(), "Atualização Recebida: 100%");
    const std::string fim = p[p.size() - 2];
    if (semTamanho) {
      EXPECT_EQ(fim.rfind("Recebendo nova atualização | Baixado 0,", 0), 0u) << fim;
      // The closing text has 100% but no bar after it, so it passes this check as well.
      for (const auto& t : p) EXPECT_EQ(t.find("% |"), std::string::npos) << t;
    } else {
      EXPECT_EQ(fim.rfind("Recebendo nova atualização 100% | Baixado 0,", 0), 0u) << fim;
    }
    for (const auto& t : p) EXPECT_EQ(t.find("segredo-ftp"), std::string::npos);

    EXPECT_EQ(LerArquivo(w.inst / "prog.old"), kProgramaVelho);
    EXPECT_EQ(LerArquivo(exe), ScriptNovaVersao());
    EXPECT_EQ(LerArquivo(w.inst / "dados" / "novo.txt"), "novo");
    // The companion was moved aside and this release brings no new one, so only the .old file
    // remains.
    EXPECT_EQ(LerArquivo(w.inst / "progServico.old"), "companheiro");
    EXPECT_FALSE(fs::exists(w.inst / "progServico"));
    EXPECT_TRUE(fs::exists(w.inst / "Atualiza.bat"));
    EXPECT_TRUE(w.TemporariaVazia());
    // The new program was started without arguments.
    EXPECT_TRUE(Esperar([&] { return LerArquivo(w.inst / "sentinela") == "0\n"; }));
  }
}

// Each row breaks one condition of an update that would otherwise install: the key, the signature,
// the host, the scheme, the file name or the user's consent during the download.
TEST_F(Atualizacao, FailedDownloadsChangeNothing) {
  const auto& pki = TPkiTeste::Obter();
  const std::string zip = Lancamento(4 << 20);
  std::string rsa;
  Assinar(zip, rsa);
  const std::string porta = std::to_string(w.srv->Porta());
  const std::string nome = "TulvoSped-3.0.0.3.zip";
  struct {
    const char* caso;
    std::string chave, assinatura, caminho, nomeExe;
    // Passed to CancelarProgressoApos; 0 means the user does not cancel.
    int cancelar;
  } casos[] = {
      {"assinatura de outra chave", pki.EdPub.string(), rsa, "C:\\FTP\\TulvoSped\\", nome, 0},
      {"assinatura errada", pki.RsaPub.string(), std::string(256, 'x'), "C:\\FTP\\TulvoSped\\", nome, 0},
      {"sem assinatura", pki.RsaPub.string(), "", "C:\\FTP\\TulvoSped\\", nome, 0},
      {"sem chave", "", rsa, "C:\\FTP\\TulvoSped\\", nome, 0},
      {"outro host", pki.RsaPub.string(), rsa, "https://127.0.0.1:" + porta + "/ftp/TulvoSped/", nome, 0},
      {"http simples", pki.RsaPub.string(), rsa, "http://localhost:" + porta + "/ftp/TulvoSped/", nome, 0},
      {"nome com pasta", pki.RsaPub.string(), rsa, "C:\\FTP\\TulvoSped\\", "../" + nome, 0},
      {"cancelado", pki.RsaPub.string(), rsa, "C:\\FTP\\TulvoSped\\", nome, 2},
  };
  for (const auto& c : casos) {
    w.Configurar(c.chave);
    {
      // Drops what the previous case published, so that its signature cannot be served in the case
      // without one. The map is guarded by w.m, and the block releases the lock before the next
      // calls.
      std::lock_guard l(w.m);
      w.arquivos.clear();
    }
    w.Publicar(nome, zip, c.assinatura, true);
    // Comes after Publicar so that the service answers with this case's own name and path.
    w.Oferecer("[" + TMundoAtualizacao::Registro(c.nomeExe, c.caminho) + "]");
    *ui = tv::ui::TScriptedUI();
    ui->Responder({TResposta::OK});
    if (c.cancelar) ui->CancelarProgressoApos(c.cancelar);

    EXPECT_FALSE(Atualizar()) << c.caso;
    const auto m = Mensagens();
    // The question, the cause and the general failure, in that order. The size is asserted because
    // the entries are indexed below.
    ASSERT_EQ(m.size(), 3u) << c.caso;
    EXPECT_EQ(m[0], kPergunta);
    EXPECT_EQ(m[1].rfind(kFalhaBaixar, 0), 0u) << m[1];
    EXPECT_EQ(m[2], kFalhaAplicativo);
    // A failed download must end before the installation is touched: no backup, no marker, no
    // unpacked data and nothing left in the temporary folder.
    EXPECT_EQ(LerArquivo(exe), kProgramaVelho) << c.caso;
    EXPECT_FALSE(fs::exists(w.inst / "prog.old"));
    EXPECT_FALSE(fs::exists(w.inst / "Atualiza.bat"));
    EXPECT_FALSE(fs::exists(w.inst / "dados"));
    EXPECT_TRUE(w.TemporariaVazia()) << c.caso;
  }
}

// Stops the update at three points: at the question, while the files are moved aside, and before
// the service is asked.
TEST_F(Atualizacao, DeclinedOrBlockedUpdatesKeepTheProgram) {
  const std::string zip = Lancamento();
  std::string rsa;
  Assinar(zip, rsa);
  w.Configurar(TPkiTeste::Obter().RsaPub.string(), "FinalCompanheiro1=Servico\r\n");
  w.Publicar("TulvoSped-3.0.0.3.zip", zip, rsa);

  // Declined: nothing is downloaded.
  ui->Responder({TResposta::Nao});
  EXPECT_FALSE(Atualizar());
  EXPECT_EQ(Mensagens(), std::vector<std::string>{kPergunta});
  EXPECT_TRUE(w.Baixados().empty());

  // A companion that cannot be moved: the executable's move is undone, no message.
  EscreverArquivo(w.inst / "progServico", "companheiro");
  // A non-empty folder at the backup name makes the companion's rename fail after the executable
  // has already been moved.
  fs::create_directories(w.inst / "progServico.old" / "ocupado");
  *ui = tv::ui::TScriptedUI();
  ui->Responder({TResposta::OK});
  EXPECT_FALSE(Atualizar());
  EXPECT_EQ(Mensagens(), std::vector<std::string>{kPergunta});
  EXPECT_EQ(LerArquivo(exe), kProgramaVelho);
  EXPECT_FALSE(fs::exists(w.inst / "prog.old"));
  EXPECT_EQ(LerArquivo(w.inst / "progServico"), "companheiro");
  EXPECT_FALSE(fs::exists(w.inst / "Atualiza.bat"));

  // Offline: the service is not asked.
  TTulvoUtil::DefinirSondaInternet([] { return false; });
  // Counted just before the offline run, so that the requests of the two earlier runs do not
  // matter.
  const size_t pedidos = w.srv->Requisicoes().size();
  *ui = tv::ui::TScriptedUI();
  EXPECT_FALSE(Atualizar());
  EXPECT_TRUE(Mensagens().empty());
  EXPECT_EQ(w.srv->Requisicoes().size(), pedidos);
}
