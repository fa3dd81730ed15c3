// The component base: saving files, the error path, the services INI
// lookups over the built-in text and over a text of the test's own, and the
// schema lookup.
#include "dfe/componente/zava_dfe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dfe/componente/dfe_arquivos.h"
#include "dfe/componente/dfe_recursos.h"
#include "helpers/base64.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "testing/certs/certificados_teste.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using tv::testing::ReadFile;

namespace {

// Holds a component that saves into a temporary folder and collects its log lines. The log handler
// captures this, so the object must stay where it was constructed.
struct TComponenteTeste {
  tv::testing::TTempFolder pasta{"tv_zava_dfe"};
  std::unique_ptr<TZAVaDFe> dfe = TZAVaDFe::Criar();
  std::vector<std::string> log;
  // What the handler reports back for each log line. True marks an error as handled, which changes
  // how the component fails.
  bool marcarTratado = false;
  TComponenteTeste() {
    dfe->Configuracoes().Arquivos().SetPathSalvar((pasta / "salvar").string());
    dfe->OnGerarLog = [this](const std::string& linha, bool& tratado) {
      log.push_back(linha);
      tratado = marcarTratado;
    };
  }
  // Ends with a slash, so a file name can be appended directly.
  std::string Salvar() const { return (pasta / "salvar").string() + "/"; }
};

const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

}  // namespace

TEST(ZAVaDFeGravar, WritesUnderTheSaveFolderWithOneDeclaration) {
  TComponenteTeste t;
  // Answers of several MiB are written in more than one piece.
  const std::string grande = "<r>" + std::string(3 << 20, 'x') + "ç</r>";
  // Each case gives the content passed in, the exact bytes expected on disk and the UTF-8
  // argument. The "<->" marks and a leading byte order mark must vanish, and any earlier
  // declaration gives way to the standard one, also when the text is several MiB long.
  const struct {
    std::string conteudo, gravado;
    bool utf8;
  } casos[] = {
      {"<a>ç<-><-></a>", std::string(kDecl) + "<a>ç</a>", true},
      {std::string(kDecl) + "<a/>", std::string(kDecl) + "<a/>", true},
      {"<?xml version=\"1.0\"?><a/>", std::string(kDecl) + "<a/>", true},  // replaced, not doubled
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", std::string(kDecl) + "<a/>", false},
      {"<a/>", std::string(kDecl) + "<a/>", false},
      {"\xEF\xBB\xBF<a/>", std::string(kDecl) + "<a/>", true},
      {grande, std::string(kDecl) + grande, true},
      {std::string(kDecl) + grande, std::string(kDecl) + grande, true},
      {"<?xml version=\"1.0\"?>" + grande + "<-><->", std::string(kDecl) + grande, true},
  };
  for (const auto& c : casos) {
    // All the cases write the same file, so a shorter text after a longer one also shows that
    // nothing of the old content remains.
    ASSERT_TRUE(t.dfe->Gravar("x.xml", c.conteudo, "", c.utf8));
    // The failure message is cut to 60 characters because some cases hold more than 3 MiB.
    EXPECT_EQ(ReadFile(t.Salvar() + "x.xml"), c.gravado) << c.conteudo.substr(0, 60);
  }
  // aPath, and a folder of the name that lies under the save folder.
  ASSERT_TRUE(t.dfe->Gravar("y.xml", "<a/>", (t.pasta / "outra").string()));
  // A folder passed as the path argument may lie outside the save folder. A name that leads
  // outside is refused, as the next test shows.
  EXPECT_TRUE(fs::exists(t.pasta / "outra" / "y.xml"));
  ASSERT_TRUE(t.dfe->Gravar(t.Salvar() + "2024/03/z.xml", "<a/>"));
  // The missing folders 2024 and 03 are created along the way.
  EXPECT_TRUE(fs::exists(t.pasta / "salvar" / "2024" / "03" / "z.xml"));
  // A backslash in the name works as a folder separator, also where the file system would accept
  // it as an ordinary character.
  ASSERT_TRUE(t.dfe->Gravar("sub\\w.xml", "<a/>"));
  EXPECT_TRUE(fs::exists(t.pasta / "salvar" / "sub" / "w.xml"));
  // Every saved file is private, also one that replaces a wider file.
  tv::testing::WriteFile(t.Salvar() + "cred.xml", "antigo");
  // Starts with a file that others can read, to show that overwriting narrows the permissions
  // instead of keeping them.
  fs::permissions(t.Salvar() + "cred.xml", fs::perms(0644));
  ASSERT_TRUE(t.dfe->Gravar("cred.xml", "<a/>"));
  for (const std::string& f : {t.Salvar() + "x.xml", t.Salvar() + "cred.xml", (t.pasta / "outra" / "y.xml").string()}) {
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
  // Successful saves write nothing to the log.
  EXPECT_TRUE(t.log.empty());
}

TEST(ZAVaDFeGravar, NamesThatLeaveTheConfiguredFoldersAreRefused) {
  TComponenteTeste t;
  // Covers a direct climb, a climb hidden behind a subfolder, an absolute path elsewhere, and one
  // that begins with the save folder's own text but leaves it. The last would pass a plain prefix
  // comparison.
  for (const std::string& nome : std::vector<std::string>{"../x.xml", "sub/../../x.xml", "/tmp/x.xml", t.Salvar() + "../x.xml"}) {
    // Only the start of the message is compared, because the rest depends on the name and the
    // temporary folder.
    EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { t.dfe->Gravar(nome, "<a/>"); }).rfind("Erro ao salvar.\r\nA pasta ", 0), 0u) << nome;
  }
  EXPECT_FALSE(fs::exists(t.pasta / "x.xml"));
  // A name that ends in a slash has a folder but no file part.
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { t.dfe->Gravar("sub/", "<a/>"); }), "Erro ao salvar.\r\nNome de arquivo não informado");
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { t.dfe->Gravar("..", "<a/>"); }), "Erro ao salvar.\r\nNome de arquivo inválido: \"..\"");
  // Four refused paths plus the two bad names above: each failure is logged once, even though it
  // also raises.
  ASSERT_EQ(t.log.size(), 6u);
  EXPECT_EQ(t.log.back(), "ERRO: Erro ao salvar.\r\nNome de arquivo inválido: \"..\"");
  // A handler that marks the error handled gets false instead of an exception.
  t.marcarTratado = true;
  EXPECT_FALSE(t.dfe->Gravar("../x.xml", "<a/>"));
  // The control character, the slash and the backslash each become one underscore, so the two
  // adjacent ones give "__".
  EXPECT_EQ(DFeArquivos::NomeArquivoSeguro("a\x01/b\\c.xml"), "a__b_c.xml");
}

TEST(ZAVaDFeErros, GerarExceptionLogsAndStillFailsWhenHandled) {
  TComponenteTeste t;
  const Exception causa("causa");
  // The cause's text is appended on a new line, and the log receives the same text behind "ERRO:
  // ".
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { t.dfe->GerarException("Falhou", &causa); }), "Falhou\r\ncausa");
  EXPECT_EQ(t.log, std::vector<std::string>{"ERRO: Falhou\r\ncausa"});
  t.marcarTratado = true;
  // Marking the error handled changes the type of the exception but does not suppress it, so code
  // after a GerarException call is still not reached.
  EXPECT_THROW(t.dfe->GerarException("De novo"), EZAVaDFeTratada);
  bool tratado = true;
  // An empty line does not reach the handler, which would have set the flag to true here. The flag
  // is reset to false, and the log keeps the two lines of the errors above.
  t.dfe->FazerLog("", tratado);
  EXPECT_FALSE(tratado);
  EXPECT_EQ(t.log.size(), 2u);
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { t.dfe->EnviarEmail("a@b", "x", nullptr, {}, {}, nullptr, "", {}); }),
            "Componente ZAVaMail não associado");
}

TEST(ZAVaDFeServicos, TheBuiltInTextHasEveryStateAndTheCentralSections) {
  TMemIniFile ini;
  ini.SetStrings(ZAVaUtil::DividirEmLinhas(DFeRecursos::LerRecurso("ZIRIDAZERAZIRIVO")));
  // Both resource names lead to the same text, so either can be used as ResourceName.
  EXPECT_EQ(DFeRecursos::LerRecurso("ZAVaNFSeServicos"), DFeRecursos::LerRecurso("ZIRIDAZERAZIRIVO"));
  const auto secoes = ini.ReadSections();
  // 27 states with a production and a test section each make 54, and the two central sections
  // bring the total to 56. The assertion also protects the index 53 below, the last state section.
  ASSERT_EQ(secoes.size(), 56u);
  EXPECT_EQ(secoes.front(), "NFSe_AC_P");
  EXPECT_EQ(secoes[53], "NFSe_TO_H");
  for (const char* uf : {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                         "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RS", "RR", "SC", "SE", "SP", "TO"}) {
    // The state sections hold no addresses of their own but point to the central section of the
    // same environment, _P or _H.
    EXPECT_EQ(ini.ReadString(std::string("NFSe_") + uf + "_P", "Usar", ""), "NFSe_SVAN_P") << uf;
    EXPECT_EQ(ini.ReadString(std::string("NFSe_") + uf + "_H", "Usar", ""), "NFSe_SVAN_H") << uf;
  }
  const std::vector<std::string> chaves{"NFSeRecepcao_1.00", "NFSeConsSit_1.00",     "NFSeConsLote_1.00",
                                        "NFSeConsNFSeRps_1.00", "NFSeConsNFSe_1.00", "NFSeCancNFSe_1.00",
                                        "NFSeGerar_1.00",    "NFSeRecSinc_1.00",     "NFSeSubNFSe_1.00"};
  // The comparison includes the order of the keys, so adding or moving a service in the text
  // requires the same change in this list.
  EXPECT_EQ(ini.ReadSection("NFSe_SVAN_P"), chaves);
  EXPECT_EQ(ini.ReadSection("NFSe_SVAN_H"), chaves);
  // The text has to begin with a semicolon, which marks a comment line in an INI file.
  EXPECT_EQ(DFeRecursos::LerRecurso("ZIRIDAZERAZIRIVO").rfind(";", 0), 0u);
  EXPECT_THROW(DFeRecursos::LerRecurso("Nenhum"), EResNotFound);

  // A lookup through it follows "Usar" to the central section and finds no address.
  auto dfe = TZAVaDFe::Criar();
  tv::testing::TTempFolder pasta("tv_servicos");
  // The file does not exist, so the lookup has to fall back on the built-in resource.
  dfe->Configuracoes().Arquivos().SetIniServicos((pasta / "nao_existe.ini").string());
  dfe->Configuracoes().WebServices().ResourceName = "ZAVaNFSeServicos";
  double versao = 1;
  std::string url;
  // The message names NFSe_SVAN_P, not the state section NFSe_SP_P the lookup began with, which
  // shows that the redirection was followed. In place of a file path it gives the resource name.
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { dfe->LerServicoDeParams("NFSe", "SP", TDFeTipoAmbiente::taProducao, "NFSeRecepcao", versao, url); }),
            "URL para o serviço \"NFSeRecepcao\" não encontrada na sessão \"NFSe_SVAN_P\" no arquivo "
            "\"ZAVaNFSeServicos\"");
}

TEST(ZAVaDFeServicos, LookupsOverAServicesFile) {
  tv::testing::TTempFolder pasta("tv_servicos");
  auto dfe = TZAVaDFe::Criar();
  // The services file wins over the built-in text (Windows-1252 on disk).
  tv::testing::WriteFile(pasta / "servicos.ini",
                         "[NFSe_MG_P]\r\nX_1.00=https://a/1\r\nX_2.00=https://a/2\r\nx_2,00=https://a/2b\r\n"
                         "X_3.00=https://a/3\r\nWSDL=Ns\r\nSoapAction=Acoes\r\nY=https://sem-versao\r\n"
                         "[Ns]\r\nX_2.00=urn:ns\r\n[Acoes]\r\nX_2.00=urn:acao2\r\n"
                         "[NFSe_MG_H]\r\nUsar=NFSe_ZZ_H\r\n[NFSe_ZZ_H]\r\nUsar=NFSe_MG_H\r\n"
                         "[NFSe_RJ_P]\r\nUsar=NFSe_SVAN_P\r\n[NFSe_SVAN_P]\r\nUsar=SVAN_P\r\n[SVAN_P]\r\nX_1.00=https://svan\r\n"
                         "[NFSe_BA_P]\r\nUsar=Falta\r\n[NFSe_CE_P]\r\nX_1.00=\r\n\r\n[Acentuada]\r\nX=S\xE3o\r\n");
  dfe->Configuracoes().Arquivos().SetIniServicos((pasta / "servicos.ini").string());
  dfe->Configuracoes().WebServices().ResourceName = "Recurso";
  // There is no version 2.50, so the highest one not above it is taken: X_2.00, not X_3.00. The
  // variable is updated to 2.0, the version found.
  double v = 2.5;
  std::string url, servico, acao;
  dfe->LerServicoDeParams("NFSe", "MG", TDFeTipoAmbiente::taProducao, "X", v, url, servico, acao);
  // The section also holds "x_2,00" with another address. The X_2.00 line is the one that counts.
  EXPECT_EQ(url, "https://a/2");
  EXPECT_DOUBLE_EQ(v, 2.0);
  // WSDL and SoapAction do not hold the values themselves. They name the sections Ns and Acoes,
  // where the same service key is looked up again.
  EXPECT_EQ(servico, "urn:ns");
  EXPECT_EQ(acao, "urn:acao2");  // the later lookups start from the version found
  v = 3;
  // This form takes the finished section name instead of building it from model, state and
  // environment.
  dfe->LerServicoChaveDeParams("NFSe_MG_P", "X", v, url);
  EXPECT_EQ(url, "https://a/3");
  v = 0.5;
  // Y has no version in its key. It is found as a fallback, and the version comes back as 0.
  dfe->LerServicoChaveDeParams("NFSe_MG_P", "Y", v, url);
  EXPECT_EQ(url, "https://sem-versao");
  EXPECT_DOUBLE_EQ(v, 0);
  dfe->LerServicoChaveDeParams("Acentuada", "X", v, url);
  // The byte E3 on disk is "ã" in Windows-1252, so the value arrives converted to UTF-8.
  EXPECT_EQ(url, "São");
  v = 1;
  // Takes two redirections: NFSe_RJ_P leads to NFSe_SVAN_P, and that one to SVAN_P, which holds
  // the address.
  EXPECT_EQ(dfe->LerURLDeParams("NFSe", "RJ", TDFeTipoAmbiente::taProducao, "X", 1), "https://svan");
  EXPECT_DOUBLE_EQ(dfe->LerVersaoDeParams("NFSe", "MG", TDFeTipoAmbiente::taProducao, "X", 2.5), 2.0);

  // The four failures are a loop of sections that point at each other, a redirection to a section
  // that does not exist, a key with an empty value, which counts as not found, and an empty state.
  // The messages name the resource "Recurso" even though the text came from a file.
  const struct {
    std::string uf;
    TDFeTipoAmbiente amb;
    std::string erro;
  } erros[] = {
      {"MG", TDFeTipoAmbiente::taHomologacao,
       "Redirecionamento circular detectado: Sessão \"NFSe_MG_H\" no arquivo \"Recurso\""},
      {"BA", TDFeTipoAmbiente::taProducao, "Sessão \"Falta\", não encontrada no arquivo \"Recurso\""},
      {"CE", TDFeTipoAmbiente::taProducao,
       "URL para o serviço \"X\" não encontrada na sessão \"NFSe_CE_P\" no arquivo \"Recurso\""},
      {"", TDFeTipoAmbiente::taProducao, "UF não pode ser vazia"},
  };
  for (const auto& e : erros) {
    // The lookup writes to its version argument, so it is set again before each case.
    v = 1;
    EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { dfe->LerServicoDeParams("NFSe", e.uf, e.amb, "X", v, url); }), e.erro) << e.uf;
  }
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { dfe->LerServicoDeParams("", "SP", TDFeTipoAmbiente::taProducao, "X", v, url); }),
            "ModeloDFe não pode ser vazio");
}

TEST(ZAVaDFeSchemas, TheBestVersionNotAboveTheOneAskedFor) {
  tv::testing::TTempFolder pasta("tv_schemas");
  auto dfe = TZAVaDFe::Criar();
  dfe->Configuracoes().Arquivos().SetPathSchemas(pasta.Path().string());
  const std::string p = pasta.Path().string() + "/";
  double v = 1;
  // A folder without any schema raises an exception, whereas a folder that merely lacks the
  // requested one gives an empty result further down.
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { dfe->LocalizarArquivoSchema("servico", v); }),
            "Nenhum arquivo de Schema encontrado na pasta: \r\n" + p);
  for (const char* n : {"servico_v1.00.xsd", "servico_v2.00.xsd", "outro.XSD", "leia.txt"})
    tv::testing::WriteFile(pasta / n, "");
  dfe->Configuracoes().Arquivos().SetPathSchemas(pasta.Path().string() + "/.");  // another folder text: reread
  // The returned paths keep the folder text as configured, so the added "." shows up in them.
  const std::string p2 = p + "./";
  v = 1.5;
  // 1.5 lies between 1.00 and 2.00, so the lower file is chosen and the variable becomes 1.0.
  EXPECT_EQ(dfe->LocalizarArquivoSchema("servico", v), p2 + "servico_v1.00.xsd");
  EXPECT_DOUBLE_EQ(v, 1.0);
  v = 2;
  EXPECT_EQ(dfe->LocalizarArquivoSchema("SERVICO", v), p2 + "servico_v2.00.xsd");  // exact name, any case
  EXPECT_DOUBLE_EQ(v, 2.0);
  // Zero asks for a file without a version. "servico" exists only with versions and is not found,
  // while "outro.XSD" is, its extension in capitals notwithstanding.
  v = 0;
  EXPECT_EQ(dfe->LocalizarArquivoSchema("servico", v), "");
  EXPECT_EQ(dfe->LocalizarArquivoSchema("outro", v), p2 + "outro.XSD");
  v = 0.5;
  // Below the lowest available version nothing is returned, and the version is set to 0 instead of
  // keeping the 0.5 asked for.
  EXPECT_EQ(dfe->LocalizarArquivoSchema("servico", v), "");
  EXPECT_DOUBLE_EQ(v, 0);
  // The version is the text after "_v", with or without the extension. A name without that part
  // gives an empty text.
  EXPECT_EQ(dfe->VersaoDoNomeSchema("servico_v2.01.xsd"), "2.01");
  EXPECT_EQ(dfe->VersaoDoNomeSchema("servico_v2.01"), "2.01");
  EXPECT_EQ(dfe->VersaoDoNomeSchema("servico.xsd"), "");
  EXPECT_EQ(dfe->FormatarVersaoSchema(1), "1.00");
  // Zero stands for "no version", so it is formatted as an empty text and not as "0.00".
  EXPECT_EQ(dfe->FormatarVersaoSchema(0), "");
}

TEST(DFeArquivos, CredentialElementsAreMaskedInSavedCopies) {
  // These are element names, not values. They match in any case and behind any prefix, but as
  // whole names: "ns:senha" is masked and "SenhaWeb" is not.
  const std::vector<std::string> elementos{"Senha", "Token"};
  // Each pair holds the input and the expected copy. Only the value is replaced: attributes,
  // prefixes, CDATA marks and escaped tags stay as they were, and an element without a value gets
  // no asterisks.
  const std::pair<std::string, std::string> casos[] = {
      {"<a><Senha>x1</Senha><b>x2</b></a>", "<a><Senha>***</Senha><b>x2</b></a>"},
      {"<ns:senha xmlns:ns=\"u\">x</ns:senha>", "<ns:senha xmlns:ns=\"u\">***</ns:senha>"},
      {"<Token id=\"1\">abc</Token><Senha/><Senha></Senha>", "<Token id=\"1\">***</Token><Senha/><Senha></Senha>"},
      {"<Senha>s3nh@<Secreta></Senha>", "<Senha>***</Senha>"},  // a password that looks like markup
      {"<SenhaWeb>x</SenhaWeb>", "<SenhaWeb>x</SenhaWeb>"},
      // Every form a request carries a credential in.
      {"<Senha><![CDATA[a<b]]></Senha>", "<Senha><![CDATA[***]]></Senha>"},
      {"<d>&lt;p:Senha a=\"1\"&gt;x&amp;y&lt;/p:Senha&gt;&lt;Dado&gt;x&lt;/Dado&gt;</d>",
       "<d>&lt;p:Senha a=\"1\"&gt;***&lt;/p:Senha&gt;&lt;Dado&gt;x&lt;/Dado&gt;</d>"},
      {"&lt;Senha&gt;&lt;![CDATA[x]]&gt;&lt;/Senha&gt;", "&lt;Senha&gt;&lt;![CDATA[***]]&gt;&lt;/Senha&gt;"},
      {"<m><![CDATA[<Lote><Senha>x</Senha></Lote>]]></m>", "<m><![CDATA[<Lote><Senha>***</Senha></Lote>]]></m>"},
      {"--B\r\nContent-Disposition: form-data; name=\"senha\"\r\n\r\nx y\r\n"
       "--B\r\nContent-Disposition: form-data; name=\"login\"\r\n\r\nu\r\n--B--\r\n",
       "--B\r\nContent-Disposition: form-data; name=\"senha\"\r\n\r\n***\r\n"
       "--B\r\nContent-Disposition: form-data; name=\"login\"\r\n\r\nu\r\n--B--\r\n"},
      {"{\"xml\": \"<a senha='1'/>\", \"usuario\": \"u\", \"senha\" : \"x\\\"y\"}",
       "{\"xml\": \"<a senha='1'/>\", \"usuario\": \"u\", \"senha\" : \"***\"}"},
      // Text that merely holds the credential's value is not touched.
      {"<Data>2026-12-20</Data><Obs>Senha 2026</Obs>", "<Data>2026-12-20</Data><Obs>Senha 2026</Obs>"},
  };
  for (const auto& [xml, esperado] : casos) EXPECT_EQ(DFeArquivos::MascararCredenciais(xml, elementos), esperado);
  // The ".." is resolved before the comparison, which leaves /tmp/a/c.xml, inside the folder. The
  // next path resolves to /tmp/c.xml, outside it.
  EXPECT_TRUE(DFeArquivos::DentroDaPasta("/tmp/a/b/../c.xml", "/tmp/a/"));
  EXPECT_FALSE(DFeArquivos::DentroDaPasta("/tmp/a/../c.xml", "/tmp/a"));
  // "/tmp/ab" begins with the same characters as "/tmp/a" but is a different folder, so a plain
  // text prefix is not enough.
  EXPECT_FALSE(DFeArquivos::DentroDaPasta("/tmp/ab/c.xml", "/tmp/a"));
}

// Every form a peer may echo a configured credential in, written out here
// by hand (the Base64 ones by the standard coder), within a longer text.
TEST(DFeArquivos, CredentialValuesAreMaskedInEveryForm) {
  // Combines characters that XML, JSON and URLs escape in different ways with two letters whose
  // bytes differ between UTF-8 and Windows-1252.
  const std::string senha = "Se<&\"'/\xC3\xA7\xC3\xA3o 9";  // Se<&"'/ção 9
  // A peer may encode the credential from its Windows-1252 bytes, which gives other percent and
  // Base64 texts than UTF-8 does.
  const std::string ansi = tv::Utf8ToWin1252(senha);
  // The spaces around the first value are trimmed. "abc" is too short to be masked without hitting
  // ordinary text, and the empty entry must not match anything.
  const DFeArquivos::TMascaraCredenciais mascara({"  " + senha + " ", "abc", "", "frase-42"});
  // In order: the plain text, XML escapes, JSON escapes, percent encoding in both letter cases and
  // both character sets, Base64 of both byte forms, and JSON inside XML.
  const std::string formas[] = {
      senha,
      "Se&lt;&amp;&quot;&apos;/\xC3\xA7\xC3\xA3o 9",
      "Se&lt;&amp;&quot;&#39;/\xC3\xA7\xC3\xA3o 9",
      "Se&lt;&amp;\"'/\xC3\xA7\xC3\xA3o 9",
      "Se<&\\\"'/\xC3\xA7\xC3\xA3o 9",
      "Se<&\\\"'\\/\\u00e7\\u00e3o 9",
      "Se<&\\\"'/\\u00E7\\u00E3o 9",
      "Se%3C%26%22%27%2F%C3%A7%C3%A3o%209",
      "Se%3c%26%22%27%2f%c3%a7%c3%a3o+9",
      "Se%3C%26%22%27%2F%E7%E3o%209",
      ZAVaUtil::CodificarBase64(senha),
      ZAVaUtil::CodificarBase64(ansi),
      // JSON-escaped, then carried in XML that was not decoded.
      "Se&lt;&amp;\\&quot;&apos;/\xC3\xA7\xC3\xA3o 9",
  };
  for (const std::string& f : formas) {
    SCOPED_TRACE(f);
    // The text around the brackets must survive, so masking too much fails here just as masking
    // too little does.
    EXPECT_EQ(mascara.Aplicar("Senha [" + f + "] recusada"), "Senha [***] recusada");
  }
  // Inside a longer Base64 text, at each of the three alignments: only the
  // characters it shares with its neighbours may stay.
  for (const std::string antes : {"abc", "x", "u:"}) {
    SCOPED_TRACE(antes);
    // Base64 turns three bytes into four characters, so a prefix of 3, 1 or 2 bytes shifts the
    // password to each possible position within a group.
    const std::string b64 = ZAVaUtil::CodificarBase64(antes + senha + "!fim");
    const std::string mascarado = mascara.Aplicar(b64);
    const size_t m = mascarado.find("***");
    ASSERT_NE(m, std::string::npos) << mascarado;
    const std::string inicio = mascarado.substr(0, m), fim = mascarado.substr(m + 3);
    // What remains on both sides of the mask must be an unchanged start and end of the original
    // text.
    EXPECT_TRUE(b64.starts_with(inicio) && b64.ends_with(fim)) << mascarado;
    // The password has 14 bytes, so integer arithmetic gives 14 * 4 / 3 = 18, and less 2 at least
    // 16 characters must be gone. The margin covers characters that also encode bits of a
    // neighbouring byte.
    EXPECT_GE(b64.size() - inicio.size() - fim.size(), senha.size() * 4 / 3 - 2) << mascarado;
  }
  // A credential of fewer than four characters and text that only looks
  // like one stay; a credential across the cut is masked whole.
  EXPECT_EQ(mascara.Aplicar("abc frase-4 frase-42x"), "abc frase-4 ***x");
  // The limit of 12 falls two characters into "frase-42". The ten digits before it stay, the
  // credential becomes "***" as a whole, and the rest is cut off.
  EXPECT_EQ(mascara.Aplicar("0123456789frase-42 resto", 12), "0123456789***");
  // A mask built without credentials returns the text unchanged.
  EXPECT_EQ(DFeArquivos::TMascaraCredenciais().Aplicar("frase-42"), "frase-42");
  // A data value is a credential only as a whole.
  EXPECT_TRUE(mascara.EhCredencial(" " + ZAVaUtil::CodificarBase64(senha) + " "));
  EXPECT_TRUE(mascara.EhCredencial("frase-42"));
  // One more character makes it a different value, although Aplicar would mask the part of it that
  // matches.
  EXPECT_FALSE(mascara.EhCredencial("frase-421"));
}
