// The substitution against a loopback HTTPS provider: the rebuilt request
// with its two signatures checked by xmlsec1, the answer brought into the
// invoice list, and the request's shapes by provider.
#include "nfse/servicos/nfse_servico_substituir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "nfse/tests/nfse_servicos_teste.h"

namespace fs = std::filesystem;
using NFSeTeste::Icp;
using NFSeTeste::TCenario;
using NFSeTeste::TProvedorAbrasf2;
using NFSeTeste::TProvedorLoopback;
using tv::testing::ReadFile;

namespace {

const fs::path kRespostas = fs::path(NFSE_DADOS_TESTE) / "respostas";
// xmlsec1 takes the elements that carry an Id as namespace:name, so this must equal the namespace
// the request is written in.
constexpr const char* kAbrasf = "http://www.abrasf.org.br/nfse.xsd";


// Each argument replaces the whole text of its section, so several settings go in one string with
// their line breaks. An empty string leaves the section without settings.
std::string ProvedorSubstituicao(const std::string& url, const std::string& assinar,
                                 const std::string& geral = {}) {
  TProvedorAbrasf2 p(url);
  p.Linhas["Assinar"] = assinar;
  p.Linhas["Geral"] = geral;
  return p.Texto();
}

tv::testing::TRespostaTeste RespostaSubstituicao() {
  const std::string lote = ReadFile(kRespostas / "abrasf_v2_sincrono.xml");
  // 11 is the length of </CompNfse>, so the slice from i to f takes in the closing tag. Both
  // searches stop at the first match, which gives the first invoice of the file.
  const size_t i = lote.find("<CompNfse>"), f = lote.find("</CompNfse>") + 11;
  // The invoice of the synchronous answer is wrapped as the replacing one, so the number 45 and
  // the code AB12 expected below come from that file.
  return NFSeTeste::RespostaSoap("<SubstituirNfseResposta><RetSubstituicao><NfseSubstituidora>" +
                                  lote.substr(i, f - i) +
                                  "</NfseSubstituidora></RetSubstituicao></SubstituirNfseResposta>");
}

// Returns the program's exit code, 0 when the signature verifies, and its output in saida. Without
// a DTD xmlsec1 does not know which attributes are identifiers, so both signed elements are
// declared; otherwise a reference such as #sub12 would not resolve.
int Xmlsec(const fs::path& arquivo, const std::string& xpath, std::string& saida) {
  std::vector<std::string> args = {"xmlsec1", "--verify", "--trusted-pem", Icp().Ca.string(),
                                   "--id-attr:Id", std::string(kAbrasf) + ":InfPedidoCancelamento",
                                   "--id-attr:Id", std::string(kAbrasf) + ":SubstituicaoNfse"};
  // Without a path xmlsec1 checks the first signature it finds. The request has two, so the path
  // picks which one is meant.
  if (!xpath.empty()) args.insert(args.end(), {"--node-xpath", xpath});
  args.push_back(arquivo.string());
  return tv::testing::ExecutarPrograma(args, saida);
}

using TSubstituicaoTeste = NFSeTeste::TAteOsDados<TNFSeSubstituirNFSe>;

}  // namespace

TEST(NFSeSubstituirNFSe, PedidoComDuasAssinaturasEARespostaNasNotas) {
  TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("SubstituiNFSe"), RespostaSubstituicao()}});
  TCenario k("WebISSv2", ProvedorSubstituicao(provedor.Url(), "Substituir=1\n"));
  k.c->Configuracoes().Geral().RetirarAcentos = false;
  NotaFiscal& nota = k.c->NotasFiscais().Items(0);
  NFSeTeste::PreencherRps(nota.NFSe());

  // The arguments are the cancellation code, the number of the invoice being replaced and the
  // reason. The files below are named by that number, 12.
  ASSERT_TRUE(k.c->SubstituirNFSe("2", "12", "Erro no valor"));
  // The invoice in the list takes the data of the replacing NFS-e, 45, and not the number of the
  // replaced one.
  EXPECT_EQ(nota.NFSe().Numero, "45");
  EXPECT_EQ(nota.NFSe().CodigoVerificacao, "AB12");
  EXPECT_TRUE(nota.Confirmada);
  EXPECT_EQ(k.c->Status(), TStatusZAVaNFSe::stNFSeIdle);

  const fs::path pedido = k.Salvo("12-ped-sub.xml");
  ASSERT_TRUE(fs::exists(pedido));
  const std::string dados = ReadFile(pedido);
  // The substitution element, then the signed cancellation request, then the new RPS.
  const size_t sub = dados.find("<SubstituicaoNfse Id=\"sub12\"><Pedido");
  // The identifier is "sub" plus the replaced invoice's number, and the second signature's
  // reference depends on it.
  ASSERT_NE(sub, std::string::npos) << dados;
  EXPECT_LT(dados.find("</Pedido>"), dados.find("<Rps>")) << dados;
  EXPECT_TRUE(fs::exists(k.Salvo("12-sub.xml")));

  std::string saida;
  // The cancellation's signature lies inside Pedido. local-name() is needed because the elements
  // are in a default namespace, which a plain XPath name would not match.
  EXPECT_EQ(Xmlsec(pedido, "//*[local-name()='Pedido']/*[local-name()='Signature']", saida), 0) << saida;
  // The substitution's own signature is a direct child of the root, so this path cannot pick the
  // one inside Pedido.
  EXPECT_EQ(Xmlsec(pedido, "/*[local-name()='SubstituirNfseEnvio']/*[local-name()='Signature']", saida), 0)
      << saida << dados;
}

TEST(NFSeSubstituirNFSe, FormasDoPedidoPorProvedor) {
  {
    // Without an identifier attribute the substitution element has none.
    TCenario k("WebISSv2", ProvedorSubstituicao("https://127.0.0.1:1", "", "Identificador=\n"));
    NFSeTeste::PreencherRps(k.c->NotasFiscais().Items(0).NFSe());
    // The service is used directly here, so the test has the RPS generated first; SubstituirNFSe
    // above needed no such step.
    k.c->NotasFiscais().Assinar(false);
    TSubstituicaoTeste s(*k.c, k.c->NotasFiscais());
    s.NumeroNFSe = "12";
    s.CodigoCancelamento = "2";
    EXPECT_NE(s.Dados().find("<SubstituicaoNfse><Pedido"), std::string::npos) << s.DadosMsg;
  }
  {
    // SystemPro signs the request inside its root; only Pedido passes on,
    // and the root is closed once.
    TCenario k("SystemPro", ProvedorSubstituicao("https://127.0.0.1:1", "Substituir=1\n"));
    NFSeTeste::PreencherRps(k.c->NotasFiscais().Items(0).NFSe());
    k.c->NotasFiscais().Assinar(false);
    TSubstituicaoTeste s(*k.c, k.c->NotasFiscais());
    s.NumeroNFSe = "12";
    s.CodigoCancelamento = "2";
    const std::string dados = s.Dados();
    // Searching from position 1 skips the root at the start of the text, so a match would be a
    // second root left over from the signed request.
    EXPECT_EQ(dados.find("<SubstituirNfseEnvio", 1), std::string::npos) << dados;
    // The first closing tag found must be the last thing in the text. That proves both that it
    // occurs once and that nothing follows it.
    EXPECT_EQ(dados.find("</SubstituirNfseEnvio>"), dados.size() - std::string("</SubstituirNfseEnvio>").size())
        << dados;
    // Taking Pedido out of its signed root must not lose the signature.
    EXPECT_NE(dados.find("<Signature"), std::string::npos);
  }
}

TEST(NFSeSubstituirNFSe, SemOPedidoDeCancelamentoNadaESeEnviado) {
  TProvedorLoopback provedor({{TProvedorAbrasf2::Caminho("SubstituiNFSe"), RespostaSubstituicao()}});
  // GINFES's cancellation form has no Pedido element.
  TCenario k("Ginfes", ProvedorSubstituicao(provedor.Url(), ""));
  NFSeTeste::PreencherRps(k.c->NotasFiscais().Items(0).NFSe());
  // The missing element is found while the request is being built, so the failure comes before
  // anything is posted or saved, as the next two checks confirm.
  EXPECT_EQ(NFSeTeste::Erro([&] { k.c->SubstituirNFSe("2", "12"); }),
            "Elemento não encontrado no pedido de substituição: Pedido");
  EXPECT_TRUE(provedor.servidor.Requisicoes().empty());
  EXPECT_FALSE(fs::exists(k.Salvo("12-ped-sub.xml")));
}
