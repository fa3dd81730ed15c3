// The substitution and session-opening answer readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfse_readers/nfse_ret_abrir_sessao.h"
#include "nfse_readers/nfse_ret_subs.h"
#include "nfse_readers/tests/suporte/nfse_ret_resumo.h"

namespace {

using P = TnfseProvedor;
using NFSeRetornoTeste::Mensagens;
using V = std::vector<std::string>;

// Feeds answer texts to the substitution reader and to the session-opening reader, a new reader
// for each row, and checks the return value and the messages flattened to code, text and
// correction. The substitution rows cover the ordinary message list, a SOAP fault in its place and
// a provider whose answer is not read. The session rows check the hash taken from the return
// element and the point at which the list of messages ends.
TEST(TretSubsNFSe, MensagensEFaults) {
  struct {
    const char* nome;
    P provedor;
    const char* xml;
    bool resultado;
    V mensagens;
  } casos[] = {
      {"two messages in order, the substituting note not read", P::proNenhum,
       "<SubstituirNfseResposta><ListaMensagemRetorno><MensagemRetorno><Codigo>E1</Codigo><Mensagem>a</Mensagem><Correcao>c</Correcao></MensagemRetorno>"
       "<MensagemRetorno><Codigo>E2</Codigo><Mensagem>b</Mensagem></MensagemRetorno></ListaMensagemRetorno>"
       "<NfseSubstituidora>9</NfseSubstituidora></SubstituirNfseResposta>",
       true, {"E1|a|c", "E2|b|"}},
      {"language attributes stay", P::proNenhum,
       "<SubstituirNfseResposta><ListaMensagemRetorno><MensagemRetorno><Codigo xml:lang=\"pt-BR\">E1</Codigo></MensagemRetorno></ListaMensagemRetorno></SubstituirNfseResposta>",
       true, {"E1||"}},
      {"a fault without the answer group", P::proNenhum,
       "<soap:Fault><faultcode>c</faultcode><faultstring>s</faultstring></soap:Fault>", true, {"c|s|"}},
      {"Siat reads nothing", P::proSiat,
       "<SubstituirNfseResposta><ListaMensagemRetorno><MensagemRetorno><Codigo>E1</Codigo></MensagemRetorno></ListaMensagemRetorno></SubstituirNfseResposta>",
       false, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TretSubsNFSe r;
    r.Provedor = c.provedor;
    r.Leitor.Arquivo = c.xml;
    EXPECT_EQ(r.LerXml(), c.resultado);
    EXPECT_EQ(Mensagens(r.MsgRetorno), c.mensagens);
    // Holds for every row, also the first, whose document does carry an NfseSubstituidora: that
    // element adds nothing to the list.
    EXPECT_EQ(r.NotaSubstituidora.Count(), 0);
  }
}

// EL packs code and text into one element, split at the dash: "0001 - Usuário inválido" gives code
// 0001 and its text. The first element without a text ends the list and is not kept itself. So
// "0002" hides the 0003 after it, and "0004 -" followed by blanks hides 0005, which leaves that
// row with no messages at all.
TEST(TretAbrirSessao, HashEMensagensDoEL) {
  struct {
    P provedor;
    const char* xml;
    bool resultado;
    // Empty both when the return element is empty and when it is absent; LerXml still gives true
    // for EL in those rows.
    const char* hash;
    V mensagens;
  } casos[] = {
      {P::proEL, "<ns2:autenticarContribuinteResponse><return>ab12cd</return></ns2:autenticarContribuinteResponse>",
       true, "ab12cd", {}},
      {P::proEL,
       "<r><return></return><mensagens>0001 - Usuário inválido</mensagens><mensagens>0002</mensagens><mensagens>0003 - nunca</mensagens></r>",
       true, "", {"0001|Usuário inválido|"}},
      {P::proEL, "<r><mensagens>0004 -      </mensagens><mensagens>0005 - depois</mensagens></r>", true, "", {}},
      {P::proNenhum, "<r><return>ab12cd</return></r>", false, "", {}},
  };
  for (const auto& c : casos) {
    TretAbrirSessao r;
    r.Provedor = c.provedor;
    r.Leitor.Arquivo = c.xml;
    // These rows have no name, so the XML itself is printed to tell which one failed.
    EXPECT_EQ(r.LerXml(), c.resultado) << c.xml;
    EXPECT_EQ(r.InfAbrirSessao.HashIdent, c.hash) << c.xml;
    EXPECT_EQ(Mensagens(r.InfAbrirSessao.MsgRetorno), c.mensagens) << c.xml;
  }
}

}  // namespace
