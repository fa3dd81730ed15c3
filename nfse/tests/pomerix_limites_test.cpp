// What bounds a call, through the C host with buffers of exactly the sizes
// of nfse/pomerix.h and AddressSanitizer preloaded: long texts are cut to
// the buffers, the result says what the provider did, content-free or
// unsafe input sends nothing, and the exchange's time and size are bounded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse/pomerix.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse/tests/pomerix_provedor_teste.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using NFSeTeste::RespostaSoap;
using NFSeTeste::TProvedorAbrasf2;
using NFSeTeste::TProvedorLoopback;
using PomerixTeste::CompNfse;
using PomerixTeste::ProvedorCancelamento;
using PomerixTeste::THostComProvedor;
using tv::testing::ReadFile;
using tv::testing::TRespostaTeste;
using tv::testing::WriteFile;

namespace {

const fs::path kRespostas = fs::path(NFSE_DADOS_TESTE) / "respostas";
const fs::path kRpsExemplo = fs::path(POMERIX_EXEMPLOS) / "rps.ini";
const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
// One repeated ASCII letter, 1,048,576 of them. It takes one byte in UTF-8 and in Windows-1252
// alike, so the sizes checked after a cut do not depend on where the cut falls or on the
// conversion between the two.
const std::string kUmMega(size_t(1) << 20, 'x');

// The namespace is declared as the default one on the group, so that unprefixed fragments such as
// those of Erro belong to it without a declaration of their own.
std::string Recibo(const std::string& grupo, const std::string& conteudo) {
  return "<" + grupo + " xmlns=\"" + kAbrasf + "\">" + conteudo + "</" + grupo + ">";
}

// The text goes into the XML as it is, without escaping, so a caller must pass nothing that holds
// "<" or "&".
std::string Erro(const std::string& mensagem) {
  return "<ListaMensagemRetorno><MensagemRetorno><Codigo>E1</Codigo><Mensagem>" + mensagem +
         "</Mensagem></MensagemRetorno></ListaMensagemRetorno>";
}

// An accepted cancellation. The tests that expect nothing to be sent serve it too: if a request
// did go out, the cancellation would be answered as accepted instead of failing for some other
// reason.
const std::string kCancelado =
    "<CancelarNfseResposta><RetCancelamento><NfseCancelamento><Confirmacao><DataHora>2026-12-26T10:30:00</DataHora>"
    "</Confirmacao></NfseCancelamento></RetCancelamento></CancelarNfseResposta>";

// The host's RPS INI: the bundled example under another RPS number.
fs::path RpsDoHost(const THostComProvedor& host, const std::string& numero = "12") {
  // The line break is part of the text replaced, so that a line such as "Numero=123" would not
  // match. If the example's number or its CRLF endings change, nothing matches and the RPS keeps
  // the example's number whatever `numero` says.
  const fs::path rps = host.pasta / "rps.ini";
  WriteFile(rps, ZAVaUtil::SubstituirTodas(ReadFile(kRpsExemplo), "Numero=12\r\n", "Numero=" + numero + "\r\n"));
  return rps;
}

// Output `i` and the lines after it: a message's own line breaks split the
// host's output lines.
std::string Desde(const std::vector<std::string>& r, size_t i) {
  // The lines are joined with "\n" and none is added at the end; an `i` past the last line gives
  // an empty string.
  std::string t;
  for (size_t j = i; j < r.size(); ++j) t += (j > i ? "\n" : "") + r[j];
  return t;
}

// The folder of this month below the saving folder, as the library names it.
fs::path PastaDoMes(const THostComProvedor& host, TDateTime quando) {
  // May 2024 gives "202405". `quando` has to fall in the month the library files the document
  // under, which for the cancellation test is the current one.
  return host.pasta / "salvar" / tv::FormatDateTime("yyyymm", quando);
}

// The comparison is by bytes, so both texts must be in the same encoding; that is why log lines
// with accents are converted to UTF-8 before they are passed here.
bool Contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

}  // namespace

// Each case makes one call whose answer carries a text of about 1 MB and measures the output it
// lands in. The output is converted from UTF-8 back to Windows-1252 before it is measured: "ú" is
// two bytes in the first and one in the second, and the buffer's size counts the second.
TEST(PomerixLimites, TextosLongosSaoCortadosNoTamanhoDoBuffer) {
  const std::string lista = ReadFile(kRespostas / "abrasf_v2_sincrono.xml");
  const std::string numeroLongo(size_t(1) << 20, '7');
  struct TCaso {
    const char* nome;
    const char* chamada;
    TRespostaTeste resposta;
    size_t saida;              // the output line checked
    size_t tamanho;            // its buffer's size
    std::string resultado = "0";
    std::string inicio = {};   // what the cut text begins with
  };
  const std::string falha =
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
      "<faultcode>soap:Server</faultcode><faultstring>" + kUmMega + "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
  const TCaso casos[] = {
      {"mensagem do provedor de 1 MB", "EnviarSincrono",
       RespostaSoap(Recibo("EnviarLoteRpsSincronoResposta", Erro(kUmMega))), 5, POMERIX_TAM_MENSAGEM},
      {"número da NFS-e de 1 MB", "EnviarSincrono",
       RespostaSoap(ZAVaUtil::SubstituirTodas(lista.substr(lista.find("<Enviar")), "<Numero>45</Numero>",
                                              "<Numero>" + numeroLongo + "</Numero>")),
       4, POMERIX_TAM_TEXTO, "1", "777"},
      {"falha SOAP de 1 MB", "EnviarSincrono", {500, falha, "text/xml"}, 5, POMERIX_TAM_MENSAGEM, "0",
       "Falha SOAP: soap:Server - xxx"},
      {"mensagem de 1 MB ao cancelar", "CancelarNFSe",
       RespostaSoap("<CancelarNfseResposta>" + Erro(kUmMega) + "</CancelarNfseResposta>"), 4, POMERIX_TAM_MENSAGEM},
      {"mensagem de 1 MB ao consultar", "ConsultarNFSePorRPS",
       RespostaSoap(Recibo("ConsultarNfseRpsResposta", Erro(kUmMega))), 5, POMERIX_TAM_MENSAGEM},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The same answer stands on all three paths, so the call named in the case decides which
    // service is exercised and the set-up need not differ.
    TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("RecepcaoSincrono"), c.resposta},
                                {TProvedorAbrasf2::Caminho("CancelaNFSe"), c.resposta},
                                {TProvedorAbrasf2::Caminho("ConsultaNFSeRPS"), c.resposta}});
    TProvedorAbrasf2 arquivo = provedor.Provedor();
    // The layout of the saved NFS-e file. It matters to the send that is accepted; the
    // cancellation case runs with the text of ProvedorCancelamento instead and does not see it.
    arquivo.Extra = "[RetornoNFSe]\nTexto1=<CompNfse xmlns=\"" + kAbrasf + "\">%DadosNFSe%</CompNfse>\n";
    THostComProvedor host(std::string(c.chamada) == "CancelarNFSe" ? ProvedorCancelamento(provedor.Url())
                                                                    : arquivo.Texto());
    fs::path entrada = RpsDoHost(host);
    // EnviarSincrono takes the RPS INI, while the other two calls take an NFS-e's XML and read
    // from it what they ask the provider about.
    if (std::string(c.chamada) != "EnviarSincrono") {
      entrada = host.pasta / "45-nfse.xml";
      WriteFile(entrada, CompNfse());
    }
    const auto r = host.Chamar(c.chamada, entrada.string());
    ASSERT_GT(r.size(), c.saida);
    EXPECT_EQ(r[0], c.resultado) << Desde(r, c.saida).substr(0, 300);
    // A message is the last output, so everything from its line on belongs to it. A text output is
    // followed by others, and joining the rest to it would spoil its size.
    const std::string texto = tv::Utf8ToWin1252(c.tamanho == POMERIX_TAM_TEXTO ? r[c.saida] : Desde(r, c.saida));
    // A full buffer holds one byte less than its size, the last being the terminating zero. A
    // shorter text would mean that more was cut than needed.
    EXPECT_EQ(texto.size(), c.tamanho - 1);
    EXPECT_EQ(texto.rfind(c.inicio, 0), 0u) << texto.substr(0, 100);
    // The three dots mark a message that was cut, and they count within the size checked above.
    // For the NFS-e number only the size and the beginning are checked.
    if (c.tamanho == POMERIX_TAM_MENSAGEM) {
      EXPECT_EQ(texto.substr(texto.size() - 3), "...");
    }
    // A log line holds a cut message too.
    for (const std::string& l : PomerixTeste::Linhas(host.Log())) EXPECT_LT(l.size(), 8300u);
  }
}

// The provider answers with HTTP status 500, yet the message must come from the fault in the body,
// as "Falha SOAP: code - text". The same text is looked for in the three places where it can be
// read later: the host's output, the saved answer and the log.
TEST(PomerixLimites, FalhaSoapEAMensagemEARespostaFicaGravada) {
  TProvedorLoopback provedor(
      {{TProvedorAbrasf2::Caminho("RecepcaoSincrono"),
        {500,
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
         "<faultcode>soap:Client</faultcode><faultstring>Lote fora do leiaute</faultstring></soap:Fault></soap:Body>"
         "</soap:Envelope>",
         "text/xml"}}});
  THostComProvedor host(provedor.Provedor().Texto());
  const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
  ASSERT_GE(r.size(), 6u);
  EXPECT_EQ(r[0], "0");
  EXPECT_EQ(tv::Trim(Desde(r, 5)), "Falha SOAP: soap:Client - Lote fora do leiaute");
  // The name of the saved answer is left open: one regular file anywhere below the saving folder
  // that holds the fault's text is enough.
  bool salva = false;
  for (const auto& e : fs::recursive_directory_iterator(host.pasta / "salvar"))
    salva |= e.is_regular_file() && Contem(ReadFile(e.path()), "Lote fora do leiaute");
  EXPECT_TRUE(salva);
  EXPECT_TRUE(Contem(host.Log(), "Falha SOAP: soap:Client - Lote fora do leiaute"));
}

// The result follows the provider and not the local files: an answer about other RPS is a failure
// although it carries NFS-e, and an issued NFS-e is a success although its file could not be
// written.
TEST(PomerixLimites, EnviarSincronoDizOQueOProvedorFez) {
  const std::string lista = ReadFile(kRespostas / "abrasf_v2_sincrono.xml");
  struct TCaso {
    const char* nome;
    std::string rps;
    bool bloquear;           // a file stands where the NFS-e's folder would be made
    std::vector<std::string> saidas;  // result, then outputs 1-4
    std::string mensagem;    // a text the message holds
  };
  for (const TCaso& c : {
           // The answer's NFS-e are for RPS 12 and 99, not the one sent.
           TCaso{"NFS-e de outros RPS", "13", false, {"0", "", "", "", ""}, "NFS-e do RPS 13"},
           // Issued, but its file cannot be written: still issued.
           TCaso{"pasta da NFS-e bloqueada", "12", true, {"1", "", "N45", "17/05/2024 10:30:15", "45"},
                 "NFS-e 45 emitida pelo provedor, mas não gravada"},
       }) {
    SCOPED_TRACE(c.nome);
    // The fixture is passed from its answer element on, so that whatever precedes the element in
    // the file stays out of the SOAP body.
    TProvedorLoopback provedor(
        {{TProvedorAbrasf2::Caminho("RecepcaoSincrono"), RespostaSoap(lista.substr(lista.find("<Enviar")))}});
    TProvedorAbrasf2 arquivo = provedor.Provedor();
    arquivo.Extra = "[RetornoNFSe]\nTexto1=<CompNfse xmlns=\"" + kAbrasf + "\">%DadosNFSe%</CompNfse>\n";
    THostComProvedor host(arquivo.Texto());
    // The RPS is dated a month after its NFS-e, so that only the NFS-e's
    // folder is blocked; the RPS's own copy is written before it is sent.
    if (c.bloquear) {
      // An ordinary file under the month's name makes it impossible to create the folder. The
      // NFS-e is dated 17/05/2024, hence "202405", while the RPS changed below to 17/06/2024
      // belongs to "202406" and can still be saved.
      fs::create_directories(host.pasta / "salvar");
      WriteFile(host.pasta / "salvar" / "202405", "");
    }
    const fs::path rps = RpsDoHost(host, c.rps);
    WriteFile(rps, ZAVaUtil::SubstituirTodas(ReadFile(rps), "DataEmissao=17/05/2024", "DataEmissao=17/06/2024"));
    const auto r = host.Chamar("EnviarSincrono", rps.string());
    ASSERT_GE(r.size(), 6u);
    // The first output, the path of the NFS-e file, is empty in both cases because no such file
    // was written; the remaining ones are filled when the NFS-e was issued.
    EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + 5), c.saidas) << Desde(r, 5);
    EXPECT_TRUE(Contem(Desde(r, 5), c.mensagem)) << Desde(r, 5);
    const auto log = PomerixTeste::Linhas(host.Log());
    // One line is logged in both cases, also for the call that returns 1, since its message tells
    // of a problem the host's user has to know of.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(Contem(tv::Win1252ToUtf8(log[0]), c.mensagem)) << log[0];
    // The host's RPS file is gone after the send whatever the result was, so a caller that wants
    // to keep it needs a copy of its own.
    EXPECT_FALSE(fs::exists(rps));
  }
}

TEST(PomerixLimites, CancelamentoAceitoComCopiaLocalFalhaEAceito) {
  TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("CancelaNFSe"), RespostaSoap(kCancelado)}});
  THostComProvedor host(ProvedorCancelamento(provedor.Url()));
  WriteFile(host.pasta / "45-nfse.xml", CompNfse());
  // A folder stands where the answer's copy in the NFS-e folder would go.
  fs::create_directories(PastaDoMes(host, tv::Now()) / "NFSe" / "Notas" / "45-can.xml");
  // The provider has cancelled the NFS-e by the time the copy fails. Returning 0 here would make
  // the host believe that the note is still valid, so the date is returned and the message tells
  // of the missing copy.
  const auto r = host.Chamar("CancelarNFSe", (host.pasta / "45-nfse.xml").string());
  ASSERT_GE(r.size(), 5u);
  EXPECT_EQ(r[0], "1");
  EXPECT_EQ(r[1], "26/12/2026 10:30:00");
  EXPECT_TRUE(Contem(Desde(r, 4), "NFS-e cancelada pelo provedor, mas a cópia local da resposta falhou")) << Desde(r, 4);
  // The failure to write the copy must not lead to the cancellation being sent a second time.
  EXPECT_EQ(provedor.servidor.Requisicoes().size(), 1u);
}

TEST(PomerixLimites, EntradaSemConteudoOuInseguraNadaEnvia) {
  struct TCaso {
    const char* nome;
    const char* chamada;
    std::string arquivo;     // the file given, in the host's folder
    std::string conteudo;    // written there unless it is one of the library's files
    std::string mensagem;
  };
  // The literals with "\xE9" and "\xF0" are split before the digits that follow, because a
  // hexadecimal escape takes in every hex digit after it. The number is then the bytes 39 FF E9
  // 31, which read as Windows-1252 give the "9ÿé1" of the message.
  for (const TCaso& c : {
           TCaso{"número com ../", "CancelarNFSe", "45-nfse.xml",
                 ZAVaUtil::SubstituirTodas(CompNfse(), "<Numero>45</Numero>", "<Numero>../45</Numero>"),
                 "Número da NFS-e não pode compor o nome de um arquivo: ../45"},
           TCaso{"arquivo da NFS-e vazio", "CancelarNFSe", "45-nfse.xml", "", "Arquivo da NFS-e sem"},
           // Bytes of another code page: accent-stripped they would name another note.
           TCaso{"número da NFS-e que não é texto simples", "CancelarNFSe", "45-nfse.xml",
                 ZAVaUtil::SubstituirTodas(CompNfse(), "<Numero>45</Numero>", "<Numero>9\xFF\xE9" "1</Numero>"),
                 "Número da NFS-e não é texto simples (letras, dígitos e sinais ASCII): 9ÿé1"},
           TCaso{"número do RPS que não é texto simples", "ConsultarNFSePorRPS", "45-nfse.xml",
                 ZAVaUtil::SubstituirTodas(CompNfse(), "<Numero>0012</Numero>", "<Numero>0\xF0" "12</Numero>"),
                 "Número do RPS não é texto simples (letras, dígitos e sinais ASCII): 0ð12"},
           TCaso{"Pomerix.ini como RPS", "EnviarSincrono", "Pomerix.ini", "", "recusado como arquivo RPS"},
           TCaso{"Cidades.ini como RPS", "EnviarSincrono", "Cidades.ini", "", "recusado como arquivo RPS"},
           TCaso{"arquivo do provedor como RPS", "EnviarSincrono", "WebISSv2.ini", "", "recusado como arquivo RPS"},
       }) {
    SCOPED_TRACE(c.nome);
    TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("CancelaNFSe"), RespostaSoap(kCancelado)},
                                {TProvedorAbrasf2::Caminho("RecepcaoSincrono"), RespostaSoap(kCancelado)}});
    THostComProvedor host(ProvedorCancelamento(provedor.Url()));
    const fs::path arquivo = host.pasta / c.arquivo;
    // The library's own files are already in the folder and stay as the set-up wrote them, so that
    // the refusal is tested on real ones.
    if (!fs::exists(arquivo)) WriteFile(arquivo, c.conteudo);
    const std::string antes = ReadFile(arquivo);
    const auto r = host.Chamar(c.chamada, arquivo.string());
    ASSERT_GE(r.size(), 5u);
    EXPECT_EQ(r[0], "0");
    // The search starts at output 1 because the message's position differs between the calls.
    EXPECT_TRUE(Contem(Desde(r, 1), c.mensagem)) << Desde(r, 1);
    EXPECT_TRUE(provedor.servidor.Requisicoes().empty());
    // An accepted RPS file is deleted by the send. A configuration file named by mistake must
    // therefore be refused early enough to remain, byte for byte, as it was.
    if (std::string(c.arquivo) != "45-nfse.xml") {
      EXPECT_EQ(ReadFile(arquivo), antes);
    }
  }
}

TEST(PomerixLimites, UmPrazoPorTroca) {
  // One byte every half second: no stage ever waits a whole time-out.
  TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("RecepcaoSincrono"),
                               RespostaSoap(Recibo("EnviarLoteRpsSincronoResposta", Erro("lento")))}},
                             {.GotejarMs = 500});
  THostComProvedor host(provedor.Provedor().Texto());
  // The replacement depends on the "TimeOut=10000" that THostComProvedor writes. If that text
  // changed, the old time-out would stay and the limit of nine seconds below could be missed.
  WriteFile(host.pasta / "Pomerix.ini",
            ZAVaUtil::SubstituirTodas(ReadFile(host.pasta / "Pomerix.ini"), "TimeOut=10000", "TimeOut=2000"));
  // At 500 ms a byte, the two tags of the answer's group alone, more than 60 bytes, take over 30
  // seconds. A time-out counted afresh at each read would never fire, so ending in time shows that
  // one deadline covers the whole exchange. The steady clock is not moved by changes of the system
  // time.
  const auto inicio = std::chrono::steady_clock::now();
  const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
  const auto segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  ASSERT_GE(r.size(), 6u);
  EXPECT_EQ(r[0], "0");
  EXPECT_TRUE(Contem(Desde(r, 5), "TimeOut")) << Desde(r, 5);
  // Twice the time-out bounds the exchange; the rest is the host's start.
  EXPECT_LT(segundos, 4.0 + 5.0);
}

TEST(PomerixLimites, RespostaAcimaDoLimiteERecusada) {
  // The text is 67,108,864 bytes, twice the limit of 32 MB named in the message, so the small
  // overhead of the tags and the headers does not matter.
  const std::string grande = "<x>" + std::string(size_t(64) << 20, 'a') + "</x>";
  TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("RecepcaoSincrono"), {200, grande, "text/xml"}}});
  THostComProvedor host(provedor.Provedor().Texto());
  const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
  ASSERT_GE(r.size(), 6u);
  EXPECT_EQ(r[0], "0");
  EXPECT_TRUE(Contem(Desde(r, 5), "a resposta do servidor passa do limite de 32 MB")) << Desde(r, 5);
}

TEST(PomerixLimites, SaidasNulasSaoIgnoradas) {
  const std::string lista = ReadFile(kRespostas / "abrasf_v2_sincrono.xml");
  TProvedorLoopback provedor(
      {{TProvedorAbrasf2::Caminho("RecepcaoSincrono"), RespostaSoap(lista.substr(lista.find("<Enviar")))}});
  THostComProvedor host(provedor.Provedor().Texto());
  // The same RPS INI is given to all four calls, also to those that do not take one, so either
  // result is accepted. What counts is that the call returns and that each line after the result
  // still reads "intocado". The file is written anew on each pass, as a send deletes it.
  for (const char* chamada : {"EnviarSincrono", "CancelarNFSe", "ConsultarNFSePorRPS", "SelecionarCertificado"}) {
    SCOPED_TRACE(chamada);
    const auto r = host.Chamar(chamada, RpsDoHost(host).string(), "nulos");
    ASSERT_GE(r.size(), 3u);
    EXPECT_TRUE(r[0] == "0" || r[0] == "1");
    for (size_t i = 1; i < r.size(); ++i) EXPECT_EQ(r[i], "intocado") << i;
  }
}

TEST(PomerixLimites, PastaDeCertificadosAlteravelPorOutrosERecusada) {
  TProvedorLoopback provedor({});
  THostComProvedor host(provedor.Provedor().Texto());
  // Only the group's right to write is added to the folder's existing ones. Whoever may write
  // there could put another certificate in place, so the store is refused before the provider is
  // contacted.
  fs::permissions(host.store.Path(), fs::perms::group_write, fs::perm_options::add);
  const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
  ASSERT_GE(r.size(), 6u);
  EXPECT_EQ(r[0], "0");
  EXPECT_TRUE(Contem(Desde(r, 5), "pode ser alterada por outros usuários")) << Desde(r, 5);
  EXPECT_TRUE(provedor.servidor.Requisicoes().empty());
}

// A saving folder so long that a saved file's path could not fit its
// 1,024-byte output: refused by every call before anything is sent, rather
// than a path output cut short.
TEST(PomerixLimites, PastaDeGravacaoQueNaoCabeNaSaidaNadaEnvia) {
  for (const char* chamada : {"EnviarSincrono", "CancelarNFSe", "ConsultarNFSePorRPS"}) {
    SCOPED_TRACE(chamada);
    TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("CancelaNFSe"), RespostaSoap(kCancelado)},
                                {TProvedorAbrasf2::Caminho("RecepcaoSincrono"), RespostaSoap(kCancelado)}});
    THostComProvedor host(ProvedorCancelamento(provedor.Url()));
    // Four folder names of 200 characters with their separators add 804 bytes to the host folder's
    // path. Each name alone is within the usual limit of 255 bytes, so it is the total length that
    // causes the refusal. The folder is not created here.
    const std::string longa = (host.pasta / std::string(200, 'a') / std::string(200, 'b') / std::string(200, 'c') /
                               std::string(200, 'd')).string();
    const std::string ini = ReadFile(host.pasta / "Pomerix.ini");
    // Everything from "PathGer=" on is replaced, which is possible because it is the last key
    // THostComProvedor writes; a key placed after it would be lost.
    WriteFile(host.pasta / "Pomerix.ini", ini.substr(0, ini.find("PathGer=")) + "PathGer=" + longa + "\r\n");
    fs::path arquivo = host.pasta / "45-nfse.xml";
    if (std::string(chamada) == "EnviarSincrono") arquivo = RpsDoHost(host);
    else WriteFile(arquivo, CompNfse());
    const auto r = host.Chamar(chamada, arquivo.string());
    ASSERT_GE(r.size(), 5u);
    EXPECT_EQ(r[0], "0");
    EXPECT_TRUE(Contem(Desde(r, 1), "Pasta de gravação longa demais ([Arquivos] PathGer)")) << Desde(r, 1);
    EXPECT_TRUE(provedor.servidor.Requisicoes().empty());
  }
}
