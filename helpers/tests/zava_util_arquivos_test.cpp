/*
 * Exercises file writing, logging, listing and version lookup against real files in a temporary
 * folder. The fixture supplies that folder and a reader, and tests write through the helpers and
 * then compare the raw bytes on disk. Compile-time checks also pin which argument types the writer
 * accepts.
 */
#include "helpers/zava_util_arquivos.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_folder.h"


using namespace ZAVaUtil;
namespace fs = std::filesystem;

namespace {

// Turns "does this call compile" into a constant, so forbidden argument lists can be asserted
// without breaking the build.
template <typename... A>
concept Grava = requires(A... a) { GravarArquivoTexto(a...); };
static_assert(Grava<fs::path, AnsiString, TOpcoesGravacao>);
static_assert(!Grava<fs::path, AnsiString, bool, bool, bool>);
static_assert(!Grava<fs::path, std::string, TOpcoesGravacao>);  // UTF-8 text is not bytes

class Arquivos : public ::testing::Test {
 protected:
  static std::string Ler(const fs::path& p) { return tv::testing::ReadFile(p); }
  // Must be declared before pasta, because members are initialised in declaration order and pasta
  // takes its path from this one.
  tv::testing::TTempFolder temporaria{"helpers_arquivos"};
  const fs::path pasta = temporaria.Path();
};

TEST_F(Arquivos, GravarArquivoTexto) {
  const fs::path a = pasta / "a.txt";
  GravarArquivoTexto("", AnsiString("x"), gaNenhuma);  // empty name: nothing
  GravarArquivoTexto(a, AnsiString(), gaQuebraLinha);   // missing file, empty data
  EXPECT_EQ(Ler(a), "\r\n");
  GravarArquivoTexto(a, AnsiString("um"), gaNenhuma);
  EXPECT_EQ(Ler(a), "um");
  GravarArquivoTexto(a, AnsiString("dois"), gaAcrescentar | gaQuebraLinha);
  EXPECT_EQ(Ler(a), "umdois\r\n");
  // Empty data without a line break does not truncate an existing file, so this call cannot be
  // used to clear one.
  GravarArquivoTexto(a, AnsiString(), gaNenhuma);  // empty data over an existing file: kept
  EXPECT_EQ(Ler(a), "umdois\r\n");
  SobrescreverArquivo(a, AnsiString("\xE7"), false);
  EXPECT_EQ(Ler(a), "\xE7");

  const fs::path fundo = pasta / "x" / "y" / "b.txt";
  // A missing parent folder is an error unless gaCriarPasta is given, which creates both missing
  // levels, x and y.
  EXPECT_THROW(GravarArquivoTexto(fundo, AnsiString("b"), gaNenhuma), Exception);
  GravarArquivoTexto(fundo, AnsiString("b"), gaCriarPasta);
  EXPECT_EQ(Ler(fundo), "b");
}

TEST_F(Arquivos, OtherWritersAreShutOut) {
  const fs::path a = pasta / "trancado.txt";
  GravarArquivoTexto(a, AnsiString("antes"), gaNenhuma);
  // flock locks belong to the open file description, so this descriptor shuts out the helper's own
  // open even within the same process. Closing it releases the lock.
  const int fd = ::open(a.c_str(), O_RDWR);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_THROW(GravarArquivoTexto(a, AnsiString("depois"), gaNenhuma), Exception);
  // A failed log write must not disturb the caller, unlike GravarArquivoTexto, which throws under
  // the same lock.
  GravarLinhaLog(a, AnsiString("log"), false);  // swallowed
  ::close(fd);
  EXPECT_EQ(Ler(a), "antes");
}

TEST_F(Arquivos, GravarLinhaLog) {
  const fs::path log = pasta / "p.log";
  GravarLinhaLog(log, AnsiString("a\tb"), true);
  GravarLinhaLog(log, AnsiString("c"), false);
  EXPECT_EQ(Ler(log), "a[TAB]b\r\nc\r\n");
  GravarLinhaLog(pasta / "nao" / "existe.log", AnsiString("x"), false);  // no folder, no failure
  EXPECT_FALSE(fs::exists(pasta / "nao"));
}

TEST_F(Arquivos, ListarArquivos) {
  // Modification times one second apart, oldest first.
  int segundos = 0;
  for (const char* n : {"c.txt", "A.XML", "b.xml", "sem_ponto"}) {
    GravarArquivoTexto(pasta / n, AnsiString("x"), gaNenhuma);
    // Explicit timestamps make the date order certain; files written this quickly could otherwise
    // share a time. Both access and modification times are set.
    const struct timespec ts[2] = {{1700000000 + segundos, 0}, {1700000000 + segundos, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (pasta / n).c_str(), ts, 0), 0);
    ++segundos;
  }
  std::vector<std::string> lista;
  ListarArquivos((pasta / "*.xml").string(), lista, false, loPorNome, loCrescente);
  EXPECT_EQ(lista, (std::vector<std::string>{"A.XML", "b.xml"}));
  // As in DOS-style matching, "*.*" also finds names without a dot, here sem_ponto.
  ListarArquivos((pasta / "*.*").string(), lista, false, loPorNome, loDecrescente);
  EXPECT_EQ(lista, (std::vector<std::string>{"sem_ponto", "c.txt", "b.xml", "A.XML"}));
  ListarArquivos((pasta / "*").string(), lista, false, loPorData, loDecrescente);
  EXPECT_EQ(lista, (std::vector<std::string>{"sem_ponto", "b.xml", "A.XML", "c.txt"}));
  // The same vector is reused throughout, so these exact comparisons also show that earlier
  // results are discarded. The true argument asks for full paths instead of bare names.
  ListarArquivos((pasta / "?.txt").string(), lista, true, loSemOrdem, loCrescente);
  EXPECT_EQ(lista, (std::vector<std::string>{(pasta / "c.txt").string()}));
  EXPECT_TRUE(ExistemArquivos((pasta / "*.XmL").string()));
  EXPECT_FALSE(ExistemArquivos((pasta / "*.pdf").string()));
}

TEST(ZAVaUtilArquivos, PastaEVersao) {
  const std::string p = PastaDoExecutavel();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.back(), '/');
  EXPECT_TRUE(fs::is_directory(p));
  // Has to run before DefinirVersaoDoPrograma, since the running program reports an empty version
  // until one is set. Other files stay empty even afterwards.
  EXPECT_EQ(VersaoDoArquivo("/proc/self/exe"), "");
  DefinirVersaoDoPrograma("3.0.0.2");
  EXPECT_EQ(VersaoDoArquivo("/proc/self/exe"), "3.0.0.2");
  EXPECT_EQ(VersaoDoArquivo("/etc/hostname"), "");
  EXPECT_EQ(VersaoDoArquivo("/nao/existe"), "");
}

}  // namespace
