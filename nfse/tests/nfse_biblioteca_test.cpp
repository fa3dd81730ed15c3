// The library frame in process: the factory's reading of "Pomerix.ini" and
// its configuration, and the log's lines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dfe/base/dfe_auxiliar.h"

#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "nfse/nfse_biblioteca.h"
#include "nfse_teste_util.h"

namespace fs = std::filesystem;
using namespace NFSeTeste;
using tv::testing::ReadFile;
using tv::testing::TTempFolder;
using tv::testing::WriteFile;

namespace {

// The library calls in these tests take a folder that already ends in a slash, and TTempFolder's
// path is passed through here to get one.
std::string Pasta(const TTempFolder& t) { return t.Path().string() + "/"; }

}  // namespace

// An absent settings file is no error: the component is created with the defaults checked here.
// Changing one of them alters every installation that leaves the key out.
TEST(CriarComponenteNFSe, SemPomerixIniTudoNoPadrao) {
  TTempFolder pasta;
  auto c = NFSeBiblioteca::CriarComponenteNFSe(Pasta(pasta));
  TConfiguracoesNFSe& cfg = c->Configuracoes();
  EXPECT_EQ(c->SSL().SSLType, TSSLType::LT_TLSv1_2);
  EXPECT_EQ(cfg.Geral().SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
  EXPECT_EQ(cfg.Geral().SSLHttpLib(), TSSLHttpLib::httpWinHttp);
  EXPECT_EQ(cfg.Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsMsXml);
  // Production is what a missing setting gives. Homologation has to be asked for, as the example
  // file in the next test does.
  EXPECT_EQ(cfg.WebServices().Ambiente, TDFeTipoAmbiente::taProducao);
  EXPECT_EQ(cfg.WebServices().TimeOut(), 0);
  // The time-out is held in the configuration and again in the SSL object, and the two have to
  // agree.
  EXPECT_EQ(c->SSL().TimeOut, 0);
  EXPECT_FALSE(cfg.WebServices().Visualizar);
  EXPECT_FALSE(cfg.WebServices().Salvar);
  EXPECT_EQ(cfg.Geral().CodigoMunicipio(), 0);
  EXPECT_EQ(cfg.Geral().Provedor(), TnfseProvedor::proNenhum);
  EXPECT_FALSE(cfg.Geral().ConsultaLoteAposEnvio);
  EXPECT_TRUE(cfg.Arquivos().NomeLongoNFSe);
  EXPECT_TRUE(cfg.Arquivos().AdicionarLiteral);
  EXPECT_TRUE(cfg.Arquivos().SepararPorMes());
  // The saving folder is computed once and held as PathSalvar and PathCan.
  EXPECT_EQ(cfg.Arquivos().PathSalvar(), ZAVaUtil::IncluiBarraFinal(cfg.Arquivos().PathCan));
  // The folder must already exist on disk when the factory returns, not just be named in the
  // configuration.
  EXPECT_TRUE(fs::is_directory(cfg.Arquivos().PathCan));
  EXPECT_TRUE(cfg.Arquivos().PathCan.ends_with("NFSe")) << cfg.Arquivos().PathCan;
  // The mapped back-ends work: the digest goes through the certificate store back-end.
  EXPECT_EQ(c->GerarIntegridade("<a/>").size(), 128u);
}

TEST(CriarComponenteNFSe, LeOExemploEConfiguraOProvedor) {
  TTempFolder pasta;
  // The example with the folders of this test in front (of a key met twice
  // the first value is read).
  const std::string ini = "[Geral]\r\nPathIniCidades=" NFSE_DADOS_TESTE "\r\nPathIniProvedor=" NFSE_DADOS_TESTE "\r\n[Arquivos]\r\nPathGer=" +
        (pasta / "ger").string() + "\r\n" + ReadFile(fs::path(NFSE_DADOS_TESTE) / "Pomerix.ini");
  WriteFile(pasta / "Pomerix.ini", ini);
  auto c = NFSeBiblioteca::CriarComponenteNFSe(Pasta(pasta));
  TConfiguracoesNFSe& cfg = c->Configuracoes();
  EXPECT_EQ(cfg.Geral().Provedor(), TnfseProvedor::proWebISSv2);
  EXPECT_EQ(cfg.Geral().Emitente().CNPJ, "11222333000181");
  EXPECT_EQ(cfg.Geral().Emitente().RazSocial, "Empresa Teste Ltda");
  EXPECT_EQ(cfg.Geral().UserWeb, "usuario");
  // The password must be readable from the configuration, or the search through the written files
  // below would prove nothing.
  EXPECT_EQ(cfg.Geral().SenhaWeb(), "segredo-de-teste");
  EXPECT_EQ(cfg.WebServices().Ambiente, TDFeTipoAmbiente::taHomologacao);
  EXPECT_EQ(cfg.WebServices().UF(), "MG");
  // rfind with position 0 tests for a prefix: the saving folder has to start with the PathGer
  // placed in front of the example.
  EXPECT_EQ(cfg.Arquivos().PathCan.rfind((pasta / "ger").string(), 0), 0u) << cfg.Arquivos().PathCan;
  // Nothing of the password lands in the folders the library wrote.
  for (const auto& e : fs::recursive_directory_iterator(pasta.Path())) {
    // The settings file is left out because the test itself wrote the password there.
    if (e.is_regular_file() && e.path().filename() != "Pomerix.ini") {
      EXPECT_EQ(ReadFile(e.path()).find("segredo-de-teste"), std::string::npos) << e.path();
    }
  }
}

// One UTF-16 file covers several rules: section names in another letter case, spaces around the
// equals sign, a hexadecimal number, a quoted value and an overlong one. The second file is plain
// single-byte text.
TEST(CriarComponenteNFSe, RegrasDeLeituraDoPomerixIni) {
  TTempFolder pasta;
  const std::string longo(3000, 'x');
  const std::u16string texto = u"[webservice]\r\ntimeout = 0x1A\r\nUF=\"SP\"\r\n[GERAL]\r\nGerarLog=2\r\n"
                               u"[Emitente]\r\nRazSocial=Ação ";
  // The byte order mark of UTF-16 little-endian. The loops below then write the low byte of each
  // unit first, and for the ASCII filler the high byte is zero.
  std::string bytes = "\xFF\xFE";
  for (char16_t u : texto) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  for (char ch : longo) bytes += {ch, '\0'};
  WriteFile(pasta / "Pomerix.ini", bytes);
  auto c = NFSeBiblioteca::CriarComponenteNFSe(Pasta(pasta));
  // 0x1A is 1 * 16 + 10 = 26.
  EXPECT_EQ(c->Configuracoes().WebServices().TimeOut(), 26);
  EXPECT_EQ(c->Configuracoes().WebServices().UF(), "SP");
  // GerarLog=2 does not switch this on, while the value 1 further down does, so it is not a test
  // for nonzero.
  EXPECT_FALSE(c->Configuracoes().WebServices().Visualizar);
  const std::string razao = c->Configuracoes().Geral().Emitente().RazSocial;
  // The value has 5 + 3000 characters and is cut to 2047, counted in characters. In UTF-8 that is
  // 2049 bytes, since ç and ã take two each, so a limit in bytes would fail here.
  EXPECT_EQ(tv::Utf8Length(razao), 2047u);
  EXPECT_EQ(razao.rfind("Ação x", 0), 0u);

  WriteFile(pasta / "Pomerix.ini", "[WebService]\r\nTimeOut=12a\r\n[Geral]\r\nGerarLog=1\r\n");
  c = NFSeBiblioteca::CriarComponenteNFSe(Pasta(pasta));
  // A number followed by other text is rejected as a whole and gives the default 0, not 12.
  EXPECT_EQ(c->Configuracoes().WebServices().TimeOut(), 0);
  EXPECT_TRUE(c->Configuracoes().WebServices().Visualizar);
}

TEST(CriarComponenteNFSe, FalhaDosArquivosDoMunicipioChegaAoChamador) {
  TTempFolder pasta;
  WriteFile(pasta / "Pomerix.ini", "[Geral]\r\nCodigoMunicipio=26\r\nPathIniCidades=" + pasta.Path().string() + "\r\n");
  // The folder is given in the file without a final slash, and the message shows one before
  // Cidades.ini, so the loader adds it.
  EXPECT_EQ(Erro([&] { NFSeBiblioteca::CriarComponenteNFSe(Pasta(pasta)); }),
            "Arquivo de Parâmetro não encontrado: " + Pasta(pasta) + "Cidades.ini");
}

TEST(EscreverLogDll, LinhasEmWindows1252) {
  // A time of exactly midnight is left out, so the text is the date alone.
  EXPECT_EQ(NFSeBiblioteca::DataHoraDoLog(tv::EncodeDate(2026, 12, 19)), "19/12/2026");
  EXPECT_EQ(NFSeBiblioteca::DataHoraDoLog(tv::EncodeDate(2026, 12, 19) + tv::EncodeTime(8, 5, 3, 0)),
            "19/12/2026 08:05:03");
  TTempFolder pasta;
  NFSeBiblioteca::EscreverLogDll("primeira não", Pasta(pasta));
  NFSeBiblioteca::EscreverLogDll("segunda", Pasta(pasta));
  const std::string log = ReadFile(pasta / "Pomerix.log");
  const size_t fim = log.find("\r\n");
  ASSERT_NE(fim, std::string::npos);
  // In Windows-1252 ã is the single byte E3, where UTF-8 would have two. The text is compared from
  // its end because the line starts with the current date and time.
  EXPECT_TRUE(log.substr(0, fim).ends_with(" primeira n\xE3o"));
  EXPECT_TRUE(log.ends_with(" segunda\r\n"));
  // A folder that cannot be written takes nothing and raises nothing.
  EXPECT_NO_THROW(NFSeBiblioteca::EscreverLogDll("x", Pasta(pasta) + "nao/existe/"));
}

TEST(EscreverLogDll, CredenciaisNuncaChegamAoLogQueEhPrivado) {
  TTempFolder pasta;
  // A log left readable by others is narrowed on the next line.
  WriteFile(pasta / "Pomerix.log", "");
  fs::permissions(pasta / "Pomerix.log", fs::perms(0644));
  // The cases are a value that also occurs in XML-escaped form, one too short to be masked, an
  // empty one, one with spaces around it that are dropped before the search, and one that occurs
  // twice in a row.
  const std::vector<std::string> credenciais = {"s3nh@<x>", "abc", "", "  token-de-sessao  ", "frase"};
  NFSeBiblioteca::EscreverLogDll("Senha s3nh@<x> e s3nh@&lt;x&gt; recusada; token-de-sessao; abc; frasefrase",
                                 Pasta(pasta), credenciais);
  const std::string log = ReadFile(pasta / "Pomerix.log");
  // "abc" stays readable, since masking so short a text would damage ordinary words. "frasefrase"
  // gives two masks side by side, hence six asterisks.
  EXPECT_TRUE(log.ends_with(" Senha *** e *** recusada; ***; abc; ******\r\n")) << log;
  struct stat st {};
  ASSERT_EQ(stat((pasta / "Pomerix.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  TTempFolder nova;
  NFSeBiblioteca::EscreverLogDll("x", Pasta(nova));
  ASSERT_EQ(stat((nova / "Pomerix.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ChamadasConcorrentes, FusoHorarioEhDaPropriaThread) {
  // The time-zone setting that a call writes for its generation is its own
  // thread's: a call on another thread neither sees nor changes it.
  DFeAuxiliar::InstanciaTimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  DFeAuxiliar::InstanciaTimeZoneConf().SetTimeZoneStr("-03:00");
  std::string daOutra;
  std::thread t([&] {
    DFeAuxiliar::InstanciaTimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    DFeAuxiliar::InstanciaTimeZoneConf().SetTimeZoneStr("+05:30");
    daOutra = DFeAuxiliar::InstanciaTimeZoneConf().TimeZoneStr();
  });
  // daOutra is read after the join, so the two threads never touch it at the same time. This
  // thread's zone was set before the other one ran, so a shared setting would now read "+05:30".
  t.join();
  EXPECT_EQ(daOutra, "+05:30");
  EXPECT_EQ(DFeAuxiliar::InstanciaTimeZoneConf().TimeZoneStr(), "-03:00");
}

TEST(ChamadasConcorrentes, LinhasDeLogNuncaSeMisturam) {
  TTempFolder pasta;
  std::vector<std::thread> threads;
  const std::string longa(3000, 'a');
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      // A line is the thread's digit and 3000 letters, long enough that two writers without mutual
      // exclusion could interleave.
      for (int j = 0; j < 50; ++j) NFSeBiblioteca::EscreverLogDll(std::to_string(i) + longa, Pasta(pasta));
    });
  for (auto& t : threads) t.join();
  const std::string log = ReadFile(pasta / "Pomerix.log");
  size_t linhas = 0;
  // Walks the log from one line end to the next. The 3000 characters before each must be the
  // filler, unbroken, and no stray carriage return may stand within the line.
  for (size_t p = 0, fim; (fim = log.find("\r\n", p)) != std::string::npos; p = fim + 2, ++linhas)
    EXPECT_TRUE(log.compare(fim - longa.size(), longa.size(), longa) == 0 &&
                log.substr(p, fim - p).find("\r") == std::string::npos);
  // 8 threads times 50 lines: a lower count means that lines were lost or joined.
  EXPECT_EQ(linhas, 400u);
}
