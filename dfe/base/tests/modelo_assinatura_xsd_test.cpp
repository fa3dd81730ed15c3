// The signature template, filled with dummy Base64, must validate against the
// W3C XML-DSig schema with an independent validator (xmllint).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "dfe/base/zava_dfe_util.h"
#include "helpers/zava_util.h"
#include "platform/process/process.h"
#include "testing/esquemas.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Only an opening tag without attributes, directly followed by its closing tag, is filled, so an
// empty DigestValue comes out holding QUJDRA==. An element that is absent or already has content
// leaves the text as it was.
std::string Preencher(std::string modelo) {
  for (const char* e : {"DigestValue", "SignatureValue", "X509Certificate"}) {
    const std::string vazio = std::string("<") + e + "></" + e + ">";
    modelo = ZAVaUtil::SubstituirTodas(modelo, vazio,
                                       std::string("<") + e + ">QUJDRA==</" + e + ">");
  }
  return modelo;
}

// Returns the validator's result, which is zero when the file is valid against the schema. The
// --nonet switch keeps the run from fetching anything over the network, and --noout stops it from
// echoing the document.
int Xmllint(const fs::path& esquema, const fs::path& arquivo, std::string& saida) {
  tv::process::TOpcoesInicio op;
  op.ProcurarNoPath = true;
  return tv::process::ExecutarCapturando(
      {"xmllint", "--noout", "--nonet", "--schema", esquema.string(), arquivo.string()}, saida,
      op);
}

TEST(ModeloAssinaturaXsdTest, FilledTemplateValidatesAgainstXmlDsigSchema) {
  // Stops the test here when the variable is unset, before the schema is looked up.
  ASSERT_NE(std::getenv("TV_SOURCE_DIR"), nullptr);
  const fs::path esquema = tv::testing::Esquema("xmldsig-core-schema.xsd");
  const tv::testing::TTempFolder pasta("modelo_xsd");
  struct {
    TSSLDgst digest;
    // Whole attribute text with its leading blank, since it goes straight into the Signature start
    // tag.
    const char* id;
  } casos[] = {{TSSLDgst::dgstSHA1, ""},
               {TSSLDgst::dgstSHA256, " Id=\"Ass_R1\""},
               {TSSLDgst::dgstSHA512, ""},
               {TSSLDgst::dgstMD5, ""}};
  int n = 0;
  for (const auto& c : casos) {
    // The counter gives each case its own file, sig0.xml to sig3.xml, so the path in a failure
    // tells which digest failed.
    const fs::path arquivo = pasta / ("sig" + std::to_string(n++) + ".xml");
    tv::testing::WriteFile(arquivo, Preencher(ZAVaDFeUtil::MontarModeloAssinatura("R1", true, c.id, c.digest)));
    std::string saida;
    EXPECT_EQ(Xmllint(esquema, arquivo, saida), 0) << arquivo;
  }
  // The validator does refuse a broken signature: SignatureValue before SignedInfo.
  const fs::path ruim = pasta / "ruim.xml";
  tv::testing::WriteFile(ruim, "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                               "<SignatureValue>QUJDRA==</SignatureValue></Signature>");
  std::string saida;
  EXPECT_NE(Xmllint(esquema, ruim, saida), 0);
}

}  // namespace
