// The provider catalogue's generator over a small catalogue: what a trait
// and a form table come out as, that adding a provider to a trait changes
// that trait alone, and the damaged catalogues it refuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "testing/source_folder.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string kCatalogo =
    "# valor\tnome\tlayout\tversao\n"
    "proNenhum\tNenhum\tloNone\tve100\n"
    "proA\tA\tloABRASFv1\tve100\n"
    "proB\tB\tloABRASFv2\tve200\n"
    "proC\tC\tloABRASFv2\tve200\n"
    "# taker group named TomadorServico\n"
    "trait\tTomadorServico\tproB\n"
    "trait\tSemEnvio\ttodos exceto proNenhum proA\n"
    "forma\tEnviarLote:Proprio\tproC proA\n";

// The generator's exit status, its messages and the header it wrote ("" when none).
int Gerar(const std::string& catalogo, std::string& mensagens, std::string& cabecalho) {
  const tv::testing::TTempFolder pasta("tv_gen_provedores");
  tv::testing::WriteFile(pasta / "provedores.tsv", catalogo);
  tv::process::TOpcoesInicio op;
  op.ProcurarNoPath = true;
  const int status = tv::process::ExecutarCapturando(
      {"sh", "-c", "PYTHONPATH=\"$3\" python3 \"$0\" \"$1\" \"$2\" 2>&1",
       tv::testing::SourcePath("nfse_model/tools/gen_provedores.py").string(),
       (pasta / "provedores.tsv").string(), (pasta / "gen").string(), tv::testing::SourcePath("tools").string()},
      mensagens, op);
  const fs::path h = pasta / "gen" / "nfse_model" / "provedores_tracos.h";
  cabecalho = fs::exists(h) ? tv::testing::ReadFile(h) : std::string();
  return status;
}

std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> r;
  std::istringstream in(texto);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

}  // namespace

TEST(CatalogoProvedores, TraitsAndFormsComeOutInProviderOrder) {
  std::string msg, h;
  ASSERT_EQ(Gerar(kCatalogo, msg, h), 0) << msg;
  for (const char* esperado : {
           "static_assert(TNFSeEnumInfo<TnfseProvedor>::Count == 4);",
           "// taker group named TomadorServico\n"
           "inline constexpr TConjuntoProvedores TomadorServico{TnfseProvedor::proB};\n"
           "static_assert(TomadorServico.Tamanho() == 1);",
           // "every other" is the complement, in provider order
           "inline constexpr TConjuntoProvedores SemEnvio{TnfseProvedor::proB, "
           "TnfseProvedor::proC};",
           "enum class TEnviarLote : uint8_t {\n  Padrao,\n  Proprio,\n};",
           "    TEnviarLote::Padrao,  // proNenhum\n"
           "    TEnviarLote::Proprio,  // proA\n"
           "    TEnviarLote::Padrao,  // proB\n"
           "    TEnviarLote::Proprio,  // proC\n};",
       })
    EXPECT_NE(h.find(esperado), std::string::npos) << esperado << "\n---\n" << h;
}

TEST(CatalogoProvedores, AddingAProviderToATraitIsOneLine) {
  std::string msg, antes, depois;
  ASSERT_EQ(Gerar(kCatalogo, msg, antes), 0) << msg;
  std::string catalogo = kCatalogo;
  const std::string linha = "trait\tTomadorServico\tproB\n";
  catalogo.replace(catalogo.find(linha), linha.size(), "trait\tTomadorServico\tproB proA\n");
  ASSERT_EQ(Gerar(catalogo, msg, depois), 0) << msg;

  const auto a = Linhas(antes), d = Linhas(depois);
  ASSERT_EQ(a.size(), d.size());
  std::vector<std::string> mudadas;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != d[i]) mudadas.push_back(d[i]);
  EXPECT_EQ(mudadas, (std::vector<std::string>{
                         "inline constexpr TConjuntoProvedores TomadorServico{TnfseProvedor::proA, "
                         "TnfseProvedor::proB};",
                         "static_assert(TomadorServico.Tamanho() == 2);"}));
}

TEST(CatalogoProvedores, TheGeneratorRefusesADamagedCatalogue) {
  const struct {
    std::string trocar, por, erro;
  } casos[] = {
      {"proC\tC\t", "proB\tC\t", "provider value proB repeated"},
      {"proC\tC\t", "proC\tb\t", "provider name b repeated"},
      {"trait\tTomadorServico\tproB\n", "trait\tTomadorServico\tproD\n", "proD is no provider"},
      {"trait\tTomadorServico\tproB\n", "trait\tTomadorServico\tproB proB\n",
       "TomadorServico repeats a provider"},
      {"trait\tTomadorServico\tproB\n", "trait\tTomadorServico\t\n",
       "TomadorServico lists no provider"},
      {"trait\tTomadorServico\tproB\n", "trait\tTomadorServico\ttodos exceto\n",
       "TomadorServico lists no provider"},
      {"trait\tSemEnvio\t", "trait\tTomadorServico\t", "TomadorServico defined twice"},
      {"trait\tTomadorServico\tproB\n", "trait\tTomadorServico\tproNenhum proA proB proC\n",
       "TomadorServico holds every provider"},
      {"trait\tTomadorServico\tproB\n", "trait\tTomador-Servico\tproB\n", "bad trait name"},
      {"trait\tTomadorServico\tproB\n", "trait\tTomadorServico proB\n",
       "a trait row has three fields"},
      {"forma\tEnviarLote:Proprio\tproC proA\n",
       "forma\tEnviarLote:Proprio\tproC\nforma\tEnviarLote:Outro\tproA proC\n",
       "proC takes both Proprio and Outro of EnviarLote"},
      {"forma\tEnviarLote:Proprio\t", "forma\tEnviarLote:Padrao\t",
       "Padrao is the form of every provider"},
      {"forma\tEnviarLote:Proprio\tproC proA\n",
       "forma\tEnviarLote:Proprio\tproC proA\nproD\tD\tloNone\tve100\n",
       "provider proD after the traits"},
      {"# valor\tnome\tlayout\tversao\n", "# rows provedor: 5\n", "provedor: 5 rows expected, 4 found"},
  };
  for (const auto& caso : casos) {
    std::string catalogo = kCatalogo;
    const size_t p = catalogo.find(caso.trocar);
    ASSERT_NE(p, std::string::npos) << caso.trocar;
    catalogo.replace(p, caso.trocar.size(), caso.por);
    std::string msg, h;
    EXPECT_NE(Gerar(catalogo, msg, h), 0) << caso.erro;
    EXPECT_NE(msg.find(caso.erro), std::string::npos) << caso.erro << ": " << msg;
    EXPECT_EQ(h, "") << caso.erro;
  }
}
