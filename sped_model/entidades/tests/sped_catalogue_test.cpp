// The generated catalogue and its mapping registry.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "sped_model/entidades/sped_entities.h"
#include "sped_model/entidades/sped_mapping.h"

using namespace SpedMapping;

namespace {
const TSpedClassMeta& Cls(const char* name) {
  const TSpedClassMeta* c = FindClass(name);
  EXPECT_NE(c, nullptr) << name;
  return *c;
}

// Copies the names into std::string so that the tests compare their text, not the addresses of the
// literals.
std::vector<std::string> ListNames(const TSpedClassMeta& c) {
  std::vector<std::string> v;
  for (const auto& l : c.Lists()) v.push_back(l.name);
  return v;
}
}  // namespace

// Counts the columns of the whole catalogue, `id` included and memory-only fields left out. A
// column added to the schema must change both the total and the count of its kind, or this test
// fails.
TEST(SpedCatalogue, TotalsByKind) {
  std::map<TSpedKind, int> kinds;
  int columns = 0;
  for (const auto& c : Classes()) {
    ASSERT_STREQ(c.Columns()[0].name, "id");
    for (const auto& col : c.Columns()) {
      ++kinds[col.kind];
      ++columns;
      // Comparing addresses picks out the first column, so this demands `required` on `id` and
      // forbids it on the columns after it.
      EXPECT_EQ(col.required, &col == &c.Columns()[0]) << c.className << "." << col.name;
    }
  }
  EXPECT_EQ(Classes().size(), 222u);
  // The counts by kind below add up to this total: 723 + 337 + 645 + 5 + 7 + 5 + 118 = 1840.
  EXPECT_EQ(columns, 1840);
  // Codes and document numbers that the writer holds as text are text here too
  // (an integer would lose leading zeros and empty values); C800's optional
  // PIS/COFINS amounts may be empty. Amounts whose layout gives them other
  // decimals than the writer's format, or that may be empty, keep the form
  // the file gave them.
  EXPECT_EQ(kinds[TSpedKind::Text], 723);
  EXPECT_EQ(kinds[TSpedKind::Integer], 337);
  EXPECT_EQ(kinds[TSpedKind::Float], 645);
  EXPECT_EQ(kinds[TSpedKind::Numeric], 5);
  EXPECT_EQ(kinds[TSpedKind::Decimal], 7);
  EXPECT_EQ(kinds[TSpedKind::NullableFloat], 5);
  EXPECT_EQ(kinds[TSpedKind::DateTime], 118);
}

TEST(SpedCatalogue, NamingRulesAndJoinExceptions) {
  int exceptions = 0;
  for (const auto& c : Classes()) {
    // The table is the class name without its leading T: "Tspedf_regc170" gives "spedf_regc170",
    // and its sequence is then "spedf_regc170_id_seq".
    EXPECT_EQ(std::string(c.table), std::string(c.className).substr(1));
    EXPECT_EQ(std::string(c.sequence), std::string(c.table) + "_id_seq");
    if (const TSpedClassMeta* p = c.Parent()) {
      // Works the rule out again from the parent's table instead of relying on the stored flag.
      // C170 under "spedf_regc100" joins on "spedf_regc100_id", which follows the rule; C141 joins
      // on "id_1" instead of "spedf_regc140_id", so its flag must be set.
      bool rule = std::string(c.parentField) == std::string(p->table) + "_id";
      EXPECT_EQ(c.joinException, !rule) << c.className;
      exceptions += c.joinException;
      // kRemove is absent on this side: removing a child must not cascade up to its parent.
      EXPECT_EQ(c.parentCascades, kSaveUpdate | kMerge | kRefresh | kEvict | kFlush);
    }
  }
  EXPECT_EQ(exceptions, 25);

  // Nine of these rows break the naming rule and four keep it. The parent table is given
  // separately because the join column can name another table: D370 joins on "spedf_regd355_id"
  // but belongs to D365.
  struct Case {
    const char *cls, *table, *join, *parentTable;
  } cases[] = {
      {"Tspedf_regc170", "spedf_regc170", "spedf_regc100_id", "spedf_regc100"},
      {"Tspedf_regc100", "spedf_regc100", "sped_fiscal_id", "spedf_regc001"},
      {"Tspedf_regc860", "spedf_regc860", "sped_fiscal_id", "spedf_regc001"},
      {"Tspedf_reg0005", "spedf_reg0005", "spedf_reg0001", "spedf_reg0001"},
      {"Tspedf_regc141", "spedf_regc141", "id_1", "spedf_regc140"},
      {"Tspedf_regd370", "spedf_regd370", "spedf_regd355_id", "spedf_regd365"},
      {"Tspedf_regd411", "spedf_regd411", "spedf_regd420_id", "spedf_regd410"},
      {"Tspedf_rege240", "spedf_rege240", "spedf_rege210_id", "spedf_rege220"},
      {"Tspedf_reg1975", "spedf_reg1975", "spedf_reg1975_id", "spedf_reg1970"},
      {"Tspedf_regk302", "spedf_regk302", "id_1", "spedf_regk300"},
      {"Tspedf_reg0000", "spedf_reg0000", "sped_fiscal_id", "sped_fiscal"},
      {"Tregprod_matpri", "regprod_matpri", "regprod_item_id", "regprod_item"},
      {"Tordprod_item", "ordprod_item", "ordprod_id", "ordprod"},
  };
  for (const auto& k : cases) {
    const auto& c = Cls(k.cls);
    EXPECT_STREQ(c.table, k.table);
    EXPECT_STREQ(c.parentField, k.join) << k.cls;
    // Fatal, because the lines below dereference the parent.
    ASSERT_NE(c.Parent(), nullptr) << k.cls;
    EXPECT_STREQ(c.Parent()->table, k.parentTable) << k.cls;
    // The parent's list of this class is mapped by this very field.
    bool found = false;
    // childClass is an index, so it is resolved through Classes() and compared by address with the
    // class under test.
    for (const auto& l : c.Parent()->Lists())
      if (&Classes()[l.childClass] == &c) {
        found = true;
        EXPECT_STREQ(l.mappedBy, k.join);
        EXPECT_EQ(std::string(l.name), std::string(k.table) + "List");
      }
    EXPECT_TRUE(found) << k.cls;
  }
  // Classes with a negative parentClass, for which AppendEntity throws.
  for (const char* orphan : {"Tsped_fiscal", "Tordprod", "Tordprod_config", "Tordprod_recla", "Tordprod_retra",
                             "Tordprod_regk280"})
    EXPECT_EQ(Cls(orphan).Parent(), nullptr) << orphan;
}

TEST(SpedCatalogue, ChildListsInDeclarationOrderWithCascades) {
  // The size and both ends of a list sequence are enough to notice a child list that was added,
  // dropped or moved to the front or back.
  struct Case {
    const char* cls;
    size_t count;
    const char *first, *last;
  } cases[] = {
      {"Tsped_fiscal", 10, "spedf_reg0001List", "spedf_reg0002List"},
      {"Tspedf_reg0001", 12, "spedf_reg0005List", "spedf_reg0600List"},
      {"Tspedf_reg1001", 16, "spedf_reg1010List", "spedf_reg1980List"},
      {"Tspedf_regc100", 11, "spedf_regc101List", "spedf_regc165List"},
      {"Tspedf_regk100", 10, "spedf_regk200List", "spedf_regk300List"},
      {"Tordprod", 2, "ordprod_itemList", "regprod_itemList"},
  };
  for (const auto& k : cases) {
    auto names = ListNames(Cls(k.cls));
    // Fatal, since front() and back() below are undefined on an empty vector.
    ASSERT_EQ(names.size(), k.count) << k.cls;
    EXPECT_EQ(names.front(), k.first) << k.cls;
    EXPECT_EQ(names.back(), k.last) << k.cls;
  }
  for (const auto& c : Classes())
    for (const auto& l : c.Lists()) {
      // Two lists of Tspedf_reg1001 do not cascade removal: their flags are 1 | 2 = 3, while the
      // other lists have 1 | 2 | 4 = 7.
      bool noRemove = std::string(c.className) == "Tspedf_reg1001" &&
                      (std::string(l.name) == "spedf_reg1700List" || std::string(l.name) == "spedf_reg1900List");
      EXPECT_EQ(l.cascades, noRemove ? (kSaveUpdate | kMerge) : (kSaveUpdate | kMerge | kRemove))
          << c.className << "." << l.name;
    }
}

TEST(SpedCatalogue, RegistrationOrder) {
  const auto& order = RegistrationOrder();
  ASSERT_EQ(order.size(), 222u);
  // 222 entries that are all distinct mean that each class is registered exactly once, with none
  // repeated or left out.
  std::set<const TSpedClassMeta*> unique(order.begin(), order.end());
  EXPECT_EQ(unique.size(), 222u);
  std::vector<std::string> names;
  for (const auto* c : order) names.push_back(c->className);
  EXPECT_EQ(names[0], "Tsped_fiscal");
  EXPECT_EQ(names[1], "Tspedf_reg0000");
  EXPECT_EQ(names[21], "Tspedf_reg0600");
  EXPECT_EQ(names[22], "Tspedf_reg1001");
  EXPECT_EQ(names[53], "Tspedf_regc001");
  // Position of a name in the order. A name that is not there gives 222, one past the last valid
  // position.
  auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_EQ(at("Tspedf_rege001"), at("Tspedf_regk302") + 1);
  EXPECT_EQ(at("Tordprod"), at("Tspedf_rege001") + 1);
  EXPECT_EQ(at("Tspedf_regc190") + 1, at("Tspedf_regc195"));  // C191 is left for the end
  // The last five names. These classes are registered after everything else, away from their
  // neighbours by register code.
  std::vector<std::string> tail(names.end() - 5, names.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Tspedf_regc191", "Tspedf_reg1960", "Tspedf_reg1970", "Tspedf_reg1975",
                                            "Tspedf_reg1980"}));
}

TEST(SpedCatalogue, ColumnDetailsAndMemoryOnlyFields) {
  const auto& c165 = Cls("Tspedf_regc165");
  const TSpedColumn* temper = c165.Field("temper");
  ASSERT_NE(temper, nullptr);
  EXPECT_EQ(temper->kind, TSpedKind::Decimal);
  // A Decimal column carries precision and scale as well: five digits with one after the point, so
  // at most 9999.9.
  EXPECT_EQ(temper->precision, 5);
  EXPECT_EQ(temper->scale, 1);
  EXPECT_EQ(Cls("Tspedf_reg0200").Field("aliq_icms")->kind, TSpedKind::NullableFloat);
  EXPECT_EQ(Cls("Tspedf_regc120").Field("num_doc__imp")->length, 12);
  EXPECT_EQ(Cls("Tregprod_matpri").Field("obs")->length, 2000);
  EXPECT_EQ(Cls("Tspedf_regc170").Columns().size(), 38u);

  // Fields the writer needs but the schema lacks are in memory only.
  struct Case {
    const char *cls, *field;
  } memoryOnly[] = {{"Tspedf_reg0220", "cod_barra"}, {"Tspedf_reg1391", "qtd_residuo"}, {"Tspedf_reg1923", "chv_doce"},
                    {"Tspedf_regc177", "cod_inf_item"}, {"Tspedf_regg130", "num_da"},
                    {"Tspedf_regg140", "vl_icms_dif_aplicado"}, {"Tspedf_rege310", "vl_recol"}};
  // The total covers all classes, so a memory-only field that is added without being listed above
  // still shows up here.
  int total = 0;
  for (const auto& c : Classes()) total += c.memoryFieldCount;
  EXPECT_EQ(total, 15);
  for (const auto& k : memoryOnly) {
    const auto& c = Cls(k.cls);
    ASSERT_NE(c.Field(k.field), nullptr) << k.field;
    // Field() searches both groups. Finding the name there but not among the columns proves that
    // it comes from the memory-only fields, and so stays out of the schema.
    for (const auto& col : c.Columns()) EXPECT_STRNE(col.name, k.field);
  }
  // One side goes through the compile-time kClassIndex, the other through the map of table names.
  // The same address from both shows that the index agrees with the order of the array.
  EXPECT_EQ(&Of<Tspedf_regc170>(), FindTable("spedf_regc170"));
}
