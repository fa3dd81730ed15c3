// The texts picked out of saved answer files by plain text search.
#include <gtest/gtest.h>

#include "helpers/win1252.h"
#include "nfse/nfse_retorno_texto.h"
#include "testing/temp_folder.h"

using namespace NFSeRetornoTexto;

TEST(RetornoTexto, MensagensDoGrupo) {
  const std::string dois =
      "<ListaMensagemRetorno><MensagemRetorno><Codigo>E4</Codigo><Mensagem>RPS já informado.</Mensagem>"
      "<Correcao>Informe outro.</Correcao></MensagemRetorno><MensagemRetorno><Codigo> E10 </Codigo>"
      "<Mensagem>Inválido</Mensagem></MensagemRetorno></ListaMensagemRetorno>";
  EXPECT_EQ(MensagensDoTexto(dois, "ListaMensagemRetorno"),
            "Codigo: E4\rRPS já informado.\rCorrecao: Informe outro.Codigo: E10\rInválido\rCorrecao: ");
  // Prefixed tags; the name found inside a longer one.
  EXPECT_EQ(MensagensDoTexto("<ns2:ListaMensagemRetornoLote><ns2:Codigo>E4</ns2:Codigo>"
                             "</ns2:ListaMensagemRetornoLote>",
                             "ListaMensagemRetorno"),
            "Codigo: E4\r\rCorrecao: ");
  // A group named once, a single Codigo marker, no group: nothing.
  EXPECT_EQ(MensagensDoTexto("<ListaMensagemRetorno><Codigo>E4</Codigo>", "ListaMensagemRetorno"), "");
  EXPECT_EQ(MensagensDoTexto("<ListaMensagemRetorno><Codigo>E4</ListaMensagemRetorno>", "ListaMensagemRetorno"), "");
  EXPECT_EQ(MensagensDoTexto("<Outra/>", "ListaMensagemRetorno"), "");
}

TEST(RetornoTexto, ValoresDeElementos) {
  const std::string lista = "<Nfse><NumeroNota>77</NumeroNota><Numero>12</Numero></Nfse>";
  EXPECT_EQ(ValorDoTexto(lista, "NumeroNota"), "77");
  EXPECT_EQ(ValorDoTexto(lista, "Numero"), "12");
  EXPECT_EQ(ValorDoTexto(lista, "Protocolo"), "");
  EXPECT_EQ(ValorDoTexto("<a>codrecibo>sem fim", "codrecibo"), "");
}

TEST(RetornoTexto, OArquivoInteiroEmWindows1252) {
  tv::testing::TTempFolder pasta("retorno_texto");
  const auto arquivo = pasta.Path() / "1-recS.xml";
  // Messages on earlier lines are found too.
  tv::testing::WriteFile(arquivo, tv::Utf8ToWin1252("<?xml version=\"1.0\"?>\r\n<ListaMensagemRetorno>\r\n"
                                                    "<Codigo>E4</Codigo>\r\n<Mensagem>Não</Mensagem>\r\n"
                                                    "</ListaMensagemRetorno>\r\n<codrecibo>99</codrecibo>\r\n"
                                                    "<fim/>\r\n"));
  EXPECT_EQ(ExtrairMensagensRetorno(arquivo, "ListaMensagemRetorno"), "Codigo: E4\rNão\rCorrecao: ");
  EXPECT_EQ(ExtrairCodRecibo(arquivo), "99");
  EXPECT_EQ(ExtrairValorTag(arquivo, "Mensagem"), "Não");
  EXPECT_THROW(ExtrairCodRecibo(pasta.Path() / "nada.xml"), std::exception);
}
