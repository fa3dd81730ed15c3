// The NFS-e component: the checks of its operations with their messages, the
// invoice key, the public link, the integrity digest, the URL by layout, and
// the facade's orders of services with doubles in place of the services.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "nfse/base/nfse_mensagens_gen.h"
#include "nfse/nfse_webservices.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_teste_util.h"

using namespace NFSeTeste;
using tv::testing::TTempFolder;
using tv::testing::WriteFile;

namespace {

// Past the component's checks the call reaches the RPS preparation, which
// fails on these empty notes with an error of its own.
bool PassouDasVerificacoes(const std::string& erro) {
  // The text "(nada)" does not count as having passed. The prefix "ERRO: N" matches "Nenhum RPS",
  // "Nenhuma NFS-e" and "Numero da NFS-e", so one search covers those three checks.
  return erro != "(nada)" && erro.find("Conjunto de RPS transmitidos") == std::string::npos &&
         erro.find("ERRO: N") == std::string::npos;
}

// Adds to the notes already loaded and does not replace them: Notas(*c, 50) followed by Notas(*c,
// 1) leaves 51. A test that needs an exact count calls Clear first.
void Notas(TZAVaNFSe& c, int n) {
  for (int i = 0; i < n; ++i) c.NotasFiscais().Add();
}

// The whole message is compared, so the limit and the current count must both match. Maximo(50,
// 51) ends in "(máximo de 50 RPS) excedido. Quantidade atual: 51".
std::string Maximo(int maximo, int n) {
  return "ERRO: Conjunto de RPS transmitidos (máximo de " + std::to_string(maximo) +
         " RPS) excedido. Quantidade atual: " + std::to_string(n);
}

}  // namespace

// The list checks run before anything is prepared or sent, so no service is needed here. The empty
// list is tried first, then the limit from both sides.
TEST(ZAVaNFSe, ListaVaziaEMaximoDeRps) {
  TTempFolder pasta;
  auto c = ComProvedor(pasta, "Ginfes");
  const std::string lote = "ERRO: Nenhum RPS adicionado ao Lote";
  EXPECT_EQ(Erro([&] { c->Enviar(1); }), lote);
  EXPECT_EQ(Erro([&] { c->EnviarSincrono(1); }), lote);
  EXPECT_EQ(Erro([&] { c->TesteEnviar(1); }), lote);
  EXPECT_EQ(Erro([&] { c->GerarLote(1); }), lote);
  // Gerar words its empty-list message differently from the batch operations: "ao componente" in
  // place of "ao Lote".
  EXPECT_EQ(Erro([&] { c->Gerar(1); }), "ERRO: Nenhum RPS adicionado ao componente");
  Notas(*c, 50);
  // 50 pass the check and reach the RPS preparation.
  EXPECT_TRUE(PassouDasVerificacoes(Erro([&] { c->Enviar(1); })));
  // One more note makes 51, the first count above this provider's limit of 50.
  Notas(*c, 1);
  EXPECT_EQ(Erro([&] { c->Enviar(1); }), Maximo(50, 51));
  EXPECT_EQ(Erro([&] { c->EnviarSincrono("1"); }), Maximo(50, 51));
  EXPECT_EQ(Erro([&] { c->TesteEnviar(1); }), Maximo(50, 51));
  // Without this the next call would add to the 51 notes already there and the counts below would
  // be wrong.
  c->NotasFiscais().Clear();
  Notas(*c, 11);
  // The second argument of GerarLote takes the place of the provider's limit. The limit is
  // inclusive: 11 notes fail against 10 and pass against 11.
  EXPECT_EQ(Erro([&] { c->GerarLote(1, 10); }), Maximo(10, 11));
  EXPECT_TRUE(PassouDasVerificacoes(Erro([&] { c->GerarLote(1, 11); })));
}

// Gerar takes one RPS by default and three for certain providers; a row's maximo says which
// behaviour is expected.
TEST(ZAVaNFSe, GerarAceitaTresRpsParaUmaListaDeProvedores) {
  struct {
    const char* provedor;
    int maximo;
  } casos[] = {{"BHISS", 3}, {"WebISS", 3}, {"WebISSv2", 3}, {"Tiplanv2", 3}, {"Ginfes", 1}, {"ISSNet", 1}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.provedor);
    TTempFolder pasta;
    auto c = ComProvedor(pasta, caso.provedor);
    // Two notes tell the limits apart with one call: they exceed 1 and fit within 3.
    Notas(*c, 2);
    const std::string erro = Erro([&] { c->Gerar(1); });
    if (caso.maximo == 3) {
      EXPECT_TRUE(PassouDasVerificacoes(erro)) << erro;
      // The failed call leaves the notes loaded, so two more make 4, the first count above 3.
      Notas(*c, 2);
      EXPECT_EQ(Erro([&] { c->Gerar(1); }), Maximo(3, 4));
    } else {
      EXPECT_EQ(erro, Maximo(1, 2));
    }
  }
}

// Each call to SubstituirNFSe supplies one more argument than the last, so the message that comes
// back shows the order of the checks: cancellation code, note number, then the list.
TEST(ZAVaNFSe, SubstituicaoECancelamentoConferemNaOrdem) {
  TTempFolder pasta;
  auto c = ComProvedor(pasta, "Ginfes");
  EXPECT_EQ(Erro([&] { c->SubstituirNFSe("", ""); }), "ERRO: Código de Cancelamento não informado");
  EXPECT_EQ(Erro([&] { c->SubstituirNFSe("1", ""); }), "ERRO: Numero da NFS-e não informada");
  EXPECT_EQ(Erro([&] { c->SubstituirNFSe("1", "10"); }), "ERRO: Nenhum RPS adicionado ao Lote");
  TTempFolder outra;
  auto ipm = ComProvedor(outra, "IPM");
  EXPECT_EQ(Erro([&] { ipm->CancelarNFSe("1"); }), "ERRO: Nenhuma NFS-e carregada ao componente");
  // That provider cancels through a generate request of the loaded note.
  Notas(*ipm, 1);
  // The reference stays valid across the call because the list is not changed, so the assertions
  // below read the very note that CancelarNFSe alters.
  TNFSe& n = ipm->NotasFiscais().Items(0).NFSe();
  n.IdentificacaoRps.Numero = "x";
  EXPECT_TRUE(PassouDasVerificacoes(Erro([&] { ipm->CancelarNFSe("1", "77", "motivo"); })));
  // The status, number and reason are written to the note before the request is prepared, so they
  // remain set although that preparation fails.
  EXPECT_EQ(n.Status, TnfseStatusRPS::srCancelado);
  EXPECT_EQ(n.Numero, "77");
  EXPECT_EQ(n.OutrasInformacoes, "motivo");
}

// The key has a short form, number plus series, and a long one built by MontarChaveNFSe. The test
// moves from one to the other by filling the same note step by step.
TEST(ZAVaNFSe, ChaveDaNota) {
  auto c = Componente();
  try {
    // A null note raises an exception instead of giving an empty key; reaching the next line means
    // that nothing was thrown.
    c->GetNumID(nullptr);
    ADD_FAILURE();
  } catch (const EZAVaNFSeException& e) {
    EXPECT_STREQ(e.what(), "Não foi informado o objeto TNFSe para gerar a chave!");
  }
  TNFSe n;
  n.IdentificacaoRps.Numero = "15";
  n.IdentificacaoRps.Serie = "A";
  // With no note number yet the RPS number is used, giving "15" + "A". Once Numero is set it takes
  // precedence, and the series still comes from the RPS.
  EXPECT_EQ(c->GetNumID(&n), "15A");
  n.Numero = "2024";
  EXPECT_EQ(c->NumID(n), "2024A");
  // This switches to the long key. Its parts are the state's code (31 for MG), the issue date, the
  // provider's CNPJ without punctuation, the note number and 56.
  c->Configuracoes().Arquivos().NomeLongoNFSe = true;
  c->Configuracoes().WebServices().SetUF("MG");
  n.Prestador.Cnpj = "11.222.333/0001-81";
  n.DataEmissao = 46000.5;
  EXPECT_EQ(c->GetNumID(&n), NFSeConversao::MontarChaveNFSe(31, 46000.5, "11222333000181", 2024, 56));
  // The CNPJ in PrestadorServico wins over the one in Prestador, which is still filled with the
  // earlier value.
  n.PrestadorServico.IdentificacaoPrestador.Cnpj = "99888777000166";
  n.Numero = "abc";  // not a number: 0
  EXPECT_EQ(c->GetNumID(&n), NFSeConversao::MontarChaveNFSe(31, 46000.5, "99888777000166", 0, 56));
}

// The link comes from a template chosen by environment, whose marks are replaced by the call's
// arguments and the configuration.
TEST(ZAVaNFSe, LinkDaNotaPorAmbiente) {
  auto c = Componente();
  Carregar(*c, NFSE_DADOS_TESTE, 3170206);
  c->Configuracoes().Geral().Emitente().InscMun = "12345";
  c->Configuracoes().WebServices().Ambiente = TDFeTipoAmbiente::taProducao;
  // The percent sign in "AB%CD" comes out unchanged: the value is neither URL-encoded nor taken
  // for the start of a mark.
  EXPECT_EQ(c->LinkNFSe(42, "AB%CD"), "https://127.0.0.1:8443/pro/nfse?numero=42&codigo=AB%CD&im=12345");
  c->Configuracoes().WebServices().Ambiente = TDFeTipoAmbiente::taHomologacao;
  EXPECT_EQ(c->LinkNFSe(7, "X"), "https://127.0.0.1:8443/hom/nfse?numero=7&codigo=X&cidade=uberlandia");
  // A second component reads files written for this test, so that the templates can hold marks and
  // repetitions of its own choosing.
  TTempFolder pasta;
  EscreverArquivos(pasta.Path(), "WebISSv2",
                   "[LinkNFSe]\nProducao=sem marcas\nHomologacao=%ChaveAcesso%-%Cnpj%-%Cnpj%-%NomeMunicipio%\n");
  auto d = Componente();
  Carregar(*d, pasta.Path());
  d->Configuracoes().Geral().Emitente().CNPJ = "1";
  d->Configuracoes().WebServices().Ambiente = TDFeTipoAmbiente::taHomologacao;
  // %Cnpj% stands twice in the template and both are replaced. The third argument fills
  // %ChaveAcesso%, so the pieces are K, 1, 1 and the municipality's name.
  EXPECT_EQ(d->LinkNFSe(1, "", "K"), "K-1-1-cidadeh");
  d->Configuracoes().WebServices().Ambiente = TDFeTipoAmbiente::taProducao;
  // A template without marks is returned as it stands, whatever the arguments.
  EXPECT_EQ(d->LinkNFSe(1, "v", "K"), "sem marcas");
}

// GerarIntegridade is compared with an independent computation: keep only the bytes from '!' to
// '~', append the access key, and take the SHA-512 of the result.
TEST(ZAVaNFSe, IntegridadeIgualAoOpensslSobreOsMesmosBytes) {
  TTempFolder pasta;
  auto c = Componente();
  const std::string chave = "chave-de-acesso";
  c->Configuracoes().Geral().Emitente().WebChaveAcesso = chave;
  // The digest must match even with this setting, so GerarIntegridade may not depend on the chosen
  // library being a different one.
  c->Configuracoes().Geral().SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);  // the library's default
  const std::string xml = "<Rps>\r\n  <Numero>15</Numero>\t<Razao>Ação Ltda</Razao>\n</Rps>";
  WriteFile(pasta / "x.xml", xml);
  // Octal 041 to 176 is '!' to '~', so spaces, tabs, line ends and the UTF-8 bytes of accented
  // letters are dropped. LC_ALL=C makes tr work on bytes, and printf %s appends the key without a
  // line end that would change the hash.
  const std::string comando = "{ LC_ALL=C tr -cd '\\041-\\176' < '" + (pasta / "x.xml").string() +
                              "'; printf %s '" + chave + "'; } | openssl dgst -sha512 -r";
  FILE* p = popen(comando.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  ASSERT_NE(fgets(buf, sizeof buf, p), nullptr);
  pclose(p);
  // The -r format puts the hash first and the input's name after it. SHA-512 is 64 bytes, hence
  // 128 hexadecimal digits.
  const std::string esperado = std::string(buf).substr(0, 128);
  const std::string digest = c->GerarIntegridade(xml);
  EXPECT_EQ(digest, esperado);
  EXPECT_EQ(digest.size(), 128u);
  // This is the same XML with the dropped bytes already removed: "Ação Ltda" loses both accented
  // letters and the space and becomes "AoLtda", so the digest must not change.
  EXPECT_EQ(c->GerarIntegridade("<Rps><Numero>15</Numero><Razao>AoLtda</Razao></Rps>"), digest);
}

TEST(ZAVaNFSe, RespostasParaAsCamadasDeBaixo) {
  // When both tags are present infNFSe decides. The cancellation schema is given for infCanc
  // alone, and an empty text falls back to the note's schema.
  EXPECT_EQ(TZAVaNFSe::IdentificaSchema("<infNFSe><infCanc>"), TSchemaNFSe::schNFSe);
  EXPECT_EQ(TZAVaNFSe::IdentificaSchema("<infCanc>"), TSchemaNFSe::schCancNFSe);
  EXPECT_EQ(TZAVaNFSe::IdentificaSchema(""), TSchemaNFSe::schNFSe);
  for (int v : {100, 150}) EXPECT_TRUE(TZAVaNFSe::cStatConfirmada(v));
  EXPECT_FALSE(TZAVaNFSe::cStatConfirmada(110));
  // Processed is wider than confirmed: 110 is accepted here although cStatConfirmada refuses it.
  for (int v : {100, 110, 150, 301, 302}) EXPECT_TRUE(TZAVaNFSe::cStatProcessado(v));
  EXPECT_FALSE(TZAVaNFSe::cStatProcessado(303));
  auto c = Componente();
  EXPECT_EQ(c->GetNomeModeloDFe(), "NFSe");
  // An unknown service name gives an empty schema and does not raise.
  EXPECT_EQ(c->SchemaDoServico("ServicoQueNaoExiste"), "");
  // Going from layout to service name to schema must end at the same text as going from layout to
  // schema directly.
  EXPECT_EQ(c->SchemaDoServico(NFSeConversao::LayOutNFSeParaServico(TLayOutNFSe::LayNfseRecepcaoLote)),
            NFSeConversao::SchemaNFSeParaTexto(
                NFSeConversao::LayOutNFSeParaSchemaNFSe(TLayOutNFSe::LayNfseRecepcaoLote)));
  EXPECT_EQ(c->Configuracoes().WebServices().ResourceName, "ZAVaNFSeServicos");
}

TEST(ZAVaNFSe, URLDoServicoPeloAmbiente) {
  auto c = Componente();
  Carregar(*c, NFSE_DADOS_TESTE, 3170206);
  double versao = 2;
  // The placeholder shows that the call really overwrites url, which is passed by reference
  // together with versao.
  std::string url = "antes";
  c->Configuracoes().WebServices().Ambiente = TDFeTipoAmbiente::taHomologacao;
  c->LerServicoDeParams(TLayOutNFSe::LayNfseRecepcaoLoteSincrono, versao, url);
  EXPECT_EQ(url, "https://127.0.0.1:8443/uberlandia/sincrono");
  c->LerServicoDeParams(TLayOutNFSe::LayNfseConsultaSitLoteRps, versao, url);
  EXPECT_EQ(url, "https://127.0.0.1:8443/uberlandia/situacao");
  c->LerServicoDeParams(TLayOutNFSe::LayNfseAbrirSessao, versao, url);
  EXPECT_EQ(url, "https://127.0.0.1:8443/uberlandia/abrir");
  // None of the three lookups has altered the version that was passed in.
  EXPECT_EQ(versao, 2);
  // The same component follows a change of environment on the next lookup, with no reload of its
  // parameters.
  c->Configuracoes().WebServices().Ambiente = TDFeTipoAmbiente::taProducao;
  c->LerServicoDeParams(TLayOutNFSe::LayNfseCancelaNfse, versao, url);
  EXPECT_EQ(url, "https://127.0.0.1:8443/udi/nfse");
}

TEST(ZAVaNFSe, StatusAvisaSoQuandoMuda) {
  auto c = Componente();
  int avisos = 0;
  c->OnStatusChange = [&] { ++avisos; };
  // The component starts idle, so this call changes nothing and gives no notice. Of the three
  // calls only the second is a change, which makes the count 1.
  c->SetStatus(TStatusZAVaNFSe::stNFSeIdle);
  c->SetStatus(TStatusZAVaNFSe::stNFSeRecepcao);
  c->SetStatus(TStatusZAVaNFSe::stNFSeRecepcao);
  EXPECT_EQ(avisos, 1);
  // Mail fails without a mail component, and the status returns to idle.
  EXPECT_THROW(c->EnviarEmail("a@b", "s", nullptr, {}, {}, nullptr, "", {}), EZAVaDFeException);
  // The status was left at stNFSeRecepcao above, so idle here can only come from the failed
  // EnviarEmail.
  EXPECT_EQ(c->Status(), TStatusZAVaNFSe::stNFSeIdle);
}

// 0 reaches the transport as it is: the request engine reads it as its
// documented bounds (60 s, 30 s, 120 s in all).
TEST(ZAVaNFSe, TempoLimiteZeroChegaAoTransporte) {
  auto c = Componente();
  c->Configuracoes().WebServices().SetTimeOut(0);
  EXPECT_EQ(c->Configuracoes().WebServices().TimeOut(), 0);
  // SetTimeOut forwards the value to the transport at once; zero is not replaced by a default on
  // the way.
  EXPECT_EQ(c->SSL().TimeOut, 0);
  c->Configuracoes().WebServices().SetTimeOut(12000);
  EXPECT_EQ(c->SSL().TimeOut, 12000);
}

// ---- Facade ----------------------------------------------------------------------

namespace {

// A service double: records its runs in one shared journal.
class TServicoDuplo : public TNFSeServicoWS {
 public:
  // The journal is held by reference and must exist for as long as the double runs. The base
  // copies the name first, because bases are initialised before FNome takes it by move.
  TServicoDuplo(TZAVaNFSe& c, std::string nome, std::vector<std::string>& diario)
      : TNFSeServicoWS(c, nome), FNome(std::move(nome)), FDiario(diario) {}
  // The name is recorded before the hook, so a run that throws still appears in the journal. The
  // result is read after it, so a hook may change resultado.
  bool Executar() override {
    FDiario.push_back(FNome);
    if (aoExecutar) aoExecutar(*this);
    return resultado;
  }
  bool resultado = true;
  std::function<void(TServicoDuplo&)> aoExecutar;

 private:
  std::string FNome;
  std::vector<std::string>& FDiario;
};

struct TFachada {
  // Declared before c because the constructor's initialiser passes the folder to ComProvedor, and
  // members are built in declaration order.
  TTempFolder pasta;
  std::unique_ptr<TZAVaNFSe> c;
  std::vector<std::string> diario;
  std::vector<uint32_t> esperas;
  explicit TFachada(const char* provedor) : c(ComProvedor(pasta, provedor)) {
    // Each named slot's service is replaced by a double that carries the slot's name, so the
    // journal reads as a list of slots.
    for (const char* s : {"GerarLoteRPS", "EnviarLoteRPS", "EnviarSincrono", "GerarNFSe", "ConsSitLoteRPS",
                          "ConsLote", "ConsNFSeRps", "ConsNFSe", "CancNFSe", "SubNFSe", "AbrirSessao",
                          "FecharSessao", "EnvioWebService", "TesteEnvioLoteRPS"})
      *c->WebServices().Servico(s) = std::make_unique<TServicoDuplo>(*c, s, diario);
    // Waits are recorded in place of sleeping, which keeps the retry tests instant. The lambda
    // holds this, so the fixture must stay where it was built.
    c->WebServices().Aguardar = [this](uint32_t ms) { esperas.push_back(ms); };
  }
  // The cast is unchecked: the name must be one of the slots filled by the constructor, and the
  // slot must still hold its double.
  TServicoDuplo& S(const char* nome) { return static_cast<TServicoDuplo&>(**c->WebServices().Servico(nome)); }
};

using Diario = std::vector<std::string>;

}  // namespace

TEST(WebServices, SemConsultaAposEnvioSoOsEnviosCorrem) {
  TFachada f("WebISSv2");
  // Even with a protocol returned by the send, no query follows while ConsultaLoteAposEnvio is
  // left unset.
  f.S("EnviarLoteRPS").aoExecutar = [](TServicoDuplo& s) { s.Protocolo = "P1"; };
  EXPECT_TRUE(f.c->WebServices().Envia(5));
  EXPECT_TRUE(f.c->WebServices().EnviaSincrono("6"));
  EXPECT_TRUE(f.c->WebServices().TestaEnvio("7"));
  EXPECT_EQ(f.diario, (Diario{"EnviarLoteRPS", "EnviarSincrono", "TesteEnvioLoteRPS"}));
  EXPECT_EQ(f.S("EnviarLoteRPS").qMaxRps, 50);
  // The batch is what a later query finds; the synchronous send keeps
  // the query's batch number.
  EXPECT_EQ(f.S("ConsSitLoteRPS").NumeroLote, "7");
  EXPECT_EQ(f.S("ConsLote").NumeroLote, "7");
  f.c->WebServices().EnviaSincrono("8");
  EXPECT_EQ(f.S("ConsSitLoteRPS").NumeroLote, "8");
  EXPECT_EQ(f.S("ConsLote").NumeroLote, "7");
}

TEST(WebServices, ConsultasAposOEnvioPorProvedor) {
  // Version 1 providers ask the situation first, except those that skip it;
  // some take the send as the outcome and query nothing.
  const struct {
    const char* provedor;
    Diario diario;
  } casos[] = {
      {"Ginfes", {"EnviarLoteRPS", "ConsSitLoteRPS", "ConsLote"}},
      {"IssDSF", {"EnviarLoteRPS", "ConsLote"}},
      {"WebISSv2", {"EnviarLoteRPS", "ConsLote"}},
      {"Infisc", {"EnviarLoteRPS", "ConsSitLoteRPS"}},
      {"Governa", {"EnviarLoteRPS"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.provedor);
    TFachada f(caso.provedor);
    // This setting turns the follow-up queries on; which of them run then depends on the provider.
    f.c->Configuracoes().Geral().ConsultaLoteAposEnvio = true;
    EXPECT_TRUE(f.c->WebServices().Envia("1"));
    EXPECT_EQ(f.diario, caso.diario);
  }
}

// The send is wrapped in a session: the identifier received on opening is handed to the closing
// service, and a refused closing fails the whole call although the send succeeded.
TEST(WebServices, SessoesDoProvedorEL) {
  TFachada f("EL");
  f.S("AbrirSessao").aoExecutar = [](TServicoDuplo& s) { s.HashIdent = "H"; };
  f.S("FecharSessao").resultado = false;
  f.S("FecharSessao").Msg = "fechamento recusado";
  EXPECT_EQ(Erro([&] { f.c->WebServices().Envia("1"); }), "fechamento recusado");
  EXPECT_EQ(f.diario, (Diario{"AbrirSessao", "EnviarLoteRPS", "FecharSessao"}));
  EXPECT_EQ(f.S("FecharSessao").HashIdent, "H");
}

TEST(WebServices, RepeticoesDaConsultaDoLote) {
  for (const int tentativas : {1, 0}) {
    SCOPED_TRACE(tentativas);
    TFachada f("WebISSv2");
    f.c->Configuracoes().Geral().ConsultaLoteAposEnvio = true;
    TWebServicesConf& ws = f.c->Configuracoes().WebServices();
    ws.SetTentativas(tentativas);  // 0 is stored as 5
    ws.SetIntervaloTentativas(2500);
    ws.AguardarConsultaRet = 300;
    // The batch never becomes processed, so every allowed repetition is used up.
    f.S("ConsLote").LoteNaoProc = true;
    // Running out of repetitions is not a failure: Envia still returns true.
    EXPECT_TRUE(f.c->WebServices().Envia("1"));
    const size_t repeticoes = tentativas == 1 ? 1 : 5;
    // The 2 are the send and the first query. One attempt therefore gives 3 runs and the stored 5
    // give 7.
    EXPECT_EQ(f.diario.size(), 2 + repeticoes);
    // The first wait, before the first query, is AguardarConsultaRet; each repetition then waits
    // the interval. The braces make one element of value 300, where parentheses would make 300
    // zeros.
    std::vector<uint32_t> esperado{300};
    esperado.insert(esperado.end(), repeticoes, 2500);
    EXPECT_EQ(f.esperas, esperado);
    EXPECT_EQ(f.c->Status(), TStatusZAVaNFSe::stNFSeIdle);
  }
  TFachada f("WebISSv2");
  f.c->Configuracoes().Geral().ConsultaLoteAposEnvio = true;
  f.c->Configuracoes().WebServices().SetIntervaloTentativas(500);
  f.S("ConsLote").LoteNaoProc = true;
  f.c->WebServices().Envia("1");
  // An interval of 500 ms is raised to 1000 ms.
  EXPECT_EQ(f.esperas.back(), 1000u);
}

TEST(WebServices, CancelamentoSeguidoDaConsultaPorRps) {
  TFachada ginfes("Ginfes");
  ginfes.c->NotasFiscais().Add().NFSe().IdentificacaoRps.Numero = "12";
  EXPECT_TRUE(ginfes.c->WebServices().CancelaNFSe("1", "9", "", "", ""));
  EXPECT_EQ(ginfes.diario, (Diario{"CancNFSe", "ConsNFSeRps"}));
  // The query takes its RPS number from the loaded note, not from the arguments of the
  // cancellation.
  EXPECT_EQ(ginfes.S("ConsNFSeRps").NumeroRps, "12");
  // The follow-up query fails: the accepted cancellation stays a success and
  // keeps what the query said.
  ginfes.S("ConsNFSeRps").resultado = false;
  ginfes.S("ConsNFSeRps").Msg = "Consulta indisponivel";
  EXPECT_TRUE(ginfes.c->WebServices().CancelaNFSe("1", "9", "", "", ""));
  EXPECT_NE(ginfes.S("CancNFSe").Msg.find("Consulta indisponivel"), std::string::npos);
  // A query that raises (the provider down after accepting) is no different.
  ginfes.S("ConsNFSeRps").aoExecutar = [](TServicoDuplo&) { throw EZAVaDFeException("Falha na transmissão"); };
  EXPECT_TRUE(ginfes.c->WebServices().CancelaNFSe("1", "9", "", "", ""));
  EXPECT_NE(ginfes.S("CancNFSe").Msg.find("Falha na transmissão"), std::string::npos);
  TFachada issnet("ISSNet");
  issnet.c->NotasFiscais().Add();
  EXPECT_TRUE(issnet.c->WebServices().CancelaNFSe("1", "9", "", "", ""));
  // This provider gets no follow-up query even with a note loaded.
  EXPECT_EQ(issnet.diario, (Diario{"CancNFSe"}));
  // A failed run raises with the service's own message.
  issnet.S("CancNFSe").resultado = false;
  issnet.S("CancNFSe").Msg = "Nota já cancelada";
  EXPECT_EQ(Erro([&] { issnet.c->WebServices().CancelaNFSe("1", "9", "", "", ""); }), "Nota já cancelada");
  issnet.c->NotasFiscais().Clear();
  EXPECT_EQ(Erro([&] { issnet.c->WebServices().SubstituiNFSe("1", "2", ""); }), "ERRO: Nenhum RPS adicionado ao Lote");
  // The number is handed to the service before the list is checked, so it is set although the call
  // raised.
  EXPECT_EQ(issnet.S("SubNFSe").NumeroNFSe, "2");
}

namespace {

// A service in a slot that fails with its own message and sends nothing.
class TServicoRecusado : public TNFSeServicoWS {
 public:
  using TNFSeServicoWS::TNFSeServicoWS;
  // The facade raises whatever Msg holds when a run returns false, so the message must be set
  // before returning.
  bool Executar() override {
    Msg = "A funcionalidade [" + Funcionalidade() + "] recusada";
    return false;
  }
};

}  // namespace

TEST(WebServices, ServicoQueFalhaLevantaASuaMensagem) {
  auto c = Componente();
  *c->WebServices().Servico("ConsSitLoteRPS") = std::make_unique<TServicoRecusado>(*c, "Consultar Situação");
  EXPECT_EQ(Erro([&] { c->ConsultarSituacao("p"); }), "A funcionalidade [Consultar Situação] recusada");
}

// The printing component is watched: whichever side goes first, no pointer
// to it or to the component is left behind.
TEST(ZAVaNFSe, DANFSEAnexadoEDesanexado) {
  auto a = Componente();
  auto b = Componente();
  auto impressao = std::make_unique<TZAVaNFSeDANFSeClass>();
  TZAVaNFSeDANFSeClass outra;
  a->SetDANFSE(impressao.get());
  EXPECT_EQ(a->DANFSE(), impressao.get());
  EXPECT_EQ(impressao->ZAVaNFSe(), a.get());
  a->SetDANFSE(impressao.get());  // the same one: nothing changes
  EXPECT_EQ(impressao->ZAVaNFSe(), a.get());
  b->SetDANFSE(impressao.get());  // now printing for b, still held by a
  EXPECT_EQ(impressao->ZAVaNFSe(), b.get());
  a->SetDANFSE(&outra);
  EXPECT_EQ(impressao->ZAVaNFSe(), b.get());  // a did not point it here any more
  EXPECT_EQ(outra.ZAVaNFSe(), a.get());
  // a takes the printing component back while b still holds it, so its destruction below has two
  // components to notify.
  a->SetDANFSE(impressao.get());
  EXPECT_EQ(outra.ZAVaNFSe(), nullptr);
  impressao.reset();  // both holders are told
  EXPECT_EQ(a->DANFSE(), nullptr);
  EXPECT_EQ(b->DANFSE(), nullptr);
  a->SetDANFSE(&outra);
  a.reset();  // the component goes first: the printing component is detached
  EXPECT_EQ(outra.ZAVaNFSe(), nullptr);
}
