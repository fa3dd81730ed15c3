/*
 * Tests unpacking and packing against real archives: some made by the zip command, some built
 * entry by entry with libzip to get names that command would not write. Most unpacking tests
 * compare whole folder trees, so a stray file, a lost folder or a leftover staging folder shows up
 * as a difference. The refusal tests expect an exception and an unchanged target. The zip and
 * unzip commands must be installed.
 */
#include "platform/zip/zip_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <map>
#include <sstream>

#include "helpers/core_types.h"
#include "platform/process/process.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The order of the members matters: `p` is initialised from `temporaria`, which must be
// constructed first.
struct Pasta {
  tv::testing::TTempFolder temporaria{"tv_zip"};
  const fs::path p = temporaria.Path();
};

void Escrever(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  tv::testing::WriteFile(p, s);
}
std::string Ler(const fs::path& p) { return tv::testing::ReadFile(p); }

// Every file and folder below `raiz` with its content ("<pasta>" for folders).
std::map<std::string, std::string> Arvore(const fs::path& raiz) {
  // Keys are relative to `raiz`, so trees under different roots can be compared directly.
  std::map<std::string, std::string> r;
  for (const auto& e : fs::recursive_directory_iterator(raiz))
    r[fs::relative(e.path(), raiz).string()] = e.is_directory() ? "<pasta>" : Ler(e.path());
  return r;
}

void Fonte(const fs::path& raiz) {
  std::string binario;
  // 200000 bytes do not fit in the extractor's 65536-byte buffer, so this file needs at least four
  // reads.
  for (int i = 0; i < 200000; ++i) binario += char((i * 7919) % 256);
  Escrever(raiz / "TulvoSped", "#!/bin/sh\necho novo\n");
  Escrever(raiz / "LEIA ME.txt", "versão nova\r\n");
  Escrever(raiz / "dados" / "tabelas" / "grande.bin", binario);
  // An empty file and an empty folder: the first has no data to read, the second exists only
  // through its own entry.
  Escrever(raiz / "dados" / "vazio.txt", "");
  fs::create_directories(raiz / "dados" / "pasta_vazia");
}

// An archive with entries named as given (libzip stores names as they are).
void ArquivoComNomes(const fs::path& zip, const std::vector<std::string>& nomes) {
  int erro = 0;
  zip_t* z = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
  ASSERT_NE(z, nullptr);
  static const char conteudo[] = "conteudo";
  for (const auto& n : nomes) {
    // libzip reads the buffer only at zip_close, so it must live until then; it is static, and the
    // final 0 tells libzip not to free it. The -1 leaves out the terminating NUL.
    zip_source_t* s = zip_source_buffer(z, conteudo, sizeof conteudo - 1, 0);
    ASSERT_GE(zip_file_add(z, n.c_str(), s, ZIP_FL_ENC_RAW), 0) << n;
  }
  ASSERT_EQ(zip_close(z), 0);
}

int Rodar(const std::vector<std::string>& argv, const fs::path& pasta = {}) {
  if (pasta.empty()) return tv::process::ExecutarEEsperar(argv, {.ProcurarNoPath = true, .SemConsole = true});
  // zip stores paths relative to the current folder.
  std::vector<std::string> a{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", pasta.string()};
  a.insert(a.end(), argv.begin(), argv.end());
  return tv::process::ExecutarEEsperar(a, {.SemConsole = true});
}

}  // namespace

TEST(Zip, ArchivesMadeByZipUnpackToTheirSourceTree) {
  // Stored (-0) and deflated (-6) entries.
  for (const char* nivel : {"-0", "-6"}) {
    Pasta d;
    Fonte(d.p / "fonte");
    ASSERT_EQ(Rodar({"zip", "-q", "-r", nivel, (d.p / "a.zip").string(), "."}, d.p / "fonte"), 0);
    // An existing file is replaced; an unrelated one stays.
    Escrever(d.p / "alvo" / "LEIA ME.txt", "velho");
    Escrever(d.p / "alvo" / "outro.txt", "fica");
    const auto colocados = tv::zip::DescompactarTudo(d.p / "a.zip", d.p / "alvo");
    // Only files are returned: the four that Fonte writes, without the folders.
    EXPECT_EQ(colocados.size(), 4u) << nivel;
    auto esperado = Arvore(d.p / "fonte");
    esperado["outro.txt"] = "fica";
    EXPECT_EQ(Arvore(d.p / "alvo"), esperado) << nivel;
    EXPECT_TRUE(fs::status(d.p / "alvo" / "TulvoSped").permissions() == fs::status(d.p / "fonte" / "TulvoSped").permissions());
  }
}

TEST(Zip, CompactedArchivesPassUnzipTest) {
  Pasta d;
  // A long run of one letter surely shrinks, so the "Defl:" expected below shows that compression
  // took place.
  Escrever(d.p / "x" / "um.txt", std::string(100000, 'a'));
  Escrever(d.p / "y" / "dois.bin", "\x01\x02\x00\xff");
  tv::zip::Compactar({d.p / "x" / "um.txt", d.p / "y" / "dois.bin", d.p / "falta.txt"}, d.p / "c.zip");
  EXPECT_EQ(Rodar({"unzip", "-tq", (d.p / "c.zip").string()}), 0);
  std::string lista;
  tv::process::ExecutarCapturando({"unzip", "-Z1", (d.p / "c.zip").string()}, lista, {.ProcurarNoPath = true});
  EXPECT_EQ(lista, "um.txt\ndois.bin\n");  // file names only, missing files left out
  std::string metodo;
  tv::process::ExecutarCapturando({"unzip", "-v", (d.p / "c.zip").string()}, metodo, {.ProcurarNoPath = true});
  EXPECT_NE(metodo.find("Defl:"), std::string::npos) << metodo;
  tv::zip::DescompactarTudo(d.p / "c.zip", d.p / "volta");
  EXPECT_EQ(Ler(d.p / "volta" / "dois.bin"), Ler(d.p / "y" / "dois.bin"));
}

TEST(Zip, EntryNames) {
  struct {
    const char* nome;
    const char* caminho;  // "" when refused
  } casos[] = {
      {"a/b.txt", "a/b.txt"},     {"a\\b.txt", "a/b.txt"}, {"./a//b", "a/b"},
      {"../x", ""},               {"/x", ""},              {"..\\x", ""},
      {"a/../../x", ""},          {"a\\..\\x", ""},        {"\\x", ""},
      {"C:\\x", ""},              {"c:x", ""},             {"", ""},
      {"..", ""},                 {"a/..", ""},            {"a..b/c", "a..b/c"},
  };
  // Only a whole ".." component is refused, so "a..b/c" passes, while "a/.." is refused although
  // it would stay inside.
  for (const auto& c : casos)
    EXPECT_EQ(tv::zip::CaminhoSeguro(c.nome).string(), c.caminho) << c.nome;
}

TEST(Zip, UnsafeArchivesAreRefusedWithNothingWritten) {
  Pasta d;
  const fs::path alvo = d.p / "inst" / "programa";
  std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> casos = {
      {"../x", [](const fs::path& z) { ArquivoComNomes(z, {"bom.txt", "../x"}); }},
      {"/x", [&](const fs::path& z) { ArquivoComNomes(z, {"bom.txt", (d.p / "x").string()}); }},
      {"..\\x", [](const fs::path& z) { ArquivoComNomes(z, {"bom.txt", "..\\x"}); }},
      {"link", [&](const fs::path& z) {
         // A link to the outside, then a file written through it.
         fs::create_directories(d.p / "l");
         fs::create_symlink(d.p, d.p / "l" / "fora");
         Escrever(d.p / "l" / "bom.txt", "b");
         // The -y option stores the link itself instead of the file or folder it points to.
         ASSERT_EQ(Rodar({"zip", "-q", "-y", z.string(), "bom.txt", "fora"}, d.p / "l"), 0);
         // remove_all deletes the link without following it, so the test folder it points to
         // survives.
         fs::remove_all(d.p / "l");
       }},
  };
  for (auto& [nome, fazer] : casos) {
    const fs::path z = d.p / "mau.zip";
    fazer(z);
    Escrever(alvo / "original.txt", "original");
    // The snapshot covers the whole test folder, not just the target, so a file that escaped
    // upwards would be seen. It is taken after the archive is made, and "bom.txt" comes first in
    // each archive to show that good entries are not placed either.
    const auto antes = Arvore(d.p);
    EXPECT_THROW(tv::zip::DescompactarTudo(z, alvo), Exception) << nome;
    EXPECT_EQ(Arvore(d.p), antes) << nome;
    fs::remove(z);
  }
}

TEST(Zip, DamagedOrOversizedArchiveChangesNothing) {
  Pasta d;
  Escrever(d.p / "f" / "a.txt", "primeiro arquivo");
  Escrever(d.p / "f" / "b.txt", std::string(5000, 'b'));
  // Stored without compression, so that the run of 5000 letters can be found in the archive's
  // bytes.
  ASSERT_EQ(Rodar({"zip", "-q", "-0", (d.p / "s.zip").string(), "a.txt", "b.txt"}, d.p / "f"), 0);
  Escrever(d.p / "alvo" / "a.txt", "instalado");

  // One flipped byte inside b.txt's stored data: a.txt was fine, but nothing is placed.
  std::string bytes = Ler(d.p / "s.zip");
  const size_t pos = bytes.find(std::string(5000, 'b'));
  ASSERT_NE(pos, std::string::npos);
  // The length stays the same, so the sizes still agree and only the CRC can reveal the change.
  bytes[pos + 2500] = 'X';
  Escrever(d.p / "danificado.zip", bytes);
  try {
    tv::zip::DescompactarTudo(d.p / "danificado.zip", d.p / "alvo");
    ADD_FAILURE() << "aceitou um arquivo danificado";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("CRC"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(Arvore(d.p / "alvo"), (std::map<std::string, std::string>{{"a.txt", "instalado"}}));

  // The two files hold 16 + 5000 = 5016 bytes, over the limit of 4000.
  EXPECT_THROW(tv::zip::DescompactarTudo(d.p / "s.zip", d.p / "alvo", {.TotalDescompactado = 4000}),
               Exception);
  EXPECT_THROW(tv::zip::DescompactarTudo(d.p / "s.zip", d.p / "alvo", {.Entradas = 1}), Exception);
  EXPECT_EQ(Arvore(d.p / "alvo"), (std::map<std::string, std::string>{{"a.txt", "instalado"}}));

  // A folder in the way of a file: the earlier entries are taken back.
  fs::create_directories(d.p / "alvo2" / "b.txt");
  Escrever(d.p / "alvo2" / "a.txt", "instalado");
  // By the time "b.txt" fails, "a.txt" has already been replaced, so this passes only if the old
  // one is moved back.
  EXPECT_THROW(tv::zip::DescompactarTudo(d.p / "s.zip", d.p / "alvo2"), Exception);
  EXPECT_EQ(Arvore(d.p / "alvo2"),
            (std::map<std::string, std::string>{{"a.txt", "instalado"}, {"b.txt", "<pasta>"}}));

  EXPECT_THROW(tv::zip::DescompactarTudo(d.p / "falta.zip", d.p / "alvo"), Exception);
}
