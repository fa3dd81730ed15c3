// Whole-tree tests: a fixture with a line of every record code the importer
// reads, compared with its expected dump, and the hierarchy rules.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "efd_import/leitor/tests/efd_import_test_util.h"
#include "efd_import/leitor/tulvo_efd_blocos.h"
#include "helpers/utf8.h"
#include "sped_model/entidades/sped_mapping.h"
#include "testing/temp_folder.h"

using namespace EFDImportTeste;

TEST(EfdImportTree, EveryRecordCodeLandsInItsEntity) {
  const std::string entrada = tv::testing::ReadFile(Dados("todos_registros.efd"));
  ASSERT_FALSE(entrada.empty());
  const std::string dump = Dump(entrada);
  const auto esperado_path = Dados("todos_registros.dump");
  if (std::getenv("TV_UPDATE_GOLDEN")) tv::testing::WriteFile(esperado_path, dump);
  EXPECT_EQ(dump, tv::testing::ReadFile(esperado_path));

  // Every code the importer reads appears in the tree (the dump shows the
  // mapped entities; those carried in memory only reach the rewrite tests).
  std::set<std::string> vistos;
  std::istringstream linhas(dump);
  for (std::string l; std::getline(linhas, l);) {
    const size_t b = l.find_first_not_of(' ');
    vistos.insert(l.substr(b, 4));
  }
  EXPECT_EQ(TulvoEFDRegistros::Codigos().size(), 211u);
  for (std::string_view c : TulvoEFDRegistros::Codigos()) {
    if (!SpedMapping::FindTable("spedf_reg" + tv::LowerAscii(c))) continue;
    EXPECT_TRUE(vistos.count(std::string(c))) << c;
  }
}
