/*
 * Checks the file routines, the version lookup and the naming of log files on real files. Tests
 * that need files work in a temporary folder of their own and look at both the returned value and
 * what is left on disk, because a refusal must also leave the files alone. The version tests read
 * the running test binary, so they depend on the version record linked into it. The time zone is
 * the one process-wide setting changed here, and the test that changes it puts it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "frame/manipular_arquivos.h"
#include "helpers/date_time.h"
#include "testing/builders.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using tv::testing::ReadFile;
using tv::testing::WriteFile;

// The routines take text paths: the folder hands them out as text.
struct PastaTemp {
  // Must stay declared before p, which is initialised from it; members are built in the order of
  // their declaration.
  tv::testing::TTempFolder pasta{"tv_arq"};
  fs::path p = pasta.Path();
  std::string operator/(const std::string& n) const { return (p / n).string(); }
};

}  // namespace

TEST(TManipularArquivos, Renomear) {
  PastaTemp d;
  WriteFile(d / "a.txt", "novo");
  WriteFile(d / "a.old", "velho");
  EXPECT_TRUE(TManipularArquivos::Renomear(d / "a.txt", d / "a.old"));  // replaces
  EXPECT_EQ(ReadFile(d / "a.old"), "novo");
  EXPECT_FALSE(fs::exists(d / "a.txt"));

  // Onto itself, by name or through another name of the same file: refused,
  // nothing deleted.
  EXPECT_FALSE(TManipularArquivos::Renomear(d / "a.old", d / "a.old"));
  // The same file under a different text, so comparing the two paths as strings would not be
  // enough.
  EXPECT_FALSE(TManipularArquivos::Renomear(d / "a.old", d.p.string() + "/./a.old"));
  // A hard link is a second name for the same file, and neither path reveals it. Deleting the
  // target first and then renaming would lose one of the names.
  fs::create_hard_link(d / "a.old", d / "link.old");
  EXPECT_FALSE(TManipularArquivos::Renomear(d / "a.old", d / "link.old"));
  EXPECT_EQ(ReadFile(d / "a.old"), "novo");
  EXPECT_EQ(ReadFile(d / "link.old"), "novo");

  EXPECT_FALSE(TManipularArquivos::Renomear(d / "nada", d / "b"));
  // A missing destination folder is not created here, unlike in CopiarArquivo, and the source
  // stays where it is.
  EXPECT_FALSE(TManipularArquivos::Renomear(d / "a.old", d / "semPasta/b"));
  EXPECT_TRUE(fs::exists(d / "a.old"));
}

TEST(TManipularArquivos, ApagarArquivo) {
  PastaTemp d;
  // A file that is not there counts as deleted, without using any of the repetitions or pauses.
  EXPECT_TRUE(TManipularArquivos::ApagarArquivo(d / "nada", 10, 1000));  // at once
  WriteFile(d / "x", "1");
  EXPECT_TRUE(TManipularArquivos::ApagarArquivo(d / "x", 0, 0));
  EXPECT_FALSE(fs::exists(d / "x"));
  // A non-empty folder cannot be deleted: one attempt, no pause, false.
  fs::create_directories(d / "cheia/y");
  // With 0 repetitions the pause of 5000 must be skipped; the limit of one second shows that it
  // was not waited for.
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(TManipularArquivos::ApagarArquivo(d / "cheia", 0, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
}

TEST(TManipularArquivos, CopiarArquivoMessages) {
  PastaTemp d;
  WriteFile(d / "orig.txt", "dados");
  WriteFile(d / "dest.txt", "antigo");
  WriteFile(d / "dest.old", "mais antigo");
  struct {
    TModoCopia modo;
    std::string esperado;
  } casos[] = {
      {TModoCopia::mDefault, "Opção: mDefault\r\nErro no Copiar Arquivo \r\n" + (d / "dest.txt") +
                                 "\r\nJá Existe no Destino"},
      {TModoCopia::mRename,
       "Opção: mRename\r\nErro ao Renomear Arquivo Old Já Existe:\r\n" + (d / "dest.old")},
  };
  // Both modes refuse here for different reasons: mDefault because dest.txt exists, mRename
  // because the backup name dest.old is taken too.
  for (const auto& c : casos) {
    try {
      TManipularArquivos::CopiarArquivo(d / "orig.txt", d / "dest.txt", c.modo);
      // Reached only if the copy did not throw, which is then the failure.
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.esperado);
    }
    EXPECT_EQ(ReadFile(d / "dest.txt"), "antigo");  // never overwritten
  }
  // The replacing modes.
  EXPECT_TRUE(TManipularArquivos::CopiarArquivo(d / "orig.txt", d / "dest.txt", TModoCopia::mRenameForced));
  // The old dest.txt went to dest.old, replacing what was there, before orig.txt was copied over.
  EXPECT_EQ(ReadFile(d / "dest.txt"), "dados");
  EXPECT_EQ(ReadFile(d / "dest.old"), "antigo");
  WriteFile(d / "orig.txt", "outros");
  // This mode makes no backup, so the earlier dest.old does not stand in its way.
  EXPECT_TRUE(TManipularArquivos::CopiarArquivo(d / "orig.txt", d / "dest.txt", TModoCopia::mDelete));
  EXPECT_EQ(ReadFile(d / "dest.txt"), "outros");
  // The destination's folder is created.
  EXPECT_TRUE(TManipularArquivos::CopiarArquivo(d / "orig.txt", d / "sub/pasta/x.txt", TModoCopia::mDefault));
  EXPECT_EQ(ReadFile(d / "sub/pasta/x.txt"), "outros");
}

TEST(TManipularArquivos, FolderListingSizesAndAttributes) {
  PastaTemp d;
  WriteFile(d / "a.txt", "123");
  WriteFile(d / "b.TXT", "1");
  WriteFile(d / "c.tx", "1");
  WriteFile(d / "d", "1");
  WriteFile(d / ".oculto.txt", "1");
  fs::create_directories(d / "pasta.txt");
  std::vector<std::unique_ptr<TArquivo>> lista;
  // A blank mask is refused instead of being taken as every file.
  EXPECT_FALSE(TManipularArquivos::Get_ListaPasta(d.p.string(), " ", lista));
  EXPECT_TRUE(TManipularArquivos::Get_ListaPasta(d.p.string(), "*.txt", lista));
  // Collected into a set because the order of a folder listing is not fixed.
  std::set<std::string> nomes;
  for (const auto& a : lista) nomes.insert(a->Nome);
  // The mask ignores case, so b.TXT matches. The hidden file and the folder named pasta.txt are
  // left out.
  EXPECT_EQ(nomes, (std::set<std::string>{"a.txt", "b.TXT"}));  // ".tx" is no ".txt"
  // Counts a.txt, b.TXT, c.tx and d, but neither the hidden file nor the folder.
  EXPECT_EQ(TManipularArquivos::Get_QuantidadeFilesPasta(d.p.string()), 4);
  EXPECT_EQ(TManipularArquivos::TamanhoArquivo(d / "a.txt"), 3);
  // A missing file gives 0, the same as an empty one, so the size alone does not show that a file
  // exists.
  EXPECT_EQ(TManipularArquivos::TamanhoArquivo(d / "nada"), 0);
  EXPECT_EQ(TManipularArquivos::UltimaAlteracao(d / "nada"), tv::testing::Dia(1, 1, 1));

  EXPECT_EQ(TManipularArquivos::GetAtributoArquivo(d / "a.txt"), TAtribFiles::tmArqNormal);
  EXPECT_EQ(TManipularArquivos::GetAtributoArquivo(d / "nada"), TAtribFiles::tmDesconhecido);
  EXPECT_EQ(TManipularArquivos::GetAtributoArquivo(d / "pasta.txt"), TAtribFiles::tmDiretorio);
  EXPECT_TRUE(TManipularArquivos::MudarAtributoArquivo(d / "a.txt", TAtribFiles::tmSoLer));
  EXPECT_TRUE(TManipularArquivos::MudarAtributoArquivo(d / "a.txt", TAtribFiles::tmArqNormal));

  EXPECT_TRUE(TManipularArquivos::ApagarArqExt(d.p.string(), "*.txt"));
  EXPECT_FALSE(fs::exists(d / "a.txt"));
  EXPECT_TRUE(fs::exists(d / "c.tx"));
  EXPECT_FALSE(TManipularArquivos::ApagarArqExt(d.p.string(), "*.xml"));  // nothing to delete
}

TEST(TManipularArquivos, TreeDeletionRefusesDangerousFolders) {
  PastaTemp d;
  fs::create_directories(d / "arvore/a/b");
  WriteFile(d / "arvore/a/b/x", "1");
  // These are real folders of the machine running the test, so the refusal has to come before the
  // first deletion.
  for (const char* p : {"", "/", "/usr", "/tmp/"}) EXPECT_FALSE(TManipularArquivos::LimpaArvorePasta(0, p)) << p;
  if (const char* home = std::getenv("HOME")) {
    EXPECT_FALSE(TManipularArquivos::LimpaArvorePasta(0, home));
  }
  fs::create_directory_symlink(d / "arvore", d / "link");
  // A link to a folder is refused even though its target, deleted just below, would be accepted.
  EXPECT_FALSE(TManipularArquivos::LimpaArvorePasta(0, d / "link"));
  EXPECT_TRUE(TManipularArquivos::LimpaArvorePasta(0, d / "arvore"));
  EXPECT_FALSE(fs::exists(d / "arvore"));
}

TEST(TVersionamentoSistema, CompiledInVersionRecord) {
  // This test binary carries the program's record as TulvoSped does.
  auto v = TVersionamentoSistema::GetVersao("/proc/self/exe");
  // Needed before begin() + 4, which would run past the end of a shorter vector.
  ASSERT_GE(v.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(v.begin(), v.begin() + 4),
            (std::vector<std::string>{"TulvoSped", "3.0.0.2", "TulvoSped", "3.0.0.2"}));
  // A missing file gives ten zeros, while an existing one without a record gives an empty list;
  // callers can tell the two apart.
  EXPECT_EQ(TVersionamentoSistema::GetVersao("/nao/existe"), std::vector<std::string>(10, "0"));
  EXPECT_TRUE(TVersionamentoSistema::GetVersao("/bin/sh").empty());
  // An empty path stands for the running program.
  EXPECT_EQ(TVersionamentoSistema::VersaoEXE(""), "3.0.0.2");
  EXPECT_EQ(TVersionamentoSistema::VersaoEXE("/bin/sh"), "");
  EXPECT_EQ(TVersionamentoSistema::RetornarVersao(), "3.0.0.2");
  EXPECT_EQ(TVersionamentoSistema::RetornarNome_Versao(), "TulvoSped - Versão.: 3.0.0.2");
}

TEST(TVersionamentoSistema, FileDateMovesToUtcMinus3) {
  PastaTemp d;
  WriteFile(d / "x", "1");
  const char* tzAntigo = std::getenv("TZ");
  // Copied because the pointer from getenv may no longer be valid after setenv.
  std::string salvo = tzAntigo ? tzAntigo : "";
  struct {
    const char* tz;
    double horas;
  } casos[] = {{"America/Manaus", 1}, {"America/Sao_Paulo", 0}, {"America/Rio_Branco", 2}};
  // Manaus is at UTC-4, so its file time moves forward one hour to reach UTC-3; Rio Branco at
  // UTC-5 moves two and São Paulo none.
  for (const auto& c : casos) {
    setenv("TZ", c.tz, 1);
    // Makes the C library take up the new TZ before local times are computed.
    tzset();
    // The dates count in days, so one hour is 1/24. The tolerance of 1e-9 day is under a tenth of
    // a millisecond.
    EXPECT_NEAR(TVersionamentoSistema::RetornarDataExe(d / "x") - TManipularArquivos::UltimaAlteracao(d / "x"),
                c.horas / 24.0, 1e-9)
        << c.tz;
  }
  // Tells an unset variable from an empty one, which mean different things to the C library.
  if (tzAntigo) {
    setenv("TZ", salvo.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(TManipularArquivos, DatedLogNames) {
  PastaTemp d;
  // The slashes of the date also separate the folders, giving year, month and day levels.
  const std::string hoje = tv::FormatDateTime("yyyy/mm/dd", tv::Now());
  const std::string sub = TManipularArquivos::CriarSubPastaData(d.p.string());
  EXPECT_EQ(sub, d.p.string() + "/" + hoje + "/");
  EXPECT_TRUE(fs::is_directory(sub));
  const std::string log = TManipularArquivos::NomeArqLog(d.p.string(), "envio");
  EXPECT_EQ(log.rfind(sub, 0), 0u);
  // The 17 characters between the folder and the name are the time stamp, whatever its value.
  EXPECT_EQ(log.size(), sub.size() + 17 + std::string("envio.log").size());
  EXPECT_TRUE(log.ends_with("envio.log"));
  // The utility's variant puts the file beside a new folder named after the alias.
  const std::string log2 = TTulvoUtil::GetNomeArqLog(d.p.string() + "/", "nfse");
  // The first seven characters are the year and month, as in 2024/02; this variant has no folder
  // for the day.
  const std::string pasta = d.p.string() + "/" + hoje.substr(0, 7) + "/nfse";
  EXPECT_TRUE(fs::is_directory(pasta));
  // There is no slash after nfse, because the file's name begins with the folder's path and lies
  // next to it.
  EXPECT_EQ(log2.rfind(pasta, 0), 0u);
  EXPECT_TRUE(log2.ends_with(".log"));
}
