// The NFS-e settings tree and the loader of "Cidades.ini" and the provider
// files: the committed example files, the loader's rules case by case, the
// two error texts and the NFS-e folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "helpers/zava_util_arquivos.h"
#include "nfse/base/nfse_tabelas.h"
#include "nfse_teste_util.h"

namespace fs = std::filesystem;
using namespace NFSeTeste;
using tv::testing::TTempFolder;
using tv::testing::WriteFile;

// The loops over these tables further down take their bounds from the same counts, so a dropped
// row would simply shorten them. The fixed numbers here catch it: a row added or removed must
// change its number too.
TEST(NFSeTabelas, LinhasComoAsTabelasDosArquivos) {
  using namespace NFSeTabelas;
  EXPECT_EQ(kPomerixIniCount, 22u);
  EXPECT_EQ(kCidadesCount, 11u);
  // Texts and flags are counted together, so a row moved from one table to the other keeps the sum
  // at 7 and passes.
  EXPECT_EQ(kGeralTextosCount + kGeralFlagsCount, 7u);
  EXPECT_EQ(kRemoverCount, 5u);
  EXPECT_EQ(kAssinarCount, 13u);
  EXPECT_EQ(kSchemasCount, 13u);
  EXPECT_EQ(kSoapActionsCount, 12u);
  EXPECT_EQ(kURLsCount, 11u);
  EXPECT_EQ(kURLsPorLayoutCount, 11u);
  EXPECT_EQ(kEnvelopesCount, 12u);
  EXPECT_EQ(kGrupoMsgRetCount, 12u);
}

TEST(NFSeConfiguracoes, CarregaOsArquivosDeExemplo) {
  auto c = Componente();
  // The code picks the section [3170206] of Cidades.ini, its Provedor key names the provider file,
  // and the values of both end up in Geral(), which the checks below read.
  Carregar(*c, NFSE_DADOS_TESTE, 3170206);
  const TGeralConfNFSe& g = c->Configuracoes().Geral();
  EXPECT_EQ(g.Provedor(), TnfseProvedor::proWebISSv2);
  EXPECT_EQ(g.xProvedor(), "WebISSv2");
  EXPECT_EQ(g.xMunicipio(), "Uberlândia");  // Windows-1252 in the file
  EXPECT_EQ(g.xUF(), "MG");
  EXPECT_EQ(g.Banco_P(), "BANCO_UDI");
  EXPECT_EQ(g.Banco_H(), "BANCO_DEMONSTRACAO");
  EXPECT_EQ(g.ConfigGeral().QuebradeLinha, "\r\n");
  EXPECT_TRUE(g.ConfigGeral().UseCertificateHTTP);
  EXPECT_EQ(g.ConfigGeral().Identificador, "Id");
  EXPECT_TRUE(g.ConfigRemover().TagTransform);
  EXPECT_FALSE(g.ConfigRemover().EComercial);
  EXPECT_EQ(g.ConfigNameSpace().Homologacao, "http://uberlandia.example.test/nfse.xsd");
  EXPECT_TRUE(g.ConfigAssinar().RPS);
  EXPECT_TRUE(g.ConfigAssinar().Substituir);
  EXPECT_FALSE(g.ConfigAssinar().ConsSit);
  EXPECT_EQ(g.ConfigXML().Layout, "ABRASFv2");
  EXPECT_EQ(g.ConfigXML().VersaoDados, "2.02");
  EXPECT_EQ(g.ConfigSchemas().ServicoEnviarSincrono, "servico_enviar_lote_rps_sincrono_envio.xsd");
  EXPECT_TRUE(g.ConfigSchemas().Validar);
  // Each row pairs a key with a pointer to the member it fills, read here through .* on the
  // settings. rfind with position 0 can match nowhere but at the start, so a result of 0 means
  // "begins with"; the key is printed to tell which row failed.
  for (size_t i = 0; i < NFSeTabelas::kSoapActionsCount; ++i)
    EXPECT_EQ((g.ConfigSoapAction().*NFSeTabelas::kSoapActions[i].campo).rfind("http://nfse.abrasf.org.br/", 0), 0u)
        << NFSeTabelas::kSoapActions[i].chave;
  EXPECT_EQ(g.ConfigSoapAction().ConsNFSe, "http://nfse.abrasf.org.br/ConsultarNfseFaixa");
  // Every test URL of its own; production has one endpoint for all.
  const TConfigURL& u = g.ConfigURL();
  EXPECT_EQ(u.HomRecepcaoSincrono, "https://127.0.0.1:8443/uberlandia/sincrono");
  EXPECT_EQ(u.HomFecharSessao, "https://127.0.0.1:8443/uberlandia/fechar");
  for (size_t i = 0; i < NFSeTabelas::kURLsCount; ++i)
    EXPECT_EQ(u.*NFSeTabelas::kURLs[i].producao, "https://127.0.0.1:8443/udi/nfse") << i;
  // This member stands outside kURLs: the loop above wants the endpoint in the production member
  // of each row, while this one must stay empty.
  EXPECT_EQ(u.ProConsultaSeqRPS, "");
  const TConfigEnvelope& e = g.ConfigEnvelope();
  EXPECT_EQ(e.CabecalhoMsg,
            "<cabecalho versao=\"2.02\" xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><versaoDados>2.02</versaoDados>"
            "</cabecalho>");
  EXPECT_EQ(e.Recepcionar.Envelope.rfind("<soapenv:Envelope", 0), 0u);
  // The closing tags are expected right against each other, because the numbered text pieces of an
  // envelope are joined with nothing between them.
  EXPECT_NE(e.RecSincrono.Envelope.find("RecepcionarLoteRpsSincronoRequest></soapenv:Body></soapenv:Envelope>"),
            std::string::npos);
  EXPECT_EQ(e.Teste.Envelope, "");  // read only for two providers
  EXPECT_TRUE(e.Recepcionar.CabecalhoStr);  // the XML section's default
  EXPECT_FALSE(e.RecSincrono.CabecalhoStr);
  EXPECT_EQ(e.Recepcionar.TagGrupo, "EnviarLoteRpsEnvio");
  EXPECT_EQ(e.Recepcionar.TagElemento, "LoteRps");
  EXPECT_EQ(e.Substituir.InfElemento, "InfPedidoCancelamento");
  EXPECT_EQ(e.Cancelar.InfElemento, "InfPedidoCancelamento");
  EXPECT_EQ(e.AbrirSessao.TagGrupo, "");
  // %DadosNFSe% survives the load as it is, unlike %NomeURL_P% and %NomeURL_H%, which the load
  // replaces with the municipality's own names.
  EXPECT_EQ(g.ConfigGeral().RetornoNFSe, "<CompNfse xmlns=\"http://www.abrasf.org.br/nfse.xsd\">%DadosNFSe%</CompNfse>");
  EXPECT_EQ(g.ConfigGrupoMsgRet().ConsNFSeRps, "ConsultarNfseRpsResposta");
  EXPECT_EQ(g.ConfigGrupoMsgRet().GrupoMsg, "outputXML");
}

// The enum and the name part ways here: the provider resolves to proGINFES while xProvedor stays
// ISSFortaleza, and the URLs are Fortaleza's own. Code that branches on the enum cannot tell the
// two apart without the name.
TEST(NFSeConfiguracoes, MunicipioDeFortalezaUsaALogicaGinfesComArquivoProprio) {
  auto c = Componente();
  Carregar(*c, NFSE_DADOS_TESTE, 2304400);
  const TGeralConfNFSe& g = c->Configuracoes().Geral();
  EXPECT_EQ(g.Provedor(), TnfseProvedor::proGINFES);
  EXPECT_EQ(g.xProvedor(), "ISSFortaleza");
  EXPECT_EQ(g.ConfigURL().ProRecepcaoLoteRPS, "https://127.0.0.1:8443/fortaleza");
  EXPECT_EQ(g.ConfigXML().VersaoDados, "3.00");  // from Cidades.ini
}

// The folder is filled step by step, so that each load gets past the previous failure and stops at
// the next: no Cidades.ini, no such section, unknown provider, provider file absent. Copying
// WebISSv2.ini any earlier would let the load of 3170206 succeed.
TEST(NFSeConfiguracoes, ErrosComOCaminhoEOCodigo) {
  TTempFolder pasta;
  auto c = Componente();
  // No Cidades.ini in the folder.
  EXPECT_EQ(Erro([&] { Carregar(*c, pasta.Path()); }),
            "Arquivo de Parâmetro não encontrado: " + (pasta / "Cidades.ini").string());
  // A stored code is therefore no proof of a successful load.
  EXPECT_EQ(c->Configuracoes().Geral().CodigoMunicipio(), kCodigo);  // the code stays stored
  // A municipality the file lacks, and one whose provider is unknown.
  fs::copy_file(fs::path(NFSE_DADOS_TESTE) / "Cidades.ini", pasta / "Cidades.ini");
  EXPECT_EQ(Erro([&] { Carregar(*c, pasta.Path(), 1234567); }), "Código do Municipio [1234567] não Encontrado.");
  // This section exists, so the error moves on to its value and names the file, the section and
  // the key to correct.
  EXPECT_EQ(Erro([&] { Carregar(*c, pasta.Path(), 9999999); }),
            "Provedor desconhecido: \"ProvedorQueNaoExiste\" em " + (pasta / "Cidades.ini").string() +
                " ([9999999] Provedor)");
  // A failed load is not rolled back: the name was taken before the provider was refused, and the
  // component now holds a mix of new and earlier values.
  EXPECT_EQ(c->Configuracoes().Geral().xMunicipio(), "Lugar Nenhum");  // what was read stays
  // A known provider without its file.
  EXPECT_EQ(Erro([&] { Carregar(*c, pasta.Path(), 3170206); }),
            "Arquivo de Parâmetro não encontrado: " + (pasta / "WebISSv2.ini").string());
  // A provider name that reaches outside the folder names no provider, so
  // no file is opened under it; the message says what is wrong where.
  fs::create_directories(pasta / "sub");
  // The file is placed in the parent of "sub", where "../WebISSv2" would lead if it were used as a
  // path. The error expected below thus comes from the check of the name and not from an absent
  // file.
  fs::copy_file(fs::path(NFSE_DADOS_TESTE) / "WebISSv2.ini", pasta / "WebISSv2.ini");
  const std::string sub = (pasta / "sub" / "Cidades.ini").string();
  // Each pair holds a provider name and the beginning of its message; the file, section and key
  // that follow are the same for both. The first pair spells out its type, from which the type of
  // the list is deduced.
  for (const auto& [provedor, mensagem] :
       {std::pair<std::string, std::string>{"../WebISSv2", "Nome de provedor que não pode nomear um arquivo: \"../WebISSv2\""},
        {"", "Município 3170206 sem provedor"}}) {
    WriteFile(sub, "[3170206]\r\nProvedor=" + provedor + "\r\n");
    // A new component for each name, since a load leaves in place what it does not read.
    auto d = Componente();
    EXPECT_EQ(Erro([&] { Carregar(*d, pasta / "sub", 3170206); }), mensagem + " em " + sub + " ([3170206] Provedor)");
  }
}

// The provider file is found whatever the case of the name in Cidades.ini,
// the exact name first; values keep their quotes; a prefix or identifier
// that cannot stand in XML is refused naming the key and the file.
TEST(NFSeConfiguracoes, ArquivoDoProvedorSemCaixaValoresComAspasEPrefixosConferidos) {
  TTempFolder pasta;
  // The section must be 1111111, the code Carregar uses when the test gives none.
  WriteFile(pasta / "Cidades.ini", "[1111111]\r\nProvedor=webissv2\r\nNome=\"Sao Paulo\"\r\n");
  WriteFile(pasta / "WebISSv2.ini", "[Geral]\r\nPrefixo3= ns3: \r\n[XML]\r\nNameSpace=\"urn:x\"\r\n");
  auto c = Componente();
  Carregar(*c, pasta.Path());
  const TGeralConfNFSe& g = c->Configuracoes().Geral();
  EXPECT_EQ(g.Provedor(), TnfseProvedor::proWebISSv2);
  EXPECT_EQ(g.xMunicipio(), "\"Sao Paulo\"");
  // The blanks around the value go but the colon stays: it is part of the prefix, and "ns3"
  // without it is refused below.
  EXPECT_EQ(g.ConfigGeral().Prefixo3, "ns3:");  // trimmed
  EXPECT_EQ(g.ConfigXML().NameSpace, "\"urn:x\"");
  // The exact name wins over one that differs in case.
  WriteFile(pasta / "webissv2.ini", "[Geral]\r\nPrefixo3=exato:\r\n");
  // Where the file system ignores case, the second write replaces the first file and the load
  // still gives "exato:"; the preference between two files is exercised where case counts.
  Carregar(*c, pasta.Path());
  EXPECT_EQ(c->Configuracoes().Geral().ConfigGeral().Prefixo3, "exato:");

  // Three ways to be refused: a blank inside the prefix, a prefix without its colon, and a quote
  // inside the identifier. The second text of each pair is the key and the value as the message
  // quotes them.
  for (const auto& [linha, chave] : {std::pair<std::string, std::string>{"Prefixo4=ns 4:", "Prefixo4 \"ns 4:\""},
                                     {"Prefixo3=ns3", "Prefixo3 \"ns3\""},
                                     {"Identificador=Id\"x", "Identificador \"Id\"x\""}}) {
    // Written under the exact name, which wins, so the valid WebISSv2.ini still in the folder
    // cannot hide the bad line.
    WriteFile(pasta / "webissv2.ini", "[Geral]\r\n" + linha + "\r\n");
    auto d = Componente();
    EXPECT_EQ(Erro([&] { Carregar(*d, pasta.Path()); }),
              "Configuração inválida do provedor: " + chave + " em " + (pasta / "webissv2.ini").string());
  }
}

// Settings of the provider file that the writers and messages take: the
// batch's web-service namespace and WebFisco's test credential sets.
TEST(NFSeConfiguracoes, NameSpaceWsECredenciaisDeTeste) {
  TTempFolder pasta;
  const std::string secoes =
      "[XML]\nNameSpaceWs=http://ws.example.test\n[TesteSimplesNacional]\nUsuario=901\nSenha=s1\n"
      "CNPJPrefeitura=111\nCNPJ=222\n[TesteDemais]\nUsuario=902\nSenha=s2\n";
  // The helper writes both Cidades.ini, pointing the test municipality at this provider, and the
  // provider file with the given text.
  EscreverArquivos(pasta.Path(), "WebFisco", secoes);
  auto c = Componente();
  Carregar(*c, pasta.Path());
  const TGeralConfNFSe& g = c->Configuracoes().Geral();
  EXPECT_EQ(g.ConfigXML().NameSpaceWs, "http://ws.example.test");
  EXPECT_EQ(g.ConfigTeste().SimplesNacional.Usuario, "901");
  EXPECT_EQ(g.ConfigTeste().SimplesNacional.Senha, "s1");
  EXPECT_EQ(g.ConfigTeste().SimplesNacional.CNPJPrefeitura, "111");
  EXPECT_EQ(g.ConfigTeste().SimplesNacional.CNPJ, "222");
  EXPECT_EQ(g.ConfigTeste().Demais.Usuario, "902");
  // [TesteDemais] has no CNPJ key, and the 222 of the other set is not borrowed for it.
  EXPECT_EQ(g.ConfigTeste().Demais.CNPJ, "");
  // Another provider's file holds no credentials for it.
  EscreverArquivos(pasta.Path(), "Infisc", secoes);
  Carregar(*c, pasta.Path());
  // The component is the same one that held "901", so the empty text shows that this load clears
  // the credentials, even though the new file has the same sections. NameSpaceWs, in contrast, is
  // read for both providers.
  EXPECT_EQ(c->Configuracoes().Geral().ConfigTeste().SimplesNacional.Usuario, "");
  EXPECT_EQ(c->Configuracoes().Geral().ConfigXML().NameSpaceWs, "http://ws.example.test");
}

TEST(NFSeConfiguracoes, PastaVaziaDeCidadesEhADoPrograma) {
  auto c = Componente();
  TGeralConfNFSe& g = c->Configuracoes().Geral();
  g.PathIniCidades.clear();
  // The folder comes with its final separator, as the file name is appended to it directly.
  const std::string esperado = ZAVaUtil::PastaDoExecutavel();
  // With a Cidades.ini beside the test program the load would find it and the error expected below
  // would not come.
  if (fs::exists(esperado + "Cidades.ini")) GTEST_SKIP();
  // Setting the code is what starts the load, so the paths have to be set before it.
  EXPECT_EQ(Erro([&] { g.SetCodigoMunicipio(kCodigo); }),
            "Arquivo de Parâmetro não encontrado: " + esperado + "Cidades.ini");
  // The folder used is written back to the setting, even though the load failed.
  EXPECT_EQ(g.PathIniCidades, esperado);
}

TEST(NFSeConfiguracoes, CodigoZeroNaoCarregaNada) {
  auto c = Componente();
  // A folder that does not exist makes an attempt to read it fail, so the absence of an exception
  // shows that zero stops before the files.
  c->Configuracoes().Geral().PathIniCidades = "/nao/existe";
  EXPECT_NO_THROW(c->Configuracoes().Geral().SetCodigoMunicipio(0));
  EXPECT_EQ(c->Configuracoes().Geral().Provedor(), TnfseProvedor::proNenhum);
  EXPECT_EQ(c->Configuracoes().Geral().PathIniCidades, "/nao/existe");
}

// One provider file per case, and what the load must give.
struct TCasoProvedor {
  // Label of the case, shown with its failures.
  const char* nome;
  const char* provedor;
  // The whole text of the provider file.
  const char* texto;
  std::function<void(const TGeralConfNFSe&)> verificar;
  // Extra lines for the municipality's section of Cidades.ini, each with its own line break; empty
  // when the case needs none.
  const char* cidade = "";
};

TEST(NFSeConfiguracoes, RegrasDoArquivoDoProvedor) {
  // The first cases, traced: ENTER becomes CR LF, and "  |  " is trimmed to "|". Without a Layout
  // key, version 1.00 gives ABRASFv1 and no version gives ABRASFv2; a Layout given wins and keeps
  // its lower case. Envelope texts are joined from Texto1 upwards until the first missing number
  // or FIM, so 1, 2 and 4 give "ab", and without Texto1 the result is empty even though Texto2
  // exists.
  const TCasoProvedor casos[] = {
      {"ENTER", "WebISSv2", "[Geral]\nQuebradeLinha=ENTER\n",
       [](const auto& g) { EXPECT_EQ(g.ConfigGeral().QuebradeLinha, "\r\n"); }},
      {"barra aparada", "WebISSv2", "[Geral]\nQuebradeLinha=  |  \n",
       [](const auto& g) { EXPECT_EQ(g.ConfigGeral().QuebradeLinha, "|"); }},
      {"ABRASF 1.00", "WebISSv2", "[XML]\nVersaoXML=1.00\n",
       [](const auto& g) { EXPECT_EQ(g.ConfigXML().Layout, "ABRASFv1"); }},
      {"ABRASF sem versao", "WebISSv2", "",
       [](const auto& g) { EXPECT_EQ(g.ConfigXML().Layout, "ABRASFv2"); }},
      {"layout proprio", "WebISSv2", "[XML]\nLayout=abrasf\nVersaoXML=1.00\n",
       [](const auto& g) { EXPECT_EQ(g.ConfigXML().Layout, "abrasf"); }},
      {"lacuna na numeracao", "WebISSv2", "[Recepcionar]\nTexto1=a\nTexto2=b\nTexto4=d\n",
       [](const auto& g) { EXPECT_EQ(g.ConfigEnvelope().Recepcionar.Envelope, "ab"); }},
      {"FIM", "WebISSv2", "[Recepcionar]\nTexto1=a\nTexto2=b\nTexto3=FIM\nTexto4=d\n",
       [](const auto& g) { EXPECT_EQ(g.ConfigEnvelope().Recepcionar.Envelope, "ab"); }},
      {"sem Texto1", "WebISSv2", "[Recepcionar]\nTexto2=b\n",
       [](const auto& g) { EXPECT_EQ(g.ConfigEnvelope().Recepcionar.Envelope, ""); }},
      {"uma URL para todas", "WebISSv2", "[URL_P]\nRecepcaoLoteRPS=https://p/%NomeURL_P%\n",
       [](const auto& g) {
         // The single key fills the production member of every row, with %NomeURL_P% replaced by
         // the name that the municipality has in Cidades.ini.
         for (size_t i = 0; i < NFSeTabelas::kURLsCount; ++i)
           EXPECT_EQ(g.ConfigURL().*NFSeTabelas::kURLs[i].producao, "https://p/cidadep");
       }},
      {"URL do municipio", "WebISSv2",
       "[URL_H]\nRecepcaoLoteRPS=geral\nRecepcaoLoteRPS_1111111=propria\nCancelaNFSe=nao\n"
       "GerarNFSe_1111111=gerar\n",
       [](const auto& g) {
         // The key with the municipality's suffix beats the general one.
         EXPECT_EQ(g.ConfigURL().HomRecepcaoLoteRPS, "propria");
         // Once the municipality has its own RecepcaoLoteRPS, that URL also stands in for the
         // services without a suffixed key: the general CancelaNFSe=nao is passed over.
         EXPECT_EQ(g.ConfigURL().HomCancelaNFSe, "propria");
         EXPECT_EQ(g.ConfigURL().HomGerarNFSe, "gerar");
       }},
      {"acoes do municipio", "WebISSv2",
       "[SoapAction]\nTeste=t\nRecepcionar=r\nRecepcionar_1111111=rm\nCancelar_1111111=cm\n",
       [](const auto& g) {
         // With actions of the municipality's own in the file, the general Teste=t is not even
         // read; the next case, without suffixed keys, does read it.
         EXPECT_EQ(g.ConfigSoapAction().Teste, "");  // untouched
         EXPECT_EQ(g.ConfigSoapAction().Recepcionar, "rm");
         EXPECT_EQ(g.ConfigSoapAction().Cancelar, "cm");
         // An action found nowhere becomes "*" rather than an empty text.
         EXPECT_EQ(g.ConfigSoapAction().Gerar, "*");
       }},
      {"acao ausente", "WebISSv2", "[SoapAction]\nTeste=t\n",
       [](const auto& g) {
         EXPECT_EQ(g.ConfigSoapAction().Teste, "t");
         EXPECT_EQ(g.ConfigSoapAction().ConsLote, "*");
       }},
      {"link do municipio ausente", "WebISSv2", "[LinkNFSe]\nProducao=*******\nHomologacao=*******\n"
       "Homologacao_1111111=h/%NomeURL_H%\n",
       [](const auto& g) {
         // The general value made of asterisks yields no link. The test link has the same general
         // value, but its suffixed key wins and has its placeholder replaced.
         EXPECT_EQ(g.ConfigGeral().ProLinkNFSe, "");
         EXPECT_EQ(g.ConfigGeral().HomLinkNFSe, "h/cidadeh");
       }},
      {"versao de Cidades.ini", "WebISSv2", "[XML]\nVersaoDados=1.00\nVersaoAtrib=1.00\n",
       [](const auto& g) {
         // VersaoDados from the municipality's section overrides the 1.00 of the provider file;
         // VersaoAtrib is not given there, so the provider file's value stands.
         EXPECT_EQ(g.ConfigXML().VersaoDados, "2.03");
         EXPECT_EQ(g.ConfigXML().VersaoAtrib, "1.00");
       },
       "VersaoDados=2.03\r\n"},
      {"booleanos", "WebISSv2", "[Assinar]\nRPS=True\nLote=-1\nURI=1\nCancelar=0x10\n[Schemas]\nValidar=sim\n",
       [](const auto& g) {
         // Booleans are read as numbers, and any of -1, 1 and 0x10 counts as true. A word is no
         // number: "True" leaves RPS false while "sim" leaves Validar true, which fits each key
         // falling back to a default of its own.
         EXPECT_FALSE(g.ConfigAssinar().RPS);
         EXPECT_TRUE(g.ConfigAssinar().Lote);
         EXPECT_TRUE(g.ConfigAssinar().URI);
         EXPECT_TRUE(g.ConfigAssinar().Cancelar);
         EXPECT_TRUE(g.ConfigSchemas().Validar);
       }},
      {"namespace do municipio", "WebISSv2",
       "[NameSpace]\nProducao=p\nProducao_1111111=pm/%NomeURL_P%\nHomologacao=h\n"
       "[XML]\nNameSpace=geral\nNameSpace_1111111=proprio\n",
       [](const auto& g) {
         EXPECT_EQ(g.ConfigNameSpace().Producao, "pm/cidadep");
         // Without a suffixed key the general value remains, so one section can mix both kinds.
         EXPECT_EQ(g.ConfigNameSpace().Homologacao, "h");
         EXPECT_EQ(g.ConfigXML().NameSpace, "proprio");
       }},
      {"envelope de teste de SP", "SP", "[Teste]\nTexto1=teste\nTagGrupo=T\n[XML]\nDados=1\n",
       [](const auto& g) {
         // SP is a provider for which the [Teste] section is read, unlike WebISSv2 in the example
         // files.
         EXPECT_EQ(g.ConfigEnvelope().Teste.Envelope, "teste");
         EXPECT_EQ(g.ConfigEnvelope().Teste.TagGrupo, "T");
         // [Teste] has no Dados key of its own and takes the one in [XML].
         EXPECT_TRUE(g.ConfigEnvelope().Teste.DadosStr);
       }},
      {"secao repetida e comentario", "WebISSv2",
       "[GrupoMsgRet]\nGrupoMsg=a\n;Gerar=comentario\n[Outra]\nx=1\n[GrupoMsgRet]\nGerar=g\n",
       [](const auto& g) {
         EXPECT_EQ(g.ConfigGrupoMsgRet().GrupoMsg, "a");
         // The keys of both [GrupoMsgRet] blocks count as one section, and the line that starts
         // with a semicolon sets nothing, so Gerar comes from the second block.
         EXPECT_EQ(g.ConfigGrupoMsgRet().Gerar, "g");
       }},
  };
  for (const TCasoProvedor& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Folder and component are new for each case: values left by an earlier load would otherwise
    // show through where a case expects an empty or default one.
    TTempFolder pasta;
    EscreverArquivos(pasta.Path(), caso.provedor, caso.texto, caso.cidade);
    auto c = Componente();
    Carregar(*c, pasta.Path());
    caso.verificar(c->Configuracoes().Geral());
  }
}

TEST(NFSeConfiguracoes, NovaCargaMantemOQueNaoLe) {
  TTempFolder pasta;
  auto c = Componente();
  EscreverArquivos(pasta.Path(), "WebISSv2", "[SoapAction]\nTeste=primeiro\n");
  Carregar(*c, pasta.Path());
  // The suffixed action makes the load skip Teste, and skipping means not assigning it: the
  // "primeiro" of the first load remains. A component reused for another municipality can
  // therefore carry values over.
  EscreverArquivos(pasta.Path(), "WebISSv2", "[SoapAction]\nRecepcionar_1111111=r\n");
  Carregar(*c, pasta.Path());
  EXPECT_EQ(c->Configuracoes().Geral().ConfigSoapAction().Teste, "primeiro");
  EXPECT_EQ(c->Configuracoes().Geral().ConfigSoapAction().Recepcionar, "r");
}

TEST(NFSeConfiguracoes, ArquivoComMarcaUtf16) {
  TTempFolder pasta;
  const std::u16string texto = u"[1111111]\r\nProvedor=WebISSv2\r\nNome=São João\r\n";
  // The UTF-16 mark in little-endian order, which tells the reader how to take the bytes that
  // follow.
  std::string bytes = "\xFF\xFE";
  // Low byte first: "ã", U+00E3, becomes E3 00. Appending a list of two characters keeps the zero
  // bytes, at which a C string would end.
  for (char16_t u : texto) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  WriteFile(pasta / "Cidades.ini", bytes);
  // The provider file carries the UTF-8 mark instead, so one load has to recognise the encoding of
  // each file separately.
  WriteFile(pasta / "WebISSv2.ini", "\xEF\xBB\xBF[Geral]\r\nVersaoSoap=ção\r\n");
  auto c = Componente();
  Carregar(*c, pasta.Path());
  EXPECT_EQ(c->Configuracoes().Geral().xMunicipio(), "São João");
  EXPECT_EQ(c->Configuracoes().Geral().ConfigGeral().VersaoSoap, "ção");
}

TEST(NFSeConfiguracoes, AssignCopiaApenasOQueDeve) {
  TTempFolder pasta;
  auto origem = ComProvedor(pasta, "WebISSv2");
  TEmitenteConfNFSe& e = origem->Configuracoes().Geral().Emitente();
  e.CNPJ = "11222333000181";
  e.WebChaveAcesso = "k";
  e.DadosEmitente().Bairro = "Centro";
  e.DadosSenhaParams().Add().Param = "p";
  auto destino = Componente();
  // Two entries against the source's one, so that the final count tells the outcomes apart:
  // replacing would give 1, appending 3, and leaving the list alone 2.
  destino->Configuracoes().Geral().Emitente().DadosSenhaParams().Add().Param = "d1";
  destino->Configuracoes().Geral().Emitente().DadosSenhaParams().Add().Param = "d2";
  destino->Configuracoes().Assign(origem->Configuracoes());
  const TGeralConfNFSe& g = destino->Configuracoes().Geral();
  EXPECT_EQ(g.Provedor(), TnfseProvedor::proWebISSv2);
  // The provider is copied but not the municipality, the provider's name or what was read from its
  // file. After Assign the destination knows its provider and still needs a load of its own before
  // the service settings can be used.
  EXPECT_EQ(g.CodigoMunicipio(), 0);
  EXPECT_EQ(g.xProvedor(), "");
  // A load would have put at least "*" here, so the empty text shows that the actions were not
  // copied.
  EXPECT_EQ(g.ConfigSoapAction().Recepcionar, "");
  EXPECT_EQ(g.Emitente().CNPJ, "11222333000181");
  EXPECT_EQ(g.Emitente().WebChaveAcesso, "k");
  EXPECT_EQ(g.Emitente().DadosEmitente().Bairro, "Centro");
  EXPECT_EQ(destino->Configuracoes().Geral().Emitente().DadosSenhaParams().Count(), 2);
}

TEST(NFSeArquivos, PastasDasNotasRecibosECancelamentos) {
  TTempFolder pasta;
  auto c = Componente();
  TArquivosConfNFSe& a = c->Configuracoes().Arquivos();
  a.PathGer = (pasta / "ger").string();
  // With no PathRPS set, the receipts go below PathGer. The getter also creates the folder, as the
  // next check shows, so calling it touches the disk.
  EXPECT_EQ(a.GetPathRPS(), ZAVaUtil::IncluiBarraFinal(a.PathGer) + "Recibos");
  EXPECT_TRUE(fs::is_directory(pasta / "ger" / "Recibos"));
  a.PathRPS = (pasta / "rps").string();
  // Once set, PathRPS takes precedence over PathGer, and the path follows the common rule of
  // GetPath.
  EXPECT_EQ(a.GetPathRPS(), a.GetPath(a.PathRPS, "Recibos"));
  // Without folders of their own nor PathGer: under the base save folder.
  a.PathGer.clear();
  a.SetPathSalvar((pasta / "base").string());
  for (const std::string& p : {a.GetPathNFSe(), a.GetPathCan()}) {
    // The separator is added before comparing, so that a sibling such as "base2" could not pass
    // for the base folder.
    EXPECT_EQ(p.rfind(ZAVaUtil::IncluiBarraFinal((pasta / "base").string()), 0), 0u) << p;
    EXPECT_TRUE(fs::is_directory(p)) << p;
  }
  // The returned path has no final separator; callers must add one before a file name.
  EXPECT_TRUE(a.GetPathNFSe().ends_with("Notas"));
  EXPECT_TRUE(a.GetPathCan().ends_with("Can"));
}

TEST(NFSeArquivos, PastasPropriasSaoPastasDeGravacao) {
  TTempFolder pasta;
  auto c = Componente();
  TArquivosConfNFSe& a = c->Configuracoes().Arquivos();
  a.SetPathSalvar((pasta / "salvar").string());
  a.PathNFSe = (pasta / "notas").string();
  a.PathGer = (pasta / "ger").string();
  a.PathCan = (pasta / "can").string();
  a.PathRPS = (pasta / "rps").string();
  const auto pastas = a.PastasDeGravacao();
  // The list holds each folder with its final separator, and the search compares whole texts, so
  // the expected ones need it too.
  for (const char* p : {"salvar", "notas", "ger", "can", "rps"})
    EXPECT_NE(std::find(pastas.begin(), pastas.end(), ZAVaUtil::IncluiBarraFinal((pasta / p).string())),
              pastas.end())
        << p;
  // The component saves into an NFS-e folder, and nowhere outside them.
  EXPECT_TRUE(c->Gravar(ZAVaUtil::IncluiBarraFinal(a.PathNFSe) + "1-nfse.xml", "<a/>"));
  // The test never creates "notas" itself, so it has to come into being on the way to the saved
  // file.
  EXPECT_TRUE(fs::exists(pasta / "notas" / "1-nfse.xml"));
  // "fora" lies beside the permitted folders in the same temporary folder, so the refusal comes
  // from its not being in the list.
  EXPECT_THROW(c->Gravar((pasta / "fora" / "1-nfse.xml").string(), "<a/>"), EZAVaDFeException);
}
