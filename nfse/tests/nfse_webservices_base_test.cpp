// The NFS-e web-service base: a call posted to a loopback HTTPS provider
// that requires the client certificate, the bodies of IPM and Centi checked
// by Python's parsers, the masking of saved copies, the preparation forms by
// provider and layout, the credential checks and the answer extraction.
#include "nfse/base/nfse_webservices_base.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "helpers/win1252.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse/tests/nfse_teste_util.h"
#include "nfse_writers/nfse_gerador_msg.h"
#include "testing/https/https_teste.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using tv::testing::ReadFile;
using tv::testing::TTempFolder;
using tv::testing::WriteFile;

namespace {

using NFSeTeste::Icp;
using NFSeTeste::kChave;
using NFSeTeste::kFrase;
using NFSeTeste::kSenha;
using NFSeTeste::TCenario;
using NFSeTeste::TConfianca;

// One synchronous-send call: its data part carries the credentials text, the
// provider password of the invoice and the invoice's description.
class TServicoTeste : public TNFSeWebService {
 public:
  using TNFSeWebService::TNFSeWebService;
  // Placed in the data part exactly as given, with no escaping, so a test can hide placeholder
  // text in it and see whether a later substitution touches it.
  std::string Descricao = "Suporte";
  // When true, DefinirDadosMsg hands the base an empty envelope. The IPM tests set it, because
  // that provider's body is a multipart form and not a SOAP message.
  bool SemEnvelope = false;
  // What PrepararServico takes first, for the tests that run single steps.
  void Iniciar() { Provedor = ConfiguracoesNFSe().Geral().Provedor(); }
  using TNFSeWebService::MontarEnvelopeSoap;
  using TNFSeWebService::PrepararServico;
  // Opens the protected step to the tests. It needs Provedor to be set already, by PrepararServico
  // or Iniciar.
  void Dados() { DefinirDadosMsg(); }
  void Acao() { DefinirServicoEAction(); }

 protected:
  // The base clears first, so its reset cannot undo the values set here. ArqEnv and ArqResp end up
  // in the names of the saved copies: with the prefix "lote1" they give "lote1-env-lotS.xml" and
  // "lote1-recS.xml", which the tests look up by name.
  void Clear() override {
    TNFSeWebService::Clear();
    Status = TStatusZAVaNFSe::stNFSeRecepcao;
    Layout = TLayOutNFSe::LayNfseRecepcaoLoteSincrono;
    ArqEnv = "env-lotS";
    ArqResp = "recS";
  }
  // Layout is set before the base step, which therefore runs for the synchronous reception
  // whatever the field held until then.
  void DefinirURL() override {
    Layout = TLayOutNFSe::LayNfseRecepcaoLoteSincrono;
    TNFSeWebService::DefinirURL();
  }
  // The action comes from the provider file's RecSincrono entry and is in place before the base
  // step runs. The value left in SoapAction afterwards is what HostsDaAcaoSoapPorAmbiente
  // compares.
  void DefinirServicoEAction() override {
    Servico = "RecepcionarLoteRpsSincrono";
    SoapAction = ConfiguracoesNFSe().Geral().ConfigSoapAction().RecSincrono;
    TNFSeWebService::DefinirServicoEAction();
  }
  // The order matters. TagGrupo and xsdServico must be set before the two preparation calls:
  // PrepararDadosMsg builds the namespace declarations from xsdServico and fills DadosSenha, and
  // MontarTagIeTagF wraps TagGrupo into TagI and TagF. Only then can DadosMsg be put together.
  void DefinirDadosMsg() override {
    const TParamEnvelope& e = ConfiguracoesNFSe().Geral().ConfigEnvelope().RecSincrono;
    CabecalhoStr = e.CabecalhoStr;
    DadosStr = e.DadosStr;
    TagGrupo = "EnviarLoteRpsSincronoEnvio";
    xsdServico = ConfiguracoesNFSe().Geral().ConfigSchemas().ServicoEnviarSincrono;
    PrepararDadosMsg(e.IncluiEncodingCab);
    MontarTagIeTagF();
    // Two secrets travel here by different routes: DadosSenha holds the issuer's credentials from
    // the provider file's template, and the Senha element holds the password of the first
    // invoice's provider. The list must therefore hold at least one invoice.
    DadosMsg = TagI + DadosSenha + "<Senha>" + NotasFiscais->Items(0).NFSe().Prestador.Senha +
               "</Senha><Discriminacao>" + Descricao + "</Discriminacao>" + TagF;
    DadosEnvelope = SemEnvelope ? std::string() : e.Envelope;
    // Runs last because it works on the finished text: given true, it leaves a single XML
    // declaration at the front, as PreparacaoDosDadosEDosRps shows.
    AjustarDeclaracaoDadosMsg(e.IncluiEncodingDados);
  }
  // This step reports success whatever the extraction yields, so a test has to judge the answer by
  // RetWS and not by the result of Executar alone.
  bool TratarResposta() override {
    RetWS = ExtrairConteudoResposta(ConfiguracoesNFSe().Geral().ConfigGrupoMsgRet().GrupoMsg,
                                    ConfiguracoesNFSe().Geral().ConfigGrupoMsgRet().RecSincrono);
    return true;
  }
  std::string PrefixoNomeArquivo() override { return "lote1"; }
};

// The synchronous reception of an ABRASF version 2 provider whose SOAP
// header carries every credential.
std::string Provedor(const std::string& url, const std::string& soap) {
  NFSeTeste::TProvedorAbrasf2 p(url, soap);
  // Names the element whose contents become RetWS, which is why the first test expects the
  // Protocolo element without its EnviarLoteRpsSincronoResposta wrapper.
  p.Linhas["GrupoMsgRet"] = "RecSincrono=EnviarLoteRpsSincronoResposta\n";
  p.Extra = "[DadosSenha]\nTexto1=<Credenciais><Usuario>%Usuario%</Usuario><Senha>%Senha%</Senha>"
            "<Frase>%Frase%</Frase><Chave>%WebChaveAcesso%</Chave></Credenciais>\n";
  return p.Texto();
}

// Moves on by one character after each hit, so overlapping matches count: "aa" occurs twice in
// "aaa". An empty `s` would match at every position, giving the text's length plus one.
int Contar(const std::string& texto, const std::string& s) {
  int n = 0;
  for (size_t p = texto.find(s); p != std::string::npos; p = texto.find(s, p + 1)) ++n;
  return n;
}

// Runs the steps up to the envelope without posting.
std::string Envelope(TServicoTeste& s) {
  // Each step uses what the one before left in the service: the provider and settings, then the
  // data part, then the envelope around it. Nothing is posted, so the callers can give a URL where
  // no server listens.
  s.PrepararServico();
  s.Dados();
  s.MontarEnvelopeSoap();
  return s.EnvelopeSoap;
}

// Drops trailing line breaks, so that a command's output can be compared with a value held in
// memory.
std::string Aparar(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

TEST(NFSeWebService, EnvelopePostadoComCertificadoECopiasSemSegredo) {
  TConfianca confianca;
  tv::testing::TOpcoesServidorTeste opcoes;
  // With this CA the server can check the client certificate; the test later requires a client
  // subject on the request, which shows that one was presented.
  opcoes.CaClientes = Icp().Ca;
  tv::testing::TServidorHttpsTeste servidor(
      Icp().Servidor.Crt, Icp().Servidor.Key,
      [](const tv::testing::TRequisicaoTeste&) {
        // The answer's XML is escaped text inside outputXML, so getting to Protocolo takes both
        // the unescaping and the removal of the wrapper elements.
        return tv::testing::TRespostaTeste{200,
                                         "<soap:Envelope><soap:Body><outputXML>&lt;EnviarLoteRpsSincronoResposta&gt;"
                                         "&lt;Protocolo&gt;99&lt;/Protocolo&gt;&lt;/EnviarLoteRpsSincronoResposta&gt;"
                                         "</outputXML></soap:Body></soap:Envelope>",
                                         "text/xml"};
      },
      opcoes);
  // Each SOAP version has its own content type, and an empty version goes out as plain
  // application/xml. The server is shared by the three rounds, while the scenario and its folder
  // are made anew in each.
  for (const auto& [soap, tipo] : {std::pair<std::string, std::string>{"1.1", "text/xml"},
                                   {"1.2", "application/soap+xml"}, {"", "application/xml"}}) {
    SCOPED_TRACE(soap);
    TCenario k("WebISSv2", Provedor(servidor.Base("127.0.0.1"), soap));
    k.c->Configuracoes().WebServices().Salvar = true;  // the "-soap.xml" copies too
    TServicoTeste s(*k.c, &k.c->NotasFiscais());
    // Both names are also placeholders of the envelope. If the envelope were filled after the data
    // part was inserted, the first would turn into 123 and the second into another copy of the
    // data part.
    s.Descricao = "custo %inscricaoMunicipal% e %DadosMsg%";
    ASSERT_TRUE(s.Executar());
    EXPECT_EQ(s.RetWS, "<Protocolo>99</Protocolo>");
    // Clear set the status to reception; once the call is over the component must be idle again.
    EXPECT_EQ(k.c->Status(), TStatusZAVaNFSe::stNFSeIdle);

    // The list grows over the rounds, so the last entry is the request just made.
    const auto req = servidor.Requisicoes().back();
    EXPECT_FALSE(req.SujeitoCliente.empty());
    // Finding the type at position 0 is a "starts with" test, which leaves room for parameters
    // such as a charset after it.
    EXPECT_EQ(req.Cabecalho("Content-Type").rfind(tipo, 0), 0u) << req.Cabecalho("Content-Type");
    EXPECT_NE(req.Cabecalho("SOAPAction").find("http://nfse.abrasf.org.br/RecepcionarLoteRpsSincrono"),
              std::string::npos);
    // The data text arrives as the caller wrote it; the envelope's own
    // placeholders are filled.
    EXPECT_NE(req.Corpo.find("<Discriminacao>custo %inscricaoMunicipal% e %DadosMsg%</Discriminacao>"),
              std::string::npos)
        << req.Corpo;
    EXPECT_NE(req.Corpo.find("<im>123</im>"), std::string::npos);
    // The request keeps its credentials, as XML text.
    EXPECT_NE(req.Corpo.find("<Senha>s3nh@&lt;Secreta&gt;</Senha>"), std::string::npos) << req.Corpo;

    // The first copy is the data part and the second the whole envelope; both hold the
    // credentials, so both must be masked.
    for (const char* nome : {"lote1-env-lotS.xml", "lote1-env-lotS-soap.xml"}) {
      const fs::path f = k.pasta / "salvar" / nome;
      ASSERT_TRUE(fs::exists(f)) << nome;
      const std::string salvo = ReadFile(f);
      // The password is looked for in its escaped form as well, since a search for the raw text
      // would not find it once "<" has become "&lt;".
      for (const std::string& segredo :
         {kSenha, std::string("s3nh@&lt;Secreta&gt;"), kFrase, kChave, NFSeTeste::kParamSecreto,
          NFSeTeste::kSenhaPrestador})
        EXPECT_EQ(Contar(salvo, segredo), 0) << nome << " " << segredo;
    }
    // Checks that masking replaces the value and keeps its element, so a copy that merely lost the
    // credentials would not pass.
    EXPECT_NE(ReadFile(k.pasta / "salvar" / "lote1-env-lotS.xml").find("<Chave>***</Chave>"), std::string::npos);
    // The answer is kept as it came.
    EXPECT_EQ(ReadFile(k.pasta / "salvar" / "lote1-recS.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Protocolo>99</Protocolo>");
  }
}

// A short web password: every form the request carries it in is masked in
// the saved copies, and the answers, which hold the same digits as data, are
// saved as they came.
TEST(NFSeWebService, SenhaCurtaMascaradaSoNosPedidosSalvos) {
  TConfianca confianca;
  // Chosen to collide with both passwords: a mask applied to answers would change the protocol and
  // the year for "2026", and E1, the time and the number for "1".
  const std::string respostaXml = "<Protocolo>2026</Protocolo><DataRecebimento>2026-12-20T10:01:00"
                                  "</DataRecebimento><Codigo>E1</Codigo><Numero>1</Numero>";
  const std::string corpoResposta = "<soap:Envelope><soap:Body><outputXML>" +
                                    ZAVaUtil::ConverterEntidadesXml(std::string_view(respostaXml), false) +
                                    "</outputXML></soap:Body></soap:Envelope>";
  // The handler refers to corpoResposta instead of copying it. The text is declared before the
  // server and so outlives it; keep that order.
  tv::testing::TServidorHttpsTeste servidor(
      Icp().Servidor.Crt, Icp().Servidor.Key,
      [&](const tv::testing::TRequisicaoTeste&) { return tv::testing::TRespostaTeste{200, corpoResposta, "text/xml"}; });
  // Carries the same password twice, as XML text and inside CDATA, where escaping does not apply,
  // so the two forms can be checked from one template.
  const std::string modelo =
      "[DadosSenha]\nTexto1=<Credenciais><Usuario>%Usuario%</Usuario><Senha>%Senha%</Senha>"
      "<Acesso><![CDATA[%Senha%]]></Acesso></Credenciais>\n";
  // One way a request can carry the password. `marcado` returns it with the characters around it,
  // because a password such as "1" on its own occurs all over a request and would prove nothing. A
  // `municipio` of 0 keeps the scenario's own municipality.
  struct TForma {
    const char* nome;
    std::string provedor;
    std::function<void(NFSeTeste::TProvedorAbrasf2&)> ajustar;
    int municipio;
    std::function<std::string(const std::string&)> marcado;  // the password as this form carries it
  };
  // The surroundings follow from the body format. With DadosStr=1 the data part travels as escaped
  // text, so the neighbouring tags show up as "&gt;" and "&lt;"; a form field stands between a
  // blank line and a line break; a JSON value stands between quotes.
  const TForma formas[] = {
      {"texto", "WebISSv2", [&](auto& p) { p.Extra += modelo; }, 0,
       [](const std::string& s) { return "<Senha>" + s + "</Senha>"; }},
      {"CDATA", "WebISSv2", [&](auto& p) { p.Extra += modelo; }, 0,
       [](const std::string& s) { return "[CDATA[" + s + "]]"; }},
      {"escapado", "WebISSv2", [&](auto& p) { p.Extra += modelo; p.Linhas["RecSincrono"] = "DadosStr=1\n"; }, 0,
       [](const std::string& s) { return "&gt;" + s + "&lt;"; }},
      {"formulario", "IPM", [](auto&) {}, 0, [](const std::string& s) { return "\r\n\r\n" + s + "\r\n"; }},
      {"JSON", "Centi", [](auto&) {}, 5218805, [](const std::string& s) { return "\"" + s + "\""; }},
  };
  for (const std::string senha : {"2026", "1"}) {
    for (const TForma& f : formas) {
      SCOPED_TRACE(senha + " " + f.nome);
      NFSeTeste::TProvedorAbrasf2 p(servidor.Base("127.0.0.1"), "1.1");
      // With no element named, RetWS is everything inside outputXML, which suits an answer of four
      // sibling elements without a root.
      p.Linhas["GrupoMsgRet"] = "RecSincrono=\n";
      f.ajustar(p);
      TCenario k(f.provedor, p.Texto());
      // Centi sends JSON only for certain municipalities, so its row needs the cities file
      // rewritten for that code and the configuration loaded again. The save folder is then set
      // once more, because the loop below reads the copies from it.
      if (f.municipio) {
        WriteFile(k.pasta / "Cidades.ini", "[" + std::to_string(f.municipio) + "]\r\nProvedor=" + f.provedor +
                                               "\r\nNomeURL_H=cidadeh\r\nNomeURL_P=cidadep\r\n");
        NFSeTeste::Carregar(*k.c, k.pasta.Path(), f.municipio);
        k.c->Configuracoes().Arquivos().SetPathSalvar((k.pasta / "salvar").string());
      }
      k.c->Configuracoes().WebServices().Salvar = true;
      // The password is set in each place a body may take it from: the issuer's data for the
      // credentials template, the web password for the JSON body, and the invoice for the data
      // part.
      k.c->Configuracoes().Geral().Emitente().WebSenha = senha;
      k.c->Configuracoes().Geral().SetSenhaWeb(senha);
      k.c->NotasFiscais().Items(0).NFSe().Prestador.Senha = senha;
      TServicoTeste s(*k.c, &k.c->NotasFiscais());
      s.SemEnvelope = f.provedor == "IPM";
      ASSERT_TRUE(s.Executar());
      // The request that went out carries the password in this form.
      EXPECT_NE(servidor.Requisicoes().back().Corpo.find(f.marcado(senha)), std::string::npos)
          << servidor.Requisicoes().back().Corpo;
      EXPECT_EQ(s.RetWS, respostaXml);
      // The counters make sure the loop below really saw files; without them an empty folder would
      // pass every check.
      int pedidos = 0, respostas = 0;
      for (const auto& e : fs::directory_iterator(k.pasta / "salvar")) {
        const std::string nome = e.path().filename().string(), salvo = ReadFile(e.path());
        if (nome.find("-env-") != std::string::npos) {
          ++pedidos;
          // Only the marked form is searched for, since the bare digits also occur legitimately in
          // the request, in dates for example.
          EXPECT_EQ(Contar(salvo, f.marcado(senha)), 0) << nome << "\n" << salvo;
        } else {
          ++respostas;
          // The call's own texts, unmasked: the data part and the whole answer.
          const std::string recebido = nome.find("-soap") != std::string::npos ? s.RetornoWS : s.RetWS;
          EXPECT_EQ(salvo, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + recebido) << nome;
          // This holds for the copy of the whole answer too, although the server sent the XML
          // escaped: by the time it is saved, RetornoWS has been unescaped.
          EXPECT_NE(salvo.find(respostaXml), std::string::npos) << nome;
        }
      }
      // Two of each: the data part and the whole message.
      EXPECT_EQ(pedidos, 2);
      EXPECT_EQ(respostas, 2);
    }
  }
}

TEST(NFSeWebService, GiapMandaAChaveNoAuthorization) {
  NFSeTeste::TProvedorLoopback provedor(
      {{NFSeTeste::TProvedorAbrasf2::Caminho("RecepcaoSincrono"), {200, "<ok/>", "text/xml"}}});
  TCenario k("Giap", Provedor(provedor.Url(), "1.1"));
  TServicoTeste s(*k.c, &k.c->NotasFiscais());
  ASSERT_TRUE(s.Executar());
  // The header is the access key alone, with no scheme word before it.
  EXPECT_EQ(provedor.servidor.Requisicoes().back().Cabecalho("Authorization"), kChave);
  // The credentials template puts the same key in the data part, so the saved copy has to be
  // masked there as well.
  EXPECT_EQ(Contar(ReadFile(k.pasta / "salvar" / "lote1-env-lotS.xml"), kChave), 0);
}

TEST(NFSeWebService, FormularioDoIPMLidoPeloPython) {
  TCenario k("IPM", Provedor("https://127.0.0.1:1", "1.1"));
  TServicoTeste s(*k.c, &k.c->NotasFiscais());
  s.SemEnvelope = true;
  const std::string corpo = Envelope(s);
  // The boundary must be part of the type, or a receiver could not split the body into its parts.
  EXPECT_EQ(s.MimeType.rfind("multipart/form-data; boundary=\"", 0), 0u);
  const fs::path f = k.pasta / "corpo.txt";
  // Prefixing the type and a blank line turns the body into a complete MIME message, so Python's
  // mail parser can split it independently of the code that built it.
  WriteFile(f, "Content-Type: " + s.MimeType + "\r\nMIME-Version: 1.0\r\n\r\n" + corpo);
  std::string saida;
  ASSERT_EQ(tv::testing::ExecutarPrograma(
                {"python3", "-c",
                 "import email,sys\nm=email.message_from_bytes(open(sys.argv[1],'rb').read())\n"
                 "for p in m.get_payload():\n  print(p.get_param('name',header='content-disposition'),'=',"
                 "p.get_payload().strip()[:30])",
                 f.string()},
                saida),
            0)
      << saida;
  EXPECT_NE(saida.find("login = usuario"), std::string::npos) << saida;
  EXPECT_NE(saida.find("senha = " + kSenha), std::string::npos) << saida;
  // The script prints just the first 30 characters of each part; the opening tag name takes 27 of
  // them, so it still fits.
  EXPECT_NE(saida.find("f1 = <EnviarLoteRpsSincronoEnvio"), std::string::npos) << saida;

  // A line break inside a form value could be read as part of the form's own structure. Such a
  // user is refused with the same message as a missing one.
  k.c->Configuracoes().Geral().Emitente().WebUser = "a\r\nContent-Disposition: x";
  TServicoTeste t(*k.c, &k.c->NotasFiscais());
  EXPECT_EQ(NFSeTeste::Erro([&] { Envelope(t); }),
            "O provedor IPM necessita que a propriedade: Configuracoes.Geral.Emitente.WebUser seja informada.");
}

TEST(NFSeWebService, CorpoJsonDoCentiValidoMesmoComAspasEBarra) {
  const int codigo = 5218805;
  TCenario k("Centi", Provedor("https://127.0.0.1:1", "1.1"));
  // In another municipality the provider's envelope stays the SOAP one.
  TServicoTeste t(*k.c, &k.c->NotasFiscais());
  EXPECT_EQ(Envelope(t).rfind("<soapenv:Envelope", 0), 0u);

  WriteFile(k.pasta / "Cidades.ini",
            "[" + std::to_string(codigo) + "]\r\nProvedor=Centi\r\nNomeURL_H=cidadeh\r\nNomeURL_P=cidadep\r\n");
  NFSeTeste::Carregar(*k.c, k.pasta.Path(), codigo);
  // A quote and a backslash both need escaping in JSON; unescaped, the quote would end the string
  // early.
  k.c->Configuracoes().Geral().UserWeb = "usu\"ario";
  k.c->Configuracoes().Geral().SetSenhaWeb("a\"b\\c");
  TServicoTeste s(*k.c, &k.c->NotasFiscais());
  const std::string corpo = Envelope(s);
  EXPECT_EQ(s.MimeType, "application/json");
  const fs::path f = k.pasta / "corpo.json";
  WriteFile(f, corpo);
  std::string saida;
  // The first run only proves that the body parses. The second reads the values back, which shows
  // that the escaping restored exactly what was configured.
  ASSERT_EQ(tv::testing::ExecutarPrograma({"python3", "-m", "json.tool", f.string()}, saida), 0) << corpo;
  ASSERT_EQ(tv::testing::ExecutarPrograma(
                {"python3", "-c",
                 "import json,sys\nd=json.load(open(sys.argv[1]))\nprint(d['senha']);print(d['usuario']);"
                 "print(list(d))\nprint('aspas' if '\"' in d['xml'] else 'simples')",
                 f.string()},
                saida),
            0)
      << corpo;
  // The last line, "simples", means that the data part inside "xml" holds no double quote after
  // parsing, even though XML attributes are commonly written with them. The key order is also
  // fixed by this comparison.
  EXPECT_EQ(saida, "a\"b\\c\nusu\"ario\n['xml', 'usuario', 'senha']\nsimples\n") << corpo;
}

// The data part's root keeps its namespace declaration in the envelope: a
// root that declares its own namespace is valid inside any envelope.
TEST(NFSeWebService, RaizDosDadosComONameSpaceNoEnvelope) {
  for (const char* provedor : {"Pronimv2", "Ginfes"}) {
    SCOPED_TRACE(provedor);
    TCenario k(provedor, Provedor("https://127.0.0.1:1", "1.1"));
    TServicoTeste s(*k.c, &k.c->NotasFiscais());
    EXPECT_NE(Envelope(s).find("<EnviarLoteRpsSincronoEnvio xmlns=\"http://www.abrasf.org.br/nfse.xsd\">"),
              std::string::npos);
  }
}

TEST(NFSeWebService, VerificacoesDeCredenciais) {
  // Each row spoils one field of an otherwise complete issuer. An empty `erro` means the provider
  // does without that field: Betha accepts a missing municipal registration that Ginfes refuses.
  struct Caso {
    const char* provedor;
    std::function<void(TEmitenteConfNFSe&)> mudar;
    std::string erro;
  };
  const std::string falta = " necessita que a propriedade: Configuracoes.Geral.Emitente.";
  // A value can be present and still count as missing: the CNPJ "-" has no digits, and the secret
  // phrase is a single blank.
  const Caso casos[] = {
      {"Ginfes", [](TEmitenteConfNFSe& e) { e.CNPJ = "-"; }, "O CNPJ não informado em: Configuracoes.Geral.Emitente.CNPJ"},
      {"Ginfes", [](TEmitenteConfNFSe& e) { e.InscMun.clear(); },
       "A I.M. não informada em: Configuracoes.Geral.Emitente.InscMun"},
      {"Betha", [](TEmitenteConfNFSe& e) { e.InscMun.clear(); }, ""},
      {"Ginfes", [](TEmitenteConfNFSe& e) { e.RazSocial.clear(); },
       "A Razão Social não informada em: Configuracoes.Geral.Emitente.RazSocial"},
      {"CONAM", [](TEmitenteConfNFSe& e) { e.WebUser.clear(); }, "O provedor CONAM" + falta + "WebUser seja informada."},
      {"ISSDigital", [](TEmitenteConfNFSe& e) { e.WebFraseSecr = " "; },
       "O provedor ISSDigital" + falta + "WebFraseSecr seja informada."},
      {"Agili", [](TEmitenteConfNFSe& e) { e.WebChaveAcesso.clear(); },
       "O provedor Agili" + falta + "WebChaveAcesso seja informada."},
      // While DadosSenha is filled, before the builder's checks.
      {"EL", [](TEmitenteConfNFSe& e) { e.WebSenha.clear(); }, "O provedor EL" + falta + "WebSenha seja informada."},
      {"SafeWeb", [](TEmitenteConfNFSe& e) { e.WebUser.clear(); }, "O provedor SafeWeb" + falta + "WebUser seja informada."},
      {"Ginfes", [](TEmitenteConfNFSe& e) { e.WebSenha.clear(); }, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.provedor + (" " + k.erro));
    TCenario c(k.provedor, Provedor("https://127.0.0.1:1", "1.1"));
    k.mudar(c.c->Configuracoes().Geral().Emitente());
    TServicoTeste s(*c.c, &c.c->NotasFiscais());
    TNFSeG g;
    s.Iniciar();
    // Both steps run inside one guarded call, so the first to fail decides the message.
    // PrepararDadosMsg fills the credentials, hence a password missing there is reported before
    // ConfigurarGeradorDadosMsg makes its own checks.
    const std::string erro = NFSeTeste::Erro([&] {
      s.PrepararDadosMsg(false);
      s.ConfigurarGeradorDadosMsg(g);
    });
    EXPECT_EQ(erro, k.erro.empty() ? "(nada)" : k.erro);
  }
}

TEST(NFSeWebService, FormasDePreparacaoPorProvedorELayout) {
  using L = TLayOutNFSe;
  struct Caso {
    const char* provedor;
    L layout;
    std::string tagI, tagF;
  };
  // Starts with a blank so that it can follow the element name directly: "<G" plus this plus ">"
  // is a complete tag.
  const std::string ns = " xmlns=\"http://www.abrasf.org.br/nfse.xsd\"";
  const Caso casos[] = {
      {"Ginfes", L::LayNfseRecepcaoLote, "<G" + ns + ">", "</G>"},
      {"CONAM", L::LayNfseRecepcaoLote, "<G>", "</G>"},
      // Roots their providers' schemas define in a namespace, or with a
      // required version; the provider's own root with no wrapper around it.
      {"SimplISS", L::LayNfseCancelaNfse, "<G" + ns + ">", "</G>"},
      {"FISSLex", L::LayNfseConsultaLote, "<G" + ns + ">", "</G>"},
      {"DSFv2", L::LayNfseRecepcaoLoteSincrono, "<G" + ns + ">", "</G>"},
      {"Infisc", L::LayNfseCancelaNfse, "<G versao=\"1.0\">", "</G>"},
      {"Infisc", L::LayNfseRecepcaoLoteSincrono, "", ""},
      {"EL", L::LayNfseRecepcaoLoteSincrono, "", ""},
      {"IPM", L::LayNfseRecepcaoLote, "", ""},
      {"SMARAPD", L::LayNfseConsultaLote, "", ""},
      {"Agili", L::LayNfseConsultaLote, "<G" + ns + "><UnidadeGestora>12345678000199</UnidadeGestora>", "</G>"},
      {"SJP", L::LayNfseConsultaNfse, "<G" + ns + " Id=\"consultar\">", "</G>"},
      {"SP", L::LayNfseConsultaLote, "<G xmlns=\"http://www.prefeitura.sp.gov.br/nfe\">", "</G>"},
      {"DBSeller", L::LayNfseConsultaNfseRps, "<ConsultarNfsePorRps><G" + ns + ">", "</G></ConsultarNfsePorRps>"},
      {"ISSNet", L::LayNfseCancelaNfse, "<p1:G xmlns:p1=", "</p1:G>"},
      {"DBSeller", L::LayNfseCancelaNfse, "<CancelarNfse><G" + ns + ">", "</G></CancelarNfse>"},
      {"Betha", L::LayNfseCancelaNfse, "", ""},
      {"Ginfes", L::LayNfseSubstituiNfse, "<G" + ns + "><SubstituicaoNfse>", "</SubstituicaoNfse></G>"},
      {"Agiliv2", L::LayNfseSubstituiNfse, "<G" + ns + ">", "</G>"},
      {"WebFisco", L::LayNfseGerar, "", ""},
      {"Ginfes", L::LayNfseAbrirSessao, "", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.provedor) + " " + std::to_string(static_cast<int>(k.layout)));
    TCenario c(k.provedor, Provedor("https://127.0.0.1:1", "1.1"));
    // Given with punctuation on purpose: the Agili row expects the bare digits 12345678000199 in
    // UnidadeGestora.
    c.c->Configuracoes().Geral().CNPJPrefeitura = "12.345.678/0001-99";
    TServicoTeste s(*c.c, &c.c->NotasFiscais());
    s.xsdServico = "x.xsd";
    s.Iniciar();
    s.PrepararDadosMsg(false);
    // Layout and group are set after PrepararDadosMsg and just before the tags are built, so each
    // row changes only what MontarTagIeTagF reads, on top of the same prepared namespace.
    s.Layout = k.layout;
    s.TagGrupo = "G";
    s.MontarTagIeTagF();
    // Only the start is compared, which lets the ISSNet row stop at "xmlns:p1=" without fixing the
    // namespace that follows. The closing tag is compared whole.
    EXPECT_EQ(s.TagI.substr(0, k.tagI.size()), k.tagI) << s.TagI;
    EXPECT_EQ(s.TagF, k.tagF);
  }
}

TEST(NFSeWebService, PreparacaoDosDadosEDosRps) {
  TCenario c("SMARAPD", Provedor("https://127.0.0.1:1", "1.1"));
  TServicoTeste s(*c.c, &c.c->NotasFiscais());
  s.Iniciar();
  // The SMARAPD password goes as the Base64 of its SHA-1 over the ANSI bytes.
  const fs::path f = c.pasta / "senha.txt", d = c.pasta / "d.bin";
  // The file is written in Windows-1252 because a digest depends on bytes: a password with accents
  // would give another SHA-1 in UTF-8.
  WriteFile(f, tv::Utf8ToWin1252(kSenha));
  tv::testing::ExecutarOpenSsl({"dgst", "-sha1", "-binary", "-out", d.string(), f.string()});
  EXPECT_EQ(s.PreencherDadosSenha("%Senha%"), Aparar(tv::testing::SaidaOpenSsl({"base64", "-A", "-in", d.string()})));
  // One RPS per batch for this provider.
  EXPECT_EQ(NFSeTeste::Erro([&] { s.VerificarRpsUnico(2, true); }),
            "ERRO: Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2");
  EXPECT_NO_THROW(s.VerificarRpsUnico(1, true));

  TCenario simpl("SimplISS", Provedor("https://127.0.0.1:1", "1.1"));
  // The five characters XML reserves; each must come out as its entity, while the plain user name
  // beside them stays as it is.
  simpl.c->Configuracoes().Geral().Emitente().WebSenha = "&<>\"'";
  TServicoTeste t(*simpl.c, &simpl.c->NotasFiscais());
  t.Iniciar();
  EXPECT_EQ(t.PreencherDadosSenha("%Usuario%:%Senha%"), "usuario:&amp;&lt;&gt;&quot;&#39;");

  // A namespace ending in "/" joins the schema file; a prefix gives "xmlns:ns1=".
  TCenario v2("Ginfes", "[Geral]\nPrefixo3=ns1:\n[XML]\nVersaoXML=2.00\nNameSpace=http://ns.example.test/\n"
                        "[Schemas]\nDefTipos=tipos.xsd\n");
  TServicoTeste u(*v2.c, &v2.c->NotasFiscais());
  u.Iniciar();
  u.xsdServico = "servico.xsd";
  u.PrepararDadosMsg(false);
  // Two declarations result: the prefix is bound to the service's schema and the default namespace
  // to the types schema from DefTipos.
  EXPECT_EQ(u.NameSpaceDad,
            " xmlns:ns1=\"http://ns.example.test/servico.xsd\" xmlns=\"http://ns.example.test/tipos.xsd\"");
  EXPECT_EQ(v2.c->SSL().NameSpaceURI, "http://ns.example.test/servico.xsd");
  u.xsdServico.clear();
  u.PrepararDadosMsg(false);
  EXPECT_EQ(u.NameSpaceDad, "  xmlns=\"http://ns.example.test/tipos.xsd\"");  // a blank, then the blank in front

  // The signed RPS of version 2 goes whole into the batch; a missing
  // signature is refused instead of sending empty wrappers.
  const std::string rps =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Rps><InfDeclaracaoPrestacaoServico Id=\"r1\"><Numero>1</Numero>"
      "</InfDeclaracaoPrestacaoServico><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">S</Signature></Rps>";
  u.AcrescentarRpsAssinado(rps);
  // The XML declaration is cut off, since it may stand only at the start of a document and the RPS
  // goes inside the batch.
  EXPECT_EQ(u.vNotas, rps.substr(rps.find("<Rps>")));
  EXPECT_NE(NFSeTeste::Erro([&] { u.AcrescentarRpsAssinado("<Rps><InfDeclaracaoPrestacaoServico/></Rps>"); })
                .find("</Signature>"),
            std::string::npos);
  const std::string original =
      "<Rps><InfDeclaracaoPrestacaoServico><Numero>2</Numero></InfDeclaracaoPrestacaoServico></Rps>";
  u.AcrescentarRpsOriginal("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + original);
  // The text adds up over the calls: the signed RPS, then the unsigned one. The refused RPS
  // between them left nothing behind.
  EXPECT_EQ(u.vNotas, rps.substr(rps.find("<Rps>")) + original);

  u.DadosMsg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>a<?xml version=\"1.0\" encoding=\"UTF-8\"?>b";
  u.AjustarDeclaracaoDadosMsg(true);
  EXPECT_EQ(u.DadosMsg, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>ab");
}

TEST(NFSeWebService, ExtracaoDaResposta) {
  TCenario c("WebISSv2", "[Remover]\nTabulacao=1\n[RetornoNFSe]\nTexto1=<C u=\"%NomeURL_P%\">%DadosNFSe%</C>\n");
  TServicoTeste s(*c.c, &c.c->NotasFiscais());
  s.Iniciar();
  c.c->Configuracoes().Geral().RetirarAcentos = false;  // which would blank the tab
  s.RetornoWS =
      "<?xml version=\"1.0\"?><soapenv:Envelope><soapenv:Body><R>&lt;Lista&gt;&lt;Nfse&gt;a#9b\tc&lt;/Nfse&gt;"
      "&lt;/Lista&gt;</R></soapenv:Body></soapenv:Envelope>";
  // With no group named, the contents of the SOAP body are taken and unescaped. The Tabulacao
  // setting removes the literal text "#9" and leaves the real tab character alone.
  EXPECT_EQ(s.ExtrairConteudoResposta("", ""), "<R><Lista><Nfse>ab\tc</Nfse></Lista></R>");
  s.RetornoWS = "<x><return>um</return><soap:Body>dois</soap:Body></x>";
  // A "return" element is preferred to the SOAP body when both are present.
  EXPECT_EQ(s.ExtrairConteudoResposta("", ""), "um");
  s.RetornoWS = "<g><h>1</h></g>";
  // The second group is not in the answer, so the result stays at what the first one gave.
  EXPECT_EQ(s.ExtrairConteudoResposta("g", "falta"), "<h>1</h>");
  EXPECT_EQ(s.AplicarModeloRetornoNFSe("<N/>"), "<C u=\"cidadep\"><N/></C>");
}

TEST(NFSeWebService, HostsDaAcaoSoapPorAmbiente) {
  struct Caso {
    const char* provedor;
    bool producao;
    int municipio;
    const char* hosts;
    const char* acao;
  };
  // Tinus lists bare host names and EReceita lists them with the scheme; the swap has to give a
  // well-formed address from either.
  const char* kTinus = "HostProducao=www.prod.test\nHostHomologacao=www.homolog.test\n";
  const char* kEReceita = "HostProducao=https://prod.test\nHostHomologacao=https://homolog.test\n";
  // The file's action names the production host, so a swap shows only when another host is
  // expected. With no hosts configured, the Tinus row for the test environment keeps the action as
  // written.
  const Caso casos[] = {
      {"Tinus", false, NFSeTeste::kCodigo, kTinus, "https://www.homolog.test/ws/Recepcionar"},
      {"Tinus", true, NFSeTeste::kCodigo, kTinus, "https://www.prod.test/ws/Recepcionar"},
      // One municipality takes the host of the provider's namespace.
      {"Tinus", true, 2407104, kTinus, "https://www.ns.test/ws/Recepcionar"},
      {"Tinus", false, NFSeTeste::kCodigo, "", "https://www.prod.test/ws/Recepcionar"},
      {"EReceita", false, NFSeTeste::kCodigo, kEReceita, "https://homolog.test/ws/Recepcionar"},
      {"EReceita", true, NFSeTeste::kCodigo, kEReceita, "https://prod.test/ws/Recepcionar"},
      // The swap is the two providers' own.
      {"WebISSv2", false, NFSeTeste::kCodigo, kEReceita, "https://prod.test/ws/Recepcionar"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.provedor) + " " + std::to_string(k.producao) + " " + std::to_string(k.municipio));
    TTempFolder pasta;
    const std::string prod = std::string(k.provedor) == "Tinus" ? "https://www.prod.test" : "https://prod.test";
    NFSeTeste::EscreverArquivos(pasta.Path(), k.provedor,
                                 "[SoapAction]\nRecSincrono=" + prod + "/ws/Recepcionar\n" + k.hosts +
                                     "[NameSpace]\nProducao=http://www.ns.test/nfse.xsd\n",
                                 "[2407104]\r\nProvedor=" + std::string(k.provedor) + "\r\n");
    auto c = NFSeTeste::Componente();
    NFSeTeste::Carregar(*c, pasta.Path(), k.municipio);
    c->Configuracoes().WebServices().Ambiente =
        k.producao ? TDFeTipoAmbiente::taProducao : TDFeTipoAmbiente::taHomologacao;
    TServicoTeste s(*c, &c->NotasFiscais());
    // Must come before Acao, because the choice of host depends on the provider.
    s.Iniciar();
    s.Acao();
    EXPECT_EQ(s.SoapAction, k.acao);
  }
}
