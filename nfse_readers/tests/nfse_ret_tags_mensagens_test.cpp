// What every answer reader shares: tags written as XML writes them (any
// white space after a name, attributes on the following lines), and the
// messages of an answer, each once, none that says nothing, from every list.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nfse_readers/nfse_ret_canc.h"
#include "nfse_readers/nfse_ret_env_lote.h"
#include "nfse_readers/nfse_ret_nfse.h"
#include "nfse_readers/nfse_ret_sit_lote.h"
#include "nfse_readers/tests/suporte/nfse_ret_resumo.h"
#include "testing/temp_folder.h"

namespace {

using P = TnfseProvedor;
using NFSeRetornoTeste::Mensagens;
using V = std::vector<std::string>;

const std::filesystem::path kDados = NFSE_READERS_TESTDATA_DIR;

template <class R>
std::unique_ptr<R> Ler(P provedor, const std::string& xml) {
  auto r = std::make_unique<R>();
  r->Provedor = provedor;
  r->Leitor.Arquivo = xml;
  r->LerXml();
  return r;
}

// The ABRASF version 2 NFS-e of the fixtures as a CompNfse group, whose
// start tag is followed by `espaco` instead of its blank.
std::string CompNfse(const std::string& espaco) {
  std::string t = tv::testing::ReadFile(kDados / "abrasf_v2_nfse.xml");
  t = t.substr(t.find("<CompNfse"));
  t.replace(0, 10, "<CompNfse" + espaco);
  return t;
}

TEST(RespostasComTags, QualquerEspacoDoXmlDepoisDoNome) {
  // Each white-space character alone, and a line break with the indentation
  // of the attributes on the next line.
  for (const std::string espaco : {" ", "\t", "\r", "\n", "\r\n    "}) {
    SCOPED_TRACE(testing::PrintToString(espaco));
    const std::string ns = espaco + "xmlns=\"http://www.prefeitura.sp.gov.br/nfe\"";

    // SP's accepted cancellation, which read as refused with a blank only.
    const auto canc = Ler<TretCancNFSe>(
        P::proSP, "<RetornoCancelamentoNFe" + ns + "><Cabecalho" + espaco + "Versao=\"1\"><Sucesso>true</Sucesso>"
                  "</Cabecalho></RetornoCancelamentoNFe" + espaco + ">");
    EXPECT_EQ(canc->InfCanc.Sucesso, "true");

    // A list whose CompNfse tag is broken over lines still lists it.
    const auto lista = Ler<TRetornoNFSe>(
        P::proWebISSv2, "<ConsultarLoteRpsResposta" + espaco + "xmlns=\"http://www.abrasf.org.br/nfse.xsd\">"
                        "<ListaNfse" + espaco + ">" + CompNfse(espaco) + "</ListaNfse></ConsultarLoteRpsResposta>");
    ASSERT_EQ(lista->ListaNFSe.CompNFSe.Count(), 1);
    EXPECT_EQ(lista->ListaNFSe.CompNFSe[0]->NFSe.Numero, "45");

    // The batch receipt's messages: the list, the item, an element that
    // declares its own namespace, a closing tag and a self-closed element
    // with white space before their end.
    const auto lote = Ler<TretEnvLote>(
        P::proNenhum, "<EnviarLoteRpsResposta" + ns + "><Protocolo" + espaco + ">77</Protocolo>"
                      "<ListaMensagemRetorno" + espaco + "><MensagemRetorno" + espaco + "id=\"1\">"
                      "<Codigo" + espaco + "xmlns=\"urn:tipos\">E160</Codigo" + espaco + "><Mensagem>Inválido"
                      "</Mensagem><Correcao" + espaco + "/></MensagemRetorno></ListaMensagemRetorno>"
                      "</EnviarLoteRpsResposta>");
    EXPECT_EQ(lote->InfRec.Protocolo, "77");
    EXPECT_EQ(Mensagens(lote->InfRec.MsgRetorno), V{"E160|Inválido|"});

    const auto sit = Ler<TretSitLote>(
        P::proNenhum, "<ConsultarSituacaoLoteRpsResposta" + ns + "><NumeroLote>7</NumeroLote>"
                      "<Situacao" + espaco + ">4</Situacao></ConsultarSituacaoLoteRpsResposta>");
    EXPECT_EQ(sit->InfSit.NumeroLote, "7");
    EXPECT_EQ(sit->InfSit.Situacao, "4");
  }
}

TEST(RespostasComMensagens, CadaUmaUmaVezNenhumaVazia) {
  // Thema's successful cancellation: an empty message group is no message.
  const auto thema = Ler<TretCancNFSe>(
      P::proThema, "<CancelarNfseResposta><Confirmacao><DataHora>2024-05-17T10:30:15</DataHora></Confirmacao>"
                   "<ListaMensagemRetorno><MensagemRetorno/></ListaMensagemRetorno></CancelarNfseResposta>");
  EXPECT_GT(thema->InfCanc.DataHora, 0);
  EXPECT_EQ(Mensagens(thema->InfCanc.MsgRetorno), V{});
  const auto semTexto = Ler<TretCancNFSe>(
      P::proNenhum, "<CancelarNfseResposta><ListaMensagemRetorno><MensagemRetorno><Codigo> </Codigo>"
                    "</MensagemRetorno></ListaMensagemRetorno></CancelarNfseResposta>");
  EXPECT_EQ(Mensagens(semTexto->InfCanc.MsgRetorno), V{});

  // SP's and DSF's errors, read by the provider's own block only.
  const auto sp = Ler<TRetornoNFSe>(
      P::proSP, "<RetornoConsulta><Cabecalho><Sucesso>false</Sucesso></Cabecalho><Erro><Codigo>1057</Codigo>"
                "<Descricao>Sem NFS-e</Descricao></Erro></RetornoConsulta>");
  EXPECT_EQ(Mensagens(sp->ListaNFSe.MsgRetorno), V{"1057|Sem NFS-e|"});
  std::string erros;
  for (int i = 1; i <= 37; ++i)
    erros += "<Erro><Codigo>" + std::to_string(i) + "</Codigo><Descricao>d</Descricao></Erro>";
  const auto dsf = Ler<TRetornoNFSe>(
      P::proIssDSF, "<RetornoConsultaLote><Cabecalho><Sucesso>false</Sucesso></Cabecalho><Erros>" + erros +
                        "</Erros></RetornoConsultaLote>");
  ASSERT_EQ(dsf->ListaNFSe.MsgRetorno.Count(), 37);
  EXPECT_EQ(dsf->ListaNFSe.MsgRetorno[36]->Codigo, "37");

  // BHISS's generation answer: the batch's list beside the RPS's, in order.
  const std::string listas =
      "<ListaMensagemRetornoLote><MensagemRetorno><Codigo>L1</Codigo><Mensagem>lote</Mensagem></MensagemRetorno>"
      "</ListaMensagemRetornoLote><ListaMensagemRetorno><MensagemRetorno><Codigo>E1</Codigo><Mensagem>rps"
      "</Mensagem></MensagemRetorno></ListaMensagemRetorno>";
  EXPECT_EQ(Mensagens(Ler<TRetornoNFSe>(P::proBHISS, "<GerarNfseResposta>" + listas + "</GerarNfseResposta>")
                          ->ListaNFSe.MsgRetorno),
            (V{"L1|lote|", "E1|rps|"}));
  EXPECT_EQ(Mensagens(Ler<TretEnvLote>(P::proNenhum, "<EnviarLoteRpsResposta>" + listas + "</EnviarLoteRpsResposta>")
                          ->InfRec.MsgRetorno),
            (V{"L1|lote|", "E1|rps|"}));

  // SpeedGov's refusal: a message right under the situation answer.
  const auto speedgov = Ler<TretSitLote>(
      P::proSpeedGov, "<ConsultarSituacaoLoteRpsResposta><NumeroLote>3</NumeroLote><MensagemRetorno>"
                      "<Codigo>E156</Codigo><Mensagem>Lote inexistente</Mensagem></MensagemRetorno>"
                      "</ConsultarSituacaoLoteRpsResposta>");
  EXPECT_EQ(Mensagens(speedgov->InfSit.MsgRetorno), V{"E156|Lote inexistente|"});
  EXPECT_EQ(speedgov->InfSit.Situacao, "Erro");
}

TEST(RespostasComMensagens, NFSeIlegivelDizPorQue) {
  // An amount outside the money range: the NFS-e is left out, and why is kept.
  std::string nfse = CompNfse(" ");
  nfse.replace(nfse.find("1500.50"), 7, "100000000000000000000");
  const auto lista = Ler<TRetornoNFSe>(P::proWebISSv2, "<ConsultarNfseRpsResposta>" + nfse + "</ConsultarNfseRpsResposta>");
  EXPECT_EQ(lista->ListaNFSe.CompNFSe.Count(), 0);
  EXPECT_NE(lista->FalhaLeitura, "");
}

}  // namespace
