// The RPS sends against a loopback HTTPS provider with canned answers: the
// synchronous send answered with NFS-e or with a receipt, the provider
// without synchronous reception, the batch send and its receipt rules, the
// batch generation that sends nothing, the test send judged by its success
// text, and the generation's limits and provider renames.
#include "nfse/servicos/nfse_servico_gerar.h"
#include "nfse/servicos/nfse_servico_lote.h"
#include "nfse/servicos/nfse_servico_sincrono.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "helpers/date_time.h"
#include "helpers/zava_util.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse_readers/nfse_ret_env_lote.h"
#include "testing/esquemas.h"

namespace fs = std::filesystem;
using NFSeTeste::RespostaSoap;
using NFSeTeste::TCenario;
using NFSeTeste::TProvedorAbrasf2;
using NFSeTeste::TProvedorLoopback;
using tv::testing::ReadFile;

namespace {

const fs::path kRespostas = fs::path(NFSE_DADOS_TESTE) / "respostas";
// The folder of the real ABRASF 2.02 schemas, used by the test that validates a batch before
// sending it.
const fs::path kSchemas = tv::testing::Esquema("abrasf-2.02");

// An RPS of the scenario's issuer.
void Rps(NotaFiscal& n, const std::string& numero, int64_t centavos, TDateTime emissao = tv::EncodeDate(2024, 5, 17)) {
  TNFSe& s = n.NFSe();
  s.IdentificacaoRps.Numero = numero;
  s.IdentificacaoRps.Serie = "A";
  s.DataEmissao = emissao;
  s.Prestador.Cnpj = "11222333000181";
  s.Prestador.InscricaoMunicipal = "123";
  // Raw values have four decimals, so cents are multiplied by 100: 15000 cents become raw 1500000,
  // that is 150.00.
  s.Servico.Valores.ValorServicos = Currency::FromRaw(centavos * 100);
  s.Servico.ItemListaServico = "01.07";
  s.Servico.Discriminacao = "Suporte";
  s.Servico.CodigoMunicipio = std::to_string(NFSeTeste::kCodigo);
  s.Tomador.RazaoSocial = "Cliente";
}

// A scenario served by the loopback provider, its invoice being RPS 12;
// `ajustar` changes the provider file first.
struct TEnvio {
  // Must stay before the scenario: k is built from the text of this server's provider file, and
  // members are initialised in declaration order.
  TProvedorLoopback provedor;
  TCenario k;

  TEnvio(const std::string& nome, std::map<std::string, tv::testing::TRespostaTeste> respostas,
         const std::function<void(TProvedorAbrasf2&)>& ajustar = {})
      : provedor(std::move(respostas)), k(nome, Texto(provedor, ajustar)) {
    // Keeps a batch send to one request, which the tests count.
    k.c->Configuracoes().Geral().ConsultaLoteAposEnvio = false;
    Rps(k.c->NotasFiscais().Items(0), "12", 15000);
  }
  // Static because it runs in the initialiser list, before k exists. An empty ajustar leaves the
  // provider's file as the server gives it.
  static std::string Texto(const TProvedorLoopback& p, const std::function<void(TProvedorAbrasf2&)>& ajustar) {
    TProvedorAbrasf2 t = p.Provedor();
    if (ajustar) ajustar(t);
    return t.Texto();
  }
  TNotasFiscais& Notas() { return k.c->NotasFiscais(); }
  TWebServices& Ws() { return k.c->WebServices(); }
  // More RPS after the first, numbered from 13.
  void MaisRps(int n, int64_t centavos = 15000) {
    // MaisRps(2) adds RPS 13 and 14, so numbers stay distinct from the scenario's 12.
    for (int i = 0; i < n; ++i) Rps(Notas().Add(), std::to_string(13 + i), centavos);
  }
  // Runs a facade service directly, its invoices generated first.
  bool Executar(TNFSeServicoWS& s) {
    // Calling a service directly skips the facade's own calls, so the RPS XML has to be generated
    // here. It is regenerated unsigned on each call, so a test that needs signed RPS must call the
    // service itself.
    Notas().Assinar(false);
    return s.Executar();
  }
  std::vector<tv::testing::TRequisicaoTeste> Pedidos() const { return provedor.servidor.Requisicoes(); }
};

// A service whose data part is built without sending it.
template <class T>
struct TSoDados : T {
  using T::T;
  // Follows the steps of a send up to the data part, in this order: the service's settings first,
  // then the data that depends on them. The base is a template parameter, so its members are
  // reached through this->.
  std::string Montar() {
    this->NotasFiscais->Assinar(false);
    this->PrepararServico();
    this->DefinirDadosMsg();
    return this->DadosMsg;
  }
};

// The default namespace on the group covers the elements placed inside it.
std::string Recibo(const std::string& grupo, const std::string& conteudo) {
  return "<" + grupo + " xmlns=\"http://www.abrasf.org.br/nfse.xsd\">" + conteudo + "</" + grupo + ">";
}

// An empty correction still writes its element, which is why some expected texts end with an empty
// line.
std::string Mensagem(const std::string& codigo, const std::string& texto, const std::string& correcao) {
  return "<MensagemRetorno><Codigo>" + codigo + "</Codigo><Mensagem>" + texto + "</Mensagem><Correcao>" + correcao +
         "</Correcao></MensagemRetorno>";
}

const std::string kSincrono = TProvedorAbrasf2::Caminho("RecepcaoSincrono");
const std::string kLote = TProvedorAbrasf2::Caminho("RecepcaoLoteRPS");

}  // namespace

TEST(NFSeEnviarSincrono, RespostaComNFSeAtualizaANotaEGravaOsArquivos) {
  TEnvio e("WebISSv2", {{kSincrono, RespostaSoap(ReadFile(kRespostas / "abrasf_v2_sincrono.xml"))}});
  ASSERT_TRUE(e.k.c->EnviarSincrono("7"));

  TNFSeServicoWS& s = e.Ws().EnviarSincrono();
  // Set when the answer brings NFS-e and not just a receipt; the receipt cases below expect it
  // false.
  EXPECT_TRUE(s.NotaRetornada);
  const NotaFiscal& n = e.Notas().Items(0);
  // The RPS is updated in place: the list's own item becomes the confirmed invoice, with number,
  // code and protocol from the answer.
  EXPECT_TRUE(n.Confirmada);
  EXPECT_EQ(n.NFSe().Numero, "45");
  EXPECT_EQ(n.NFSe().CodigoVerificacao, "AB12");
  EXPECT_EQ(n.NFSe().Protocolo, "PROT-9");

  const auto pedidos = e.Pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  const auto& pedido = pedidos[0];
  EXPECT_EQ(pedido.Cabecalho("SOAPAction").find("RecepcionarLoteRpsSincrono") != std::string::npos, true);
  EXPECT_NE(pedido.Corpo.find("EnviarLoteRpsSincronoEnvio"), std::string::npos) << pedido.Corpo;
  EXPECT_NE(pedido.Corpo.find("<Numero>12</Numero>"), std::string::npos) << pedido.Corpo;
  // The answer carried NFS-e: the caller's batch number names both files.
  EXPECT_NE(ReadFile(e.k.Salvo("7-env-lotS.xml")).find("EnviarLoteRpsSincronoEnvio"), std::string::npos);
  EXPECT_NE(ReadFile(e.k.Salvo("7-recS.xml")).find("CompNfse"), std::string::npos);
}

TEST(NFSeEnviarSincrono, ReciboComProtocoloEMensagens) {
  // The batch number 31 differs from the 7 that is sent, so the test can tell which of the two
  // names a file.
  const std::string recebido = "<NumeroLote>31</NumeroLote><DataRecebimento>2024-05-17T10:30:15</DataRecebimento>"
                               "<Protocolo>P-77</Protocolo>";
  struct Caso {
    const char* nome;
    std::string conteudo;
    bool ok;
    std::string msg;
  };
  // For a synchronous send a message that counts makes the result false even beside a protocol,
  // unlike the batch send below. L000 and A0000 are ignored and leave Msg empty.
  const Caso casos[] = {
      {"sem mensagens", recebido, true, ""},
      {"L000 e A0000 não contam",
       recebido + "<ListaMensagemRetorno>" + Mensagem("L000", "ok", "") + Mensagem("A0000", "ok", "") +
           "</ListaMensagemRetorno>",
       true, ""},
      {"outra mensagem falha",
       recebido + "<ListaMensagemRetorno>" + Mensagem("E4", "RPS duplicado", "Mude o numero") +
           "</ListaMensagemRetorno>",
       false, "RPS duplicado\r\nMude o numero\r\n"},
      {"sem protocolo",
       "<ListaMensagemRetorno>" + Mensagem("E10", "Lote invalido", "") + "</ListaMensagemRetorno>", false,
       "Lote invalido\r\n\r\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TEnvio e("WebISSv2", {{kSincrono, RespostaSoap(Recibo("EnviarLoteRpsSincronoResposta", c.conteudo))}});
    TNFSeServicoWS& s = e.Ws().EnviarSincrono();
    s.NumeroLote = "7";
    EXPECT_EQ(e.Executar(s), c.ok);
    EXPECT_FALSE(s.NotaRetornada);
    EXPECT_EQ(s.Msg, c.msg);
    // The receipt object is there for accepted and refused answers alike, and is reached through
    // the concrete type.
    const auto* recibo = dynamic_cast<TNFSeEnviarSincrono&>(s).RetEnvLote();
    ASSERT_NE(recibo, nullptr);
    // The expectations follow from the case's own XML: without P-77 the invoice's protocol stays
    // empty and the batch number stays 7.
    const bool protocolo = c.conteudo.find("P-77") != std::string::npos;
    EXPECT_EQ(e.Notas().Items(0).NFSe().Protocolo, protocolo ? "P-77" : "");
    if (protocolo) {
      // The receipt's batch number replaces the caller's, so code that reads NumeroLote after the
      // call sees 31 and not 7.
      EXPECT_EQ(s.NumeroLote, "31");
      EXPECT_EQ(e.Notas().Items(0).NFSe().dhRecebimento, tv::EncodeDateTime(2024, 5, 17, 10, 30, 15, 0));
      EXPECT_EQ(s.aMsg.rfind("Método........ : Enviar Lote - Síncrono\r\nNumero do Lote : 31\r\n", 0), 0u) << s.aMsg;
    }
    // The answer file takes the batch number the receipt left.
    EXPECT_TRUE(fs::exists(e.k.Salvo(protocolo ? "31-recS.xml" : "7-recS.xml")));
    // The request keeps the number it was sent under, 7, even when the answer is filed under 31.
    EXPECT_TRUE(fs::exists(e.k.Salvo("7-env-lotS.xml")));
  }
}

TEST(NFSeEnviarSincrono, ProvedorSemRecepcaoSincronaEListaForaDosLimites) {
  TEnvio e("Ginfes", {});
  TNFSeServicoWS& s = e.Ws().EnviarSincrono();
  s.NumeroLote = "7";
  // The name in brackets is the operation's label, followed by the provider's name. The failure
  // comes before any connection.
  EXPECT_EQ(NFSeTeste::Erro([&] { e.Executar(s); }),
            "A funcionalidade [Enviar Sincrono] não foi disponibilizada pelo provedor: Ginfes");
  EXPECT_TRUE(e.Pedidos().empty());

  e.Notas().Clear();
  // This provider has no synchronous reception, yet the error is about the list: the number of RPS
  // is checked before the operation is looked up.
  EXPECT_EQ(NFSeTeste::Erro([&] { s.Executar(); }), "ERRO: Nenhum RPS adicionado ao Lote");
  // Blank RPS are enough, since the count is refused before their content is used. 51 is the first
  // number over the limit of 50.
  for (int i = 0; i < 51; ++i) e.Notas().Add();
  EXPECT_EQ(NFSeTeste::Erro([&] { s.Executar(); }),
            "ERRO: Conjunto de RPS transmitidos (máximo de 50 RPS) excedido. Quantidade atual: 51");
  EXPECT_TRUE(e.Pedidos().empty());
}

TEST(NFSeEnviarSincrono, CabecalhoDoLoteComoNoEnvioDeLote) {
  // The synchronous request declares the batch's period, totals (summed in
  // fixed point) and transaction as a batch send of the same RPS does.
  TCenario k("SP", TProvedorAbrasf2("https://127.0.0.1:1").Texto());
  // The later date comes first, so the period has to be found by comparison. 10 and 20 cents must
  // add up to exactly 0.30.
  Rps(k.c->NotasFiscais().Items(0), "1", 10, tv::EncodeDate(2024, 5, 17));
  Rps(k.c->NotasFiscais().Add(), "2", 20, tv::EncodeDate(2024, 5, 10));
  // Set on the list, not on a service, so both requests read the same value.
  k.c->NotasFiscais().Transacao = true;
  TSoDados<TNFSeEnviarSincrono> sincrono(*k.c);
  TSoDados<TNFSeEnviarLoteRPS> lote(*k.c);
  // The batch service takes its limit from the caller, while the synchronous one applies its own
  // 50.
  lote.qMaxRps = 50;
  const std::string dados = sincrono.Montar();
  for (const char* campo : {"<transacao>true</transacao>", "<dtInicio>2024-05-10</dtInicio>",
                            "<dtFim>2024-05-17</dtFim>", "<QtdRPS>2</QtdRPS>",
                            "<ValorTotalServicos>0.30</ValorTotalServicos>"})
    EXPECT_NE(dados.find(campo), std::string::npos) << campo << "\n" << dados;
  const std::string enviado = lote.Montar();
  // Takes the text from the opening of Cabecalho up to its closing tag, which leaves out the
  // roots, where the two requests may differ.
  const auto cabecalho = [](const std::string& t) { return t.substr(t.find("<Cabecalho"), t.find("</Cabecalho>") - t.find("<Cabecalho")); };
  EXPECT_EQ(cabecalho(dados), cabecalho(enviado));
}

TEST(NFSeEnviarLoteRPS, EnvioGravaOsArquivosEPassaOProtocoloAsConsultas) {
  const std::string recibo = Recibo("EnviarLoteRpsResposta",
                                    "<NumeroLote>9</NumeroLote><DataRecebimento>2024-05-17T10:30:15</DataRecebimento>"
                                    "<Protocolo>P-5</Protocolo><ListaMensagemRetorno>" +
                                        Mensagem("E4", "RPS com aviso", "Veja") + "</ListaMensagemRetorno>");
  // A receipt with a protocol is accepted with its messages, except by DBSeller.
  for (const auto& [provedor, aceito] : {std::pair<std::string, bool>{"WebISSv2", true}, {"DBSeller", false}}) {
    SCOPED_TRACE(provedor);
    TEnvio e(provedor, {{kLote, RespostaSoap(recibo)}});
    // A second RPS shows that the receipt's one protocol is given to both invoices.
    e.MaisRps(1);
    e.Notas().Assinar(false);
    if (aceito) {
      ASSERT_TRUE(e.k.c->Enviar("9"));
    } else {
      // The refusal's exception carries the same text that Msg holds for the accepted case.
      EXPECT_EQ(NFSeTeste::Erro([&] { e.k.c->Enviar("9"); }), "RPS com aviso\r\nVeja\r\n");
    }
    TNFSeServicoWS& s = e.Ws().EnviarLoteRPS();
    EXPECT_EQ(s.Msg, "RPS com aviso\r\nVeja\r\n");
    EXPECT_NE(s.aMsg.find("Protocolo..... : P-5\r\n"), std::string::npos) << s.aMsg;
    EXPECT_NE(s.aMsg.find("Código Erro : E4\r\n"), std::string::npos) << s.aMsg;
    // Filled in for both providers: the invoices have the protocol even when the receipt's message
    // makes the send fail.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(e.Notas().Items(i).NFSe().Protocolo, "P-5");
    // The two query services get the protocol and batch number only from an accepted send. After a
    // refusal they stay empty, so a later query does not start from a refused batch.
    for (TNFSeServicoWS* consulta : {&e.Ws().ConsSitLoteRPS(), &e.Ws().ConsLote()}) {
      EXPECT_EQ(consulta->Protocolo, aceito ? "P-5" : "");
      EXPECT_EQ(consulta->NumeroLote, aceito ? "9" : "");
    }
    ASSERT_EQ(e.Pedidos().size(), 1u);
    EXPECT_NE(e.Pedidos()[0].Cabecalho("SOAPAction").find("RecepcionarLoteRps"), std::string::npos);
    // Request and answer are saved in the refused case too.
    EXPECT_NE(ReadFile(e.k.Salvo("9-env-lot.xml")).find("<EnviarLoteRpsEnvio"), std::string::npos);
    EXPECT_NE(ReadFile(e.k.Salvo("9-rec.xml")).find("P-5"), std::string::npos);
  }
}

TEST(NFSeEnviarLoteRPS, ChavesDoReciboNasNotasQueAsTem) {
  struct Caso {
    const char* provedor;
    std::string resposta;
    int notas;
    std::vector<std::string> numeros;  // each invoice's NFS-e number afterwards
  };
  // %N is replaced by the invoice number, in the verification code as well, so 501 comes with
  // V501.
  const std::string chave = "<ChaveNFeRPS><ChaveNFe><NumeroNFe>%N</NumeroNFe><CodigoVerificacao>V%N</CodigoVerificacao>"
                            "</ChaveNFe></ChaveNFeRPS>";
  // Builds an answer with n keys numbered from 501, under batch 88.
  auto sp = [&](int n) {
    std::string r = "<RetornoEnvioLoteRPS><Cabecalho><Sucesso>true</Sucesso><InformacoesLote><NumeroLote>88</NumeroLote>"
                    "<DataEnvioLote>2024-05-17T10:00:00</DataEnvioLote></InformacoesLote></Cabecalho>";
    for (int i = 0; i < n; ++i) r += ZAVaUtil::SubstituirTodas(chave, "%N", std::to_string(501 + i));
    return r + "</RetornoEnvioLoteRPS>";
  };
  // SP gets two keys for three invoices. Keys are handed out in list order, so the third invoice
  // must keep what it had.
  const Caso casos[] = {
      {"SP", sp(2), 3, {"501", "502", "antes"}},
      // Fewer keys than invoices: the others keep theirs, the batch stays accepted.
      {"Governa",
       "<RetornoLoteRps><InfRetRps><FlgRet>V</FlgRet><NumNot>77</NumNot><CodVer>C7</CodVer><NumRPS>12</NumRPS>"
       "</InfRetRps></RetornoLoteRps>",
       2,
       {"77", "antes"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.provedor);
    TEnvio e(c.provedor, {{kLote, RespostaSoap(c.resposta)}});
    e.MaisRps(c.notas - 1);
    // A known earlier value tells an invoice left alone from one whose number was cleared.
    for (int i = 0; i < c.notas; ++i) e.Notas().Items(i).NFSe().Numero = "antes";
    TNFSeServicoWS& s = e.Ws().EnviarLoteRPS();
    s.NumeroLote = "9";
    s.qMaxRps = 50;
    EXPECT_TRUE(e.Executar(s)) << s.Msg;
    for (int i = 0; i < c.notas; ++i) EXPECT_EQ(e.Notas().Items(i).NFSe().Numero, c.numeros[static_cast<size_t>(i)]) << i;
  }
}

TEST(NFSeGerarLoteRPS, GeraEGravaSemTransmitir) {
  for (const bool sincrono : {false, true}) {
    SCOPED_TRACE(sincrono);
    // The server has no answers to give, and the empty request list below proves that none was
    // asked for.
    TEnvio e("WebISSv2", {});
    ASSERT_TRUE(e.k.c->GerarLote("5", 50, sincrono));
    EXPECT_TRUE(e.Pedidos().empty());
    const fs::path f = e.k.Salvo("5-lot-rps.xml");
    // The invoice records the full path of the batch file, so it can be found again from the list.
    EXPECT_EQ(e.Notas().Items(0).NomeArq, f.string());
    const std::string lote = ReadFile(f);
    // The flag chooses the root element; the file name is the same for both forms, so generating
    // the other form under the same number uses the same name.
    EXPECT_NE(lote.find(sincrono ? "<EnviarLoteRpsSincronoEnvio" : "<EnviarLoteRpsEnvio"), std::string::npos) << lote;
    EXPECT_NE(lote.find("<Numero>12</Numero>"), std::string::npos);
    EXPECT_FALSE(fs::exists(e.k.Salvo("5-rec.xml")));
  }
  // The limit is the caller's.
  TEnvio e("WebISSv2", {});
  e.MaisRps(1);
  // The facade service is called directly with a limit of 1, so two RPS are one too many.
  EXPECT_EQ(NFSeTeste::Erro([&] { e.k.c->WebServices().GeraLote("5", 1, false); }),
            "ERRO: Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2");
}

TEST(NFSeTesteEnvioLoteRPS, JulgadoPeloTextoDeSucesso) {
  const std::string teste = "http://nfse.abrasf.org.br/TestarEnvioLoteRps";
  // The answer has no protocol element. The provider's batch number, 88, is what the protocol is
  // taken from.
  auto resposta = [](const std::string& sucesso) {
    return "<RetornoEnvioLoteRPS><Cabecalho><Sucesso>" + sucesso + "</Sucesso><InformacoesLote><NumeroLote>88"
           "</NumeroLote><DataEnvioLote>2024-05-17T10:00:00</DataEnvioLote></InformacoesLote></Cabecalho>"
           "</RetornoEnvioLoteRPS>";
  };
  // TRUE in capitals counts as success, and false makes the call return false without an
  // exception.
  for (const auto& [sucesso, ok] : {std::pair<std::string, bool>{"TRUE", true}, {"false", false}}) {
    SCOPED_TRACE(sucesso);
    TEnvio e("SP", {{teste, RespostaSoap(resposta(sucesso))}});
    TNFSeServicoWS& s = e.Ws().TesteEnvioLoteRPS();
    s.NumeroLote = "9";
    EXPECT_EQ(e.Executar(s), ok);
    // With its protocol, but nothing of the invoices changes.
    EXPECT_EQ(s.Protocolo, "88");
    // A test send issues nothing, so the invoice must not take the protocol that the service
    // itself holds.
    EXPECT_EQ(e.Notas().Items(0).NFSe().Protocolo, "");
    // The test send shares the batch send's label, so the text alone does not tell the two apart;
    // the error at the end of this test uses it too.
    EXPECT_NE(s.aMsg.find("Método........ : Enviar Lote\r\n"), std::string::npos) << s.aMsg;
    ASSERT_EQ(e.Pedidos().size(), 1u);
    EXPECT_EQ(e.Pedidos()[0].Cabecalho("SOAPAction").find(teste) != std::string::npos, true);
    // The same files as a real send of that batch; the answer under the
    // provider's batch number.
    EXPECT_TRUE(fs::exists(e.k.Salvo("9-env-lot.xml")));
    EXPECT_TRUE(fs::exists(e.k.Salvo("88-rec.xml")));
  }
  // Providers without a test block have no test send.
  TEnvio e("WebISSv2", {});
  TNFSeServicoWS& s = e.Ws().TesteEnvioLoteRPS();
  EXPECT_EQ(NFSeTeste::Erro([&] { e.Executar(s); }),
            "A funcionalidade [Enviar Lote] não foi disponibilizada pelo provedor: WebISSv2");
}

TEST(NFSeEnviarLoteRPS, FormasDoLotePorProvedor) {
  struct Caso {
    const char* provedor;
    int notas;
    // An entry starting with "soap:" is searched in the envelope without that prefix, and when
    // expected must also end the SOAP action. Other entries are searched in the data part.
    std::vector<std::string> tem, naoTem;  // in the data part, or in the envelope and action when "soap:"
    int municipio = NFSeTeste::kCodigo;
  };
  // The namespace as the provider's file gives it, with the production host, which must not
  // survive in homologation.
  const std::string tinus = " xmlns=\"http://prod.example.test/nfse.xsd\"";
  // EL carries the batch as escaped text inside arquivo. Thema uses the limited operation for 3
  // RPS and the ordinary one for 4. Tinus keeps the root in 2403251 and sends Arg in the other two
  // municipalities.
  const Caso casos[] = {
      {"EL", 1, {"<identificacaoPrestador>11222333000181</identificacaoPrestador><hashIdentificador>H-1"
                 "</hashIdentificador><arquivo>&lt;"}, {"<arquivo><"}},
      {"Thema", 3, {"soap:recepcionarLoteRpsLimitado"}, {}},
      {"Thema", 4, {"soap:recepcionarLoteRps"}, {"soap:recepcionarLoteRpsLimitado"}},
      {"DSFSJC", 1, {"http:/www.abrasf.org.br/nfse.xsd"}, {"http://www.abrasf.org.br/nfse.xsd"}},
      {"Tinus", 1, {"<EnviarLoteRpsEnvio", "homol.example.test"}, {"<Arg", "prod.example.test"}, 2403251},
      {"Tinus", 1, {"<Arg"}, {"EnviarLoteRpsEnvio", tinus}, 2407104},
      {"Tinus", 1, {"<Arg xmlns=\"http://homol.example.test/nfse.xsd\""}, {"EnviarLoteRpsEnvio"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.provedor) + " " + std::to_string(c.notas) + " " + std::to_string(c.municipio));
    TProvedorAbrasf2 p("https://127.0.0.1:1");
    p.Linhas["SoapAction"] = "Recepcionar=http://ns.example.test/recepcionarLoteRps\n"
                             "HostProducao=prod.example.test\nHostHomologacao=homol.example.test\n";
    // The operation's name appears in the envelope text, so a rename has to change it here as well
    // as in the action.
    p.Linhas["Recepcionar"] = "Texto1=<Envelope><recepcionarLoteRps>%DadosMsg%</recepcionarLoteRps></Envelope>\n";
    p.Linhas["XML"] = "NameSpace=http://prod.example.test/nfse.xsd\n";
    // DSFSJC's row looks for the ABRASF namespace, which the NameSpace line of the XML block would
    // replace.
    if (std::string(c.provedor) == "DSFSJC") p.Linhas.erase("XML");
    TCenario k(c.provedor, p.Texto());
    // Another municipality needs its own section naming the provider. The files are rewritten and
    // loaded again before the RPS are filled in.
    if (c.municipio != NFSeTeste::kCodigo) {
      NFSeTeste::EscreverArquivos(k.pasta.Path(), c.provedor, p.Texto(),
                                   "[" + std::to_string(c.municipio) + "]\r\nProvedor=" + c.provedor + "\r\n");
      NFSeTeste::Carregar(*k.c, k.pasta.Path(), c.municipio);
    }
    Rps(k.c->NotasFiscais().Items(0), "1", 100);
    for (int i = 1; i < c.notas; ++i) Rps(k.c->NotasFiscais().Add(), std::to_string(i + 1), 100);
    TSoDados<TNFSeEnviarLoteRPS> s(*k.c);
    s.qMaxRps = 50;
    // No session is opened here, so the identifier that EL's batch carries is set by hand.
    s.HashIdent = "H-1";
    const std::string dados = s.Montar();
    for (const std::string& t : c.tem) {
      if (t.rfind("soap:", 0) == 0) {
        // The closing bracket matters: recepcionarLoteRps is the start of
        // recepcionarLoteRpsLimitado, and without it the 4 RPS row would accept the limited name.
        EXPECT_NE(s.DadosEnvelope.find(t.substr(5) + ">"), std::string::npos) << s.DadosEnvelope;
        EXPECT_EQ(s.SoapAction, "http://ns.example.test/" + t.substr(5));
      } else {
        EXPECT_NE(dados.find(t), std::string::npos) << t << "\n" << dados;
      }
    }
    for (const std::string& t : c.naoTem) {
      if (t.rfind("soap:", 0) == 0) EXPECT_EQ(s.DadosEnvelope.find(t.substr(5)), std::string::npos);
      else EXPECT_EQ(dados.find(t), std::string::npos) << t << "\n" << dados;
    }
  }
}

TEST(NFSeGerarNFSe, LimitesPorProvedor) {
  struct Caso {
    const char* provedor;
    int notas;
    std::string erro;
  };
  // The limit depends on the provider: 1 for Ginfes, 3 for WebISS. The message for an empty list
  // says "componente" here, where the batch sends say "Lote".
  const Caso casos[] = {
      {"Ginfes", 2, "ERRO: Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2"},
      {"WebISS", 4, "ERRO: Conjunto de RPS transmitidos (máximo de 3 RPS) excedido. Quantidade atual: 4"},
      {"Ginfes", 0, "ERRO: Nenhum RPS adicionado ao componente"},
  };
  for (const Caso& c : casos) {
    // The brackets make the first sum involve a std::string; two character pointers cannot be
    // added.
    SCOPED_TRACE(c.provedor + (" " + std::to_string(c.notas)));
    TEnvio e(c.provedor, {});
    // The scenario starts with one RPS, so the list is emptied to get the exact count, zero
    // included.
    e.Notas().Clear();
    for (int i = 0; i < c.notas; ++i) Rps(e.Notas().Add(), std::to_string(i + 1), 100);
    EXPECT_EQ(NFSeTeste::Erro([&] { e.Ws().Gera(1, 1); }), c.erro);
    EXPECT_TRUE(e.Pedidos().empty());
  }
}

TEST(NFSeGerarNFSe, CentiEmHomologacaoGeraAsNotas) {
  const std::string acao = "http://nfse.abrasf.org.br/GerarNfseHomologacao";
  // The answer is registered under the homologation action alone, so a request with the ordinary
  // name would find none.
  TEnvio e("Centi", {{acao, RespostaSoap(ReadFile(kRespostas / "abrasf_v2_sincrono.xml"))}});
  // The files are named by the first argument, the RPS number 12.
  ASSERT_TRUE(e.k.c->Gerar(12, 3));
  EXPECT_EQ(e.Notas().Items(0).NFSe().Numero, "45");
  ASSERT_EQ(e.Pedidos().size(), 1u);
  // The wrapping operation takes the homologation name, while the data inside keeps its usual
  // GerarNfseEnvio root.
  EXPECT_NE(e.Pedidos()[0].Corpo.find("<GerarNfseHomologacao>"), std::string::npos) << e.Pedidos()[0].Corpo;
  EXPECT_NE(e.Pedidos()[0].Corpo.find("<GerarNfseEnvio"), std::string::npos) << e.Pedidos()[0].Corpo;
  EXPECT_TRUE(fs::exists(e.k.Salvo("12-ger-nfse.xml")));
  EXPECT_TRUE(fs::exists(e.k.Salvo("12-lista-nfse.xml")));

  // In production both names stay.
  TEnvio p("Centi", {}, [](TProvedorAbrasf2& t) { t.Linhas["URL_P"] = "GerarNFSe=" + t.Url + "/GerarNFSe\n"; });
  // Production reads its addresses from the URL_P section, which is why the provider file above
  // gets one. The request is built but not posted.
  p.k.c->Configuracoes().WebServices().Ambiente = TDFeTipoAmbiente::taProducao;
  TSoDados<TNFSeGerarNFSe> s(*p.k.c);
  s.NumeroRps = "12";
  s.Montar();
  EXPECT_EQ(s.DadosEnvelope.find("GerarNfseHomologacao"), std::string::npos);
}

TEST(NFSeEnviarSincrono, LoteAssinadoValidoNoEsquemaEVerificadoPeloXmlsec) {
  const auto& icp = NFSeTeste::Icp();
  TEnvio e("WebISSv2", {{kSincrono, RespostaSoap(Recibo("EnviarLoteRpsSincronoResposta", "<Protocolo>P-1</Protocolo>"))}},
           [](TProvedorAbrasf2& t) {
             // Signs both the single RPS and the batch, which gives the two kinds of signature
             // checked at the end.
             t.Linhas["Assinar"] = "RPS=1\nLote=1\n";
             // The batch is checked against the ABRASF 2.02 schema before it goes.
             t.Linhas["Schemas"] = "Validar=1\nServicoEnviarSincrono=nfse.xsd\n";
             t.Linhas["XML"] = "VersaoDados=2.02\n";
           });
  e.k.c->Configuracoes().Arquivos().SetPathSchemas(kSchemas.string());
  // With two RPS the check can aim at the second one, whose signature is the harder to keep valid
  // once it is placed in the batch.
  e.MaisRps(1);
  // The RPS are signed here and the service is run directly. The fixture's Executar would generate
  // them again unsigned.
  e.Notas().Assinar(true);
  TNFSeServicoWS& s = e.Ws().EnviarSincrono();
  s.NumeroLote = "7";
  // Success also means that the signed batch passed the schema, since validation comes before the
  // post.
  ASSERT_TRUE(s.Executar()) << s.Msg;
  const fs::path lote = e.k.Salvo("7-env-lotS.xml");
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  // Each pair gives the element whose Id is signed and the path to its signature. The brackets
  // around the second path make [2] count over the whole document; without them it would mean the
  // second signature inside one Rps.
  for (const auto& [id, xpath] :
       {std::pair<std::string, std::string>{ns + ":LoteRps", "/*/*[local-name()='Signature']"},
        {ns + ":InfDeclaracaoPrestacaoServico", "(//*[local-name()='Rps']/*[local-name()='Signature'])[2]"}}) {
    SCOPED_TRACE(id);
    std::string saida;
    // The saved file is checked, so the saving must not change a character that the signatures
    // cover.
    EXPECT_EQ(tv::testing::ExecutarPrograma({"xmlsec1", "--verify", "--trusted-pem", icp.Ca.string(), "--id-attr:Id",
                                             id, "--node-xpath", xpath, lote.string()},
                                            saida),
              0)
        << saida << ReadFile(lote);
  }
}

// A batch the schema refuses is not sent, and the failure names the batch
// number the send was given.
TEST(NFSeEnviarSincrono, LoteRecusadoPeloEsquemaNomeiaOLote) {
  tv::testing::TTempFolder esquemas;
  // A well-formed schema that declares only the element Outro, so no batch root can match it.
  tv::testing::WriteFile(esquemas / "nfse.xsd",
                         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                         "<xs:element name=\"Outro\"/></xs:schema>");
  TEnvio e("WebISSv2", {}, [](TProvedorAbrasf2& t) {
    t.Linhas["Schemas"] = "Validar=1\nServicoEnviarSincrono=nfse.xsd\n";
  });
  e.k.c->Configuracoes().Arquivos().SetPathSchemas(esquemas.Path().string());
  const std::string erro = NFSeTeste::Erro([&] { e.k.c->EnviarSincrono("7"); });
  // Only the first line is fixed; the validator's own text follows it.
  EXPECT_EQ(erro.rfind("Falha na validação dos dados do lote: 7\r\n", 0), 0u) << erro;
  // The list already has the number when validation fails, which is how the message can name batch
  // 7.
  EXPECT_EQ(e.k.c->NotasFiscais().NumeroLote, "7");
  EXPECT_TRUE(e.provedor.servidor.Requisicoes().empty());
}

TEST(NFSeEnviarSincrono, ActconAssinaEEnviaComoLote) {
  TCenario k("Actcon", TProvedorAbrasf2("https://127.0.0.1:1").Texto());
  Rps(k.c->NotasFiscais().Items(0), "1", 100);
  TSoDados<TNFSeEnviarSincrono> s(*k.c);
  const std::string dados = s.Montar();
  // Actcon's synchronous service builds its request under the ordinary batch root, and the
  // synchronous name must not appear anywhere in the data.
  EXPECT_NE(dados.find("<EnviarLoteRpsEnvio"), std::string::npos) << dados;
  EXPECT_EQ(dados.find("EnviarLoteRpsSincronoEnvio"), std::string::npos) << dados;
  // The group name must agree with the root that was written, or later steps would look for an
  // element that is not there.
  EXPECT_EQ(s.TagGrupo, "EnviarLoteRpsEnvio");
}

TEST(NFSeGerarNFSe, FormasDosDadosPorProvedor) {
  // iiBrasilv2: the integrity digest of the RPS texts follows them.
  TCenario ii("iiBrasilv2", TProvedorAbrasf2("https://127.0.0.1:1").Texto());
  Rps(ii.c->NotasFiscais().Items(0), "1", 100);
  TSoDados<TNFSeGerarNFSe> g(*ii.c);
  const std::string dados = g.Montar();
  // The length is asserted first, so that an empty digest cannot satisfy the comparisons below.
  ASSERT_EQ(g.Integridade.size(), 128u);
  // vNotas already has the Integridade element at its end, so the digest is computed again over
  // the text before it. Including the element would make the digest cover itself.
  EXPECT_EQ(g.Integridade, ii.c->GerarIntegridade(g.vNotas.substr(0, g.vNotas.find("<Integridade>"))));
  EXPECT_NE(dados.find("</Rps><Integridade>" + g.Integridade + "</Integridade>"), std::string::npos) << dados;

  // IPM builds its form even without an envelope text.
  TProvedorAbrasf2 p("https://127.0.0.1:1");
  // An empty Texto1 is how a provider's file says that it has no envelope for the generation.
  p.Linhas["Gerar"] = "Texto1=\n";
  TCenario ipm("IPM", p.Texto());
  Rps(ipm.c->NotasFiscais().Items(0), "1", 100);
  TSoDados<TNFSeGerarNFSe> i(*ipm.c);
  // "(nada)" is what Erro gives when the call throws nothing, so this line states that IPM builds
  // its data without an error.
  EXPECT_EQ(NFSeTeste::Erro([&] { i.Montar(); }), "(nada)");
  EXPECT_TRUE(i.DadosEnvelope.empty());
  // Any other provider without it has no generation.
  TCenario sem("WebISSv2", p.Texto());
  Rps(sem.c->NotasFiscais().Items(0), "1", 100);
  TSoDados<TNFSeGerarNFSe> w(*sem.c);
  // The same file that serves IPM stops WebISSv2, which shows that the exception is tied to the
  // provider and not to the text.
  EXPECT_EQ(NFSeTeste::Erro([&] { w.Montar(); }),
            "A funcionalidade [Gerar NFSe] não foi disponibilizada pelo provedor: WebISSv2");
}

TEST(NFSeGerarNFSe, AssinaturaDoLoteNoFimDoUltimoRps) {
  // LoteGerar turns on the signature of the generation request, a setting separate from the Lote
  // one used for batches.
  TEnvio e("Bethav2", {}, [](TProvedorAbrasf2& t) { t.Linhas["Assinar"] = "LoteGerar=1\n"; });
  TSoDados<TNFSeGerarNFSe> g(*e.k.c);
  g.NumeroRps = "12";
  const std::string dados = g.Montar();
  // The signature goes inside the last Rps, just before its closing tag, and not beside it under
  // the root.
  EXPECT_NE(dados.find("</Signature></Rps></GerarNfseEnvio>"), std::string::npos) << dados;
  const fs::path f = e.k.pasta / "gerar.xml";
  // xmlsec1 reads from a file and Montar saves none, so the text is written exactly as it was
  // built.
  tv::testing::WriteFile(f, dados);
  std::string saida;
  EXPECT_EQ(tv::testing::ExecutarPrograma(
                {"xmlsec1", "--verify", "--trusted-pem", NFSeTeste::Icp().Ca.string(), f.string()}, saida),
            0)
      << saida << dados;
}
