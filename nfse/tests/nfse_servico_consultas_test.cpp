// The query operations against a loopback HTTPS provider with canned
// answers: the batch situation's repetitions and waits (through the
// facade's injected wait), its final judgement, the batch content and the
// NFS-e queries with their saved files and the invoice list they update;
// the data parts by provider through a recording transport.
#include "nfse/servicos/nfse_servico_consultar_lote.h"
#include "nfse/servicos/nfse_servico_situacao_lote.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <vector>

#include "helpers/date_time.h"
#include "nfse/base/nfse_notas_fiscais.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse_readers/nfse_ret_nfse.h"

namespace fs = std::filesystem;
using namespace NFSeTeste;
using tv::testing::ReadFile;

namespace {

// The data folder comes from a macro that the build must define.
const fs::path kRespostas = fs::path(NFSE_DADOS_TESTE) / "respostas";

// `mensagem` is the message's code, with fixed text and correction; when it is empty the message
// list is left out. An empty `situacao` still writes its element, as the message tests need.
std::string Situacao(const std::string& situacao, const std::string& mensagem = {}) {
  std::string m;
  if (!mensagem.empty())
    m = "<ListaMensagemRetorno><MensagemRetorno><Codigo>" + mensagem +
        "</Codigo><Mensagem>Lote com problema</Mensagem><Correcao>Reenvie</Correcao></MensagemRetorno>"
        "</ListaMensagemRetorno>";
  return "<ConsultarSituacaoLoteRpsResposta xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><NumeroLote>7</NumeroLote>"
         "<Situacao>" + situacao + "</Situacao>" + m + "</ConsultarSituacaoLoteRpsResposta>";
}

// The NFS-e list of the answer fixture under another answer element.
std::string ListaNFSe(const std::string& raiz) {
  // The fixture's answer element is renamed and whatever stands before it is cut off, so that the
  // rest can go inside a SOAP body. If the fixture no longer had that name, find would give npos
  // and substr would throw, instead of an unrelated answer being served.
  std::string t = ReadFile(kRespostas / "abrasf_v2_sincrono.xml");
  t = ZAVaUtil::SubstituirTodas(t, "EnviarLoteRpsSincronoResposta", raiz);
  return t.substr(t.find("<" + raiz));
}

// The situation reader needs the answer element itself, so the situation's
// answer group is the whole "outputXML".
std::string SemGrupoSituacao(const std::string& texto) {
  // The replacement works on the exact line of the provider text; if that line were written
  // differently, the text would come back unchanged.
  return ZAVaUtil::SubstituirTodas(texto, "ConsSit=ConsultarSituacaoLoteRpsResposta\n", "ConsSit=\n");
}

// A provider that gives its answers in turn, the last one from then on.
struct TProvedorEmSequencia {
  TConfianca confianca;
  std::vector<tv::testing::TRespostaTeste> respostas;
  std::atomic<int> chamadas{0};
  // Declared last because its handler uses the answers and the counter: they exist before the
  // server starts and outlive it on destruction. The handler also captures `this`, so the object
  // must stay where it was built.
  tv::testing::TServidorHttpsTeste servidor;

  explicit TProvedorEmSequencia(std::vector<tv::testing::TRespostaTeste> r)
      : respostas(std::move(r)),
        servidor(Icp().Servidor.Crt, Icp().Servidor.Key, [this](const tv::testing::TRequisicaoTeste&) {
          // With two answers, calls 0, 1 and 2 get answers 0, 1 and 1. The list must hold at least
          // one answer, or size() - 1 wraps around.
          const size_t i = static_cast<size_t>(chamadas++);
          return respostas[std::min(i, respostas.size() - 1)];
        }) {}
  std::string Texto() const { return SemGrupoSituacao(TProvedorAbrasf2(servidor.Base("127.0.0.1")).Texto()); }
};

// The waits the component asked for, and its status during each.
struct TEsperas {
  // Both lists grow together, so status[i] belongs to the wait ms[i].
  std::vector<uint32_t> ms;
  std::vector<TStatusZAVaNFSe> status;
  explicit TEsperas(TZAVaNFSe& c) {
    // The replacement returns at once, so the tests spend no real time waiting. It keeps a pointer
    // to this object, which must therefore live as long as the component makes calls.
    c.WebServices().Aguardar = [this, &c](uint32_t t) {
      ms.push_back(t);
      status.push_back(c.Status());
    };
  }
};

// Cuts the final \r\n and returns what follows the one before it: "a\r\nb\r\n" gives "b". The text
// must have at least two lines and end in \r\n.
std::string UltimaLinha(const std::string& s) {
  const std::string semFim = s.substr(0, s.size() - 2);
  return semFim.substr(semFim.rfind("\r\n") + 2);
}

// A component whose calls go to a recording transport answering `resposta`.
struct TGravado {
  std::vector<std::string> envelopes;
  TCenario k;
  TGravado(const std::string& provedor, const std::string& texto, const std::string& resposta = {})
      : k(provedor, texto) {
    // The callback takes the place of the network: it keeps the envelope, gives the canned answer
    // and reports HTTP 200. By default that answer is empty, so reading it may raise after the
    // request has been recorded.
    k.c->OnTransmit = [this, resposta](const std::string& dados, const std::string&, const std::string&,
                                       const std::string&, std::string& r, int& http, int&) {
      envelopes.push_back(dados);
      r = resposta;
      http = 200;
    };
  }
};

// Used with TGravado, whose transport never opens this address.
std::string TextoPadrao() { return SemGrupoSituacao(TProvedorAbrasf2("https://127.0.0.1:9").Texto()); }

}  // namespace

TEST(ConsultarSituacaoLoteRPS, RepeteEnquantoAguardaComEsperasDeAoMenosUmSegundo) {
  struct TCaso {
    // `aguardar` is the wait before the first call and `intervalo` the one before each repetition,
    // both in milliseconds.
    uint32_t aguardar, intervalo;
    int tentativas;
    std::vector<std::string> situacoes;
    int chamadas;
    std::vector<uint32_t> esperas;
    std::string linha;
  };
  // In the first case the interval of 500 is raised to 1000, and a first wait of 0 is still asked
  // for. In the second, 2 tries allow two repetitions after the first call, so 3 calls. In the
  // third, "Erro" ends the query at once although 5 tries were allowed.
  const TCaso casos[] = {
      {0, 500, 5, {"2", "2", "4"}, 3, {0, 1000, 1000}, "Situação...... : 4-Lote Processado com Sucesso."},
      // Still waiting when the tries run out: judged as it stands.
      {300, 2500, 2, {"2"}, 3, {300, 2500, 2500}, "Situação...... : 2-Lote não Processado."},
      {0, 1000, 5, {"Erro"}, 1, {0}, "Situação...... : Erro-Lote não Recebido."},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.linha);
    std::vector<tv::testing::TRespostaTeste> respostas;
    for (const std::string& s : caso.situacoes) respostas.push_back(RespostaSoap(Situacao(s)));
    TProvedorEmSequencia p(respostas);
    TCenario k("WebISSv2", p.Texto());
    TWebServicesConf& ws = k.c->Configuracoes().WebServices();
    ws.AguardarConsultaRet = caso.aguardar;
    ws.SetIntervaloTentativas(caso.intervalo);
    ws.SetTentativas(caso.tentativas);
    // Installed before the query, since the first wait comes ahead of the first call.
    TEsperas esperas(*k.c);
    auto& s = static_cast<TNFSeConsultarSituacaoLoteRPS&>(k.c->WebServices().ConsSitLoteRPS());

    // True in all three cases: a plain situation is an answer even when it is 2 or "Erro". Only
    // messages make the query fail, as the next test shows.
    ASSERT_TRUE(k.c->WebServices().ConsultaSituacao("12.3-4", "7"));
    EXPECT_EQ(p.chamadas, caso.chamadas);
    EXPECT_EQ(esperas.ms, caso.esperas);
    // The first wait comes before any call; between calls the component is idle.
    for (size_t i = 1; i < esperas.status.size(); ++i) EXPECT_EQ(esperas.status[i], TStatusZAVaNFSe::stNFSeIdle);
    EXPECT_EQ(k.c->Status(), TStatusZAVaNFSe::stNFSeIdle);
    EXPECT_EQ(UltimaLinha(s.aMsg), caso.linha);
    // rfind with position 0 matches only at the start, so this checks how the text begins.
    EXPECT_EQ(s.aMsg.rfind("Método........ : Consultar Situação do Lote\r\nNumero do Lote : 7\r\n", 0), 0u);
    // The last situation received is also written to the loaded invoice.
    EXPECT_EQ(k.c->NotasFiscais().Items(0).NFSe().Situacao, caso.situacoes.back());
    // The situation keeps the protocol as it is in its file names.
    EXPECT_NE(p.servidor.Requisicoes().back().Corpo.find("<Protocolo>12.3-4</Protocolo>"), std::string::npos);
    EXPECT_TRUE(fs::exists(k.Salvo("12.3-4-con-sit.xml")));
    EXPECT_TRUE(fs::exists(k.Salvo("12.3-4-sit.xml")));
  }
}

TEST(ConsultarSituacaoLoteRPS, MensagensEncerramSemRepetirSalvoE92EFalhaDeTransmissaoChegaAoChamador) {
  {
    // E92 means the batch is still being processed: asked again.
    TProvedorEmSequencia p({RespostaSoap(Situacao("", "E92")), RespostaSoap(Situacao("4"))});
    TCenario k("WebISSv2", p.Texto());
    TEsperas esperas(*k.c);
    EXPECT_TRUE(k.c->WebServices().ConsultaSituacao("P", "7"));
    // The first answer has an empty situation, so the repetition is due to the message code alone.
    EXPECT_EQ(p.chamadas, 2);
  }
  {
    TProvedorEmSequencia p({RespostaSoap(Situacao("", "E10"))});
    TCenario k("WebISSv2", p.Texto());
    TEsperas esperas(*k.c);
    auto& s = static_cast<TNFSeConsultarSituacaoLoteRPS&>(k.c->WebServices().ConsSitLoteRPS());
    s.Protocolo = "P";
    EXPECT_FALSE(s.Executar());
    EXPECT_EQ(p.chamadas, 1);
    // The answer's situation was empty; the service sets "Erro" itself because of the message. The
    // invoice does not receive it, as the check further down shows.
    EXPECT_EQ(s.Situacao, "Erro");
    EXPECT_EQ(s.Msg, "Lote com problema\r\nReenvie\r\n");
    EXPECT_NE(s.aMsg.find("Código Erro : E10\r\n"), std::string::npos);
    EXPECT_EQ(k.c->NotasFiscais().Items(0).NFSe().Situacao, "");
    // The facade raises with the message.
    EXPECT_EQ(Erro([&] { k.c->WebServices().ConsultaSituacao("P", "7"); }), s.Msg);
  }
  {
    // The first answer asks for a repetition, and that repetition meets an HTTP 500.
    TProvedorEmSequencia p({RespostaSoap(Situacao("2")), {500, "falhou", "text/plain"}});
    TCenario k("WebISSv2", p.Texto());
    TEsperas esperas(*k.c);
    // Any error will do here; its text is not checked.
    EXPECT_NE(Erro([&] { k.c->WebServices().ConsultaSituacao("P", "7"); }), "(nada)");
    // The failed transmission is not tried again, though the situation 2 before it was, and the
    // status still returns to idle after the exception.
    EXPECT_EQ(p.chamadas, 2);
    EXPECT_EQ(k.c->Status(), TStatusZAVaNFSe::stNFSeIdle);
  }
}

TEST(ConsultarSituacaoLoteRPS, DadosPorProvedor) {
  {
    // Publica takes the protocol behind the signature.
    TProvedorAbrasf2 prov("https://127.0.0.1:9");
    // Turns on the signature of this query, without which there would be no Signature element for
    // the protocol to follow.
    prov.Extra = "[Assinar]\nConsSit=1\n";
    TGravado g("Publica", SemGrupoSituacao(prov.Texto()), Situacao("4"));
    auto& s = g.k.c->WebServices().ConsSitLoteRPS();
    s.Protocolo = "P77";
    s.Executar();
    ASSERT_EQ(g.envelopes.size(), 1u);
    const std::string& d = s.DadosMsg;
    EXPECT_NE(d.find("</Signature><Protocolo>P77</Protocolo></ConsultarSituacaoLoteRpsEnvio>"), std::string::npos) << d;
    // The first and the last occurrence are the same one, so the protocol is not also written in
    // its usual place.
    EXPECT_EQ(d.find("<Protocolo>P77</Protocolo>"), d.rfind("<Protocolo>P77</Protocolo>"));
  }
  {
    // This provider text has an address and a SOAP action but no envelope for the operation.
    TGravado g("WebISSv2", "[URL_H]\nConsultaSitLoteRPS=https://127.0.0.1:9/\n[SoapAction]\nConsSit=a\n");
    EXPECT_EQ(Erro([&] { g.k.c->WebServices().ConsultaSituacao("P", "7"); }),
              "A funcionalidade [Consultar Situação do Lote] não foi disponibilizada pelo provedor: WebISSv2");
    // The refusal comes before the transport is called.
    EXPECT_TRUE(g.envelopes.empty());
  }
}

TEST(ConsultarLoteRPS, GravaSobOProtocoloLimpoEAplicaAsNotas) {
  TProvedorEmSequencia p({RespostaSoap(ListaNFSe("ConsultarLoteRpsResposta"))});
  TCenario k("WebISSv2", p.Texto());
  // The list is emptied so that it holds just one invoice, with the number and series of an RPS in
  // the fixture.
  k.c->NotasFiscais().Clear();
  NotaFiscal& n = k.c->NotasFiscais().Add();
  n.NFSe().IdentificacaoRps.Numero = "12";
  n.NFSe().IdentificacaoRps.Serie = "A";
  ASSERT_TRUE(k.c->WebServices().ConsultaLoteRps("31", "12.3-4/5"));
  auto& s = static_cast<TNFSeConsultarLoteRPS&>(k.c->WebServices().ConsLote());
  // The invoice is filled in place, and the reference is still used after the list has grown, so
  // the test relies on invoices keeping their address.
  EXPECT_EQ(n.NFSe().Numero, "45");
  // One note of the answer matched RPS 12 series A; the other had no invoice and was added.
  EXPECT_EQ(k.c->NotasFiscais().Count(), 2);
  ASSERT_NE(s.RetornoNFSe, nullptr);
  EXPECT_EQ(s.Situacao, s.RetornoNFSe->Situacao);
  EXPECT_EQ(n.NFSe().Situacao, s.Situacao);
  // File names take only the digits of the protocol, 12.3-4/5 becoming 12345, as the slash would
  // otherwise split the path. The situation query above keeps the punctuation, and the request
  // below still carries the protocol as given.
  EXPECT_TRUE(fs::exists(k.Salvo("12345-con-lot.xml")));
  EXPECT_TRUE(fs::exists(k.Salvo("12345-lista-nfse.xml")));
  const std::string corpo = p.servidor.Requisicoes().back().Corpo;
  EXPECT_NE(corpo.find("<Protocolo>12.3-4/5</Protocolo>"), std::string::npos) << corpo;
}

TEST(ConsultarLoteRPS, DadosPorProvedor) {
  {
    TGravado g("NFSeBrasil", TextoPadrao());
    auto& s = g.k.c->WebServices().ConsLote();
    s.Protocolo = "PROT-1";
    s.Executar();
    // The data for this provider is the bare protocol, with no XML around it.
    EXPECT_EQ(s.DadosMsg, "PROT-1");
  }
  // Without an envelope IPM still sends; any other provider refuses.
  const std::string semEnvelope = "[URL_H]\nConsultaLoteRPS=https://127.0.0.1:9/\n[SoapAction]\nConsLote=a\n";
  for (const auto& [provedor, erro] :
       {std::pair<std::string, std::string>{"IPM", ""},
        {"WebISSv2", "A funcionalidade [Consultar Lote] não foi disponibilizada pelo provedor: WebISSv2"}}) {
    SCOPED_TRACE(provedor);
    TGravado g(provedor, semEnvelope);
    auto& s = g.k.c->WebServices().ConsLote();
    s.Protocolo = "P";
    // The recording transport answers with an empty text, so IPM may still raise after sending;
    // only the number of envelopes is checked for it.
    const std::string e = Erro([&] { s.Executar(); });
    if (erro.empty()) {
      EXPECT_EQ(g.envelopes.size(), 1u) << e;
    } else {
      EXPECT_EQ(e, erro);
      EXPECT_TRUE(g.envelopes.empty());
    }
  }
}

TEST(ConsultarNFSeRPS, PreencheANotaEGravaSobNumeroESerie) {
  TProvedorEmSequencia p({RespostaSoap(ListaNFSe("ConsultarNfseRpsResposta"))});
  TCenario k("WebISSv2", p.Texto());
  NotaFiscal& n = k.c->NotasFiscais().Items(0);
  // Number and series together must equal those of the answer for the invoice to be filled.
  n.NFSe().IdentificacaoRps.Numero = "12";
  n.NFSe().IdentificacaoRps.Serie = "A";
  ASSERT_TRUE(k.c->WebServices().ConsultaNFSeporRps("12", "A", "1", "", 0));
  EXPECT_EQ(n.NFSe().Numero, "45");
  EXPECT_EQ(n.NFSe().CodigoVerificacao, "AB12");
  EXPECT_TRUE(n.Confirmada);
  // The file name joins number and series, 12 and A.
  EXPECT_TRUE(fs::exists(k.Salvo("12A-con-nfse-rps.xml")));
  EXPECT_TRUE(fs::exists(k.Salvo("12A-comp-nfse.xml")));
  const std::string corpo = p.servidor.Requisicoes().back().Corpo;
  EXPECT_NE(corpo.find("<Numero>12</Numero>"), std::string::npos) << corpo;
  EXPECT_NE(corpo.find("<Serie>A</Serie>"), std::string::npos);
  EXPECT_EQ(k.c->Status(), TStatusZAVaNFSe::stNFSeIdle);
}

TEST(ConsultarNFSeRPS, ListasDeNotasDosProvedoresDSF) {
  struct TCaso {
    std::string provedor;
    bool comNumero;
    std::string contem, naoContem;
  };
  // The first invoice decides the kind of list for all of them: once it has an NFS-e number no RPS
  // is listed, although the second has only an RPS number. In the RPS list, CTA and Siat write the
  // series 99 and IssDSF leaves it out.
  const TCaso casos[] = {
      // The first invoice has an NFS-e: asked by NFS-e, the one without is skipped.
      {"CTA", true,
       "<NotaConsulta><Nota Id=\"nota:45\"><InscricaoMunicipalPrestador>123</InscricaoMunicipalPrestador>"
       "<NumeroNota>45</NumeroNota><CodigoVerificacao>AB12</CodigoVerificacao></Nota></NotaConsulta>",
       "rps:"},
      {"CTA", false,
       "<RPSConsulta><RPS Id=\"rps:12\"><InscricaoMunicipalPrestador>456</InscricaoMunicipalPrestador>"
       "<NumeroRPS>12</NumeroRPS><SeriePrestacao>99</SeriePrestacao></RPS><RPS Id=\"rps:13\">",
       "nota:"},
      {"Siat", false, "<SeriePrestacao>99</SeriePrestacao>", "nota:"},
      {"IssDSF", false, "<RPS Id=\"rps:12\">", "<SeriePrestacao>99</SeriePrestacao>"},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.provedor + (caso.comNumero ? " nota" : " rps"));
    TGravado g(caso.provedor, TextoPadrao());
    TNotasFiscais& notas = g.k.c->NotasFiscais();
    notas.Clear();
    for (const char* rps : {"12", "13"}) {
      TNFSe& n = notas.Add().NFSe();
      n.IdentificacaoRps.Numero = rps;
      // Differs from the 123 expected in the note list, which shows that the two lists take the
      // registration from different places: the RPS list uses the invoice's own.
      n.Prestador.InscricaoMunicipal = "456";
    }
    notas.Add();  // neither number: never listed
    if (caso.comNumero) {
      notas.Items(0).NFSe().Numero = "45";
      notas.Items(0).NFSe().CodigoVerificacao = "AB12";
    }
    auto& s = g.k.c->WebServices().ConsNFSeRps();
    s.NumeroRps = "12";
    // An error raised on the empty answer does not matter here, as the request data is already in
    // DadosMsg.
    Erro([&] { s.Executar(); });
    EXPECT_NE(s.DadosMsg.find(caso.contem), std::string::npos) << s.DadosMsg;
    EXPECT_EQ(s.DadosMsg.find(caso.naoContem), std::string::npos) << s.DadosMsg;
    // An invoice without a number must not turn into a note with an empty identifier.
    EXPECT_EQ(s.DadosMsg.find("Id=\"nota:\""), std::string::npos);
  }
}

TEST(ConsultarNFSeRPS, ListaVaziaPorProvedor) {
  for (const char* provedor : {"IssDSF", "Governa", "Siat", "SigIss", "Giap", "CTA"}) {
    SCOPED_TRACE(provedor);
    TGravado g(provedor, TextoPadrao());
    // NumeroRps is set below, yet five of these six providers still need a loaded invoice.
    g.k.c->NotasFiscais().Clear();
    auto& s = g.k.c->WebServices().ConsNFSeRps();
    s.NumeroRps = "12";
    const std::string e = Erro([&] { s.Executar(); });
    if (std::string(provedor) == "CTA") {
      EXPECT_EQ(g.envelopes.size(), 1u) << e;
      // CTA sends its request even so, with an empty list.
      EXPECT_EQ(s.vNotas, "");
    } else {
      EXPECT_EQ(e, "ERRO: Nenhum RPS carregado ao componente");
      EXPECT_TRUE(g.envelopes.empty());
    }
  }
}

TEST(ConsultarNFSeRPS, DadosPorProvedor) {
  {
    TGravado g("iiBrasilv2", TextoPadrao());
    auto& s = g.k.c->WebServices().ConsNFSeRps();
    s.NumeroRps = "12";
    Erro([&] { s.Executar(); });
    // Only the length of the value is checked, then its place: directly before the closing tag
    // held in TagF.
    ASSERT_EQ(s.Integridade.size(), 128u);
    EXPECT_NE(s.DadosMsg.find("<Integridade>" + s.Integridade + "</Integridade>" + s.TagF), std::string::npos)
        << s.DadosMsg;
  }
  {
    TGravado g("NFSeBrasil", TextoPadrao());
    auto& s = g.k.c->WebServices().ConsNFSeRps();
    s.NumeroRps = "12";
    Erro([&] { s.Executar(); });
    // As in the batch query, this provider gets the bare value, here the RPS number.
    EXPECT_EQ(s.DadosMsg, "12");
  }
  {
    // SigIss: the first invoice's provider, its password kept out of the alerts.
    TGravado g("SigIss", TextoPadrao());
    TNFSe& n = g.k.c->NotasFiscais().Items(0).NFSe();
    n.Prestador.Usuario = 321;
    // Written with punctuation to show that the request takes only the digits, 11222333000181.
    n.Prestador.Cnpj = "11.222.333/0001-81";
    n.Numero = "45";
    auto& s = g.k.c->WebServices().ConsNFSeRps();
    Erro([&] { s.Executar(); });
    EXPECT_NE(s.vNotas.find("<DadosPrestador><ccm>321</ccm><cnpj>11222333000181</cnpj><senha>" + kSenhaPrestador +
                            "</senha></DadosPrestador><nota>45</nota>"),
              std::string::npos)
        << s.vNotas;
  }
}

TEST(ConsultarNFSe, GravaSobAsDatasEDadosPorProvedor) {
  {
    TProvedorEmSequencia p({RespostaSoap(ListaNFSe("ConsultarNfseServicoPrestadoResposta"))});
    TCenario k("WebISSv2", p.Texto());
    // Without dates both are day 0, 30 December 1899.
    EXPECT_TRUE(k.c->WebServices().ConsultaNFSe(0, 0, "45", 1, "", "", "", "", "", "", ""));
    // The name joins both dates as year, month and day, so day 0 appears twice as 18991230.
    EXPECT_TRUE(fs::exists(k.Salvo("1899123018991230-con-nfse.xml")));
    EXPECT_TRUE(fs::exists(k.Salvo("1899123018991230-lista-nfse.xml")));
    // The scenario's invoice does not match a note of the answer, so nothing is filled in place
    // and both notes are added to it.
    EXPECT_EQ(k.c->NotasFiscais().Count(), 3);
    EXPECT_TRUE(k.c->WebServices().ConsultaNFSe(tv::EncodeDate(2024, 5, 1), tv::EncodeDate(2024, 5, 31), "", 1,
                                                "11.222.333/0001-81", "", "", "", "", "", ""));
    EXPECT_TRUE(fs::exists(k.Salvo("2024050120240531-con-nfse.xml")));
    const std::string corpo = p.servidor.Requisicoes().back().Corpo;
    // The punctuation of the CNPJ is removed before it goes into the request.
    EXPECT_NE(corpo.find("11222333000181"), std::string::npos);
    EXPECT_EQ(corpo.find("11.222.333"), std::string::npos);
  }
  {
    // Tinus in homologation: the root is "Arg" and the provider file's
    // production host becomes its homologation host (here in the one
    // free-text field of the request).
    const std::string texto = ZAVaUtil::SubstituirTodas(
        TextoPadrao(), "[SoapAction]\n", "[SoapAction]\nHostProducao=prod.example.test\nHostHomologacao=homol.example.test\n");
    TGravado g("Tinus", texto);
    // The registration is used only as a carrier, to bring the production host into the request
    // data.
    g.k.c->Configuracoes().Geral().Emitente().InscMun = "prod.example.test";
    auto& s = g.k.c->WebServices().ConsNFSe();
    Erro([&] { s.Executar(); });
    EXPECT_EQ(s.DadosMsg.find("ConsultarNfseEnvio"), std::string::npos) << s.DadosMsg;
    // Position 0 makes this a check that the data begins with the new root; the line above makes
    // sure the usual root name is gone.
    EXPECT_EQ(s.DadosMsg.rfind("<Arg", 0), 0u) << s.DadosMsg;
    EXPECT_NE(s.DadosMsg.find("homol.example.test"), std::string::npos) << s.DadosMsg;
    EXPECT_EQ(s.DadosMsg.find("prod.example.test"), std::string::npos) << s.DadosMsg;
  }
  for (const auto& [inicial, periodo] : {std::pair<TDateTime, bool>{tv::EncodeDate(2024, 5, 1), true}, {0, false}}) {
    SCOPED_TRACE(periodo);
    TGravado g("SP", TextoPadrao());
    auto& s = g.k.c->WebServices().ConsNFSe();
    s.DataInicial = inicial;
    // The final date is set in both rounds, so the initial date alone decides whether SP gets the
    // query by period.
    s.DataFinal = tv::EncodeDate(2024, 5, 31);
    Erro([&] { s.Executar(); });
    EXPECT_EQ(s.DadosMsg.find("PedidoConsultaNFePeriodo") != std::string::npos, periodo) << s.DadosMsg;
  }
}
