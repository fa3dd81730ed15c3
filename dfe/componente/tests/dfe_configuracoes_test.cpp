// The settings tree: presets, setter rules, the pushes into the facade, the
// INI round trip (without secrets, and over every key of the key table),
// Assign, the folder of a saved document and the key table's generator.
#include "dfe/componente/dfe_configuracoes.h"

#include <gtest/gtest.h>

#include <map>

#include "dfe/componente/dfe_configuracoes_chaves_gen.h"
#include "dfe/componente/zava_dfe.h"
#include "helpers/base64.h"
#include "helpers/date_time.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_arquivos.h"
#include "platform/ini/ini_file.h"
#include "testing/certs/certificados_teste.h"
#include "testing/source_folder.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Records every setting the tree hands to the facade.
class TDFeEspiao : public TZAVaDFe {
 public:
  // Kept in order of arrival with repeats, so a test can check both the sequence and the number of
  // pushes.
  std::vector<TPropriedadeSSL> Empurros;
  // The push is noted before the base method runs, so it is recorded even if the facade refuses
  // the value. The base call is still needed for the setting to reach the facade.
  void CopiarParaSSL(TPropriedadeSSL p) override {
    Empurros.push_back(p);
    TZAVaDFe::CopiarParaSSL(p);
  }
};

// Rebuilds the stored form of a secret as older files hold it: the text XOR-scrambled with the
// key, then Base64. The reading tests use it to make their input.
std::string Embaralhado(const std::string& texto, const std::string& chave) {
  return ZAVaUtil::CodificarBase64(ZAVaUtil::EmbaralharXor(AnsiString(texto), AnsiString(chave)).bytes);
}

}  // namespace

// SetSSLLib sets the three back-ends at once, while a setter for a single back-end works out again
// which preset the three now match.
TEST(GeralConf, PresetsAndRecomputationFollowTheThreeBackEnds) {
  auto dfe = TZAVaDFe::Criar();
  TGeralConf& g = dfe->Configuracoes().Geral();
  g.SetSSLLib(TSSLLib::libWinCrypt);
  EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
  EXPECT_EQ(g.SSLHttpLib(), TSSLHttpLib::httpWinHttp);
  EXPECT_EQ(g.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
  EXPECT_EQ(g.SSLLib(), TSSLLib::libWinCrypt);
  EXPECT_EQ(dfe->SSL().SSLHttpLib(), TSSLHttpLib::httpWinHttp);  // made in the facade
  // WinCrypt signing with WinINet matches no preset, so the name turns to libCustom; restoring
  // WinHttp below brings the preset's name back.
  g.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
  EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);
  g.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
  EXPECT_EQ(g.SSLLib(), TSSLLib::libWinCrypt);
  // The back-ends still match the WinCrypt preset here, yet the name stays libCustom: choosing it
  // by hand does not trigger the recomputation.
  g.SetSSLLib(TSSLLib::libCustom);  // changes nothing
  EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
  EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);
  g.SetSSLLib(TSSLLib::libOpenSSL);
  EXPECT_EQ(dfe->SSL().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
  // A back-end the facade refuses is not kept.
  EXPECT_THROW(g.SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec), Exception);
  // After the refusal both the back-end and the preset name are those from before the call.
  EXPECT_EQ(g.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
  EXPECT_EQ(g.SSLLib(), TSSLLib::libOpenSSL);
}

// Covers setters that do not simply store what they get: some leave the old value in place, others
// bring the value up to a lower limit.
TEST(GeralConf, SetterRulesOfTheGeneralAndWebServiceSettings) {
  auto dfe = TZAVaDFe::Criar();
  TGeralConf& g = dfe->Configuracoes().Geral();
  TWebServicesConf& w = dfe->Configuracoes().WebServices();
  EXPECT_EQ(g.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  // "abc" contains no marker, so the default format stays; the next text contains %MSG% and is
  // taken.
  g.SetFormatoAlerta("abc");
  EXPECT_EQ(g.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  g.SetFormatoAlerta("só %MSG%");
  EXPECT_EQ(g.FormatoAlerta(), "só %MSG%");
  EXPECT_EQ(g.FormaEmissaoCodigo(), 1);

  EXPECT_EQ(w.UF(), "SP");
  EXPECT_EQ(w.UFCodigo(), 35);
  // Lower case, empty, unknown and spaced codes raise nothing and leave SP as the state.
  for (const char* ignorado : {"sp", "", "XX", "S P"}) {
    w.SetUF(ignorado);
    EXPECT_EQ(w.UF(), "SP") << ignorado;
  }
  // The numeric code follows the state: SP is 35, RJ 33 and DF 53, the official state codes.
  w.SetUF("RJ");
  EXPECT_EQ(w.UFCodigo(), 33);
  w.SetUF("DF");
  EXPECT_EQ(w.UFCodigo(), 53);
  EXPECT_EQ(w.AmbienteCodigo(), 2);
  // Zero and negative counts both end at 5, while a positive count such as 2 is taken as given.
  w.SetTentativas(0);
  EXPECT_EQ(w.Tentativas(), 5);
  w.SetTentativas(-3);
  EXPECT_EQ(w.Tentativas(), 5);
  w.SetTentativas(2);
  EXPECT_EQ(w.Tentativas(), 2);
  // Pairs of given and expected values around the lower limit: 999 is raised to 1000, 1000 and
  // 1001 stay, and 0 also becomes 1000 rather than meaning no wait.
  const std::pair<uint32_t, uint32_t> intervalos[] = {{999, 1000}, {1000, 1000}, {1001, 1001}, {0, 1000}};
  for (auto [dado, esperado] : intervalos) {
    w.SetIntervaloTentativas(dado);
    EXPECT_EQ(w.IntervaloTentativas(), esperado) << dado;
  }
}

// Uses the recording component to tell apart three kinds of setter: those silent on an unchanged
// value, the serial number's, which compares the text before normalising it, and the back-ends',
// which push each time.
TEST(ConfiguracoesSSL, CreationCopiesEverySettingAndEachChangedSetterPushesOnce) {
  auto dfe = TZAVaDFe::Criar<TDFeEspiao>();
  // The override sees these pushes only because they happen after the derived object is complete;
  // a virtual call made from the base constructor would not reach it.
  EXPECT_EQ(dfe->Empurros.size(), 15u);  // once each at creation
  EXPECT_EQ(dfe->SSL().SSLType, TSSLType::LT_TLSv1_2);
  EXPECT_EQ(dfe->SSL().TimeOut, 5000);
  dfe->Empurros.clear();

  TWebServicesConf& w = dfe->Configuracoes().WebServices();
  TCertificadosConf& c = dfe->Configuracoes().Certificados();
  // These are the values a new tree already holds, so equal input must leave the list empty.
  w.SetTimeOut(5000);  // unchanged: the facade is not touched
  w.SetProxyHost("");
  c.SetURLPFX("");
  EXPECT_TRUE(dfe->Empurros.empty());

  w.SetProxyHost("proxy.local");
  w.SetProxyPort("3128");
  w.SetProxyUser("usuario");
  w.SetProxyPass("segredo");
  w.SetTimeOut(9000);
  w.SetTimeOutPorThread(true);
  w.SetSSLType(TSSLType::LT_TLSv1_3);
  c.SetNumeroSerie("  ab 12 cd ");
  c.SetNumeroSerie("  ab 12 cd ");  // same text: stored form differs, so it is pushed again
  EXPECT_EQ(dfe->SSL().NumeroSerie(), "AB12CD");
  c.SetSenha("1234");
  c.SetSenha("1234");  // the same password: nothing
  c.SetArquivoPFX("/tmp/x.pfx");
  c.SetArquivoPFX("/tmp/x.pfx");
  using P = TPropriedadeSSL;
  // Thirteen setter calls give eleven pushes: the repeated password and the repeated file path add
  // none, while the repeated serial number adds one.
  EXPECT_EQ(dfe->Empurros, (std::vector<P>{P::ProxyHost, P::ProxyPort, P::ProxyUser, P::ProxyPass, P::TimeOut,
                                           P::TimeOutPorThread, P::SSLType, P::NumeroSerie, P::NumeroSerie,
                                           P::Senha, P::ArquivoPFX}));
  EXPECT_EQ(dfe->SSL().ProxyHost, "proxy.local");
  EXPECT_EQ(dfe->SSL().ProxyPass, "segredo");
  EXPECT_EQ(dfe->SSL().TimeOut, 9000);
  EXPECT_EQ(c.NumeroSerie(), "AB12CD");
  EXPECT_EQ(dfe->SSL().ArquivoPFX(), "/tmp/x.pfx");
  EXPECT_EQ(c.Senha(), "1234");
  EXPECT_EQ(dfe->SSL().Senha().Texto(), "1234");

  // Back-ends are handed over on every assignment, also of an unchanged value.
  dfe->Empurros.clear();
  dfe->Configuracoes().Geral().SetSSLHttpLib(TSSLHttpLib::httpNone);
  // Only the assigned back-end is handed over, not the other two that make up the preset.
  EXPECT_EQ(dfe->Empurros, (std::vector<P>{P::SSLHttpLib}));
}

// Fills one tree, writes it, reads the file into a second component and compares value by value.
// The secrets must be missing from the file and therefore empty in the second tree.
TEST(ConfiguracoesIni, RoundTripGivesBackEveryValueButTheSecrets) {
  tv::testing::TTempFolder pasta("tv_conf_ini");
  auto origem = TZAVaDFe::Criar();
  TConfiguracoes& o = origem->Configuracoes();
  // Names the section that holds the keys belonging to one component. Writer and reader must use
  // the same name, or the second tree would not find them.
  o.SessaoIni = "NFSe";
  o.Geral().SetSSLLib(TSSLLib::libOpenSSL);
  // OpenSSL cryptography with WinHttp is a mix no preset describes, so the test also covers
  // reading back a custom combination.
  o.Geral().SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
  o.Geral().FormaEmissao = TDFeTipoEmissao::teContingencia;
  o.Geral().Salvar = false;
  o.Geral().ExibirErroSchema = false;
  o.Geral().SetFormatoAlerta("%MSG% em %TAG%");
  o.Geral().RetirarAcentos = false;
  o.Geral().RetirarEspacos = false;
  o.Geral().IdentarXML = true;
  o.Geral().ValidarDigest = false;
  TWebServicesConf& w = o.WebServices();
  w.SetUF("MG");
  w.TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  w.TimeZoneConf().SetTimeZoneStr("-02:00");
  w.SetProxyHost("proxy.local");
  w.SetProxyPort("3128");
  w.SetProxyUser("usuário");
  w.SetProxyPass("senha-do-proxy");
  w.Ambiente = TDFeTipoAmbiente::taProducao;
  w.Salvar = true;
  w.SetTimeOut(12000);
  w.SetTimeOutPorThread(true);
  w.Visualizar = true;
  w.AjustaAguardaConsultaRet = true;
  w.AguardarConsultaRet = 3000;
  w.SetIntervaloTentativas(2500);
  w.SetTentativas(7);
  w.SetSSLType(TSSLType::LT_TLSv1_3);
  w.QuebradeLinha = ";";
  TCertificadosConf& c = o.Certificados();
  c.SetURLPFX("https://certs.local/a.pfx");
  c.SetArquivoPFX("/srv/a.pfx");
  c.SetNumeroSerie("0a1b");
  c.SetSenha("senha-do-certificado");
  c.VerificarValidade = false;
  TArquivosConf& a = o.Arquivos();
  a.SetPathSalvar((pasta / "docs").string());
  a.SetPathSchemas((pasta / "schemas").string());
  a.SetIniServicos((pasta / "servicos.ini").string());
  a.Salvar = false;
  a.AdicionarLiteral = a.SepararPorCNPJ = a.SepararPorIE = a.SepararPorModelo = a.SepararPorAno = true;
  // Only the day is switched on here; the month comes with it, as the check after reading shows.
  a.SetSepararPorDia(true);
  a.DownloadDFe().PathDownload = (pasta / "down").string();
  a.DownloadDFe().SepararPorNome = true;
  o.RespTec().IdCSRT = 4;
  o.RespTec().CSRT = "codigo";

  TIniFile ini(pasta / "conf.ini");
  o.GravarIni(ini);
  const std::string texto = tv::testing::ReadFile(pasta / "conf.ini");
  // Both passwords set above begin with "senha", so this search finds either of them in plain
  // text; the next one looks for the key name.
  EXPECT_EQ(texto.find("senha"), std::string::npos);
  EXPECT_EQ(texto.find("Senha"), std::string::npos);
  EXPECT_EQ(texto.find("DadosPFX"), std::string::npos);
  // Getting an empty text instead of the default "?" shows that the key is in the file but without
  // its value.
  EXPECT_EQ(ini.ReadString("NFSe", "CSRT", "?"), "");

  auto destino = TZAVaDFe::Criar();
  TConfiguracoes& d = destino->Configuracoes();
  d.SessaoIni = "NFSe";
  d.LerIni(ini);
  // The name is worked out from the back-ends that were read, and this mix has no preset.
  EXPECT_EQ(d.Geral().SSLLib(), TSSLLib::libCustom);
  EXPECT_EQ(d.Geral().SSLHttpLib(), TSSLHttpLib::httpWinHttp);
  EXPECT_EQ(d.Geral().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
  // Reading has to reach the facade as well as the tree; the timeout is checked in the same way
  // further down.
  EXPECT_EQ(destino->SSL().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
  EXPECT_EQ(d.Geral().FormaEmissao, TDFeTipoEmissao::teContingencia);
  EXPECT_FALSE(d.Geral().Salvar);
  EXPECT_FALSE(d.Geral().ExibirErroSchema);
  EXPECT_EQ(d.Geral().FormatoAlerta(), "%MSG% em %TAG%");
  EXPECT_FALSE(d.Geral().RetirarAcentos);
  EXPECT_FALSE(d.Geral().RetirarEspacos);
  EXPECT_TRUE(d.Geral().IdentarXML);
  EXPECT_FALSE(d.Geral().ValidarDigest);
  const TWebServicesConf& dw = d.WebServices();
  EXPECT_EQ(dw.UF(), "MG");
  EXPECT_EQ(dw.UFCodigo(), 31);
  EXPECT_EQ(dw.TimeZoneConf().ModoDeteccao(), TTimeZoneModoDeteccao::tzManual);
  EXPECT_EQ(dw.TimeZoneConf().TimeZoneStr(), "-02:00");
  EXPECT_EQ(dw.ProxyHost(), "proxy.local");
  EXPECT_EQ(dw.ProxyPort(), "3128");
  EXPECT_EQ(dw.ProxyUser(), "usuário");
  EXPECT_EQ(dw.ProxyPass(), "");  // not written, so not read back
  EXPECT_EQ(dw.Ambiente, TDFeTipoAmbiente::taProducao);
  EXPECT_TRUE(dw.Salvar);
  EXPECT_EQ(dw.TimeOut(), 12000);
  EXPECT_EQ(destino->SSL().TimeOut, 12000);
  EXPECT_TRUE(dw.TimeOutPorThread());
  EXPECT_TRUE(dw.Visualizar);
  EXPECT_TRUE(dw.AjustaAguardaConsultaRet);
  EXPECT_EQ(dw.AguardarConsultaRet, 3000u);
  EXPECT_EQ(dw.IntervaloTentativas(), 2500u);
  EXPECT_EQ(dw.Tentativas(), 7);
  EXPECT_EQ(dw.SSLType(), TSSLType::LT_TLSv1_3);
  EXPECT_EQ(dw.QuebradeLinha, ";");
  const TCertificadosConf& dc = d.Certificados();
  EXPECT_EQ(dc.URLPFX(), "https://certs.local/a.pfx");
  EXPECT_EQ(dc.ArquivoPFX(), "/srv/a.pfx");
  // "0a1b" was given in lower case and was normalised by the setter before it was written.
  EXPECT_EQ(dc.NumeroSerie(), "0A1B");
  EXPECT_EQ(dc.Senha(), "");
  EXPECT_FALSE(dc.VerificarValidade);
  TArquivosConf& da = d.Arquivos();
  // The setters of these two folders add a closing slash, while PathDownload is a plain field and
  // comes back exactly as assigned.
  EXPECT_EQ(da.PathSalvar(), (pasta / "docs").string() + "/");
  EXPECT_EQ(da.PathSchemas(), (pasta / "schemas").string() + "/");
  EXPECT_EQ(da.IniServicos(), (pasta / "servicos.ini").string());
  EXPECT_FALSE(da.Salvar);
  EXPECT_TRUE(da.AdicionarLiteral && da.SepararPorCNPJ && da.SepararPorIE && da.SepararPorModelo &&
              da.SepararPorAno && da.SepararPorMes() && da.SepararPorDia());
  EXPECT_EQ(da.DownloadDFe().PathDownload, (pasta / "down").string());
  EXPECT_TRUE(da.DownloadDFe().SepararPorNome);
  EXPECT_EQ(d.RespTec().IdCSRT, 4);
}

// Texts the INI reader would trim or unquote survive writing and reading.
TEST(ConfiguracoesIni, TextsWithEdgeBlanksOrQuotesSurvive) {
  tv::testing::TTempFolder pasta("tv_conf_ini");
  // Each value is used twice: alone as the line break text, and on both sides of the marker in the
  // alert format, so the blanks and quotes stand at the very ends of a stored value.
  for (const std::string valor : {" ", "\"a\"", "  %MSG% em %TAG%  ", "'x"}) {
    auto origem = TZAVaDFe::Criar();
    origem->Configuracoes().SessaoIni = "NFSe";
    origem->Configuracoes().WebServices().QuebradeLinha = valor;
    // The alert format needs a marker to count.
    const std::string alerta = valor + "%MSG%" + valor;
    origem->Configuracoes().Geral().SetFormatoAlerta(alerta);
    TIniFile ini(pasta / "conf.ini");
    origem->Configuracoes().GravarIni(ini);
    auto destino = TZAVaDFe::Criar();
    destino->Configuracoes().SessaoIni = "NFSe";
    // A new TIniFile is opened here, so the texts are parsed from the disk and not taken from the
    // object that wrote them.
    destino->Configuracoes().LerIni(TIniFile(pasta / "conf.ini"));
    EXPECT_EQ(destino->Configuracoes().WebServices().QuebradeLinha, valor);
    EXPECT_EQ(destino->Configuracoes().Geral().FormatoAlerta(), alerta);
  }
}

// SessaoIni is left empty, so the keys of a component's own section have no place to go and must
// be left out.
TEST(ConfiguracoesIni, WithoutSessionOnlyTheSharedSectionsAreWritten) {
  auto dfe = TZAVaDFe::Criar();
  TMemIniFile ini;
  dfe->Configuracoes().GravarIni(ini);
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"DFe", "Proxy"}));
  // The comparison is exact, order included. It also shows that neither Senha nor DadosPFX is
  // among the keys written; the proxy list below likewise has no password.
  EXPECT_EQ(ini.ReadSection("DFe"),
            (std::vector<std::string>{"SSLCryptLib", "SSLHttpLib", "SSLXmlSignLib", "UF", "TimeZone.Modo",
                                      "TimeZone.Str", "URLPFX", "ArquivoPFX", "NumeroSerie", "VerificarValidade"}));
  EXPECT_EQ(ini.ReadSection("Proxy"), (std::vector<std::string>{"Servidor", "Porta", "Usuario"}));
}

// The current writer leaves these secrets out, but files that still carry them have to load. The
// cases differ in which key scrambled the values.
TEST(ConfiguracoesIni, SecretsOfOlderFilesAreStillRead) {
  // The explicit length is needed because the data contains zero bytes; without it the string
  // would end at the first one.
  const std::string pfx("0\x82\x00\x10\x00\x00zz", 8);  // zero bytes survive
  struct {
    std::string chaveCrypt, hostLido;
    std::string senhaProxy;  // expected after reading
  } casos[] = {
      {"", "proxy.local", "p@ss"},          // keyed by the host it was written with
      {"", "outro.host", ""},               // another host: not restored
      {" chave ", "qualquer", "p@ss"},      // ChaveCryptINI, trimmed, wins over the host
  };
  for (const auto& caso : casos) {
    auto dfe = TZAVaDFe::Criar();
    TConfiguracoes& c = dfe->Configuracoes();
    c.ChaveCryptINI = caso.chaveCrypt;
    // The key the file was scrambled with. For the third case it is "chave", the configured "
    // chave " without its blanks, while the first two use the host name at the time of writing.
    const std::string chaveProxy = caso.chaveCrypt.empty() ? "proxy.local" : "chave";
    TMemIniFile ini;
    ini.WriteString("Proxy", "Servidor", caso.hostLido);
    ini.WriteString("Proxy", "Senha", Embaralhado("p@ss", chaveProxy));
    if (!caso.chaveCrypt.empty()) {
      // Unlike the proxy password, the certificate values are scrambled with the configured key as
      // given, its blanks included. Reading must keep this difference or such files no longer
      // open.
      ini.WriteString("DFe", "DadosPFX", Embaralhado(pfx, caso.chaveCrypt));
      ini.WriteString("DFe", "Senha", Embaralhado("cert", caso.chaveCrypt));
    } else {
      // Without a configured key the certificate data is plain Base64, so it can be restored
      // whatever the host is.
      ini.WriteString("DFe", "DadosPFX", ZAVaUtil::CodificarBase64(pfx));
    }
    c.LerIni(ini);
    // Under a different host the XOR gives some other text, not necessarily an empty one, so that
    // case only demands that the real password does not appear.
    const bool mesmaChave = caso.senhaProxy == "p@ss";
    if (mesmaChave) EXPECT_EQ(c.WebServices().ProxyPass(), "p@ss") << caso.hostLido;
    else EXPECT_NE(c.WebServices().ProxyPass(), "p@ss") << caso.hostLido;
    EXPECT_EQ(c.Certificados().DadosPFX(), pfx);
    EXPECT_EQ(c.Certificados().Senha(), caso.chaveCrypt.empty() ? "" : "cert");
  }
  // A character equal to its key byte was left as it was by the old
  // scrambler, and comes back.
  auto dfe = TZAVaDFe::Criar();
  TMemIniFile ini;
  ini.WriteString("Proxy", "Servidor", "abc");
  // The key is "abc". The first character is "a" and equals its key byte, so it is stored
  // unchanged; the second is "x" XOR "b". Reading keeps the "a", turns the second back into "x"
  // and gives "ax".
  ini.WriteString("Proxy", "Senha", ZAVaUtil::CodificarBase64(std::string("a") + char('x' ^ 'b')));
  dfe->Configuracoes().LerIni(ini);
  EXPECT_EQ(dfe->Configuracoes().WebServices().ProxyPass(), "ax");
  // A missing key empties both passwords.
  dfe->Configuracoes().Certificados().SetSenha("x");
  TMemIniFile vazio;
  dfe->Configuracoes().LerIni(vazio);
  EXPECT_EQ(dfe->Configuracoes().Certificados().Senha(), "");
  EXPECT_EQ(dfe->Configuracoes().WebServices().ProxyPass(), "");
}

// Sets at least one value in each branch of the tree, copies the whole tree to a second component
// and checks both the copied tree and the facade behind it.
TEST(Configuracoes, AssignCopiesEveryField) {
  auto de = TZAVaDFe::Criar();
  auto para = TZAVaDFe::Criar();
  TConfiguracoes& o = de->Configuracoes();
  o.Geral().IdentarXML = true;
  o.Geral().SetSSLLib(TSSLLib::libOpenSSL);
  o.Geral().SetSSLHttpLib(TSSLHttpLib::httpWinINet);  // a custom combination survives
  o.WebServices().SetUF("BA");
  o.WebServices().SetParams({"[A]", "x=1"});
  o.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  o.WebServices().TimeZoneConf().SetTimeZoneStr("-05:00");
  o.Certificados().SetSenha("s");
  o.Certificados().VerificarValidade = false;
  o.Arquivos().SepararPorAno = true;
  // The folder order is a list of items, so the copy must bring over its entries as well as the
  // simple fields.
  o.Arquivos().OrdenacaoPath().Add().Item = TTagOrdenacaoPath::opIE;
  o.RespTec().IdCSRT = 9;
  para->Configuracoes().Assign(o);
  TConfiguracoes& d = para->Configuracoes();
  EXPECT_TRUE(d.Geral().IdentarXML);
  // The copy keeps OpenSSL together with WinINet; applying a preset on the way would have replaced
  // the HTTP back-end.
  EXPECT_EQ(d.Geral().SSLLib(), TSSLLib::libCustom);
  EXPECT_EQ(d.Geral().SSLHttpLib(), TSSLHttpLib::httpWinINet);
  EXPECT_EQ(d.WebServices().UFCodigo(), 29);
  EXPECT_EQ(d.WebServices().Params().size(), 2u);
  EXPECT_EQ(d.WebServices().TimeZoneConf().TimeZoneStr(), "-05:00");
  EXPECT_EQ(d.Certificados().Senha(), "s");
  // The assignment also hands the password to the target's own facade, so the component can be
  // used without setting it again.
  EXPECT_EQ(para->SSL().Senha().Texto(), "s");
  EXPECT_FALSE(d.Certificados().VerificarValidade);
  EXPECT_TRUE(d.Arquivos().SepararPorAno);
  ASSERT_EQ(d.Arquivos().OrdenacaoPath().Count(), 1);
  EXPECT_EQ(d.Arquivos().OrdenacaoPath().Items(0).Item, TTagOrdenacaoPath::opIE);
  EXPECT_EQ(d.RespTec().IdCSRT, 9);
}

// Covers the default locations, the clean-up of a given folder and the link between the month and
// day flags.
TEST(ArquivosConf, PathsCouplingAndDefaults) {
  auto dfe = TZAVaDFe::Criar();
  TArquivosConf& a = dfe->Configuracoes().Arquivos();
  // With no folder set, the three defaults lie beside the executable.
  EXPECT_EQ(a.PathSalvar(), ZAVaUtil::PastaDoExecutavel() + "Docs/");
  EXPECT_EQ(a.PathSchemas(), ZAVaUtil::PastaDoExecutavel() + "Schemas/");
  EXPECT_EQ(a.IniServicos(), ZAVaUtil::PastaDoExecutavel() + "ZAVaServicos.ini");
  dfe->Configuracoes().WebServices().ResourceName = "Outro";
  EXPECT_EQ(a.IniServicos(), ZAVaUtil::PastaDoExecutavel() + "ZAVaServicos.ini");  // fixed once computed
  // Outer blanks are removed and a closing slash is added, so code that appends a file name can
  // rely on the slash.
  a.SetPathSalvar("  /tmp/salvar  ");
  EXPECT_EQ(a.PathSalvar(), "/tmp/salvar/");
  // A day level needs a month level: switching the day on switches the month on, and switching the
  // month off takes the day with it.
  a.SetSepararPorDia(true);
  EXPECT_TRUE(a.SepararPorMes());
  a.SetSepararPorMes(false);
  EXPECT_FALSE(a.SepararPorDia());
  // Only the "none" entry is expected to have a display text here; opIE gives an empty one.
  EXPECT_EQ(TOrdenacaoPathItem{TTagOrdenacaoPath::opNenhum}.GetDisplayName(), "(nenhum)");
  EXPECT_EQ(TOrdenacaoPathItem{TTagOrdenacaoPath::opIE}.GetDisplayName(), "");

  // Without an owner component nothing is computed.
  auto solto = TConfiguracoes::Criar(nullptr);
  EXPECT_EQ(solto->Arquivos().PathSalvar(), "");
  EXPECT_EQ(solto->Arquivos().IniServicos(), "");
  // A level is switched on, but with no base folder and no owner to supply one the result stays
  // empty.
  solto->Arquivos().SepararPorModelo = true;
  EXPECT_EQ(solto->Arquivos().GetPath("", "", "", "", 0, ""), "");
}

// First runs a table of flag combinations with explicit arguments, then checks the fallbacks, the
// fixed order, explicit orders and the download folders on one component.
TEST(ArquivosConf, GetPathBuildsTheLevelsOfEachFlagCombination) {
  tv::testing::TTempFolder pasta("tv_getpath");
  const std::string B = (pasta / "base").string();
  const TDateTime data = tv::EncodeDate(2024, 3, 5);
  // Powers of two, so one number describes a combination and identifies the failing case in the
  // output.
  enum F { CNPJ = 1, Modelo = 2, Ano = 4, Mes = 8, Dia = 16, Literal = 32, IE = 64 };
  // The date is 5 March 2024. Month alone gives "202403"; with the year level on, the year gets
  // its own folder and the month shrinks to "03". The last row shows the full default order: CNPJ,
  // IE, model, date, literal.
  const struct {
    int flags;
    std::string esperado;
  } casos[] = {
      {0, ""},
      {CNPJ, "/11222333000181"},
      {Modelo, "/NFSe"},
      {Ano, "/2024"},
      {Mes, "/202403"},
      {Mes | Dia, "/202403/05"},
      {Ano | Mes, "/2024/03"},
      {Ano | Mes | Dia, "/2024/03/05"},
      {Literal, "/Lote"},
      {IE, "/123456"},
      {CNPJ | IE, "/11222333000181/123456"},
      {CNPJ | Ano | Mes | Dia, "/11222333000181/2024/03/05"},
      {CNPJ | Modelo | Mes | Literal, "/11222333000181/NFSe/202403/Lote"},
      {CNPJ | Modelo | Ano | Mes | Dia | Literal | IE, "/11222333000181/123456/NFSe/2024/03/05/Lote"},
  };
  for (const auto& c : casos) {
    // A new tree for each case, because the order of levels is fixed by the first GetPath call and
    // would carry over to the next combination.
    auto conf = TConfiguracoes::Criar(nullptr);
    TArquivosConf& a = conf->Arquivos();
    a.SepararPorCNPJ = c.flags & CNPJ;
    a.SepararPorModelo = c.flags & Modelo;
    a.SepararPorAno = c.flags & Ano;
    a.SetSepararPorMes(c.flags & Mes);
    // Switching the day off leaves the month as just set. Each row with a day also has the month,
    // since the setters allow no day without it.
    a.SetSepararPorDia(c.flags & Dia);
    a.AdicionarLiteral = c.flags & Literal;
    a.SepararPorIE = c.flags & IE;
    // The punctuation of both numbers must go: "11.222.333/0001-81" becomes the folder
    // 11222333000181 and "123.456" becomes 123456.
    const std::string r = a.GetPath(B, "Lote", "11.222.333/0001-81", "123.456", data, "NFSe");
    EXPECT_EQ(r, B + c.esperado) << c.flags;
    // GetPath also creates the folder it names, so callers can write into it straight away.
    EXPECT_TRUE(fs::is_directory(r)) << r;
  }

  auto dfe = TZAVaDFe::Criar();
  TArquivosConf& a = dfe->Configuracoes().Arquivos();
  // The calls below with an empty first argument use this folder as their base.
  a.SetPathSalvar(B);
  a.SepararPorCNPJ = true;
  EXPECT_EQ(a.GetPath("", "", "", "", data), B + "/");  // no CNPJ and no certificate: no level
  a.SepararPorModelo = true;                          // the order is fixed by the first call
  // The model flag adds no level, because the order was built while only the CNPJ level was on.
  // Here the CNPJ argument "1" is given, so its folder appears.
  EXPECT_EQ(a.GetPath("", "", "1", "", data), B + "/1");
  // Emptying the list makes the next call build the order again from the flags as they stand then.
  a.OrdenacaoPath().Clear();
  a.SepararPorCNPJ = false;
  a.AdicionarLiteral = true;
  a.SepararPorModelo = false;
  EXPECT_EQ(a.GetPath(B + "/Lote", "Lote", "", "", data), B + "/Lote");  // not twice
  // An explicit order, with a level whose flag is off.
  a.OrdenacaoPath().Clear();
  // Entries placed by hand decide both which levels appear and their sequence, so the date comes
  // first here and the CNPJ level appears although its flag was switched off above.
  a.OrdenacaoPath().Add().Item = TTagOrdenacaoPath::opData;
  a.OrdenacaoPath().Add().Item = TTagOrdenacaoPath::opCNPJ;
  a.OrdenacaoPath().Add().Item = TTagOrdenacaoPath::opIE;
  a.SetSepararPorMes(true);
  EXPECT_EQ(a.GetPath("", "", "1", "2", data), B + "/202403/1/2");
  // Date 0 is today.
  int ano, mes, dia;
  // The expected folder is built from today's year and month with leading zeros, four digits and
  // two, like "202403" for March 2024.
  tv::DecodeDate(tv::Date(), ano, mes, dia);
  EXPECT_EQ(a.GetPath("", "", "1", "", 0),
            B + "/" + ZAVaUtil::InteiroComZeros(ano, ZAVaUtil::Largura(4)) +
                ZAVaUtil::InteiroComZeros(mes, ZAVaUtil::Largura(2)) + "/1");
  // The download folders.
  a.OrdenacaoPath().Clear();
  a.SetSepararPorMes(false);
  a.DownloadDFe().SepararPorNome = true;
  // Blanks and the full stop are dropped from the name, so "Empresa X Ltda." becomes EmpresaXLtda,
  // followed by the fixed Down folder.
  EXPECT_EQ(a.GetPathDownload("Empresa X Ltda."), B + "/EmpresaXLtda/Down");
  // PathDownload was not set in this test and now holds the save folder.
  EXPECT_EQ(a.DownloadDFe().PathDownload, B + "/");
  EXPECT_EQ(a.GetPathDownloadEvento(TDFeTpEvento::teCancelamento), B + "/Evento/Cancelamento");
}

// A missing parameter file raises an error that names the path, and the parameters loaded earlier
// must survive the attempt.
TEST(Configuracoes, LerParamsOfAMissingFile) {
  auto conf = TConfiguracoes::Criar(nullptr);
  conf->WebServices().SetParams({"x"});
  try {
    conf->LerParams("/nao/existe.ini");
    FAIL();
  } catch (const EZAVaDFeException& e) {
    EXPECT_EQ(e.Message(), "Arquivo de Parâmetro não encontrado: /nao/existe.ini");
  }
  EXPECT_EQ(conf->WebServices().Params(), std::vector<std::string>{"x"});
}

namespace {

// A stored value of the key other than the one a fresh tree writes, and one
// its setter keeps as it is.
std::string OutroValor(const DFeConfiguracoes::TChave& k, const std::string& inicial) {
  // Keys whose setters refuse or rewrite free text. Each value here is already in the form its
  // setter stores, so it can be compared unchanged after the round trip.
  static const std::map<std::string_view, std::string> restritos = {
      {"UF", "MG"},                 // one of the states
      {"TimeZone.Str", "-03:00"},   // an offset
      {"FormatoAlerta", "%MSG%!"},  // holds a marker
      {"NumeroSerie", "AB12"},      // upper case, no blanks
      {"PathSalvar", "/tmp/salvar/"},
      {"PathSchemas", "/tmp/schemas/"},
  };
  if (auto r = restritos.find(k.chave); r != restritos.end()) return r->second;
  if (k.tipo == "bool") return inicial == "1" ? "0" : "1";
  if (k.tipo == "int") return "7";
  if (k.tipo == "uint32") return "3000000000";  // above the largest int
  // The highest ordinal tests the upper end of the range; if the fresh tree already holds it, 0 is
  // used so that the value still differs.
  if (k.tipo == "ordinal") return inicial == std::to_string(k.ultimo) ? "0" : std::to_string(k.ultimo);
  // The key's name makes the text distinct for each key, so values swapped between two keys would
  // show up, and the accented letter tests the encoding.
  return "valor de " + std::string(k.chave) + " à mão";
}

// "sessao" in the table stands for the component's own section, which the test below names "S".
std::string Secao(const DFeConfiguracoes::TChave& k) { return k.secao == "sessao" ? "S" : std::string(k.secao); }

}  // namespace

// Driven by the key table, so a new key is covered without a change here, unless its setter
// restricts the values, in which case OutroValor needs an entry for it.
TEST(ConfiguracoesIni, EveryKeyOfTheTableComesBackThroughTheFileAndTheCopy) {
  tv::testing::TTempFolder pasta("tv_conf_chaves");
  auto novo = TZAVaDFe::Criar();
  novo->Configuracoes().SessaoIni = "S";
  // What a fresh tree writes. It supplies the starting values that OutroValor has to differ from.
  TMemIniFile inicial;
  novo->Configuracoes().GravarIni(inicial);

  // The file holds the sections and keys in the order of the table.
  std::vector<std::string> secoes;
  std::map<std::string, std::vector<std::string>> escritas;
  TMemIniFile dado;
  // One pass builds both the input for reading and the expected layout of the output, so the two
  // follow the same table order.
  for (const auto& k : DFeConfiguracoes::kChaves) {
    const std::string secao = Secao(k);
    dado.WriteString(secao, k.chave, OutroValor(k, inicial.ReadString(secao, k.chave, "")));
    // Such a key is still given to the reader above, but it must not appear in a written file.
    if (k.gravado == "nunca") continue;
    // The map sorts its sections by name, so the order in which they first appear is kept
    // separately in the vector.
    if (!escritas.contains(secao)) secoes.push_back(secao);
    escritas[secao].emplace_back(k.chave);
  }
  auto lido = TZAVaDFe::Criar();
  lido->Configuracoes().SessaoIni = "S";
  lido->Configuracoes().LerIni(dado);
  TMemIniFile foraDaFaixa;  // an ordinal above the last value keeps the current one
  for (const auto& k : DFeConfiguracoes::kChaves)
    if (k.tipo == "ordinal") foraDaFaixa.WriteInteger(Secao(k), k.chave, k.ultimo + 1);
  // This second file holds nothing but out-of-range ordinals. Values stored under the other
  // compared keys must survive their absence, or the comparison below would fail.
  lido->Configuracoes().LerIni(foraDaFaixa);
  lido->Configuracoes().WebServices().ResourceName = "Outro";
  auto copia = TZAVaDFe::Criar();
  copia->Configuracoes().SessaoIni = "S";
  copia->Configuracoes().Assign(lido->Configuracoes());
  EXPECT_EQ(copia->Configuracoes().WebServices().ResourceName, "Outro");

  // The tree that was read and its copy must write equal files, which tests reading, writing and
  // Assign with the same checks.
  for (auto* arvore : {lido.get(), copia.get()}) {
    SCOPED_TRACE(arvore == lido.get() ? "read" : "copied");
    TIniFile ini(pasta / (arvore == lido.get() ? "lido.ini" : "copia.ini"));
    arvore->Configuracoes().GravarIni(ini);
    EXPECT_EQ(ini.ReadSections(), secoes);
    for (const auto& [secao, chaves] : escritas) EXPECT_EQ(ini.ReadSection(secao), chaves) << secao;
    for (const auto& k : DFeConfiguracoes::kChaves) {
      // Only keys marked "sim" have their value compared; the presence and place of the others
      // that are written were checked by the key lists above.
      if (k.gravado != "sim") continue;
      // The two defaults differ on purpose: a key missing from both files gives "?" against an
      // empty text and fails instead of passing as equal.
      EXPECT_EQ(ini.ReadString(Secao(k), k.chave, "?"), dado.ReadString(Secao(k), k.chave, "")) << k.chave;
      // The value must also differ from the fresh tree's, so a key that reading ignores cannot
      // pass by showing its default.
      EXPECT_NE(ini.ReadString(Secao(k), k.chave, "?"), inicial.ReadString(Secao(k), k.chave, "?")) << k.chave;
    }
  }
}

// Runs the real generator script on copies of the real key table, each damaged in one place, and
// expects a precise message for each kind of damage.
TEST(ConfiguracoesIni, TheGeneratorRefusesADamagedKeyTable) {
  const std::string tabela = tv::testing::ReadFile(tv::testing::SourcePath("dfe/data/configuracoes.tsv"));
  // Each row replaces one text by another and names the expected error. The duplicate key row also
  // raises its class count from 2 to 3, so that the count check passes and the duplicate is what
  // gets reported.
  const struct {
    std::string trocar, por, erro;
  } casos[] = {
      {"", "", ""},  // the table as it is
      {"DFe\tVerificarValidade\tbool\tVerificarValidade\tinicial\tsim\tvalor\t6\n", "",
       "TCertificadosConf: 5 rows, its classe row says 6"},
      {"classe\tTRespTecConf\t2\n", "classe\tTRespTecConf\t3\nDFe\tUF\ttexto\tUF()\tinicial\tsim\tvalor\t3\n",
       "key DFe/UF also in TWebServicesConf"},
      {"IdCSRT\tinicial\tsim\tvalor\t1", "IdCSRT\tinicial\tsim\tvalor\t3",
       "TRespTecConf: the copy places are not 1 to 2"},
      {"SalvarGer\tbool", "SalvarGer\tboolean", "unknown type boolean"},
  };
  for (const auto& caso : casos) {
    tv::testing::TTempFolder pasta("tv_gen_conf");
    std::string texto = tabela;
    if (!caso.trocar.empty()) {
      const size_t p = texto.find(caso.trocar);
      // If the table changes and the text to replace is gone, the case stops here instead of
      // running the generator on an undamaged table.
      ASSERT_NE(p, std::string::npos) << caso.trocar;
      texto.replace(p, caso.trocar.size(), caso.por);
    }
    tv::testing::WriteFile(pasta / "configuracoes.tsv", texto);
    std::string saida;
    // The paths are passed as arguments after the script text, where sh sees them as $0 to $3, so
    // blanks in a folder name need no extra quoting. The error output is joined to the normal one
    // so that saida holds the message.
    const int status = tv::testing::ExecutarPrograma(
        {"sh", "-c", "PYTHONPATH=\"$3\" python3 \"$0\" \"$1\" \"$2\" 2>&1",
         tv::testing::SourcePath("dfe/tools/gen_configuracoes.py").string(), pasta.Path().string(),
         (pasta / "gen").string(), tv::testing::SourcePath("tools").string()},
        saida);
    if (caso.erro.empty()) {
      EXPECT_EQ(status, 0) << saida;
      EXPECT_TRUE(fs::exists(pasta / "gen" / "dfe_configuracoes_gen.cpp"));
    } else {
      EXPECT_NE(status, 0) << caso.erro;
      EXPECT_NE(saida.find(caso.erro), std::string::npos) << saida;
      // A refused table must leave no output folder at all, so a failed run cannot be mistaken for
      // generated code.
      EXPECT_FALSE(fs::exists(pasta / "gen")) << caso.erro;
    }
  }
}
