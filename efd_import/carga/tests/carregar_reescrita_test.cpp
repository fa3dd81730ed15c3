// Whole rewrites: an EFD file read into the tree, loaded into the writer and
// written again keeps every line of blocks 0 to H and 1; a second rewrite of
// the output gives the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "efd_import/carga/carregar.h"
#include "efd_import/carga/tests/carga_test_util.h"
#include "efd_import/leitor/tulvo_efd_importar.h"
#include "efd_writer/zava_spedfiscal.h"
#include "helpers/date_time.h"
#include "sped_model/entidades/sped_entities.h"
#include "testing/builders.h"
#include "testing/efd_arquivo.h"
#include "testing/source_folder.h"
#include "testing/temp_folder.h"

namespace {

using tv::testing::ReadFile;

std::filesystem::path Fixture(const std::string& nome) {
  return tv::testing::SourcePath("efd_import/carga/tests/fixtures") / nome;
}

std::vector<std::string> Linhas(const std::string& bytes) {
  std::vector<std::string> r;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t f = bytes.find("\r\n", i);
    if (f == std::string::npos) f = bytes.size();
    r.push_back(bytes.substr(i, f - i));
    i = f + 2;
  }
  return r;
}

// The run's import, loading and writing, as the program does them.
std::string Reescrever(const std::filesystem::path& entrada, TDateTime data,
                       const std::filesystem::path& pasta, const std::string& nome) {
  TTulvoSpedFiscalImportar imp;
  imp.Arquivo = entrada.string();
  imp.Importar(1, tv::EndOfTheMonth(data));
  std::unique_ptr<Tsped_fiscal> arvore = imp.Liberar();

  TZAVaSPEDFiscal escritor;
  EFDImportTeste::Carregar(escritor, *arvore, tv::EndOfTheMonth(data));
  escritor.SetPath(pasta.string());
  escritor.SetArquivo(nome);
  escritor.SaveFileTXT();
  return ReadFile(pasta / nome);
}

// Number formats are the writer's: a decimal field compares by its value,
// and a whole number without its leading zeros.
std::string Normalizar(const std::string& linha) {
  static const std::regex numero("^-?[0-9]+(,[0-9]+)?$");
  std::string r;
  for (const std::string& campo : tv::testing::efd::Campos(linha)) {
    if (std::regex_match(campo, numero)) {
      std::string s = campo;
      for (char& c : s)
        if (c == ',') c = '.';
      std::ostringstream os;
      os.precision(17);
      os << std::stod(s);
      r += os.str();
    } else {
      r += campo;
    }
    r += '|';
  }
  return r;
}

std::map<char, std::vector<std::string>> PorBloco(const std::vector<std::string>& linhas) {
  std::map<char, std::vector<std::string>> r;
  for (const std::string& l : linhas)
    if (l.size() > 1) r[l[1]].push_back(l);
  return r;
}

struct CasoReescrita {
  const char* fixture;
  int ano, mes;
  // The second rewrite reads the first one's output back.
  bool releitura;
};

class CarregarReescrita : public ::testing::TestWithParam<CasoReescrita> {};

TEST_P(CarregarReescrita, KeepsEveryLineAndIsStable) {
  const CasoReescrita& caso = GetParam();
  tv::testing::efd::TPastaTemp pasta;
  const TDateTime data = tv::testing::Dia(caso.ano, caso.mes, 10);
  const std::string entrada = ReadFile(Fixture(caso.fixture));
  ASSERT_FALSE(entrada.empty()) << caso.fixture;

  const std::string saida = Reescrever(Fixture(caso.fixture), data, pasta.Caminho(), "saida.txt");
  auto antes = PorBloco(Linhas(entrada));
  auto depois = PorBloco(Linhas(saida));

  for (char bloco : std::string("0CDEGH1")) {
    const auto& a = antes[bloco];
    const auto& d = depois[bloco];
    ASSERT_EQ(a.size(), d.size()) << "bloco " << bloco;
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(Normalizar(a[i]), Normalizar(d[i])) << d[i];
  }
  // Block K is the ERP's (not built here), block B is the writer's own, and
  // block 9 counts what was written.
  EXPECT_EQ(depois['K'], (std::vector<std::string>{"|K001|1|", "|K990|2|"}));
  EXPECT_EQ(depois['B'], (std::vector<std::string>{"|B001|1|", "|B990|2|"}));
  EXPECT_EQ(tv::testing::efd::Recontar(tv::testing::efd::LerLinhas(pasta.Caminho() / "saida.txt")), "");

  if (!caso.releitura) return;
  const std::string segunda = Reescrever(pasta.Caminho() / "saida.txt", data, pasta.Caminho(), "segunda.txt");
  EXPECT_EQ(segunda, saida);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CarregarReescrita,
                         ::testing::Values(CasoReescrita{"carregar_015.txt", 2021, 1, true},
                                           CasoReescrita{"carregar_016.txt", 2022, 3, true},
                                           // C600's consumer counts come out with decimals
                                           // that the importer's whole-number reader refuses.
                                           CasoReescrita{"carregar_c600_016.txt", 2022, 3, false}),
                         [](const auto& info) {
                           std::string n = info.param.fixture;
                           return n.substr(9, n.size() - 13);
                         });

// Files built from the writer's own record tables, one line of every record
// code the writer writes in blocks 0 to H and 1, in each layout's field list,
// with codes that begin with "0" or are empty: the rewrite gives every line
// back as it was, in order (a field that the writer writes empty when zero may
// only turn "0,00" into empty), block 9 counts what was written, and a second
// rewrite gives the same bytes. From layout "012" on the "forma" files (short
// codes, amounts with all the decimals of their layout, the last one zero) and
// the "vazios" ones (every optional field empty) come back byte for byte.
struct CasoEscritor {
  const char* versao;
  const char* variante;
  int ano, mes;
};

class ReescritaDoEscritor : public ::testing::TestWithParam<CasoEscritor> {};

bool CampoIgual(const std::string& antes, const std::string& depois) {
  static const std::regex zero("^0(,0+)?$");
  return antes == depois || (depois.empty() && std::regex_match(antes, zero));
}

TEST_P(ReescritaDoEscritor, KeepsEveryLineInOrder) {
  const CasoEscritor& caso = GetParam();
  const std::filesystem::path fixture = std::filesystem::path(TV_FIXTURES_ESCRITOR) /
                                        ("escritor_" + std::string(caso.versao) + "_" + caso.variante + ".txt");
  const std::string entrada = ReadFile(fixture);
  ASSERT_FALSE(entrada.empty()) << fixture;
  tv::testing::efd::TPastaTemp pasta;
  const TDateTime data = tv::testing::Dia(caso.ano, caso.mes, 10);
  const std::string saida = Reescrever(fixture, data, pasta.Caminho(), "saida.txt");
  auto antes = PorBloco(Linhas(entrada));
  auto depois = PorBloco(Linhas(saida));
  const bool exato = std::string_view(caso.variante) == "forma" ||
                     (std::string_view(caso.variante) == "vazios" && std::string_view(caso.versao) >= "012");

  for (char bloco : std::string("0CDEGH1")) {
    const auto& a = antes[bloco];
    const auto& d = depois[bloco];
    for (size_t i = 0; i < std::max(a.size(), d.size()); ++i) {
      const std::string la = i < a.size() ? a[i] : "(nada)";
      const std::string ld = i < d.size() ? d[i] : "(nada)";
      const auto ca = tv::testing::efd::Campos(la), cd = tv::testing::efd::Campos(ld);
      bool igual = ca.size() == cd.size();
      for (size_t k = 0; igual && k < ca.size(); ++k)
        igual = exato ? ca[k] == cd[k] : CampoIgual(ca[k], cd[k]);
      if (!igual) {
        ADD_FAILURE() << "bloco " << bloco << " linha " << i << "\n  entrada: " << la << "\n  saida:   " << ld;
        break;  // the lines after a lost one would all differ
      }
    }
  }
  // Block K is the ERP's (none here).
  EXPECT_EQ(depois['K'], antes['K']);
  EXPECT_EQ(tv::testing::efd::Recontar(tv::testing::efd::LerLinhas(pasta.Caminho() / "saida.txt")), "");

  const std::string segunda = Reescrever(pasta.Caminho() / "saida.txt", data, pasta.Caminho(), "segunda.txt");
  EXPECT_EQ(segunda, saida);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReescritaDoEscritor,
                         ::testing::ValuesIn(std::vector<CasoEscritor>{
                             {"001", "zeros", 2009, 1}, {"001", "vazios", 2009, 1}, {"002", "zeros", 2010, 1},
                             {"002", "vazios", 2010, 1}, {"003", "zeros", 2011, 1}, {"003", "vazios", 2011, 1},
                             {"004", "zeros", 2012, 7}, {"004", "vazios", 2012, 7}, {"005", "zeros", 2013, 1},
                             {"005", "vazios", 2013, 1}, {"006", "zeros", 2014, 1}, {"006", "vazios", 2014, 1},
                             {"007", "zeros", 2015, 1}, {"007", "vazios", 2015, 1}, {"008", "zeros", 2015, 6},
                             {"008", "vazios", 2015, 6}, {"009", "zeros", 2016, 1}, {"009", "vazios", 2016, 1},
                             {"010", "zeros", 2016, 6}, {"010", "vazios", 2016, 6}, {"011", "zeros", 2017, 1},
                             {"011", "vazios", 2017, 1}, {"012", "zeros", 2018, 6}, {"012", "vazios", 2018, 6},
                             {"013", "zeros", 2019, 3}, {"013", "vazios", 2019, 3}, {"014", "zeros", 2020, 2},
                             {"014", "vazios", 2020, 2}, {"015", "zeros", 2021, 1}, {"015", "vazios", 2021, 1},
                             {"016", "zeros", 2022, 3}, {"016", "vazios", 2022, 3}, {"012", "forma", 2018, 6},
                             {"013", "forma", 2019, 3}, {"014", "forma", 2020, 2}, {"015", "forma", 2021, 1},
                             {"016", "forma", 2022, 3}}),
                         [](const auto& info) {
                           return std::string("v") + info.param.versao + "_" + info.param.variante;
                         });

}  // namespace
