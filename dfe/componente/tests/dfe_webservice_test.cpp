// The web-service call frame: a real post over HTTPS on loopback with the
// client certificate, the saved files and their schema, and the retry,
// handled-error and envelope cases (through the transmit event where the
// network adds nothing).
#include "dfe/base/gerador.h"
#include "dfe/componente/dfe_webservice.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <regex>

#include "dfe/componente/zava_dfe.h"
#include "helpers/date_time.h"
#include "helpers/zava_util.h"
#include "testing/certs/certificados_teste.h"
#include "testing/https/https_teste.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using namespace tv::testing;
using tv::testing::ReadFile;

namespace {

// Gives the tests one shared set of certificates (authority, server, company) by reference instead
// of building a set for each test.
const TCertificadosIcp& Icp() { return TCertificadosIcp::Obter(); }

// A service of the test: fixed address, namespace and action, a data part
// with a password element, and an answer step that takes the SOAP body.
class TServicoTeste : public TDFeWebService {
 public:
  using TDFeWebService::TDFeWebService;
  // The HTTPS test replaces this address with that of its live server and the handled-error test
  // clears it. The other calls can keep it, because an OnTransmit handler answers in place of the
  // network.
  std::string URLTeste = "https://127.0.0.1:1/ws";
  std::string AcaoTeste = "urn:Enviar";
  std::string Dados = "<Lote><Senha>segredo</Senha><Numero>7</Numero></Lote>";
  // When set, it replaces the default answer step. It receives the service itself, so a test can
  // fill RetWS and then throw.
  std::function<bool(TServicoTeste&)> Resposta;
  // Zero means the real clock. Any other value is what Agora() returns, which lets a test place
  // the call before or after the certificate's dates.
  TDateTime AgoraTeste = 0;
  // Counts the closing step, so a test can tell a call that ended before that step was due from
  // one that failed later.
  int Encerramentos = 0;
  bool FalharDadosMsg = false;

 protected:
  void DefinirURL() override { URL = URLTeste; }
  void DefinirServicoEAction() override {
    Servico = "http://ws.teste/nfse";
    SoapAction = AcaoTeste;
  }
  void DefinirDadosMsg() override {
    // Throws before DadosMsg is assigned, which makes the call fail while the request is still
    // being prepared.
    if (FalharDadosMsg) throw EZAVaDFeException("dados com defeito");
    DadosMsg = Dados;
  }
  std::string MontarCabecalhoSoap() override { return "<versao>1.00</versao>"; }
  bool TratarResposta() override {
    if (Resposta) return Resposta(*this);
    // Yields what is inside the Body element, whatever its prefix: "<e><Body>ok</Body></e>" gives
    // "ok", and a soap12:Body is found too. An empty body makes the step return false.
    RetWS = ZAVaUtil::ExtrairElementoXml(RetornoWS, "Body", false, true);
    return !RetWS.empty();
  }
  std::string GerarMensagemLog() override { return "Resposta: " + RetWS; }
  std::string GerarMensagemErro(const std::exception&) override { return "Falha no envio"; }
  void EncerrarExecucao() override { ++Encerramentos; }
  TDateTime Agora() override { return AgoraTeste != 0 ? AgoraTeste : TDFeWebService::Agora(); }
};

// The members are built in declaration order, so dfe must stand before ws, which takes its
// pointer. The handlers capture this, so a fixture has to stay where it was constructed.
struct TFrameTeste {
  tv::testing::TTempFolder pasta{"tv_frame"};
  std::unique_ptr<TZAVaDFe> dfe = TZAVaDFe::Criar();
  std::vector<std::string> log;
  // The log handler reads it again at each line, so a test may switch between handled and
  // unhandled errors halfway through.
  bool marcarTratado = false;
  TServicoTeste ws{dfe.get()};
  TFrameTeste() {
    dfe->Configuracoes().Arquivos().SetPathSalvar((pasta / "docs").string());
    dfe->OnGerarLog = [this](const std::string& linha, bool& tratado) {
      log.push_back(linha);
      tratado = marcarTratado;
    };
    // These are file name suffixes: "env" leads to "P-env.xml" for the data and "P-env-soap.xml"
    // for the envelope.
    ws.ArqEnv = "env";
    ws.ArqResp = "ret";
  }
  // The saved files, with the date-time prefix replaced by "P".
  std::vector<std::string> Arquivos() const {
    std::vector<std::string> nomes;
    std::error_code ec;
    // With the error code, a folder that does not exist gives an empty loop instead of an
    // exception. A call that saves nothing thus compares equal to an empty list.
    for (const auto& e : fs::directory_iterator(pasta / "docs", ec))
      nomes.push_back(std::regex_replace(e.path().filename().string(), std::regex("^\\d{14}-"), "P-"));
    // Directory order is unspecified, so the names are sorted for comparison. "-" sorts before
    // ".", which is why "P-env-soap.xml" comes ahead of "P-env.xml" in the expected lists.
    std::sort(nomes.begin(), nomes.end());
    return nomes;
  }
  // The whole name has to match, so "env.xml" does not pick up the "-env-soap.xml" file. The
  // suffix goes into the pattern unescaped, and an empty path means that no file matched.
  fs::path Arquivo(const std::string& fim) const {
    for (const auto& e : fs::directory_iterator(pasta / "docs"))
      if (std::regex_match(e.path().filename().string(), std::regex("\\d{14}-" + fim))) return e.path();
    return {};
  }
  void SemRede(std::string resposta = "<e><Body>ok</Body></e>") {
    // Stands in for the post: it records what would be sent and reports status 200. The answer is
    // captured by copy because the handler outlives this function's parameter.
    dfe->OnTransmit = [this, resposta](const std::string& dados, const std::string&, const std::string& acao,
                                       const std::string&, std::string& r, int& http, int&) {
      enviados.push_back(dados);
      acoes.push_back(acao);
      r = resposta;
      http = 200;
    };
  }
  // Both lists grow together, one entry for each transmission, so the same index describes the
  // same post.
  std::vector<std::string> enviados, acoes;
};

}  // namespace

TEST(DFeWebService, PostsOverHttpsAndSavesTheFilesThatValidate) {
  // The test authority's file is handed over through the environment, ahead of the first
  // connection. The setting is process-wide, which is why the test removes it at the end.
  setenv("POMERIX_CA_FILE", Icp().Ca.c_str(), 1);
  // The answer is keyed by the same action that AcaoTeste sends, and CaClientes names the
  // authority for client certificates.
  TServidorHttpsTeste srv(Icp().Servidor.Crt, Icp().Servidor.Key,
                          TServidorHttpsTeste::Respostas(
                              {{"urn:Enviar",
                                {200,
                                 "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
                                 "<soap12:Body><Ret>recebido</Ret></soap12:Body></soap12:Envelope>",
                                 "application/soap+xml"}}}),
                          {.CaClientes = Icp().Ca});
  TFrameTeste t;
  TConfiguracoes& c = t.dfe->Configuracoes();
  c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
  c.Certificados().SetArquivoPFX(Icp().Empresa.Pfx.string());
  c.Certificados().SetSenha(Icp().Empresa.Senha);
  // Turns on the "-soap" files. The plain data files are expected below without a setting of their
  // own, since Geral().Salvar is on by default.
  c.WebServices().Salvar = true;
  t.ws.URLTeste = srv.Base("127.0.0.1") + "/ws/nfse";

  ASSERT_TRUE(t.ws.Executar());
  EXPECT_EQ(t.ws.RetWS, "<Ret>recebido</Ret>");
  const auto req = srv.Requisicoes();
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(req[0].Metodo, "POST");
  // The server can know this subject only from the handshake, so it proves that the certificate
  // from the PFX was presented.
  EXPECT_EQ(req[0].SujeitoCliente, "/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE:11222333000181");
  // What went over the wire is the envelope with the real password. Masking concerns the saved
  // copy alone.
  EXPECT_EQ(req[0].Corpo, t.ws.EnvelopeSoap);
  EXPECT_NE(req[0].Corpo.find("<Senha>segredo</Senha>"), std::string::npos);
  EXPECT_EQ(t.log.front(), "Inicio TServicoTeste");
  EXPECT_EQ(t.log.back(), "Resposta: <Ret>recebido</Ret>");

  EXPECT_EQ(t.Arquivos(),
            (std::vector<std::string>{"P-env-soap.xml", "P-env.xml", "P-ret-soap.xml", "P-ret.xml"}));
  const fs::path soap = t.Arquivo("env-soap.xml");
  const std::string salvo = ReadFile(soap);
  EXPECT_EQ(salvo.find("segredo"), std::string::npos);  // credentials masked in the copy
  EXPECT_NE(salvo.find("<Senha>***</Senha>"), std::string::npos);
  // The mask 0777 drops the file type bits, leaving the permissions: 0600 is read and write for
  // the owner and nothing for others.
  struct stat st {};
  ASSERT_EQ(stat(soap.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string saida;
  // The masked copy must still be a valid SOAP 1.2 envelope. xmllint returns 0 only when the file
  // validates, and --nonet keeps it from fetching anything.
  EXPECT_EQ(ExecutarPrograma({"xmllint", "--noout", "--nonet", "--schema",
                              std::string(DFE_DADOS_TESTE) + "/soap/soap-envelope-1.2.xsd", soap.string()},
                             saida),
            0);
  unsetenv("POMERIX_CA_FILE");
}

TEST(DFeWebService, TheSaveFlagsChooseTheFiles) {
  // Geral().Salvar governs the plain data files and WebServices().Salvar the "-soap" ones,
  // independently of each other. An empty ArqEnv removes the request files even with both flags
  // on.
  const struct {
    bool geral, ws;
    std::string arqEnv;
    std::vector<std::string> arquivos;
  } casos[] = {
      {true, true, "", {"P-ret-soap.xml", "P-ret.xml"}},  // no request files without ArqEnv
      {false, true, "env", {"P-env-soap.xml", "P-ret-soap.xml"}},
      {true, false, "env", {"P-env.xml", "P-ret.xml"}},
      {false, false, "env", {}},
  };
  for (const auto& c : casos) {
    // A new fixture for each case gives a new folder, so files of an earlier case cannot appear in
    // the list.
    TFrameTeste t;
    t.SemRede();
    t.dfe->Configuracoes().Geral().Salvar = c.geral;
    t.dfe->Configuracoes().WebServices().Salvar = c.ws;
    t.ws.ArqEnv = c.arqEnv;
    ASSERT_TRUE(t.ws.Executar());
    EXPECT_EQ(t.Arquivos(), c.arquivos) << c.geral << c.ws << c.arqEnv;
  }
  // A suffix from the call's data cannot leave the folder.
  TFrameTeste t;
  t.SemRede();
  // The slashes become underscores while the dots stay, so "../../fora" ends up as the harmless
  // single name part ".._.._fora".
  t.ws.ArqEnv = "../../fora";
  ASSERT_TRUE(t.ws.Executar());
  EXPECT_EQ(t.Arquivos(), (std::vector<std::string>{"P-.._.._fora.xml", "P-ret.xml"}));
}

TEST(DFeWebService, EnvelopeDeclarationAndAction) {
  TFrameTeste t;
  t.SemRede();
  t.ws.AcaoTeste = "*";
  ASSERT_TRUE(t.ws.Executar());
  EXPECT_EQ(t.acoes.back(), "");  // "*" is sent as no action
  EXPECT_EQ(t.enviados.back(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
            "<soap12:Header><nfeCabecMsg xmlns=\"http://ws.teste/nfse\"><versao>1.00</versao></nfeCabecMsg>"
            "</soap12:Header><soap12:Body><nfeDadosMsg xmlns=\"http://ws.teste/nfse\">"
            "<Lote><Senha>segredo</Senha><Numero>7</Numero></Lote></nfeDadosMsg></soap12:Body></soap12:Envelope>");
  // Without a header element the envelope has no Header block at all, not an empty one.
  t.ws.HeaderElement.clear();
  t.ws.MimeType = "application/json";
  ASSERT_TRUE(t.ws.Executar());
  // rfind with position 0 tests the start of the text only, so a result of 0 means that no
  // declaration precedes the envelope.
  EXPECT_EQ(t.enviados.back().rfind("<soap12:Envelope", 0), 0u);
  EXPECT_EQ(t.enviados.back().find("Header"), std::string::npos);
  // The JSON type is removed first, so that it cannot be the reason for the missing declaration in
  // the signed case below.
  t.ws.MimeType.clear();
  t.ws.Dados = "<Lote><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></Lote>";
  ASSERT_TRUE(t.ws.Executar());
  EXPECT_EQ(t.enviados.back().rfind("<soap12:Envelope", 0), 0u);  // a signed envelope is left alone
}

TEST(DFeWebService, RetriesAsLongAsTheHandlerAsksThenTheLastErrorGoesThroughTheErrorPath) {
  TFrameTeste t;
  int tentativas = 0, pedidos = 0;
  // Leaves the HTTP status alone and reports internal error 5, which is enough for the call to
  // count the post as failed and ask OnTransmitError.
  t.dfe->OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                          std::string&, int&, int& interno) {
    ++tentativas;
    interno = 5;
  };
  t.dfe->OnTransmitError = [&](int, int interno, const std::string&, const std::string&, const std::string&,
                               bool& retentar, bool&) {
    EXPECT_EQ(interno, 5);
    // The first and second requests answer true and the third false: one original post plus two
    // retries makes the three attempts checked below.
    retentar = ++pedidos <= 2;
  };
  // The error path puts the text of GerarMensagemErro first and the cause on the next line.
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { t.ws.Executar(); }), "Falha no envio\r\nErro ao Transmitir");
  EXPECT_EQ(tentativas, 3);
  EXPECT_EQ(t.log.back(), "ERRO: Falha no envio\r\nErro ao Transmitir");
  // The closing step runs once for the whole call, not once for each attempt.
  EXPECT_EQ(t.ws.Encerramentos, 1);
  EXPECT_EQ(t.Arquivos(), std::vector<std::string>{"P-env.xml"});  // no answer file after a failed post

  // A handled transmission error: the call fails quietly.
  t.log.clear();
  // retentar is left untouched and only tratado is set, so Executar returns false and no "ERRO:"
  // line reaches the log.
  t.dfe->OnTransmitError = [](int, int, const std::string&, const std::string&, const std::string&, bool&,
                              bool& tratado) { tratado = true; };
  EXPECT_FALSE(t.ws.Executar());
  EXPECT_EQ(t.log, std::vector<std::string>{"Inicio TServicoTeste"});
}

TEST(DFeWebService, AFailingAnswerStepStillLeavesTheAnswerFilesAndTheLog) {
  TFrameTeste t;
  t.SemRede("<e><Body>resposta</Body></e>");
  // RetWS is filled before the throw, so the checks below can show that the partial result is
  // still saved and logged.
  t.ws.Resposta = [](TServicoTeste& s) -> bool {
    s.RetWS = "<parcial/>";
    throw EZAVaDFeException("resposta ilegível");
  };
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { t.ws.Executar(); }), "Falha no envio\r\nresposta ilegível");
  EXPECT_EQ(t.Arquivos(), (std::vector<std::string>{"P-env.xml", "P-ret.xml"}));
  EXPECT_EQ(ReadFile(t.Arquivo("ret.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><parcial/>");
  // Guards the index in the next check, which would wrap around with fewer than two lines. The
  // answer's line comes just before the error line.
  ASSERT_GE(t.log.size(), 2u);
  EXPECT_EQ(t.log[t.log.size() - 2], "Resposta: <parcial/>");
  // A step before the transmission fails unchanged, after the closing step.
  t.ws.FalharDadosMsg = true;
  // "Falha no envio" is absent here: that text is added to failures of the transmission and answer
  // steps, not to those of the preparation.
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { t.ws.Executar(); }), "dados com defeito");
  // One closing for the earlier call and one for this call, although this one sent nothing.
  EXPECT_EQ(t.ws.Encerramentos, 2);
}

TEST(DFeWebService, HandledErrorsMakeTheCallFailWithoutRaising) {
  TFrameTeste t;
  t.SemRede();
  t.marcarTratado = true;
  t.ws.URLTeste.clear();
  EXPECT_FALSE(t.ws.Executar());
  EXPECT_TRUE(t.enviados.empty());  // a call without an address goes nowhere
  EXPECT_EQ(t.log.back(), "ERRO: URL não definida para: TServicoTeste");
  // A missing address is detected so early that the closing step is not run, unlike the failing
  // data step in the test above.
  EXPECT_EQ(t.ws.Encerramentos, 0);
  // The same error unhandled raises.
  t.marcarTratado = false;
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { t.ws.Executar(); }), "URL não definida para: TServicoTeste");
  // The base steps name the class that lacks them.
  TDFeWebService base(t.dfe.get());
  // DefinirURL is the first step that the base class leaves to its descendants, so its name is the
  // one reported.
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { base.Executar(); }), "DefinirURL não implementado para: TDFeWebService");
}

TEST(DFeWebService, AnExpiredCertificateIsRefusedUnlessTheCheckIsOff) {
  TFrameTeste t;
  t.SemRede();
  TConfiguracoes& c = t.dfe->Configuracoes();
  c.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  c.Certificados().SetArquivoPFX(Icp().Empresa.Pfx.string());
  c.Certificados().SetSenha(Icp().Empresa.Senha);
  // The date is read from the PFX configured above, so the path and password have to be set first.
  const TDateTime vencimento = t.dfe->SSL().CertDataVenc();
  // TDateTime counts in days, and a day has 1440 minutes, so 1.0 / 1440 is one minute.
  t.ws.AgoraTeste = vencimento + 1.0 / 1440;  // a minute after it expired
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { t.ws.Executar(); }),
            "Falha no envio\r\nData de Validade do Certificado já expirou: " + ZAVaUtil::FormatarData(vencimento));
  EXPECT_TRUE(t.enviados.empty());
  // The clock still stands after the expiry, so the success below is due to this switch alone.
  c.Certificados().VerificarValidade = false;
  EXPECT_TRUE(t.ws.Executar());
  t.ws.AgoraTeste = vencimento - 1.0 / 1440;
  c.Certificados().VerificarValidade = true;
  EXPECT_TRUE(t.ws.Executar());
  // A certificate that only becomes valid tomorrow is refused the same way.
  const TDateTime inicio = t.dfe->SSL().DadosCertificado().DataInicio;
  t.ws.AgoraTeste = inicio - 1;
  // Calls above have already been sent, so the refusal is shown by an unchanged count rather than
  // by an empty list.
  const size_t enviados = t.enviados.size();
  EXPECT_EQ(tv::testing::MensagemDaExcecao([&] { t.ws.Executar(); }),
            "Falha no envio\r\nCertificado Digital ainda não é válido: " + ZAVaUtil::FormatarData(inicio));
  EXPECT_EQ(t.enviados.size(), enviados);
}

TEST(DFeWebService, WriterOptionsComeFromTheSettings) {
  TFrameTeste t;
  TConfiguracoes& c = t.dfe->Configuracoes();
  c.Geral().IdentarXML = true;
  c.Geral().RetirarAcentos = false;
  c.WebServices().QuebradeLinha = ";";
  c.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  c.WebServices().TimeZoneConf().SetTimeZoneStr("-04:00");
  TGeradorOpcoes o;
  // Copies the settings into the given options without executing a call. It also passes the time
  // zone on to the shared instance checked below, which is not part of the options.
  t.ws.AplicarOpcoesGerador(o);
  EXPECT_TRUE(o.IdentarXML);
  EXPECT_FALSE(o.RetirarAcentos);
  EXPECT_EQ(o.QuebraLinha, ";");
  EXPECT_EQ(o.FormatoAlerta, c.Geral().FormatoAlerta());
  EXPECT_EQ(DFeAuxiliar::InstanciaTimeZoneConf().TimeZoneStr(), "-04:00");
  // That instance outlives this test, so it goes back to the system mode to keep "-04:00" from
  // reaching later tests.
  DFeAuxiliar::InstanciaTimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzSistema);
}
