// The library's calls through the C host: each call reports only what its
// own answer says, refuses a request it could not build whole, and the
// provider and issuer settings reach what the writers put in the request.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "helpers/zava_util.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse/tests/pomerix_host_teste.h"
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
using tv::testing::WriteFile;

namespace {

const fs::path kRespostas = fs::path(NFSE_DADOS_TESTE) / "respostas";
const fs::path kRpsExemplo = fs::path(POMERIX_EXEMPLOS) / "rps.ini";

const std::string kErroE4 =
    "<ListaMensagemRetorno><MensagemRetorno><Codigo>E4</Codigo><Mensagem>RPS duplicado</Mensagem>"
    "<Correcao>Mude o numero</Correcao></MensagemRetorno></ListaMensagemRetorno>";

std::string Recibo(const std::string& grupo, const std::string& conteudo) {
  return "<" + grupo + " xmlns=\"http://www.abrasf.org.br/nfse.xsd\">" + conteudo + "</" + grupo + ">";
}

// The host's RPS INI: the bundled example with some lines replaced.
fs::path RpsDoHost(const THostComProvedor& host, const std::vector<std::pair<std::string, std::string>>& trocas = {}) {
  std::string texto = ReadFile(kRpsExemplo);
  for (const auto& [de, para] : trocas) texto = ZAVaUtil::SubstituirTodas(texto, de, para);
  const fs::path rps = host.pasta / "rps.ini";
  WriteFile(rps, texto);
  return rps;
}

// The provider's file written again, as the host's folder keeps it.
void TrocarProvedor(const THostComProvedor& host, const std::string& nome, const std::string& texto) {
  NFSeTeste::EscreverArquivos(host.pasta.Path(), nome, texto);
}

// The message output of a call (the last one), its own line breaks kept.
std::string Mensagem(const std::vector<std::string>& r, size_t desde) {
  std::string m;
  for (size_t i = desde; i < r.size(); ++i) m += (i > desde ? "\n" : "") + r[i];
  return m;
}

}  // namespace

// An earlier call's refusal lies in the saving folder under the name this
// call's answer would take; a call that got no answer of its own reports
// its own failure, not those old messages.
TEST(PomerixChamadaPropria, MensagensSoDaRespostaDestaChamada) {
  {
    TProvedorLoopback recusa({{TProvedorAbrasf2::Caminho("RecepcaoSincrono"),
                               RespostaSoap(Recibo("EnviarLoteRpsSincronoResposta", kErroE4))}});
    THostComProvedor host(recusa.Provedor().Texto());
    const auto antes = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
    ASSERT_GE(antes.size(), 6u);
    ASSERT_NE(Mensagem(antes, 5).find("Codigo: E4"), std::string::npos);  // the old answer is there

    TProvedorLoopback falha({{TProvedorAbrasf2::Caminho("RecepcaoSincrono"), {500, "erro interno", "text/plain"}}});
    TrocarProvedor(host, "WebISSv2", falha.Provedor().Texto());
    const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[0], "0");
    EXPECT_EQ(Mensagem(r, 5).find("E4"), std::string::npos) << Mensagem(r, 5);
    EXPECT_EQ(falha.servidor.Requisicoes().size(), 1u);
  }
  {
    TProvedorLoopback recusa(
        {{TProvedorAbrasf2::Caminho("CancelaNFSe"),
          RespostaSoap("<CancelarNfseResposta><ListaMensagemRetorno><MensagemRetorno><Codigo>E79</Codigo>"
                       "<Mensagem>NFS-e ja cancelada</Mensagem></MensagemRetorno></ListaMensagemRetorno>"
                       "</CancelarNfseResposta>")}});
    THostComProvedor host(ProvedorCancelamento(recusa.Url()));
    WriteFile(host.pasta / "45-nfse.xml", CompNfse());
    const auto antes = host.Chamar("CancelarNFSe", (host.pasta / "45-nfse.xml").string());
    ASSERT_GE(antes.size(), 5u);
    ASSERT_NE(Mensagem(antes, 4).find("E79"), std::string::npos);
    // The provider file without the cancellation envelope: nothing is sent.
    std::string semEnvelope = ProvedorCancelamento(recusa.Url());
    const size_t secao = semEnvelope.find("[Cancelar]\n");
    const size_t texto = semEnvelope.find("Texto1=", secao);
    semEnvelope.erase(texto, semEnvelope.find('\n', texto) + 1 - texto);
    TrocarProvedor(host, "WebISSv2", semEnvelope);
    const auto r = host.Chamar("CancelarNFSe", (host.pasta / "45-nfse.xml").string());
    ASSERT_GE(r.size(), 5u);
    EXPECT_EQ(r[0], "0");
    EXPECT_EQ(Mensagem(r, 4), "A funcionalidade [Cancelar NFSe] não foi disponibilizada pelo provedor: WebISSv2");
    EXPECT_EQ(recusa.servidor.Requisicoes().size(), 1u);
  }
}

// Requests the library cannot build whole are refused before anything is
// sent: an RPS without the element its batch form cuts it from, and a
// provider file whose prefix cannot stand in XML.
TEST(PomerixChamadaPropria, PedidoIncompletoNaoEEnviado) {
  struct TCaso {
    std::string provedor, linhasGeral, linhasXml, mensagem;
  } casos[] = {
      // SMARAPD's own RPS set to version 2.00 has no InfDeclaracaoPrestacaoServico.
      {"SMARAPD", "", "VersaoXML=2.00\n", "Elemento não encontrado no RPS: <InfDeclaracaoPrestacaoServico"},
      {"WebISSv2", "Prefixo4=ns 4:\n", "", "Configuração inválida do provedor: Prefixo4 \"ns 4:\" em "},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.provedor);
    TProvedorLoopback provedor({});
    TProvedorAbrasf2 arquivo = provedor.Provedor();
    if (!c.linhasGeral.empty()) arquivo.Linhas["Geral"] = c.linhasGeral;
    if (!c.linhasXml.empty()) arquivo.Linhas["XML"] = c.linhasXml;
    THostComProvedor host(arquivo.Texto(), c.provedor);
    const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[0], "0");
    EXPECT_EQ(Mensagem(r, 5).rfind(c.mensagem, 0), 0u) << Mensagem(r, 5);
    EXPECT_TRUE(provedor.servidor.Requisicoes().empty());
  }
}

// An answer that holds only the NFS-e of another RPS does not answer the
// query of this one.
TEST(PomerixChamadaPropria, ConsultaPorRpsDeOutraNotaFalha) {
  std::string lista = ReadFile(kRespostas / "abrasf_v2_sincrono.xml");
  lista = ZAVaUtil::SubstituirTodas(lista, "EnviarLoteRpsSincronoResposta", "ConsultarNfseRpsResposta");
  lista = ZAVaUtil::SubstituirTodas(lista.substr(lista.find("<ConsultarNfseRpsResposta")), "<Numero>0012</Numero>",
                                    "<Numero>0077</Numero>");
  TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("ConsultaNFSeRPS"), RespostaSoap(lista)}});
  THostComProvedor host(provedor.Provedor().Texto());
  WriteFile(host.pasta / "45-nfse.xml", CompNfse());
  const auto r = host.Chamar("ConsultarNFSePorRPS", (host.pasta / "45-nfse.xml").string());
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], "0");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(r[i], "intocado") << i;
  EXPECT_EQ(r[5], "A resposta do provedor não trouxe a NFS-e do RPS 0012 série A");
  EXPECT_EQ(provedor.servidor.Requisicoes().size(), 1u);
}

// Cidades.ini names the provider in another case than its file.
TEST(PomerixChamadaPropria, NomeDoProvedorEmMinusculas) {
  TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("RecepcaoSincrono"),
                               RespostaSoap(ReadFile(kRespostas / "abrasf_v2_sincrono.xml"))}});
  THostComProvedor host(provedor.Provedor().Texto());
  WriteFile(host.pasta / "Cidades.ini", "[1111111]\r\nProvedor=webissv2\r\n");
  const auto r = host.Chamar("EnviarSincrono", RpsDoHost(host).string());
  ASSERT_GE(r.size(), 6u);
  EXPECT_EQ(r[0], "1") << Mensagem(r, 5);
  EXPECT_EQ(r[4], "45");
}

namespace {

// The data part the provider received for the host's RPS, whatever the
// call then made of the answer.
void Enviado(const std::string& nome, const TProvedorAbrasf2& arquivo, bool producao = false,
                    const std::vector<std::pair<std::string, std::string>>& trocas = {}) {
  THostComProvedor host(arquivo.Texto(), nome);
  if (producao) {
    const std::string ini = ZAVaUtil::SubstituirTodas(ReadFile(host.pasta / "Pomerix.ini"), "Ambiente=1", "Ambiente=0");
    WriteFile(host.pasta / "Pomerix.ini", ini);
  }
  host.Chamar("EnviarSincrono", RpsDoHost(host, trocas).string());
}

}  // namespace

// What the provider file and the issuer settings hold reaches the request.
TEST(PomerixChamadaPropria, ConfiguracoesChegamAoPedido) {
  TProvedorLoopback provedor({});
  auto corpo = [&] {
    const auto pedidos = provedor.servidor.Requisicoes();
    return pedidos.empty() ? std::string() : pedidos.back().Corpo;
  };
  TProvedorAbrasf2 arquivo = provedor.Provedor();
  arquivo.Linhas["URL_P"] = "RecepcaoLoteRPS=" + provedor.Url() + TProvedorAbrasf2::Caminho("RecepcaoSincrono") + "\n";

  TProvedorAbrasf2 infisc = arquivo;
  infisc.Linhas["XML"] = "NameSpaceWs=http://ws.example.test/nfse\n";
  Enviado("Infisc", infisc);
  EXPECT_NE(corpo().find("<envioLote versao=\"1.0\" xmlns:ws=\"http://ws.example.test/nfse\">"), std::string::npos)
      << corpo();

  // WebFisco: the provider's test set in the test environment (the example
  // RPS's issuer is outside the Simples Nacional), the issuer's own in
  // production.
  TProvedorAbrasf2 webfisco = arquivo;
  webfisco.Extra = "[TesteSimplesNacional]\nUsuario=901\nSenha=111111\nCNPJPrefeitura=11111111000111\n"
                   "CNPJ=22222222000122\n[TesteDemais]\nUsuario=902\nSenha=222222\nCNPJPrefeitura=99888777000166\n"
                   "CNPJ=55444333000122\n";
  Enviado("WebFisco", webfisco);
  std::string enviado = corpo();
  for (const char* valor : {"\">902<", "\">222222<", "\">99888777000166<", "\">55444333000122<"})
    EXPECT_NE(enviado.find(valor), std::string::npos) << valor << "\n" << enviado;
  Enviado("WebFisco", webfisco, true);
  enviado = corpo();
  for (const char* valor : {"902", "222222", "99888777000166", "55444333000122"})
    EXPECT_EQ(enviado.find(valor), std::string::npos) << valor << "\n" << enviado;
  EXPECT_NE(enviado.find("<usr xsi:type=\"xsd:string\">11222333000181<"), std::string::npos) << enviado;

  // GeisWeb: the provider's identification is the issuer's (Pomerix.ini).
  Enviado("GeisWeb", arquivo, false, {{"[Prestador]\nCNPJ=11222333000181\nInscricaoMunicipal=123\n", "[Prestador]\n"}});
  EXPECT_NE(corpo().find("<IdentificacaoPrestador><CnpjCpf>11222333000181</CnpjCpf><InscricaoMunicipal>123"
                         "</InscricaoMunicipal>"),
            std::string::npos)
      << corpo();

  // SigISS: a CNPJ taker of the issuer's town, and a CPF with its punctuation.
  for (const auto& [documento, tipo] : {std::pair<std::string, std::string>{"44555666000199", "3"},
                                        {"123.456.789-09", "2"}}) {
    Enviado("SigISS", arquivo, false, {{"CpfCnpj=12345678909", "CpfCnpj=" + documento}});
    EXPECT_NE(corpo().find("<tomador_tipo>" + tipo + "</tomador_tipo>"), std::string::npos) << documento << "\n"
                                                                                           << corpo();
  }
}
