/*
 * Pins down the results of the general helpers: dates, padding, the text cipher, the settings file
 * that holds its key, the internet probe, starting of programs and file attribute codes. Most
 * cases are plain calls with fixed answers. Two pieces of process-wide state need care: the
 * TULVOSPED_CFG variable, which TCfgTemporario sets and clears, and the internet probe, which its
 * test restores by hand.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "frame/tulvo_config.h"
#include "frame/tulvo_util.h"
#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "testing/builders.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {
// A made-up key of 68 characters (capital letters, digits and one C-cedilla).
const std::string kChave = "AQWERTYUIOPLKJHGFDSZXCVBNM0123456789Ç9876543210MNBVCXZASDFGHJKLPOIUY";

// A settings file that is in force while the object lives. Only one may exist at a time, since
// they share one environment variable; hence the separate blocks in the key test.
struct TCfgTemporario {
  tv::testing::TTempFolder pasta{"tv_cfg"};
  fs::path arq = pasta / "TulvoSped.cfg";
  explicit TCfgTemporario(const std::string& conteudo, fs::perms modo) {
    tv::testing::WriteFile(arq, conteudo);
    // The mode is set after writing, because a file with owner_read alone could not be opened for
    // writing by an ordinary user.
    fs::permissions(arq, modo);
    setenv("TULVOSPED_CFG", arq.c_str(), 1);
  }
  // The variable is cleared before the member folder is destroyed, so it does not outlive the file
  // it names.
  ~TCfgTemporario() { unsetenv("TULVOSPED_CFG"); }
};
}  // namespace

TEST(TTulvoUtil, AnsiDateStrToDate) {
  EXPECT_EQ(TTulvoUtil::AnsiDateStrToDate("2024-02-29"), tv::testing::Dia(2024, 2, 29));
  // In turn: a day that exists only in leap years, the wrong order of parts, a month 13 and no
  // text at all.
  for (const char* ruim : {"2023-02-29", "29/02/2024", "2024-13-01", ""}) {
    try {
      TTulvoUtil::AnsiDateStrToDate(ruim);
      // Reached only if no exception came; the loop then goes on with the next text.
      ADD_FAILURE() << ruim;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + std::string(ruim) + "' is not a valid date");
    }
  }
}

TEST(TTulvoUtil, DigitsPaddingChoiceAndSets) {
  EXPECT_EQ(TTulvoUtil::OnlyNumber("12.345-6/x"), "123456");
  EXPECT_EQ(TTulvoUtil::OnlyNumber("abc"), "");
  EXPECT_EQ(TTulvoUtil::OnlyNumberNoEmpty("abc"), "0");
  struct {
    const char* texto;
    int rep, lim;
    const char* esperado;
  } pad[] = {{"123", 13, 13, "0000000000123"},
             {"12345678901234", 13, 13, "2345678901234"},  // the right part stays
             {"ção", 2, 4, "0ção"},                         // characters, not bytes
             {"7", 0, 3, "7"}};
  // The results fit putting rep zeros in front and keeping the last lim characters: "ção" with 2
  // and 4 becomes "00ção", then "0ção".
  for (const auto& c : pad)
    EXPECT_EQ(TTulvoUtil::PreencheStrEsquerda(c.texto, U'0', c.rep, c.lim), c.esperado) << c.texto;

  EXPECT_EQ(TTulvoUtil::iif(true, int32_t(1), int32_t(2)), 1);
  EXPECT_EQ(TTulvoUtil::iif(false, int64_t(1), int64_t(2)), 2);
  EXPECT_EQ(TTulvoUtil::iif(false, 1.5, 2.5), 2.5);
  EXPECT_EQ(TTulvoUtil::iif(true, std::string_view("S"), std::string_view("N")), "S");
  // A variant comes back as text, with a decimal comma for 1.5 and as an empty string when it
  // holds nothing.
  EXPECT_EQ(TTulvoUtil::iif(true, TTulvoUtil::TVariante(1.5), TTulvoUtil::TVariante()), "1,5");
  EXPECT_EQ(TTulvoUtil::iif(false, TTulvoUtil::TVariante(1.5), TTulvoUtil::TVariante()), "");

  EXPECT_TRUE(TTulvoUtil::StringInSet("S", {"S", "N"}));
  EXPECT_FALSE(TTulvoUtil::StringInSet("s", {"S", "N"}));
  EXPECT_FALSE(TTulvoUtil::StringInSet("S ", {"S", "N"}));
}

TEST(TTulvoUtil, CipherWithAMadeUpKey) {
  // Deciphering by hand: b = 0, c = 0x00, d = 0 xor 'A' = 65 -> 'A';
  // b = 0x10, c = 0x13, d = 19 xor 65 = 82 -> 82 - 16 = 'B'.
  EXPECT_EQ(TTulvoUtil::Criptografia("D", "000000", kChave), "A");
  EXPECT_EQ(TTulvoUtil::Criptografia("D", "001013", kChave), "B");
  // The operation letter is case-sensitive: a small "c" gives an empty result, just like the
  // unknown "X" below.
  EXPECT_EQ(TTulvoUtil::Criptografia("c", "abc", kChave), "");
  EXPECT_EQ(TTulvoUtil::Criptografia("C", "", kChave), "");
  EXPECT_EQ(TTulvoUtil::Criptografia("X", "abc", kChave), "");
  // Short or broken texts never read past their end.
  EXPECT_EQ(tv::Utf8Length(TTulvoUtil::Criptografia("D", "0000", kChave)), 1u);
  EXPECT_EQ(tv::Utf8Length(TTulvoUtil::Criptografia("D", "00", kChave)), 1u);
  EXPECT_EQ(TTulvoUtil::Criptografia("D", "ZZZZZZ", kChave), "A");  // non-hex reads as 0
  // Start value 0xFF and the character 255: (255 + 255) mod 255 xor 'A' = 0x41.
  EXPECT_EQ(TTulvoUtil::Criptografia("D", "00FF41", kChave), "ÿ");

  std::string todos;
  // Every character from 1 to 255; those above 127 take two bytes in UTF-8, so counting bytes
  // instead of characters would show up here.
  for (char32_t c = 1; c <= 255; ++c) tv::AppendCodePoint(todos, c);
  for (int i = 0; i < 200; ++i) {  // random start values
    const std::string cifrado = TTulvoUtil::Criptografia("C", todos, kChave);
    // Four hex digits for the start value and two for each character, 514 in all.
    ASSERT_EQ(cifrado.size(), 4 + 2 * 255u);
    EXPECT_EQ(cifrado.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(TTulvoUtil::Criptografia("D", cifrado, kChave), todos);
  }
}

TEST(TTulvoUtil, CipherKeyComesFromAnUnsharedSettingsFile) {
  // Settings files are Windows-1252: the C-cedilla is one byte.
  const std::string cfg = "[Seguranca]\r\nChaveCriptografia=" +
                          ZAVaUtil::SubstituirTodas(kChave, "Ç", "\xC7") + "\r\n";
  {
    TCfgTemporario f(cfg, fs::perms::owner_read | fs::perms::owner_write);
    // Without a key argument the key is read from the settings file. The same "B" as above shows
    // that the one-byte C-cedilla was converted on reading.
    EXPECT_EQ(TTulvoUtil::Criptografia("D", "001013"), "B");
  }
  {
    // Same content as before, but readable by group and others, so the mode alone causes the
    // refusal.
    TCfgTemporario f(cfg, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    try {
      TTulvoUtil::Criptografia("D", "001013");
      FAIL();
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("chmod 600"), std::string::npos);
      EXPECT_NE(e.Message().find(f.arq.string()), std::string::npos);
      EXPECT_EQ(e.Message().find(kChave), std::string::npos);  // never the secret
    }
  }
  {
    // The mode is accepted here; the key is refused because it has 5 characters instead of 68.
    TCfgTemporario f("[Seguranca]\r\nChaveCriptografia=CURTA\r\n", fs::perms::owner_read);
    EXPECT_THROW(TTulvoUtil::Criptografia("D", "001013"), Exception);
  }
  {
    TCfgTemporario f("[Interface]\r\nRespostaPadrao=Sim\r\n", fs::perms::owner_read);
    // "Sim" in mixed case counts as yes.
    EXPECT_EQ(TulvoConfig::RespostaPadrao(), std::optional<bool>(true));
    EXPECT_THROW(TulvoConfig::ChaveCriptografia(), Exception);  // no key configured
  }
}

TEST(TTulvoUtil, InternetProbeIsInjectable) {
  // The call returns the probe it replaces, which the last line of the test puts back.
  auto antiga = TTulvoUtil::DefinirSondaInternet([] { return false; });
  EXPECT_FALSE(TTulvoUtil::ExisteInternet());
  TTulvoUtil::DefinirSondaInternet([] { return true; });
  EXPECT_TRUE(TTulvoUtil::ExisteInternet());
  TTulvoUtil::DefinirSondaInternet([]() -> bool { throw std::runtime_error("x"); });
  EXPECT_FALSE(TTulvoUtil::ExisteInternet());  // a failing probe means offline
  TTulvoUtil::DefinirSondaInternet(antiga);
}

TEST(TTulvoUtil, SmallTextOperations) {
  EXPECT_EQ(TTulvoUtil::Mascara("12345678", "99.999-999"), "12.345-678");
  // Separators of the mask are written only while digits remain: "123" fills "99.9" and the rest
  // is dropped.
  EXPECT_EQ(TTulvoUtil::Mascara("123", "99.999-999"), "12.3");
  EXPECT_EQ(TTulvoUtil::RemoveEspaco("a    b  c", "  "), "a b c");
  // Searching for a single space changes nothing, while two spaces above shrink every run to one.
  EXPECT_EQ(TTulvoUtil::RemoveEspaco("a  b", " "), "a  b");
  EXPECT_EQ(TTulvoUtil::RetiraBarraUltimoDigito(" /tmp/x/ "), "/tmp/x");
  EXPECT_EQ(TTulvoUtil::InsereBarraUltimoDigito(""), "/");
  EXPECT_EQ(TTulvoUtil::InsereBarraUltimoDigito("/a\\"), "/a\\");
  EXPECT_EQ(TTulvoUtil::strQuebraLinha(), "#13#10");
  EXPECT_EQ(TTulvoUtil::StrZerosEsquerda("12", 5), "00012");
  // A text longer than the width is left whole, unlike in PreencheStrEsquerda, which cuts on the
  // left.
  EXPECT_EQ(TTulvoUtil::StrZerosEsquerda("123456", 5), "123456");
  EXPECT_EQ(TTulvoUtil::StrToDateFormat("29022024", 0), tv::testing::Dia(2024, 2, 29));
  // The second argument is what comes back when the date does not exist.
  EXPECT_EQ(TTulvoUtil::StrToDateFormat("29022023", -1), -1);
  // In tmExato mode "bc" is found inside "abc", at index 0. In tmLike mode below, "abc" is passed
  // over and "BCd", which begins with the text in another case, matches.
  EXPECT_EQ(TTulvoUtil::LocateStringList({"abc", "xbcd"}, "bc", TModeBusca::tmExato), 0);
  EXPECT_EQ(TTulvoUtil::LocateStringList({"abc", "BCd"}, "bc", TModeBusca::tmLike), 1);
  EXPECT_EQ(TTulvoUtil::LocateStringList({"abc"}, "z", TModeBusca::tmLike), -1);

  std::string end = "Rua A, 10, fundos", num;
  // Both arguments are changed in place: what follows the last comma moves to num. Without a
  // comma, as in the second case, both stay as they were.
  TTulvoUtil::GetNumeroEndereco(end, num);
  EXPECT_EQ(end, "Rua A, 10");
  EXPECT_EQ(num, "fundos");
  end = "Rua B 10";
  num = "x";
  TTulvoUtil::GetNumeroEndereco(end, num);
  EXPECT_EQ(end, "Rua B 10");
  EXPECT_EQ(num, "x");

  struct {
    const char* uf;
    const char* fuso;
  } fusos[] = {{"AC", "-05:00"}, {"AM", "-04:00"}, {"MT", "-04:00"}, {"", "-04:00"},
               {"SP", "-03:00"}, {"TO", "-03:00"}, {"sp", "-04:00"}};
  // States are compared with their case, so "sp" gets the same -04:00 as an empty one, not the
  // -03:00 of "SP".
  for (const auto& f : fusos) EXPECT_EQ(TTulvoUtil::GetFuso(f.uf), f.fuso) << f.uf;

  EXPECT_EQ(TTulvoUtil::MD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(TTulvoUtil::ColorToHex(0x00336699), "996633");  // red is the low byte
  EXPECT_EQ(TTulvoUtil::HexToTColor("996633"), 0x00336699u);
  EXPECT_THROW(TTulvoUtil::HexToTColor("99GG33"), EConvertError);
  const std::string g = TTulvoUtil::GetGUID();
  // 32 hex digits, four hyphens and two braces make 38; index 15 is the version digit, 4 for a
  // random GUID.
  ASSERT_EQ(g.size(), 38u);
  EXPECT_EQ(g.front(), '{');
  EXPECT_EQ(g[15], '4');
  EXPECT_NE(g, TTulvoUtil::GetGUID());
}

TEST(TTulvoUtil, ExecuteShellReturnsAtOnce) {
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(TTulvoUtil::ExecuteShell("/bin/sleep", "5"), -1);
  // The started program sleeps for 5 seconds, so staying below 2 proves that the call did not wait
  // for it.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_EQ(TTulvoUtil::ExecuteShell("/nao/existe", ""), -2);
  // The waiting form returns the exit code of the program, and throws when the program cannot be
  // started.
  EXPECT_EQ(TTulvoUtil::ExecuteAndWait({"/bin/sh", "-c", "exit 3"}), 3);
  EXPECT_THROW(TTulvoUtil::ExecuteAndWait({"/nao/existe"}), Exception);
}

TEST(TAtributosConv, CodesBothWays) {
  // Windows attribute bits: read-only 1, hidden 2, system 4, directory 16, archive 32.
  EXPECT_EQ(TAtributosConv::AtributoToCodigo(TAtribFiles::tmSolerOcultoSistema), 1 | 2 | 4);
  EXPECT_EQ(TAtributosConv::AtributoToCodigo(TAtribFiles::tmDesconhecido), 999);
  // Going there and back works only if each of these values has a code of its own; a new value
  // that shares a code would fail here.
  for (int i = 0; i <= int(TAtribFiles::tmArqNormal); ++i) {
    auto a = static_cast<TAtribFiles>(i);
    EXPECT_EQ(TAtributosConv::CodigoToAtributo(TAtributosConv::AtributoToCodigo(a)), a) << i;
  }
  // 33 is archive 32 plus read-only 1, and the archive bit does not change the answer.
  EXPECT_EQ(TAtributosConv::CodigoToAtributo(33), TAtribFiles::tmSoLer);
  EXPECT_EQ(TAtributosConv::CodigoToAtributo(64), TAtribFiles::tmNenhum);
}
