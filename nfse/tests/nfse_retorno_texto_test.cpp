// The texts picked out of saved answer files by plain text search.
#include <gtest/gtest.h>

#include "helpers/win1252.h"
#include "nfse/nfse_retorno_texto.h"
#include "testing/temp_folder.h"

using namespace NFSeRetornoTexto;

TEST(RetornoTexto, MensagensDoGrupo) {
  // The two entries differ on purpose: the first has all three elements, the second pads its code
  // with spaces and has no Correcao.
  const std::string dois =
      "<ListaMensagemRetorno><MensagemRetorno><Codigo>E4</Codigo><Mensagem>RPS já informado.</Mensagem>"
      "<Correcao>Informe outro.</Correcao></MensagemRetorno><MensagemRetorno><Codigo> E10 </Codigo>"
      "<Mensagem>Inválido</Mensagem></MensagemRetorno></ListaMensagemRetorno>";
  // Each entry is code, text and correction parted by \r, with nothing between entries, so the
  // first correction runs straight into the next "Codigo:". The code is trimmed, and a missing
  // correction still leaves its label.
  EXPECT_EQ(MensagensDoTexto(dois, "ListaMensagemRetorno"),
            "Codigo: E4\rRPS já informado.\rCorrecao: Informe outro.Codigo: E10\rInválido\rCorrecao: ");
  // Read as the readers read the answer: decoded texts, any prefix, a
  // namespace of the element's own, tags over several lines.
  const std::string escritas =
      "<ns4:ListaMensagemRetorno\r\n  xmlns:ns4=\"urn:t\"><ns4:MensagemRetorno><ns4:Codigo>V999</ns4:Codigo>"
      "<ns4:Mensagem>C&#xF3;digo do munic&#xED;pio &lt;1&gt; inv&#xE1;lido &amp; ausente</ns4:Mensagem>"
      "</ns4:MensagemRetorno><MensagemRetorno><Codigo xmlns=\"http://www.issnetonline.com.br/tipos\">E160</Codigo>"
      "<Mensagem><![CDATA[Nota <b>j\xC3\xA1</b> cancelada]]></Mensagem><Correcao\n/></MensagemRetorno>"
      "</ns4:ListaMensagemRetorno>";
  // Character references are decoded (&#xF3; gives ó, &lt;1&gt; gives <1>), while the <b> inside
  // the CDATA stays as text. The empty Correcao tag, split over two lines, reads like a missing
  // one.
  EXPECT_EQ(MensagensDoTexto(escritas, "ListaMensagemRetorno"),
            "Codigo: V999\rCódigo do município <1> inválido & ausente\rCorrecao: "
            "Codigo: E160\rNota <b>já</b> cancelada\rCorrecao: ");
  // Each group by its own name: the batch's list is not the RPS's.
  const std::string lote = "<ListaMensagemRetornoLote><Codigo>L4</Codigo></ListaMensagemRetornoLote>";
  // The name asked for is the beginning of the batch list's name, so a match on the start of the
  // tag alone would wrongly return L4.
  EXPECT_EQ(MensagensDoTexto(lote, "ListaMensagemRetorno"), "");
  // The code sits directly in the group, without a MensagemRetorno, and still counts as one
  // message. The missing text shows as nothing between the two \r.
  EXPECT_EQ(MensagensDoTexto(lote, "ListaMensagemRetornoLote"), "Codigo: L4\r\rCorrecao: ");
  // No group, a group never closed, codes that say nothing: nothing.
  EXPECT_EQ(MensagensDoTexto("<ListaMensagemRetorno><Codigo>E4</Codigo>", "ListaMensagemRetorno"), "");
  // A code that is blank once trimmed drops the whole entry, labels included.
  EXPECT_EQ(MensagensDoTexto("<ListaMensagemRetorno><MensagemRetorno><Codigo> </Codigo></MensagemRetorno>"
                             "</ListaMensagemRetorno>",
                             "ListaMensagemRetorno"),
            "");
  EXPECT_EQ(MensagensDoTexto("<Outra/>", "ListaMensagemRetorno"), "");
}

TEST(RetornoTexto, ValoresDeElementos) {
  const std::string lista = "<Nfse><NumeroNota>77</NumeroNota><Numero>12</Numero></Nfse>";
  // NumeroNota comes before Numero in the text, so the next check gives 12 only if whole names are
  // compared; a prefix match would give 77.
  EXPECT_EQ(ValorDoTexto(lista, "NumeroNota"), "77");
  EXPECT_EQ(ValorDoTexto(lista, "Numero"), "12");
  EXPECT_EQ(ValorDoTexto(lista, "Protocolo"), "");
  // The name followed by ">" but without its "<" is plain text, not an element.
  EXPECT_EQ(ValorDoTexto("<a>codrecibo>sem fim", "codrecibo"), "");
  // The reference &#x32; is the digit 2, so the value reads 12.
  EXPECT_EQ(ValorDoTexto("<ns3:Nfse><ns3:Numero>1&#x32;</ns3:Numero></ns3:Nfse>", "Numero"), "12");
}

TEST(RetornoTexto, OArquivoInteiroEmWindows1252) {
  tv::testing::TTempFolder pasta("retorno_texto");
  const auto arquivo = pasta.Path() / "1-recS.xml";
  // Messages on earlier lines are found too.
  tv::testing::WriteFile(arquivo, tv::Utf8ToWin1252("<?xml version=\"1.0\"?>\r\n<ListaMensagemRetorno>\r\n"
                                                    "<Codigo>E4</Codigo>\r\n<Mensagem>Não</Mensagem>\r\n"
                                                    "</ListaMensagemRetorno>\r\n<codrecibo>99</codrecibo>\r\n"
                                                    "<fim/>\r\n"));
  // The file holds Windows-1252 bytes and the expected text is UTF-8, so the ã matches only if the
  // file is converted on reading.
  EXPECT_EQ(ExtrairMensagensRetorno(arquivo, "ListaMensagemRetorno"), "Codigo: E4\rNão\rCorrecao: ");
  EXPECT_EQ(ExtrairCodRecibo(arquivo), "99");
  EXPECT_EQ(ExtrairValorTag(arquivo, "Mensagem"), "Não");
  // A missing file raises, which lets the caller tell it from a file that lacks the tag, where the
  // text search gives an empty string.
  EXPECT_THROW(ExtrairCodRecibo(pasta.Path() / "nada.xml"), std::exception);
}
