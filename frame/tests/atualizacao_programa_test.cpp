// The built program updating itself from a local HTTPS version service and
// download site. The new release's "TulvoSped" leaves a sentinel and runs the
// real program (shipped beside it as "TulvoSped.bin"), which removes the marker.
#include <gtest/gtest.h>

#include "frame/tests/atualizacao_teste.h"
#include "frame/tulvo_util.h"
#include "platform/ini/ini_file.h"

using tv::testing::EscreverArquivo;
using tv::testing::LerArquivo;
using tv::testing::TPkiTeste;

namespace {

// Runs the real program as a child process against a local version service and checks its exit
// code, the Codigo and Motivo it leaves in Tulvo_Sped.ini, its messages and the installed files. A
// test builds a release with Lancamento, signs it, offers it with Publicar and writes the settings
// with Configurar; Rodar comes last, as it appends to those settings. The restarted program runs
// on its own, so its traces are awaited with Esperar.
const char* const kNome = "TulvoSped-3.0.0.3.zip";
// A made-up cipher key for the ERP's server settings, which the run reads first.
const std::string kChave = "ChaveDeTesteDaAtualizacao-0123456789-abcdefghijklmnopqrstuvwxyzABCDE";

// Each test has its own world and updates a copy of the built program; `original` holds that
// copy's bytes for later comparison.
struct ProgramaAtualizacao : ::testing::Test {
  TMundoAtualizacao w;
  fs::path exe, erp;
  std::string original, erros;

  void SetUp() override {
    if (!TTulvoUtil::ExisteInternet()) GTEST_SKIP() << "sem interface de rede: o programa não procura atualização";
    exe = w.inst / "TulvoSped";
    erp = w.raiz / "PROGRAMS";
    fs::create_directories(erp);
    fs::copy_file(TV_TULVOSPED_EXE, exe);
    original = LerArquivo(exe);
  }

  std::string Lancamento() {
    const fs::path r = w.raiz / "lancamento";
    // Cleared first because copy_file fails when its target already exists.
    fs::remove_all(r);
    fs::create_directories(r / "docs");
    EscreverArquivo(r / "TulvoSped", ScriptNovaVersao("TulvoSped.bin"));
    fs::permissions(r / "TulvoSped", fs::perms::owner_all);
    fs::copy_file(TV_TULVOSPED_EXE, r / "TulvoSped.bin");
    EscreverArquivo(r / "docs" / "novidades.txt", "versão 3.0.0.3");
    return TMundoAtualizacao::Zip(r);
  }
  std::string AssinarEd(const std::string& zip) {
    // The signer takes a path, so the bytes pass through a file. It lies in the root, not in the
    // TMPDIR folder that TemporariaVazia checks.
    EscreverArquivo(w.raiz / "z.tmp", zip);
    std::string s = TPkiTeste::Obter().AssinarEd(w.raiz / "z.tmp");
    fs::remove(w.raiz / "z.tmp");
    return s;
  }
  // Runs the program without arguments; its standard error into `erros`.
  int Rodar() {
    // Appended, so Configurar must rewrite the file before each run or the section would pile up.
    // The temporary stream closes at the end of the statement, before the program starts.
    std::ofstream(w.cfg, std::ios::app) << "[Seguranca]\r\nChaveCriptografia=" << kChave << "\r\n";
    // User and password are encrypted with the key just written to the settings, so the program
    // can read them back.
    EscreverArquivo(erp / "SERVIDOR.INI",
                    "[PGSQL]\r\nServer=127.0.0.1\r\nDatabase=calvex\r\nUser=" +
                        TTulvoUtil::Criptografia("C", "usuario", kChave) +
                        "\r\nPassword=" + TTulvoUtil::Criptografia("C", "senha", kChave) + "\r\n");
    setenv("CALVEX_PROGRAMS_DIR", erp.c_str(), 1);
    const fs::path err = w.raiz / "stderr.txt";
    // The paths travel as $0 and $1 and need no quoting. Through exec the program takes the
    // shell's place, so `rc` is its own exit code, and with /dev/null as input a read ends at once
    // instead of waiting.
    const int rc = tv::process::ExecutarEEsperar(
        {"/bin/sh", "-c", "exec \"$0\" 2>\"$1\" </dev/null", exe.string(), err.string()});
    unsetenv("CALVEX_PROGRAMS_DIR");
    erros = LerArquivo(err);
    return rc;
  }
  // The file is opened anew on each call, so what a restarted program writes later is seen too.
  std::string Codigo() const { return TIniFile(erp / "Tulvo_Sped.ini").ReadString("Geral", "Codigo", ""); }
  std::string Motivo() const { return TIniFile(erp / "Tulvo_Sped.ini").ReadString("Geral", "Motivo", ""); }
  bool Contem(const std::string& s) const { return erros.find(s) != std::string::npos; }
};

}  // namespace

TEST_F(ProgramaAtualizacao, AcceptedUpdateRestartsTheNewRelease) {
  const std::string zip = Lancamento();
  w.Publicar(kNome, zip, AssinarEd(zip));
  // The "S" is the default answer that accepts the update without a user; the declining test
  // passes "N".
  w.Configurar(TPkiTeste::Obter().EdPub.string(), "", "S");

  EXPECT_EQ(Rodar(), 0);
  EXPECT_EQ(Codigo(), "-2");
  EXPECT_EQ(Motivo(), "Aplicativo atualzado");
  EXPECT_TRUE(Contem("O Aplicativo TulvoSped foi Atualizado.")) << erros;
  // Compared inside EXPECT_TRUE so that a failure does not print a whole executable.
  EXPECT_TRUE(LerArquivo(w.inst / "TulvoSped.old") == original);
  EXPECT_TRUE(LerArquivo(exe) == ScriptNovaVersao("TulvoSped.bin"));
  EXPECT_EQ(LerArquivo(w.inst / "docs" / "novidades.txt"), "versão 3.0.0.3");
  EXPECT_TRUE(w.TemporariaVazia());
  // The restarted program: no arguments, and it removes the marker.
  EXPECT_TRUE(Esperar([&] { return LerArquivo(w.inst / "sentinela") == "0\n"; }));
  EXPECT_TRUE(Esperar([&] { return !fs::exists(w.inst / "Atualiza.bat"); }));
  // Read again once the marker is gone: the restarted program must not have replaced the first
  // run's code.
  EXPECT_EQ(Codigo(), "-2");
  // The whole list is compared, so the archive comes first, its signature second, and nothing else
  // is fetched.
  EXPECT_EQ(w.Baixados(), (std::vector<std::string>{"/ftp/TulvoSped/" + std::string(kNome),
                                                     "/ftp/TulvoSped/" + std::string(kNome) + ".sig"}));
}

TEST_F(ProgramaAtualizacao, DeclinedUpdateGoesOnToTheArguments) {
  const std::string zip = Lancamento();
  w.Publicar(kNome, zip, AssinarEd(zip));
  w.Configurar(TPkiTeste::Obter().EdPub.string(), "", "N");
  EXPECT_EQ(Rodar(), 2);  // the arguments, checked after the update, are missing
  EXPECT_TRUE(Contem("Existe uma nova versão do sistema, deseja atualizar agora?")) << erros;
  EXPECT_EQ(Codigo(), "1");
  EXPECT_EQ(Motivo(), "Filial nao informada");
  // The files were on offer, so an empty list shows that the question comes before any download.
  EXPECT_TRUE(w.Baixados().empty());
  EXPECT_TRUE(LerArquivo(exe) == original);
}

TEST_F(ProgramaAtualizacao, RefusedDownloadsLeaveTheProgramAndTheRunGoesOn) {
  const std::string zip = Lancamento();
  const std::string ed = AssinarEd(zip);
  EscreverArquivo(w.raiz / "z.tmp", zip);
  const std::string rsa = TPkiTeste::Obter().AssinarRsa(w.raiz / "z.tmp");
  const std::string porta = std::to_string(w.srv->Porta());
  // Each case spoils one thing: an RSA signature where the settings name the Ed key, then a
  // correct signature with another host, then one with plain http.
  struct {
    const char* caso;
    std::string assinatura, caminho;
  } casos[] = {
      {"assinatura ruim", rsa, "C:\\FTP\\TulvoSped\\"},
      {"outro host", ed, "https://127.0.0.1:" + porta + "/ftp/TulvoSped/"},
      {"http simples", ed, "http://localhost:" + porta + "/ftp/TulvoSped/"},
  };
  for (const auto& c : casos) {
    w.Publicar(kNome, zip, c.assinatura);
    // Must follow Publicar, which sets the service's answer to the default folder; this replaces
    // it with the case's path.
    w.Oferecer("[" + TMundoAtualizacao::Registro(kNome, c.caminho) + "]");
    w.Configurar(TPkiTeste::Obter().EdPub.string(), "", "S");
    EXPECT_EQ(Rodar(), 2);  // the arguments, checked after the update, are missing
    EXPECT_TRUE(Contem("Não foi possível baixar a atualização: ")) << c.caso << "\n" << erros;
    EXPECT_TRUE(Contem("Falha ao baixar atualização o aplicativo.")) << c.caso;
    EXPECT_EQ(Codigo(), "1") << c.caso;
    EXPECT_EQ(Motivo(), "Filial nao informada");
    EXPECT_TRUE(LerArquivo(exe) == original) << c.caso;
    EXPECT_FALSE(fs::exists(w.inst / "TulvoSped.old"));
    EXPECT_FALSE(fs::exists(w.inst / "Atualiza.bat"));
    EXPECT_TRUE(w.TemporariaVazia()) << c.caso;  // the archive was deleted
  }
}

TEST_F(ProgramaAtualizacao, DamagedArchiveRestoresTheProgram) {
  std::string zip = Lancamento();
  // One byte of the stored program changed, then signed as it is.
  const size_t pos = zip.find(original.substr(original.size() / 2, 64));
  ASSERT_NE(pos, std::string::npos);
  // XOR with a nonzero value changes the byte for certain, and offset 10 lies inside the 64
  // matched bytes. The signature is made afterwards, so it fits the damaged archive and the
  // failure comes at unpacking, not at download.
  zip[pos + 10] = char(zip[pos + 10] ^ 0x5a);
  w.Publicar(kNome, zip, AssinarEd(zip));
  w.Configurar(TPkiTeste::Obter().EdPub.string(), "", "S");

  EXPECT_EQ(Rodar(), 0);
  EXPECT_TRUE(Contem("Falha ao atualizar o aplicativo, erro: ")) << erros;
  EXPECT_EQ(Codigo(), "-2");
  EXPECT_TRUE(LerArquivo(exe) == original);
  // Restoring also takes away what the release brought: no backup, no second program and no docs
  // folder remain.
  EXPECT_FALSE(fs::exists(w.inst / "TulvoSped.old"));
  EXPECT_FALSE(fs::exists(w.inst / "TulvoSped.bin"));
  EXPECT_FALSE(fs::exists(w.inst / "docs"));
  EXPECT_TRUE(w.TemporariaVazia());
  // The present program was restarted all the same: it removes the marker.
  EXPECT_TRUE(Esperar([&] { return !fs::exists(w.inst / "Atualiza.bat"); }));
  // Only the new release's script writes the sentinel, so its absence shows that the script did
  // not run.
  EXPECT_FALSE(fs::exists(w.inst / "sentinela"));
}
