// The library's calls end to end: the C host with a copy of libPomerix.so,
// "Pomerix.ini" and the provider files beside it, the company certificate
// in the store, and an ABRASF version 2 provider on loopback HTTPS.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "helpers/utf8.h"
#include "helpers/zava_util.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse/tests/pomerix_host_teste.h"
#include "nfse/tests/pomerix_provedor_teste.h"
#include "platform/certstore/certstore.h"
#include "testing/certs/certificados_teste.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using NFSeTeste::RespostaSoap;
using NFSeTeste::TProvedorAbrasf2;
using NFSeTeste::TProvedorLoopback;
using PomerixTeste::CompNfse;
using PomerixTeste::ProvedorCancelamento;
using PomerixTeste::THostComProvedor;
using tv::testing::ReadFile;
using tv::testing::WriteFile;

namespace {

const fs::path kRespostas = fs::path(NFSE_DADOS_TESTE) / "respostas";

// The NFS-e list of the fixture under another answer element.
std::string ListaNFSe(const std::string& raiz) {
  // The element's name is replaced as plain text, in the opening and the closing tag alike, and
  // what precedes the element is dropped. With "GerarNfseResposta" the result begins with
  // "<GerarNfseResposta". If the name is not found, substr gets a position past the end and
  // throws, which fails the test at once.
  std::string t = ReadFile(kRespostas / "abrasf_v2_sincrono.xml");
  t = ZAVaUtil::SubstituirTodas(t, "EnviarLoteRpsSincronoResposta", raiz);
  return t.substr(t.find("<" + raiz));
}

// An empty `conteudo` gives a well-formed answer with neither a date nor messages.
tv::testing::TRespostaTeste RespostaCancelamento(const std::string& conteudo) {
  return RespostaSoap("<CancelarNfseResposta>" + conteudo + "</CancelarNfseResposta>");
}

std::string Md5OpenSsl(const std::string& texto) {
  // printf writes the text without a line break, which would change the digest. The text stands
  // between single quotes in the shell command, so it must not contain one itself.
  const std::string saida = PomerixTeste::Rodar("printf %s '" + texto + "' | openssl md5");
  // openssl prints a label, "= " and the digest; the 32 characters after the sign are the digest
  // in lower case, raised below because the library returns it in upper case.
  std::string hex = saida.substr(saida.find("= ") + 2, 32);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

}  // namespace

// The accepted cancellation with nothing going wrong: the five lines are the result, the date, a
// digest, the saved answer's path and the message.
TEST(PomerixServicos, CancelarNFSeDevolveDataDigestEArquivo) {
  TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("CancelaNFSe"),
                               RespostaCancelamento("<RetCancelamento><NfseCancelamento><Confirmacao><DataHora>"
                                                    "2026-12-26T10:30:00</DataHora></Confirmacao></NfseCancelamento>"
                                                    "</RetCancelamento>")}});
  THostComProvedor host(ProvedorCancelamento(provedor.Url()));
  WriteFile(host.pasta / "45-nfse.xml", CompNfse());
  const auto r = host.Chamar("CancelarNFSe", (host.pasta / "45-nfse.xml").string());
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0], "1") << r[4];
  EXPECT_EQ(r[1], "26/12/2026 10:30:00");
  EXPECT_TRUE(std::regex_match(r[2], std::regex("[0-9A-F]{32}")));
  // The digest is that of the date as the host receives it, "26/12/2026 10:30:00", and not of the
  // provider's XML form. openssl computes it separately, so the library is not compared with
  // itself.
  EXPECT_EQ(r[2], Md5OpenSsl(r[1]));
  // The file's name is made of the NFS-e number read from the host's file, 45, and the ending
  // "-can.xml".
  EXPECT_EQ(fs::path(r[3]).filename(), "45-can.xml");
  EXPECT_TRUE(fs::exists(r[3]));
  EXPECT_EQ(r[4], "intocado");  // written only on failure
  EXPECT_TRUE(fs::exists(host.pasta / "45-nfse.xml"));  // the host's file stays
  EXPECT_EQ(host.Log(), "");
}

TEST(PomerixServicos, CancelamentoAceitoComConsultaSeguinteSemResposta) {
  // The provider accepts the cancellation, then does not answer the query
  // that follows it: the host still learns the NFS-e is cancelled.
  TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("CancelaNFSe"),
                               RespostaCancelamento("<RetCancelamento><NfseCancelamento><Confirmacao><DataHora>"
                                                    "2026-12-26T10:30:00</DataHora></Confirmacao></NfseCancelamento>"
                                                    "</RetCancelamento>")}});
  // The host is set up under "Pronimv2" because with this provider the cancellation is followed by
  // a query. The loopback server has an answer for the cancellation alone.
  THostComProvedor host(ProvedorCancelamento(provedor.Url()), "Pronimv2");
  WriteFile(host.pasta / "45-nfse.xml", CompNfse());
  const auto r = host.Chamar("CancelarNFSe", (host.pasta / "45-nfse.xml").string());
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0], "1") << r[4];
  EXPECT_EQ(r[1], "26/12/2026 10:30:00");
  // Two requests show that the query really was attempted; with one the test would pass without
  // having reached the case it is about.
  EXPECT_EQ(provedor.servidor.Requisicoes().size(), 2u);
}

// A refusal comes either with the provider's messages or with an answer that says nothing usable.
// In both cases the host must get a text and no half-filled outputs.
TEST(PomerixServicos, CancelamentoRecusadoDevolveAsMensagensOuAFalha) {
  struct TCaso {
    std::string resposta, mensagem, numero = "45";
  };
  const std::string recusa =
      "<ListaMensagemRetorno><MensagemRetorno><Codigo>E79</Codigo><Mensagem>NFS-e cancelada antes</Mensagem>"
      "</MensagemRetorno></ListaMensagemRetorno>";
  // Within a message the parts are separated by a lone "\r", which does not split the host's
  // output. "Correcao: " stands there with nothing after it since this refusal brings no
  // correction. The summary has further lines, so only its first one is in r[4], with the "\r" of
  // its line break still at the end.
  for (const TCaso& caso :
       {TCaso{recusa, "Codigo: E79\rNFS-e cancelada antes\rCorrecao: "},
        // Neither date nor messages: the service's summary (its first line here).
        TCaso{"<Outra/>", "Método........ : Cancelar NFS-e\r"}}) {
    SCOPED_TRACE(caso.numero);
    TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("CancelaNFSe"), RespostaCancelamento(caso.resposta)}});
    THostComProvedor host(ProvedorCancelamento(provedor.Url()));
    WriteFile(host.pasta / "45-nfse.xml",
              ZAVaUtil::SubstituirTodas(CompNfse(), "<Numero>45</Numero>", "<Numero>" + caso.numero + "</Numero>"));
    const auto r = host.Chamar("CancelarNFSe", (host.pasta / "45-nfse.xml").string());
    ASSERT_GE(r.size(), 5u);
    EXPECT_EQ(r[0], "0");
    // A failed cancellation writes nothing but its message: the date, the digest and the path keep
    // what the host had put into them. EnviarSincrono differs and empties its outputs.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(r[i], "intocado") << i;
    EXPECT_EQ(r[4], caso.mensagem);
  }
}

TEST(PomerixServicos, ConsultarNFSePorRPSDevolveANota) {
  TProvedorLoopback provedor(
      {{TProvedorAbrasf2::Caminho("ConsultaNFSeRPS"), RespostaSoap(ListaNFSe("ConsultarNfseRpsResposta"))}});
  THostComProvedor host(provedor.Provedor().Texto());
  // The file supplies the RPS to ask about. Its own NFS-e data are not what is returned; the
  // outputs checked below come from the provider's answer.
  WriteFile(host.pasta / "45-nfse.xml", CompNfse());
  const auto r = host.Chamar("ConsultarNFSePorRPS", (host.pasta / "45-nfse.xml").string());
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], "1") << r[5];
  EXPECT_EQ(r[1], "N45");
  EXPECT_EQ(r[2], "17/05/2024 10:30:15");
  EXPECT_EQ(r[3], "45");
  EXPECT_TRUE(fs::exists(r[4])) << r[4];
  // On success the message is written as an empty text here, whereas CancelarNFSe leaves its
  // message untouched.
  EXPECT_EQ(r[5], "");
  // The series appears only if the RPS's identification was read from the file and passed on to
  // the request; the number alone would not name the RPS.
  const std::string corpo = provedor.servidor.Requisicoes().back().Corpo;
  EXPECT_NE(corpo.find("<Serie>A</Serie>"), std::string::npos) << corpo;
}

TEST(PomerixServicos, ArquivoInexistenteFalhaAsDuasChamadas) {
  TProvedorLoopback provedor({});
  THostComProvedor host(provedor.Provedor().Texto());
  const std::string ausente = (host.pasta / "nada.xml").string();
  const auto c = host.Chamar("CancelarNFSe", ausente);
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0], "0");
  EXPECT_EQ(c[4], "Arquivo não encontrado: " + ausente);
  const auto q = host.Chamar("ConsultarNFSePorRPS", ausente);
  ASSERT_EQ(q.size(), 6u);
  EXPECT_EQ(q[0], "0");
  EXPECT_EQ(q[5], "Arquivo não encontrado: " + ausente);
  EXPECT_TRUE(provedor.servidor.Requisicoes().empty());
}

namespace {

const fs::path kRpsExemplo = fs::path(POMERIX_EXEMPLOS) / "rps.ini";

std::string Recibo(const std::string& grupo, const std::string& conteudo) {
  return "<" + grupo + " xmlns=\"http://www.abrasf.org.br/nfse.xsd\">" + conteudo + "</" + grupo + ">";
}

// Code, message and correction are all filled in, so that the tests see where each of them ends up
// in the text given to the host.
const std::string kErroE4 =
    "<ListaMensagemRetorno><MensagemRetorno><Codigo>E4</Codigo><Mensagem>RPS duplicado</Mensagem>"
    "<Correcao>Mude o numero</Correcao></MensagemRetorno></ListaMensagemRetorno>";

// How the provider's NFS-e files are written.
const std::string kModeloNFSe =
    "[RetornoNFSe]\nTexto1=<CompNfse xmlns=\"http://www.abrasf.org.br/nfse.xsd\">%DadosNFSe%</CompNfse>\n";

// The host's RPS INI, copied from the bundled example.
fs::path RpsDoHost(const THostComProvedor& host) {
  const fs::path rps = host.pasta / "rps.ini";
  // copy_file throws if the target exists, so this can be called again for the same host only
  // after a send has removed the earlier copy.
  fs::copy_file(kRpsExemplo, rps);
  return rps;
}

}  // namespace

// The direct case: one request is answered with the NFS-e, whose file, protocol, date and number
// are returned, and the log stays without a line.
TEST(PomerixServicos, EnviarSincronoEmiteANFSe) {
  TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("RecepcaoSincrono"),
                               RespostaSoap(ReadFile(kRespostas / "abrasf_v2_sincrono.xml"))}});
  TProvedorAbrasf2 arquivo = provedor.Provedor();
  // With this layout the file named in the first output can be written, and it holds the NFS-e's
  // own data, which the search for number 45 below depends on.
  arquivo.Extra = kModeloNFSe;
  THostComProvedor host(arquivo.Texto());
  const fs::path rps = RpsDoHost(host);
  const auto r = host.Chamar("EnviarSincrono", rps.string());
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], "1") << r[5];
  EXPECT_TRUE(fs::exists(r[1])) << r[1];
  EXPECT_NE(ReadFile(r[1]).find("<Numero>45</Numero>"), std::string::npos);
  EXPECT_EQ(r[2], "N45");
  EXPECT_EQ(r[3], "17/05/2024 10:30:15");
  EXPECT_EQ(r[4], "45");
  EXPECT_EQ(r[5], "");
  // The RPS has been issued, and leaving its INI in place would invite the host to send it again.
  EXPECT_FALSE(fs::exists(rps));
  EXPECT_EQ(host.Log(), "");
  // Number 12 and the value 150.00 come from the example INI, so finding them in the request shows
  // that the host's file was read and converted to XML.
  const std::string corpo = provedor.servidor.Requisicoes().back().Corpo;
  EXPECT_NE(corpo.find("<Numero>12</Numero>"), std::string::npos) << corpo;
  EXPECT_NE(corpo.find("<ValorServicos>150.00</ValorServicos>"), std::string::npos) << corpo;
}

// A receipt that carries the provider's batch number is saved under that
// number; its messages still reach the host.
TEST(PomerixServicos, EnviarSincronoComErroDoProvedor) {
  for (const std::string& lote : {std::string(), std::string("<NumeroLote>31</NumeroLote><Protocolo>P-77</Protocolo>")}) {
    SCOPED_TRACE(lote);
    TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("RecepcaoSincrono"),
                                 RespostaSoap(Recibo("EnviarLoteRpsSincronoResposta", lote + kErroE4))}});
    THostComProvedor host(provedor.Provedor().Texto());
    const fs::path rps = RpsDoHost(host);
    const auto r = host.Chamar("EnviarSincrono", rps.string());
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[0], "0");
    // A failed send empties outputs 1 to 4, also when the receipt brought a protocol, as P-77 in
    // the second case.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(r[i], "") << i;
    // The failure's message, then the provider's messages of both groups (the
    // message's own line break splits the host's output line).
    std::string saida6;
    for (size_t i = 5; i < r.size(); ++i) saida6 += (i > 5 ? "\n" : "") + r[i];
    // The first part, with its "\r\n", is the failure's own text made of message and correction.
    // The second repeats them with the code and a lone "\r" between the parts. Hosts that show or
    // parse this text depend on its exact form, including the space at the end.
    EXPECT_EQ(saida6, "RPS duplicado\r\nMude o numero Codigo: E4\rRPS duplicado\rCorrecao: Mude o numero ");
    EXPECT_FALSE(fs::exists(rps));
    const auto log = PomerixTeste::Linhas(host.Log());
    ASSERT_EQ(log.size(), 1u);
    // The line break inside the message has become a space, which keeps the entry on one line. The
    // "\r" directly after "numero" shows that the second part, with the code, is not repeated in
    // the log.
    EXPECT_NE(log[0].find(" RPS duplicado Mude o numero\r"), std::string::npos) << log[0];
    bool renomeado = false;
    // The search covers the host's whole folder, as the file's place is not what is tested.
    // Without a batch number in the receipt there must be no such file, so the flag has to equal
    // the presence of `lote`.
    for (const auto& e : fs::recursive_directory_iterator(host.pasta.Path()))
      renomeado |= e.path().filename() == "31-recS.xml";
    EXPECT_EQ(renomeado, !lote.empty());
  }
}

// A receipt without the NFS-e is still an accepted send: the host asks by
// RPS later.
TEST(PomerixServicos, EnviarSincronoComReciboSemNFSe) {
  TProvedorLoopback provedor(
      {{TProvedorAbrasf2::Caminho("RecepcaoSincrono"),
        RespostaSoap(Recibo("EnviarLoteRpsSincronoResposta",
                            "<NumeroLote>12</NumeroLote><DataRecebimento>2024-05-17T10:30:15</DataRecebimento>"
                            "<Protocolo>P99</Protocolo>"))}});
  THostComProvedor host(provedor.Provedor().Texto());
  const fs::path rps = RpsDoHost(host);
  const auto r = host.Chamar("EnviarSincrono", rps.string());
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], "1") << r[5];
  // The empty NFS-e number is how a host can tell this success from one with an NFS-e at hand.
  EXPECT_EQ(r[4], "");
  // The message names the saved RPS XML, the file the query by RPS takes.
  const std::string inicio = "RPS 12 recebido pelo provedor com o protocolo P99, sem a NFS-e: consulte a NFS-e por RPS"
                             " com o arquivo ";
  ASSERT_EQ(r[5].rfind(inicio, 0), 0u) << r[5];
  // The rest of the message, up to its end, is the path, so nothing may be added after it without
  // breaking hosts that read it from there.
  const fs::path salvo = r[5].substr(inicio.size());
  EXPECT_TRUE(fs::exists(salvo)) << salvo;
  EXPECT_FALSE(fs::exists(rps));
  EXPECT_EQ(host.Log(), "");
  // The server has no answer for this query, so its result is not checked. What matters is that
  // the saved RPS XML can be loaded by the call that the message sends the host to.
  const auto q = host.Chamar("ConsultarNFSePorRPS", salvo.string());
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q.back().find("Nenhuma NFS-e carregada"), std::string::npos) << q.back();
}

// SMARAPD, FISSLex and MetropolisWeb issue in two steps: the batch send,
// then the batch query under the protocol, whose saved list is the NFS-e
// file.
TEST(PomerixServicos, EnviarSincronoEmDuasEtapas) {
  struct TCaso {
    std::string provedor, recibo, lista, numero, protocolo = "12-34.5", arquivo = "12345-lista-nfse.xml";
  };
  // The batch query's answer carries the same NFS-e as the synchronous one; just the element
  // around them differs.
  const std::string lista = ListaNFSe("ConsultarLoteRpsResposta");
  // The file's name is the protocol without its punctuation: "12-34.5" becomes "12345". A
  // backslash becomes an underscore instead, so "12\\34.5" in the source, one backslash in the
  // text, gives "12_345". For SMARAPD the protocol is in "codrecibo" and the NFS-e number in
  // "NumeroNota", which is why 77 and not 45 is expected.
  for (const TCaso& c :
       {TCaso{"FISSLex", Recibo("EnviarLoteRpsResposta", "<NumeroLote>12</NumeroLote><Protocolo>12-34.5</Protocolo>"),
              lista, "45"},
        TCaso{"MetropolisWeb",
              Recibo("EnviarLoteRpsResposta", "<NumeroLote>12</NumeroLote><Protocolo>12-34.5</Protocolo>"), lista, "45"},
        TCaso{"SMARAPD",
              Recibo("EnviarLoteRpsResposta", "<recibo><Erro>false</Erro><codrecibo>12-34.5</codrecibo>"
                                              "<datahora>17/05/2024</datahora></recibo>"),
              ZAVaUtil::SubstituirTodas(lista, "<Numero>45</Numero>", "<Numero>45</Numero><NumeroNota>77</NumeroNota>"),
              "77"},
        // A protocol that cannot stand in a file name: the list is found
        // under the safe name it was saved by.
        TCaso{"FISSLex", Recibo("EnviarLoteRpsResposta", "<NumeroLote>12</NumeroLote><Protocolo>12\\34.5</Protocolo>"),
              lista, "45", "12\\34.5", "12_345-lista-nfse.xml"}}) {
    SCOPED_TRACE(c.provedor + " " + c.protocolo);
    TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("RecepcaoLoteRPS"), RespostaSoap(c.recibo)},
                                {TProvedorAbrasf2::Caminho("ConsultaLoteRPS"), RespostaSoap(c.lista)}});
    THostComProvedor host(provedor.Provedor().Texto(), c.provedor);
    const fs::path rps = RpsDoHost(host);
    const auto r = host.Chamar("EnviarSincrono", rps.string());
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[0], "1") << r[5];
    EXPECT_EQ(fs::path(r[1]).filename(), c.arquivo);
    EXPECT_TRUE(fs::exists(r[1])) << r[1];
    // The protocol is returned as the provider wrote it, not in the shortened form used for the
    // file.
    EXPECT_EQ(r[2], c.protocolo);
    EXPECT_EQ(r[4], c.numero);
    EXPECT_FALSE(fs::exists(rps));
    const auto pedidos = provedor.servidor.Requisicoes();
    // One request sends the batch and one asks for it. The second must carry the unchanged
    // protocol, since the provider knows the batch by that and not by the name of a file.
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_NE(pedidos[1].Corpo.find(c.protocolo), std::string::npos) << pedidos[1].Corpo;
  }
}

// MegaSoft, whose schema has no synchronous message, issues through its
// generation message.
TEST(PomerixServicos, EnviarSincronoPelaGeracao) {
  TProvedorLoopback provedor(
      {{TProvedorAbrasf2::Caminho("GerarNFSe"), RespostaSoap(ListaNFSe("GerarNfseResposta"))}});
  TProvedorAbrasf2 arquivo = provedor.Provedor();
  arquivo.Extra = kModeloNFSe;
  THostComProvedor host(arquivo.Texto(), "MegaSoft");
  // EnviarSincrono is called as for the other providers; the choice of the message lies inside the
  // library, and the host sees the same six outputs.
  const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], "1") << r[5];
  EXPECT_TRUE(fs::exists(r[1])) << r[1];
  EXPECT_EQ(r[4], "45");
  const auto pedidos = provedor.servidor.Requisicoes();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_NE(pedidos[0].Corpo.find("<GerarNfseEnvio"), std::string::npos) << pedidos[0].Corpo;
  // No trace of the synchronous message may be left in the request, neither as the root element
  // nor in a header around it.
  EXPECT_EQ(pedidos[0].Corpo.find("Sincrono"), std::string::npos) << pedidos[0].Corpo;
}

namespace {

// This has to run before the call, as the password is read from the INI. It replaces the "segredo"
// written by THostComProvedor and would change nothing if the set-up used another one.
void TrocarSenha(const THostComProvedor& host, const std::string& senha) {
  const fs::path ini = host.pasta / "Pomerix.ini";
  WriteFile(ini, ZAVaUtil::SubstituirTodas(ReadFile(ini), "WebSenha=segredo", "WebSenha=" + senha));
}

// Every file under the host's folder that the library wrote, with its rights.
std::vector<std::pair<std::string, unsigned>> Gravados(const THostComProvedor& host) {
  // Going through a folder that does not exist throws, so at least one call must have saved
  // something. The log lies beside "Pomerix.ini" and not below "salvar", and a call without
  // problems does not create it, hence the separate check.
  std::vector<std::pair<std::string, unsigned>> r;
  for (const auto& e : fs::recursive_directory_iterator(host.pasta / "salvar"))
    if (e.is_regular_file()) r.emplace_back(e.path().filename().string(), unsigned(e.status().permissions()) & 0777u);
  if (fs::exists(host.pasta / "Pomerix.log"))
    r.emplace_back("Pomerix.log", unsigned(fs::status(host.pasta / "Pomerix.log").permissions()) & 0777u);
  return r;
}

}  // namespace

// A short web password whose digits also stand in the answers changes
// nothing the calls read back from them; what the library saves is private.
TEST(PomerixServicos, SenhaCurtaNaoAlteraOQueAsChamadasLeem) {
  // 12026 contains both passwords tried below, "2026" and "1". If the library read the number from
  // a text already masked, it could not come back whole.
  const std::string lista = ZAVaUtil::SubstituirTodas(ListaNFSe("ConsultarLoteRpsResposta"), "<Numero>45</Numero>",
                                                      "<Numero>12026</Numero>");
  // The two lengths stand on either side of the limit for masking: four characters are masked in
  // messages, a single one is not, because that would blot out unrelated digits everywhere.
  for (const std::string senha : {"2026", "1"}) {
    SCOPED_TRACE(senha);
    {
      TProvedorLoopback provedor(
          {{TProvedorAbrasf2::Caminho("RecepcaoSincrono"),
            RespostaSoap(Recibo("EnviarLoteRpsSincronoResposta",
                                "<ListaMensagemRetorno><MensagemRetorno><Codigo>E12026</Codigo><Mensagem>Emitida em "
                                "20/12/2026</Mensagem></MensagemRetorno></ListaMensagemRetorno>"))}});
      THostComProvedor host(provedor.Provedor().Texto());
      TrocarSenha(host, senha);
      const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
      ASSERT_GE(r.size(), 6u);
      EXPECT_EQ(r[0], "0");
      std::string saida6;
      // The lines are joined without a separator, which is enough here because each text searched
      // for lies within one line.
      for (size_t i = 5; i < r.size(); ++i) saida6 += r[i];
      // The message is free text: a credential of four characters or more is
      // masked wherever it stands in it.
      const bool mascarada = senha.size() >= 4;
      EXPECT_NE(saida6.find(mascarada ? "Codigo: E1***" : "Codigo: E12026"), std::string::npos) << saida6;
      EXPECT_NE(saida6.find(mascarada ? "Emitida em 20/12/***" : "Emitida em 20/12/2026"), std::string::npos)
          << saida6;
      if (!mascarada) {
        EXPECT_EQ(saida6.find('*'), std::string::npos) << saida6;
      }
      for (const auto& [nome, modo] : Gravados(host)) EXPECT_EQ(modo, 0600u) << nome;
    }
    {
      // Two steps: the receipt's protocol and the list's number are read
      // back from the saved answers.
      TProvedorLoopback provedor(
          {{TProvedorAbrasf2::Caminho("RecepcaoLoteRPS"),
            RespostaSoap(Recibo("EnviarLoteRpsResposta", "<NumeroLote>12</NumeroLote><Protocolo>2026-1</Protocolo>"))},
           {TProvedorAbrasf2::Caminho("ConsultaLoteRPS"), RespostaSoap(lista)}});
      THostComProvedor host(provedor.Provedor().Texto(), "FISSLex");
      TrocarSenha(host, senha);
      const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
      ASSERT_GE(r.size(), 6u);
      EXPECT_EQ(r[0], "1") << r[5];
      // Protocol, number and file are data and not free text, so they come back unmasked although
      // "2026" is the password in one of the passes. A masked protocol would also make the batch
      // query ask for the wrong batch.
      EXPECT_EQ(r[2], "2026-1");
      EXPECT_EQ(r[4], "12026");
      EXPECT_NE(ReadFile(r[1]).find("<Numero>12026</Numero>"), std::string::npos);
      const auto gravados = Gravados(host);
      // The minimum keeps the check of the rights from passing over a list that is empty or nearly
      // so.
      EXPECT_GE(gravados.size(), 4u);
      for (const auto& [nome, modo] : gravados) EXPECT_EQ(modo, 0600u) << nome;
    }
  }
}

// A provider that echoes the web password in its message: the log line
// holds the message without it.
TEST(PomerixServicos, SenhaEcoadaPeloProvedorNaoChegaAoLog) {
  // "segredo" is the password THostComProvedor configures. The provider puts it in the middle of a
  // sentence, so it is the text around it that must survive in the log.
  TProvedorLoopback provedor(
      {{TProvedorAbrasf2::Caminho("RecepcaoSincrono"),
        RespostaSoap(Recibo("EnviarLoteRpsSincronoResposta",
                            "<ListaMensagemRetorno><MensagemRetorno><Codigo>E9</Codigo><Mensagem>Senha segredo "
                            "recusada</Mensagem></MensagemRetorno></ListaMensagemRetorno>"))}});
  THostComProvedor host(provedor.Provedor().Texto());
  const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
  ASSERT_GE(r.size(), 6u);
  EXPECT_EQ(r[0], "0");
  const std::string log = host.Log();
  EXPECT_NE(log.find("Senha *** recusada"), std::string::npos) << log;
  EXPECT_EQ(log.find("segredo"), std::string::npos) << log;
  // Only the owner may read or write the log, as it holds texts received from the provider.
  EXPECT_EQ(unsigned(fs::status(host.pasta / "Pomerix.log").permissions()) & 0777u, 0600u);
}

// A signed group whose first Id belongs to an element inside it: the
// signature could never verify, so the cancellation fails before sending.
TEST(PomerixServicos, GrupoAssinadoComIdDeOutroElementoNaoEnvia) {
  TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("CancelaNFSe"), RespostaCancelamento("")}});
  // The signed group is switched from the element that carries the Id to "Pedido", the one around
  // it. The first Id found inside the group is then not the group's own.
  THostComProvedor host(ZAVaUtil::SubstituirTodas(ProvedorCancelamento(provedor.Url()),
                                                  "InfElemento=InfPedidoCancelamento", "InfElemento=Pedido"));
  WriteFile(host.pasta / "45-nfse.xml", CompNfse());
  const auto r = host.Chamar("CancelarNFSe", (host.pasta / "45-nfse.xml").string());
  ASSERT_GE(r.size(), 5u);
  EXPECT_EQ(r[0], "0");
  std::string saida;
  for (size_t i = 4; i < r.size(); ++i) saida += r[i];
  // The message names the configured element, so that whoever maintains the provider's file can
  // find the wrong entry. The lines are joined first because the text may not be on the first of
  // them.
  EXPECT_NE(saida.find("do elemento \"Pedido\" não é o"), std::string::npos) << saida;
  EXPECT_TRUE(provedor.servidor.Requisicoes().empty());
}

namespace {

// All of a call's outputs from the sixth on, joined as the host read them
// (a message's own line breaks split the host's output lines).
std::string Mensagem(const std::vector<std::string>& r, size_t de) {
  // `de` is the zero-based line where the message starts: 4 for CancelarNFSe, 5 for EnviarSincrono
  // and ConsultarNFSePorRPS.
  std::string m;
  for (size_t i = de; i < r.size(); ++i) m += (i > de ? "\n" : "") + r[i];
  return m;
}

}  // namespace

// The provider's messages reach the host as text: references decoded,
// whatever prefix the tags carry, a code element with its own namespace.
TEST(PomerixServicos, MensagensDoProvedorChegamDecodificadas) {
  // The first message has prefixed tags and the second plain ones, with a namespace on its code
  // alone. A reader that looked for the tags by their literal spelling would miss one of the two.
  const std::string lista =
      "<ns4:ListaMensagemRetorno xmlns:ns4=\"urn:t\"><ns4:MensagemRetorno><ns4:Codigo>E160</ns4:Codigo>"
      "<ns4:Mensagem>C&#xF3;digo do munic&#xED;pio inv&#xE1;lido</ns4:Mensagem></ns4:MensagemRetorno>"
      "<MensagemRetorno><Codigo xmlns=\"http://www.issnetonline.com.br/tipos\">V999</Codigo>"
      "<Mensagem>Servi&#xE7;o &amp; al&#xED;quota</Mensagem></MensagemRetorno></ns4:ListaMensagemRetorno>";
  // "&#xF3;" has become "ó" and "&amp;" a plain "&". Neither message brings a correction, so the
  // first one's empty "Correcao: " is followed directly by the second one's code.
  const std::string esperado =
      "Codigo: E160\rCódigo do município inválido\rCorrecao: Codigo: V999\rServiço & alíquota\rCorrecao: ";
  {
    TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("CancelaNFSe"), RespostaCancelamento(lista)}});
    THostComProvedor host(ProvedorCancelamento(provedor.Url()));
    WriteFile(host.pasta / "45-nfse.xml", CompNfse());
    const auto r = host.Chamar("CancelarNFSe", (host.pasta / "45-nfse.xml").string());
    ASSERT_GE(r.size(), 5u);
    EXPECT_EQ(r[0], "0");
    // The whole output is compared here, as a refused cancellation returns just the provider's
    // messages. For the send below a search is used, because the failure's own text comes before
    // them.
    EXPECT_EQ(Mensagem(r, 4), esperado);
  }
  {
    TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("RecepcaoSincrono"),
                                 RespostaSoap(Recibo("EnviarLoteRpsSincronoResposta", lista))}});
    THostComProvedor host(provedor.Provedor().Texto());
    const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[0], "0");
    const std::string m = Mensagem(r, 5);
    EXPECT_NE(m.find(esperado), std::string::npos) << m;
    EXPECT_EQ(m.find("&#x"), std::string::npos) << m;
    // The log is written from the same message, so an undecoded reference could show up there even
    // if the host's output were right.
    EXPECT_EQ(host.Log().find("&#x"), std::string::npos) << host.Log();
  }
  {
    // A SOAP fault's text too.
    TProvedorLoopback provedor(
        {{TProvedorAbrasf2::Caminho("RecepcaoSincrono"),
          {500, "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
                "<faultcode>soap:Server</faultcode><faultstring>Usu&#xE1;rio &lt;x&gt; sem acesso</faultstring>"
                "</soap:Fault></soap:Body></soap:Envelope>",
           "text/xml"}}});
    THostComProvedor host(provedor.Provedor().Texto());
    const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[0], "0");
    // "&lt;x&gt;" must arrive as "<x>": the fault's text is decoded after the tags were told
    // apart, so the decoded signs are not taken for an element.
    EXPECT_NE(Mensagem(r, 5).find("Usuário <x> sem acesso"), std::string::npos) << Mensagem(r, 5);
  }
}

// Whatever the provider's answer, a call that returns 0 says why.
TEST(PomerixServicos, TodaFalhaDizPorQue) {
  // Each altered answer goes through all three calls, with a new provider and a new host for every
  // call so that no file or log of an earlier one is mixed in.
  const std::string sincrono = ReadFile(kRespostas / "abrasf_v2_sincrono.xml");
  const std::string consulta = ListaNFSe("ConsultarNfseRpsResposta");
  struct TCaso {
    const char* nome;
    std::string de, para;  // the change made to the provider's usual answer; empty "de": `para` replaces it
  };
  // The amount is a 1 followed by twenty zeros and the date has a month 13, so both are
  // well-formed XML with a value that cannot be used. The other two answers lack the expected
  // element altogether.
  const TCaso casos[] = {
      {"amount outside the money range", "150.00", "100000000000000000000"},
      {"unreadable date", "2024-05-17T10:30:15", "2024-13-45T10:30:15"},
      {"empty answer", "", ""},
      {"unknown root", "", "<Outra><Numero>45</Numero></Outra>"},
  };
  // An empty `de` cannot be searched for, so it stands for replacing the whole answer, by nothing
  // at all in the case "empty answer".
  auto trocar = [](const std::string& t, const TCaso& c) {
    return c.de.empty() ? c.para : ZAVaUtil::SubstituirTodas(t, c.de, c.para);
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    {
      TProvedorLoopback provedor(
          {{TProvedorAbrasf2::Caminho("ConsultaNFSeRPS"), RespostaSoap(trocar(consulta, c))}});
      THostComProvedor host(provedor.Provedor().Texto());
      WriteFile(host.pasta / "45-nfse.xml", CompNfse());
      const auto r = host.Chamar("ConsultarNFSePorRPS", (host.pasta / "45-nfse.xml").string());
      ASSERT_GE(r.size(), 6u);
      EXPECT_EQ(r[0], "0");
      // The text is trimmed first, since a message of blanks or line breaks would tell the host
      // nothing.
      EXPECT_NE(tv::Trim(Mensagem(r, 5)), "");
      // An NFS-e that could not be read says why.
      if (c.de == "150.00") {
        // The rejected value itself must be in the message, so that the user can see which amount
        // the provider sent.
        EXPECT_NE(Mensagem(r, 5).find(c.para), std::string::npos) << Mensagem(r, 5);
      }
    }
    {
      TProvedorLoopback provedor(
          {{TProvedorAbrasf2::Caminho("RecepcaoSincrono"), RespostaSoap(trocar(sincrono, c))}});
      THostComProvedor host(provedor.Provedor().Texto());
      const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
      ASSERT_GE(r.size(), 6u);
      EXPECT_EQ(r[0], "0");
      EXPECT_NE(tv::Trim(Mensagem(r, 5)), "");
      // The same holds for the send: the NFS-e was found in the answer but its amount could not be
      // read, and the message has to show it.
      if (c.de == "150.00") {
        EXPECT_NE(Mensagem(r, 5).find(c.para), std::string::npos) << Mensagem(r, 5);
      }
    }
    {
      // The confirmation holds both texts that the cases replace, so each of the two changes
      // really alters the answer.
      const std::string confirmacao =
          "<RetCancelamento><NfseCancelamento><Confirmacao><DataHora>2024-05-17T10:30:15</DataHora>"
          "<ValorServicos>150.00</ValorServicos></Confirmacao></NfseCancelamento></RetCancelamento>";
      // When the case supplies the whole answer it is sent without the "CancelarNfseResposta"
      // element around it; otherwise an unknown root would not be tested.
      TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("CancelaNFSe"),
                                   c.de.empty() ? RespostaSoap(c.para) : RespostaCancelamento(trocar(confirmacao, c))}});
      THostComProvedor host(ProvedorCancelamento(provedor.Url()));
      WriteFile(host.pasta / "45-nfse.xml", CompNfse());
      const auto r = host.Chamar("CancelarNFSe", (host.pasta / "45-nfse.xml").string());
      ASSERT_GE(r.size(), 5u);
      if (c.de == "150.00") continue;  // the cancellation reads no amount: it is accepted
      EXPECT_EQ(r[0], "0");
      EXPECT_NE(tv::Trim(Mensagem(r, 4)), "");
      // Of the cases that change a text only the date one gets here, the amount having left the
      // loop above. The message must say that the date was unreadable, not just that the
      // cancellation failed, as the provider may have carried it out.
      if (!c.de.empty()) {
        EXPECT_NE(Mensagem(r, 4).find("não pôde ser lida"), std::string::npos) << Mensagem(r, 4);
      }
    }
  }
}
