// The provider catalogue's generator over a small catalogue: what a trait,
// a form table and a municipality set come out as, that adding a provider to
// a trait changes that trait alone, the damaged catalogues it refuses and a
// provider's profile.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "nfse_model/nfse_conjunto_municipios.h"
#include "platform/process/process.h"
#include "testing/source_folder.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Four providers, numbered by the order of their rows, which is also the order the generated sets
// and tables follow. The damage cases below replace exact pieces of this text, tabs and line ends
// included, so rewording a row here means rewording the cases that look for it. A lone "-" in a
// municipality row stands for no trait or form asked.
const std::string kCatalogo =
    "# valor\tnome\tlayout\tversao\n"
    "proNenhum\tNenhum\tloNone\tve100\n"
    "proA\tA\tloABRASFv1\tve100\n"
    "proB\tB\tloABRASFv2\tve200\n"
    "proC\tC\tloABRASFv2\tve200\n"
    "# taker group named TomadorServico\n"
    "trait\tTomadorServico\tproB\n"
    "trait\tSemEnvio\ttodos exceto proNenhum proA\n"
    "trait\tVersao2\tlayout loABRASFv2\n"
    "forma\tEnviarLote:Proprio\tproC proA\n"
    "# the request as JSON\n"
    "municipio\tEnvioJson\t5218805 1302603\tTomadorServico EnviarLote:Padrao\n"
    "municipio\tSemVersao\t3136702\t-\n";

// Holds the three codes the catalogue's municipality rows use; a code absent from here, such as
// 5218806, is what the generator refuses as no municipality of the file.
const std::string kMunicipios = "codigo_ibge,nome,uf,siafi\n1302603,Manaus,AM,0255\n3136702,Juiz De Fora,MG,4733\n"
                                "5218805,Rio Verde,GO,9571\n";

// The generator run with the script's own arguments; its exit status and what it printed.
int Executar(const std::vector<std::string>& argumentos, std::string& saida) {
  // With sh -c the argument after the script text becomes $0, here the tools folder for
  // PYTHONPATH, and the rest become "$@", here the generator and its arguments. Being quoted,
  // paths with spaces stay whole. The 2>&1 puts error messages in the same captured text, where
  // the refusal tests look for them.
  std::vector<std::string> cmd = {"sh", "-c", "PYTHONPATH=\"$0\" python3 \"$@\" 2>&1",
                                  tv::testing::SourcePath("tools").string(),
                                  tv::testing::SourcePath("nfse_model/tools/gen_provedores.py").string()};
  cmd.insert(cmd.end(), argumentos.begin(), argumentos.end());
  tv::process::TOpcoesInicio op;
  // The command is named plainly "sh", without a folder, so it has to be looked up in the PATH.
  op.ProcurarNoPath = true;
  return tv::process::ExecutarCapturando(cmd, saida, op);
}

// The generator's exit status, its messages and the header it wrote ("" when none).
int Gerar(const std::string& catalogo, std::string& mensagens, std::string& cabecalho) {
  const tv::testing::TTempFolder pasta("tv_gen_provedores");
  tv::testing::WriteFile(pasta / "provedores.tsv", catalogo);
  tv::testing::WriteFile(pasta / "municipios.csv", kMunicipios);
  // The arguments go by position: catalogue, municipality list, output folder. The header is then
  // expected under that folder's nfse_model.
  const int status = Executar({(pasta / "provedores.tsv").string(), (pasta / "municipios.csv").string(),
                               (pasta / "gen").string()},
                              mensagens);
  const fs::path h = pasta / "gen" / "nfse_model" / "provedores_tracos.h";
  // A refused catalogue leaves no header, so its absence is a normal outcome here and must not
  // become a failed read.
  cabecalho = fs::exists(h) ? tv::testing::ReadFile(h) : std::string();
  return status;
}

// The line ends are dropped, a last line without one still counts, and an empty text gives an
// empty vector.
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
  // Each fragment is searched for by itself, so the order between fragments is not checked, but
  // the order inside one is. The form row lists "proC proA", yet its table must run proNenhum,
  // proA, proB, proC, with Padrao filled in for the two not listed. The comment line above a
  // trait's row must come out above its constant.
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
           // a layout's providers from the provider rows
           "inline constexpr TConjuntoProvedores Versao2{TnfseProvedor::proB, TnfseProvedor::proC};",
           "namespace Municipios {\n\n// the request as JSON\n"
           "inline constexpr TConjuntoMunicipios EnvioJson{5218805, 1302603};\n"
           "inline constexpr TConjuntoMunicipios SemVersao{3136702};",
       })
    EXPECT_NE(h.find(esperado), std::string::npos) << esperado << "\n---\n" << h;
}

TEST(CatalogoProvedores, AddingAProviderToATraitIsOneLine) {
  std::string msg, antes, depois;
  ASSERT_EQ(Gerar(kCatalogo, msg, antes), 0) << msg;
  std::string catalogo = kCatalogo;
  const std::string linha = "trait\tTomadorServico\tproB\n";
  // The new provider is written after proB on purpose: the output must still list proA first,
  // since the set follows the order of the provider rows and not that of the trait row.
  catalogo.replace(catalogo.find(linha), linha.size(), "trait\tTomadorServico\tproB proA\n");
  ASSERT_EQ(Gerar(catalogo, msg, depois), 0) << msg;

  const auto a = Linhas(antes), d = Linhas(depois);
  // Lines are compared by position, which means something only while both headers have the same
  // number of lines; an added or lost line stops the test here instead of marking everything after
  // it as changed.
  ASSERT_EQ(a.size(), d.size());
  std::vector<std::string> mudadas;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != d[i]) mudadas.push_back(d[i]);
  // Two lines may differ: the set itself and its size check, which goes from 1 to 2. A difference
  // in another trait, a form table or a municipality set would add a line to this list and fail.
  EXPECT_EQ(mudadas, (std::vector<std::string>{
                         "inline constexpr TConjuntoProvedores TomadorServico{TnfseProvedor::proA, "
                         "TnfseProvedor::proB};",
                         "static_assert(TomadorServico.Tamanho() == 2);"}));
}

TEST(CatalogoProvedores, TheGeneratorRefusesADamagedCatalogue) {
  const struct {
    // Each case swaps the first occurrence of trocar for por and expects erro within the output.
    // Some show rules that are easy to miss: names are compared without case, so "b" clashes with
    // "B"; a "# rows provedor: 5" line looks like a comment but is checked against the 4 rows
    // found; nine codes exceed the limit of 8 for a set; and dropping the "-" leaves a
    // municipality row with three fields instead of four.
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
      {"layout loABRASFv2", "layout loABRASFv3", "loABRASFv3 is no provider's layout"},
      {"layout loABRASFv2", "layout loNone loABRASFv1 loABRASFv2", "Versao2 holds every provider"},
      {"\t5218805 1302603\t", "\t5218805 5218805\t", "EnvioJson repeats a municipality"},
      {"\t5218805 1302603\t", "\t1100015 1100023 1100031 1100049 1100056 1100064 1100072 1100080 1100098\t",
       "EnvioJson holds more than 8 municipalities"},
      {"\t5218805 1302603\t", "\t5218806\t", "5218806 is no municipality of municipios.csv"},
      {"\t5218805 1302603\t", "\t521880\t", "'521880' is no municipality code"},
      {"\t5218805 1302603\t", "\t\t", "EnvioJson lists no municipality"},
      {"municipio\tSemVersao\t", "municipio\tEnvioJson\t", "EnvioJson defined twice"},
      {"EnviarLote:Padrao", "EnviarLote:Outro", "EnviarLote:Outro is no trait or form"},
      {"TomadorServico EnviarLote", "Tomador EnviarLote", "Tomador is no trait or form"},
      {"\t3136702\t-\n", "\t3136702\n", "a municipio row has four fields"},
  };
  for (const auto& caso : casos) {
    std::string catalogo = kCatalogo;
    const size_t p = catalogo.find(caso.trocar);
    // Stops the test when the piece is no longer in kCatalogo; otherwise the replacement would
    // have no valid position to work on.
    ASSERT_NE(p, std::string::npos) << caso.trocar;
    catalogo.replace(p, caso.trocar.size(), caso.por);
    std::string msg, h;
    // These are EXPECT and not ASSERT, so one wrong case does not hide the results of those after
    // it.
    EXPECT_NE(Gerar(catalogo, msg, h), 0) << caso.erro;
    EXPECT_NE(msg.find(caso.erro), std::string::npos) << caso.erro << ": " << msg;
    // A refusal must also leave no header behind, so a build cannot pick up one made from a
    // damaged catalogue.
    EXPECT_EQ(h, "") << caso.erro;
  }
}

// The profile of one provider: its row, its traits, its form in every table
// (Padrao where not listed) and the municipality rows its traits and forms
// ask, by value or by name.
TEST(CatalogoProvedores, AProvidersProfileIsOneList) {
  const tv::testing::TTempFolder pasta("tv_perfil_provedor");
  // The profile is made from the catalogue alone, so no municipality list is written for it.
  tv::testing::WriteFile(pasta / "provedores.tsv", kCatalogo);
  std::string saida;
  ASSERT_EQ(Executar({"--perfil", "proB", (pasta / "provedores.tsv").string()}, saida), 0) << saida;
  // The whole text is compared, spacing included. proB is in TomadorServico and, not being in the
  // Proprio row, has the Padrao form, so EnvioJson names both as its reasons. SemVersao asks for
  // nothing and is therefore listed for any provider.
  EXPECT_EQ(saida,
            "provider proB (B), layout loABRASFv2, version ve200\n\n"
            "traits:\n  TomadorServico\n  SemEnvio\n  Versao2\n\n"
            "forms:\n  EnviarLote  Padrao\n\n"
            "municipality rows:\n  EnvioJson 5218805 1302603 (TomadorServico, EnviarLote:Padrao)\n"
            "  SemVersao 3136702 (any provider)\n");
  ASSERT_EQ(Executar({"--perfil", "A", (pasta / "provedores.tsv").string()}, saida), 0) << saida;
  // Asked by name, A is outside TomadorServico and has the Proprio form, so neither reason for
  // EnvioJson holds. The fragment puts SemVersao directly under the heading, which proves that
  // EnvioJson was left out.
  EXPECT_NE(saida.find("forms:\n  EnviarLote  Proprio\n\nmunicipality rows:\n  SemVersao 3136702 (any provider)\n"),
            std::string::npos)
      << saida;
  EXPECT_NE(Executar({"--perfil", "proD", (pasta / "provedores.tsv").string()}, saida), 0);
  EXPECT_NE(saida.find("proD is no provider"), std::string::npos) << saida;
}

// A municipality set asked by the code as a number or as a record's decimal
// text: only the code's own text matches.
TEST(CatalogoProvedores, AMunicipalitySetTakesTheCodeOrItsOwnText) {
  constexpr TConjuntoMunicipios kSet{3104007, 1302603};
  // Checked while compiling, so Contem with a number has to stay usable in constant expressions.
  static_assert(kSet.Contem(3104007) && kSet.Contem(1302603) && !kSet.Contem(3104008));
  EXPECT_TRUE(kSet.Contem(std::string("1302603")));
  // Converting the text to a number first would let several of these through: "03104007" and
  // "+3104007" both have the value 3104007. The others add a space, a digit or a line end, or lack
  // a digit.
  for (const char* texto : {"", "03104007", "3104007 ", " 3104007", "+3104007", "31040070", "3104007\n", "310400"})
    EXPECT_FALSE(kSet.Contem(std::string_view(texto))) << texto;
}
