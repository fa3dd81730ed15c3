// The RPS sends against a loopback HTTPS provider with canned answers: the
// synchronous send answered with NFS-e or with a receipt, the provider
// without synchronous reception, the batch send and its receipt rules, the
// batch generation that sends nothing, the test send judged by its success
// text, and the generation's limits and provider renames.
#include "nfse/nfse_servicos_envio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "helpers/date_time.h"
#include "nfse/nfse_notas_fiscais.h"
#include "nfse/tests/nfse_servicos_teste.h"
#include "nfse_readers/nfse_ret_env_lote.h"

namespace fs = std::filesystem;
using nfse_teste::RespostaSoap;
using nfse_teste::TCenario;
using nfse_teste::TProvedorAbrasf2;
using nfse_teste::TProvedorLoopback;
using tv::testing::ReadFile;

namespace {

const fs::path kRespostas = fs::path(NFSE_DADOS_TESTE) / "respostas";

// An RPS of the scenario's issuer.
void Rps(NotaFiscal& n, const std::string& numero, int64_t centavos, TDateTime emissao = tv::EncodeDate(2024, 5, 17)) {
  TNFSe& s = n.NFSe();
  s.IdentificacaoRps.Numero = numero;
  s.IdentificacaoRps.Serie = "A";
  s.DataEmissao = emissao;
  s.Prestador.Cnpj = "11222333000181";
  s.Prestador.InscricaoMunicipal = "123";
  s.Servico.Valores.ValorServicos = Currency::FromRaw(centavos * 100);
  s.Servico.ItemListaServico = "01.07";
  s.Servico.Discriminacao = "Suporte";
  s.Servico.CodigoMunicipio = std::to_string(nfse_teste::kCodigo);
  s.Tomador.RazaoSocial = "Cliente";
}

// A scenario served by the loopback provider, its invoice being RPS 12
// generated for sending.
struct TEnvio {
  TProvedorLoopback provedor;
  TCenario k;

  TEnvio(const std::string& nome, std::map<std::string, tv::testing::TRespostaTeste> respostas,
         const std::string& extra = {})
      : provedor(std::move(respostas)), k(nome, Texto(provedor, extra)) {
    k.c->Configuracoes().Geral().ConsultaLoteAposEnvio = false;
    Rps(k.c->NotasFiscais().Items(0), "12", 15000);
  }
  static std::string Texto(const TProvedorLoopback& p, const std::string& extra) {
    TProvedorAbrasf2 t = p.Provedor();
    t.Extra = extra;
    return t.Texto();
  }
  TNotasFiscais& Notas() { return k.c->NotasFiscais(); }
  TWebServices& Ws() { return k.c->WebServices(); }
  // Runs a facade service directly, its invoices generated first.
  bool Executar(TNFSeServicoWS& s) {
    Notas().Assinar(false);
    return s.Executar();
  }
  std::vector<tv::testing::TRequisicaoTeste> Pedidos() const { return provedor.servidor.Requisicoes(); }
};

std::string Recibo(const std::string& grupo, const std::string& conteudo) {
  return "<" + grupo + " xmlns=\"http://www.abrasf.org.br/nfse.xsd\">" + conteudo + "</" + grupo + ">";
}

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
  EXPECT_TRUE(s.NotaRetornada);
  const NotaFiscal& n = e.Notas().Items(0);
  EXPECT_TRUE(n.Confirmada);
  EXPECT_EQ(n.NFSe().Numero, "45");
  EXPECT_EQ(n.NFSe().CodigoVerificacao, "AB12");
  EXPECT_EQ(n.NFSe().Protocolo, "PROT-9");

  ASSERT_EQ(e.Pedidos().size(), 1u);
  const auto& pedido = e.Pedidos()[0];
  EXPECT_EQ(pedido.Cabecalho("SOAPAction").find("RecepcionarLoteRpsSincrono") != std::string::npos, true);
  EXPECT_NE(pedido.Corpo.find("EnviarLoteRpsSincronoEnvio"), std::string::npos) << pedido.Corpo;
  EXPECT_NE(pedido.Corpo.find("<Numero>12</Numero>"), std::string::npos) << pedido.Corpo;
  // The answer carried NFS-e: the caller's batch number names both files.
  EXPECT_NE(ReadFile(e.k.Salvo("7-env-lotS.xml")).find("EnviarLoteRpsSincronoEnvio"), std::string::npos);
  EXPECT_NE(ReadFile(e.k.Salvo("7-recS.xml")).find("CompNfse"), std::string::npos);
}

TEST(NFSeEnviarSincrono, ReciboComProtocoloEMensagens) {
  const std::string recebido = "<NumeroLote>31</NumeroLote><DataRecebimento>2024-05-17T10:30:15</DataRecebimento>"
                               "<Protocolo>P-77</Protocolo>";
  struct Caso {
    const char* nome;
    std::string conteudo;
    bool ok;
    std::string msg;
  };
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
    const auto* recibo = dynamic_cast<TNFSeEnviarSincrono&>(s).RetEnvLote();
    ASSERT_NE(recibo, nullptr);
    const bool protocolo = c.conteudo.find("P-77") != std::string::npos;
    EXPECT_EQ(e.Notas().Items(0).NFSe().Protocolo, protocolo ? "P-77" : "");
    if (protocolo) {
      EXPECT_EQ(s.NumeroLote, "31");
      EXPECT_EQ(e.Notas().Items(0).NFSe().dhRecebimento, tv::EncodeDateTime(2024, 5, 17, 10, 30, 15, 0));
      EXPECT_EQ(s.aMsg.rfind("Método........ : Enviar Lote - Síncrono\r\nNumero do Lote : 31\r\n", 0), 0u) << s.aMsg;
    }
    // The answer file takes the batch number the receipt left.
    EXPECT_TRUE(fs::exists(e.k.Salvo(protocolo ? "31-recS.xml" : "7-recS.xml")));
    EXPECT_TRUE(fs::exists(e.k.Salvo("7-env-lotS.xml")));
  }
}

TEST(NFSeEnviarSincrono, ProvedorSemRecepcaoSincronaEListaForaDosLimites) {
  TEnvio e("Ginfes", {});
  TNFSeServicoWS& s = e.Ws().EnviarSincrono();
  s.NumeroLote = "7";
  EXPECT_EQ(nfse_teste::Erro([&] { e.Executar(s); }),
            "A funcionalidade [Enviar Sincrono] não foi disponibilizada pelo provedor: Ginfes");
  EXPECT_TRUE(e.Pedidos().empty());

  e.Notas().Clear();
  EXPECT_EQ(nfse_teste::Erro([&] { s.Executar(); }), "ERRO: Nenhum RPS adicionado ao Lote");
  for (int i = 0; i < 51; ++i) e.Notas().Add();
  EXPECT_EQ(nfse_teste::Erro([&] { s.Executar(); }),
            "ERRO: Conjunto de RPS transmitidos (máximo de 50 RPS) excedido. Quantidade atual: 51");
  EXPECT_TRUE(e.Pedidos().empty());
}
