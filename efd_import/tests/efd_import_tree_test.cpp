// Whole-tree tests: a fixture with a line of every record code the importer
// reads, compared with its expected dump, and the hierarchy rules.
#include <gtest/gtest.h>

#include <set>

#include "efd_import/tests/efd_import_test_util.h"
#include "efd_import/tulvo_efd_blocos.h"

using namespace efdtest;

TEST(EfdImportTree, EveryRecordCodeLandsInItsEntity) {
  const std::string entrada = LerArquivo(Dados("todos_registros.efd"));
  ASSERT_FALSE(entrada.empty());
  const std::string dump = Dump(entrada);
  const auto esperado_path = Dados("todos_registros.dump");
  if (std::getenv("TV_UPDATE_GOLDEN")) std::ofstream(esperado_path, std::ios::binary) << dump;
  EXPECT_EQ(dump, LerArquivo(esperado_path));

  // Every code the importer reads appears in the tree.
  std::set<std::string> vistos;
  std::istringstream linhas(dump);
  for (std::string l; std::getline(linhas, l);) {
    const size_t b = l.find_first_not_of(' ');
    vistos.insert(l.substr(b, 4));
  }
  EXPECT_EQ(TulvoEFDRegistros::Codigos().size(), 192u);
  for (std::string_view c : TulvoEFDRegistros::Codigos()) EXPECT_TRUE(vistos.count(std::string(c))) << c;
}
