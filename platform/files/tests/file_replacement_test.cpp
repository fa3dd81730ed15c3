// Replacing files: the target changes only by the final rename, and nothing
// is left behind whatever happens before it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_replacement.h"
#include "platform/files/file_replacement_internal.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using tv::files::EFileReplacement;
using tv::files::TFileReplacement;
using tv::testing::ReadFile;
using tv::testing::WriteFile;

namespace {

// googletest builds the fixture anew for each test. `alvo` is initialised from `pasta`, so the
// order of these two members matters.
struct Replacement : ::testing::Test {
  tv::testing::TTempFolder pasta{"tv_files"};
  fs::path alvo = pasta / "SPED.txt";
  // Lists dot files too, so a forgotten temporary shows up as an extra name. It does not descend
  // into subfolders, and the set makes the unspecified order of the directory walk irrelevant.
  std::set<std::string> Nomes() const {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(pasta.Path())) r.insert(e.path().filename().string());
    return r;
  }
  static fs::perms Modo(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }
};

}  // namespace

TEST_F(Replacement, CommitPutsTheWholeFileInPlaceWithTheTargetsRights) {
  WriteFile(alvo, "antigo");
  // 0640 is unlike the 0644 or 0600 that new files commonly get, so finding it after the commit
  // shows that it was carried over from the old target.
  const auto modo = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(alvo, modo, fs::perm_options::replace);
  TFileReplacement r(alvo);
  EXPECT_EQ(r.Temporary().parent_path(), pasta.Path());
  // `rfind` with position 0 can match only at the start, which makes this a test of the prefix.
  EXPECT_EQ(r.Temporary().filename().string().rfind(".SPED.txt.tulvo-", 0), 0u);
  const std::string grande(3 << 20, 'x');
  r.Write("novo ");
  r.Write(grande);
  // An empty piece is tried in second and then in first place; together these two calls must add
  // exactly "|+".
  r.Write("|", "");
  r.Write("", "+");
  r.Write("a", grande);
  // More pieces than one system call takes, empty ones among them.
  std::vector<std::string> textos;
  std::string pecas;
  for (int i = 0; i < 150; ++i) {
    // Every seventh piece, from index 3 on, is empty: 21 of the 150.
    textos.push_back(i % 7 == 3 ? std::string() : std::to_string(i) + ";");
    pecas += textos.back();
  }
  textos[90] = grande;
  // Index 90 is not one of the empty pieces (90 % 7 is 6), and no smaller number ends in 90, so
  // the first "90;" found is that piece. `pecas` thus stays the exact concatenation of `textos`.
  pecas.replace(pecas.find("90;"), 3, grande);
  // The views point into the strings of `textos`, so they are taken only after the last change to
  // it.
  const std::vector<std::string_view> vistas(textos.begin(), textos.end());
  r.Write(vistas);
  EXPECT_EQ(ReadFile(alvo), "antigo");  // untouched until the rename
  r.Commit();
  EXPECT_FALSE(r.Pending());
  EXPECT_EQ(ReadFile(alvo), "novo " + grande + "|+a" + grande + pecas);
  EXPECT_EQ(Modo(alvo), modo);
  EXPECT_EQ(Nomes(), std::set<std::string>{"SPED.txt"});
}

TEST_F(Replacement, NewTargetGetsTheAskedRightsNarrowedByTheUmask) {
  // The umask belongs to the whole process, so the old value is put back before the checks. With
  // 022, 0666 becomes 0644 and 0600 stays as it is.
  const mode_t antes = ::umask(022);
  tv::files::ReplaceFile(pasta / "a.ini", "a", {.Mode = 0666});
  tv::files::ReplaceFile(pasta / "chave.cfg", "b", {.Mode = 0600});
  WriteFile(pasta / "aberto.cfg", "c");
  ::chmod((pasta / "aberto.cfg").c_str(), 0644);
  // The target exists with 0644, which would be kept by default; with KeepTargetMode off the asked
  // 0600 must win.
  tv::files::ReplaceFile(pasta / "aberto.cfg", "d", {.Mode = 0600, .KeepTargetMode = false});
  ::umask(antes);
  EXPECT_EQ(Modo(pasta / "a.ini"), fs::perms(0644));
  EXPECT_EQ(Modo(pasta / "chave.cfg"), fs::perms(0600));
  EXPECT_EQ(Modo(pasta / "aberto.cfg"), fs::perms(0600));
  EXPECT_EQ(ReadFile(pasta / "aberto.cfg"), "d");
}

TEST_F(Replacement, UnfinishedReplacementsLeaveNothingBehind) {
  WriteFile(alvo, "antigo");
  {
    // Nothing is committed or discarded here, so the cleaning up is left to the destructor at the
    // end of the block.
    TFileReplacement r(alvo);
    r.Write("metade");
  }
  {
    TFileReplacement r(alvo);
    r.Write("completo");
    r.Sync();
    EXPECT_TRUE(fs::exists(r.Temporary()));
    // A second Discard must do nothing, and a Commit after it must raise instead of renaming a
    // file that is gone.
    r.Discard();
    r.Discard();
    EXPECT_THROW(r.Commit(), EFileReplacement);
  }
  EXPECT_EQ(ReadFile(alvo), "antigo");
  EXPECT_EQ(Nomes(), std::set<std::string>{"SPED.txt"});
}

TEST_F(Replacement, CommitKeepingMovesTheTargetToTheBackup) {
  WriteFile(alvo, "entrada");
  // An older backup is in the way on purpose: it must give place to the former target.
  WriteFile(pasta / "SPED.old", "backup anterior");
  TFileReplacement r(alvo);
  r.Write("saida");
  r.CommitKeeping(pasta / "SPED.old");
  EXPECT_EQ(ReadFile(alvo), "saida");
  EXPECT_EQ(ReadFile(pasta / "SPED.old"), "entrada");
  EXPECT_EQ(Nomes(), (std::set<std::string>{"SPED.old", "SPED.txt"}));

  // Without a target there is nothing to keep, so the commit must succeed and create no backup.
  TFileReplacement semAlvo(pasta / "novo.txt");
  semAlvo.Write("n");
  semAlvo.CommitKeeping(pasta / "novo.old");
  EXPECT_EQ(ReadFile(pasta / "novo.txt"), "n");
  EXPECT_FALSE(fs::exists(pasta / "novo.old"));
}

TEST_F(Replacement, FailedCommitKeepingLeavesTargetAndBackupAsTheyWere) {
  WriteFile(alvo, "entrada");
  fs::create_directories(pasta / "SPED.old" / "dentro");  // a folder cannot be replaced by a file
  {
    TFileReplacement r(alvo);
    r.Write("saida");
    // A try block instead of EXPECT_THROW, because the step and the system's error code are
    // checked too. ADD_FAILURE is reached only when nothing was raised.
    try {
      r.CommitKeeping(pasta / "SPED.old");
      ADD_FAILURE() << "a folder was replaced";
    } catch (const EFileReplacement& e) {
      EXPECT_EQ(e.Step(), EFileReplacement::TStep::Commit);
      EXPECT_NE(e.code().value(), 0);
    }
  }
  // Checked after the block, when the destructor has run, so the list of names also proves that
  // the temporary went.
  EXPECT_EQ(ReadFile(alvo), "entrada");
  EXPECT_TRUE(fs::is_directory(pasta / "SPED.old" / "dentro"));
  EXPECT_EQ(Nomes(), (std::set<std::string>{"SPED.old", "SPED.txt"}));
  // A backup that is the target itself would lose it.
  TFileReplacement r(alvo);
  EXPECT_THROW(r.CommitKeeping(alvo), EFileReplacement);
  EXPECT_EQ(ReadFile(alvo), "entrada");
}

TEST_F(Replacement, FolderThatCannotHoldTheTemporaryFileFailsAtCreation) {
  try {
    // The constructor itself creates the temporary beside the target, so a missing folder shows
    // here and not at the first Write.
    TFileReplacement r(pasta / "falta" / "SPED.txt");
    ADD_FAILURE() << "created in a missing folder";
  } catch (const EFileReplacement& e) {
    EXPECT_EQ(e.Step(), EFileReplacement::TStep::Create);
    EXPECT_EQ(e.code().value(), ENOENT);
    // The error names the folder, not the target inside it.
    EXPECT_EQ(e.File(), pasta / "falta");
  }
  EXPECT_EQ(Nomes(), std::set<std::string>{});
}

// Both ways of keeping the backup: names swapped in one step, and the two
// renames of file systems that cannot swap.
TEST_F(Replacement, KeepingTheBackupWithAndWithoutSwappingNames) {
  for (const bool troca : {true, false}) {
    SCOPED_TRACE(troca ? "swap" : "two renames");
    const fs::path novo = pasta / ".SPED.txt.novo", old = pasta / "SPED.old";
    WriteFile(alvo, "entrada");
    WriteFile(old, "backup anterior");
    WriteFile(novo, "saida");
    // Starts as true, so the false expected below can only come from the call.
    bool removivel = true;
    tv::files::internal::ReplaceKeeping(novo, alvo, old, troca, removivel);
    EXPECT_FALSE(removivel);
    EXPECT_EQ(ReadFile(alvo), "saida");
    EXPECT_EQ(ReadFile(old), "entrada");
    EXPECT_EQ(Nomes(), (std::set<std::string>{"SPED.old", "SPED.txt"}));

    // A backup name that cannot be replaced: the target stays, the new file
    // is still there to be removed.
    fs::remove(old);
    fs::create_directories(old / "dentro");
    WriteFile(novo, "outra saida");
    // `removivel` is still false from the success above; finding it true afterwards shows that the
    // call sets it even when it raises.
    EXPECT_THROW(tv::files::internal::ReplaceKeeping(novo, alvo, old, troca, removivel), EFileReplacement);
    EXPECT_TRUE(removivel);
    EXPECT_EQ(ReadFile(alvo), "saida");
    EXPECT_EQ(ReadFile(novo), "outra saida");
    EXPECT_TRUE(fs::is_directory(old / "dentro"));
    // The second round writes a plain file under this name, which the folder would prevent.
    fs::remove_all(old);
    fs::remove(novo);
  }
}

// What a killed process left goes; a replacement still at work, synced or
// not, keeps its file, and so do links and other names.
TEST_F(Replacement, StaleTemporariesGoAndLivingOnesStay) {
  WriteFile(alvo, "antigo");
  // Has the prefix of a real temporary, but no living replacement stands behind it.
  WriteFile(pasta / ".SPED.txt.tulvo-Morto1", "de um processo morto");
  WriteFile(pasta / "outro", "x");
  // The link's name matches the prefix as well, yet both the link and the file it points to must
  // stay.
  fs::create_symlink(pasta / "outro", pasta / ".SPED.txt.tulvo-Ligado");
  // Two replacements of one target may be open together, each with a temporary name of its own.
  TFileReplacement escrevendo(alvo), sincronizado(alvo);
  escrevendo.Write("metade");
  sincronizado.Write("completo");
  sincronizado.Sync();
  tv::files::RemoveStaleTemporaries(alvo);
  EXPECT_EQ(Nomes(), (std::set<std::string>{"SPED.txt", "outro", ".SPED.txt.tulvo-Ligado",
                                            escrevendo.Temporary().filename().string(),
                                            sincronizado.Temporary().filename().string()}));
  // The cleaning must leave the synced replacement usable, not just its name in the folder.
  sincronizado.Commit();
  EXPECT_EQ(ReadFile(alvo), "completo");
  escrevendo.Discard();
  tv::files::RemoveStaleTemporaries(alvo);
  EXPECT_EQ(Nomes(), (std::set<std::string>{"SPED.txt", "outro", ".SPED.txt.tulvo-Ligado"}));
}
