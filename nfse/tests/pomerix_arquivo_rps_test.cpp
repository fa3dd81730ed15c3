// The RPS INI as the issue call takes it, through the C host: a value that
// does not convert refuses the file with nothing sent; the RPS number goes
// out as the digits it is; the item count is bounded by the file's sections,
// refused within a small address-space limit; a file of many sections is
// read in time in proportion to its size.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse/tests/pomerix_provedor_teste.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using NFSeTeste::RespostaSoap;
using NFSeTeste::TProvedorAbrasf2;
using NFSeTeste::TProvedorLoopback;
using PomerixTeste::THostComProvedor;
using tv::testing::ReadFile;
using tv::testing::WriteFile;

namespace {

const fs::path kRpsExemplo = fs::path(POMERIX_EXEMPLOS) / "rps.ini";
const fs::path kRespostas = fs::path(NFSE_DADOS_TESTE) / "respostas";

// The bundled example with the first line "chave=..." given another value.
std::string RpsCom(const std::string& chave, const std::string& valor) {
  std::string rps = ReadFile(kRpsExemplo);
  const size_t a = rps.find("\n" + chave + "=") + 1;
  const size_t b = rps.find('\n', a);
  return rps.replace(a, b - a, chave + "=" + valor + "\r");
}

// Output `i` and the lines after it (a message's own line breaks split it).
std::string Desde(const std::vector<std::string>& r, size_t i) {
  std::string t;
  for (size_t j = i; j < r.size(); ++j) t += (j > i ? "\n" : "") + r[j];
  return t;
}

bool Contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// The NFS-e list of the synchronous answer fixture under another element.
std::string ListaNFSe(const std::string& raiz) {
  std::string t = ReadFile(kRespostas / "abrasf_v2_sincrono.xml");
  t = ZAVaUtil::SubstituirTodas(t, "EnviarLoteRpsSincronoResposta", raiz);
  return t.substr(t.find("<" + raiz));
}

}  // namespace

TEST(PomerixArquivoRps, ValorQueNaoConverteNadaEnvia) {
  struct TCaso {
    std::string chave, valor, mensagem;
  };
  for (const TCaso& c : {
           TCaso{"ValorServicos", "150.00", "Arquivo RPS: valor inválido em [Servico] ValorServicos: 150.00"},
           {"ValorServicos", "1.500,00", "Arquivo RPS: valor inválido em [Servico] ValorServicos: 1.500,00"},
           {"ValorServicos", "1e30", "Arquivo RPS: valor inválido em [Servico] ValorServicos: 1e30"},
           {"DataEmissao", "2024-05-17", "Arquivo RPS: valor inválido em [NotaFiscal] DataEmissao: 2024-05-17"},
           {"Aliquota", "5.0", "Arquivo RPS: valor inválido em [Servico] Aliquota: 5.0"},
           {"Numero", "0x0C", "Arquivo RPS: número do RPS inválido em [RPS] Numero: 0x0C (de 1 a 15 dígitos)"},
           {"Numero", "1234567890123456", "Arquivo RPS: número do RPS inválido em [RPS] Numero: 1234567890123456"},
       }) {
    SCOPED_TRACE(c.chave + "=" + c.valor);
    TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("RecepcaoSincrono"),
                                 RespostaSoap(ReadFile(kRespostas / "abrasf_v2_sincrono.xml"))}});
    THostComProvedor host(provedor.Provedor().Texto());
    const fs::path rps = host.pasta / "rps.ini";
    WriteFile(rps, RpsCom(c.chave, c.valor));
    const auto r = host.Chamar("EnviarSincrono", rps.string());
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[0], "0");
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(r[i], "") << i;
    EXPECT_TRUE(Contem(Desde(r, 5), c.mensagem)) << Desde(r, 5);
    EXPECT_TRUE(provedor.servidor.Requisicoes().empty());
    EXPECT_FALSE(fs::exists(rps));
    EXPECT_TRUE(Contem(tv::Win1252ToUtf8(host.Log()), c.mensagem)) << host.Log();
  }
}

// A number beyond 32 bits goes out whole: in the synchronous batch, and in
// MegaSoft's generation message (its Id and its number).
TEST(PomerixArquivoRps, NumeroDeQuinzeDigitosEnviadoInteiro) {
  const std::string numero = "123456789012345";
  struct TCaso {
    std::string provedor, servico, resposta;
    std::vector<std::string> partes;  // of the request's body
  };
  for (const TCaso& c : {
           TCaso{"WebISSv2", "RecepcaoSincrono", "EnviarLoteRpsSincronoResposta",
                 {"<Numero>" + numero + "</Numero>", "<NumeroLote>" + numero + "</NumeroLote>"}},
           TCaso{"MegaSoft", "GerarNFSe", "GerarNfseResposta",
                 {"<Numero>" + numero + "</Numero>", "Id=\"rps" + numero + "\""}},
       }) {
    SCOPED_TRACE(c.provedor);
    TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho(c.servico), RespostaSoap(ListaNFSe(c.resposta))}});
    THostComProvedor host(provedor.Provedor().Texto(), c.provedor);
    const fs::path rps = host.pasta / "rps.ini";
    WriteFile(rps, RpsCom("Numero", numero));
    const auto r = host.Chamar("EnviarSincrono", rps.string());
    ASSERT_GE(r.size(), 6u);
    const auto pedidos = provedor.servidor.Requisicoes();
    ASSERT_EQ(pedidos.size(), 1u) << Desde(r, 5);
    // The envelope carries the data part escaped or as it is.
    std::string corpo = ZAVaUtil::SubstituirTodas(pedidos[0].Corpo, "&lt;", "<");
    corpo = ZAVaUtil::SubstituirTodas(ZAVaUtil::SubstituirTodas(corpo, "&gt;", ">"), "&quot;", "\"");
    for (const std::string& p : c.partes) EXPECT_TRUE(Contem(corpo, p)) << p << "\n" << corpo;
  }
}

// QtdItens counts item sections the file holds, at most 999: two billion in
// a file of a few hundred bytes, or more than the sections there, is refused
// before any item is made, so the call ends well within an address space a
// fraction of what two billion items take.
TEST(PomerixArquivoRps, QuantidadeDeItensAlemDasSecoesRecusada) {
  if (Contem(PomerixTeste::Rodar("ldd '" + std::string(POMERIX_SO) + "'"), "libasan"))
    GTEST_SKIP() << "a sanitized library reserves more address space than the limit";
  struct TCaso {
    std::string qtd, mensagem;
  };
  for (const TCaso& c : {
           TCaso{"2000000000", "Arquivo RPS: [Servico] QtdItens 2000000000 passa do máximo de 999 itens"},
           {"1000", "Arquivo RPS: [Servico] QtdItens 1000 passa do máximo de 999 itens"},
           {"2", "Arquivo RPS: [Servico] QtdItens 2, mas sem a seção [Item_002]"},
       }) {
    SCOPED_TRACE(c.qtd);
    TProvedorLoopback provedor({});
    // One of the providers whose layout writes the items.
    THostComProvedor host(provedor.Provedor().Texto(), "SMARAPD");
    const fs::path rps = host.pasta / "rps.ini";
    WriteFile(rps, RpsCom("QtdItens", c.qtd));
    // The host alone, without the sanitizer the other calls preload (it
    // reserves terabytes of address space), under a limit of 512 MB.
    const std::string saida = PomerixTeste::Rodar(
        "prlimit --as=536870912 '" + (host.pasta / "host").string() + "' '" + (host.pasta / "libPomerix.so").string() +
        "' EnviarSincrono '" + rps.string() + "' 2>&1");
    const auto r = PomerixTeste::Linhas(tv::Win1252ToUtf8(saida));
    ASSERT_GE(r.size(), 6u) << saida;
    EXPECT_EQ(r[0], "0");
    EXPECT_EQ(Desde(r, 5), c.mensagem);
    EXPECT_TRUE(provedor.servidor.Requisicoes().empty());
  }
}

// An RPS INI of 80,000 sections is read in well under a second more than
// a small one: the [RPS] section at its very end, with a number that is
// refused, shows the whole file was read, and nothing is sent.
TEST(PomerixArquivoRps, OitentaMilSecoesLidasEmTempoLinear) {
  TProvedorLoopback provedor({});
  THostComProvedor host(provedor.Provedor().Texto());
  const std::string fim = "[RPS]\r\nNumero=12x\r\n";
  std::string grande;
  for (int i = 0; i < 80000; ++i) grande += "[Secao" + std::to_string(i) + "]\r\nChave=" + std::to_string(i) + "\r\n";
  auto segundos = [&](const std::string& conteudo) {
    const fs::path rps = host.pasta / "rps.ini";
    WriteFile(rps, conteudo);
    const auto inicio = std::chrono::steady_clock::now();
    const auto r = host.Chamar("EnviarSincrono", rps.string());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    EXPECT_TRUE(r.size() >= 6u && Contem(Desde(r, 5), "número do RPS inválido em [RPS] Numero: 12x")) << Desde(r, 1);
    return s;
  };
  const double pequeno = segundos(fim);
  const double lido = segundos(grande + fim);
  EXPECT_LT(lido - pequeno, 1.0) << lido << " s against " << pequeno << " s";
  EXPECT_TRUE(provedor.servidor.Requisicoes().empty());
}
