// The SPED schema emitted by the mapping registry, loaded into a real server.
#include <gtest/gtest.h>

#include <filesystem>

#include "sped_model/banco/sped_ddl.h"
#include "sped_model/entidades/sped_mapping.h"
#include "testing/pgtest.h"

using tv::testing::TPgTestServer;

namespace {
// Throws when no server can be had. The schema tests run SKIP_WITHOUT_POSTGRES first, so the throw
// is for a caller that forgot the macro.
TPgTestServer& Server() {
  std::string why;
  if (!TPgTestServer::Available(&why)) throw std::runtime_error(why);
  return TPgTestServer::Shared();
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and has to
// leave the test body itself. The do/while makes it one statement that ends with a semicolon.
#define SKIP_WITHOUT_POSTGRES()                                  \
  do {                                                           \
    std::string why;                                             \
    if (!TPgTestServer::Available(&why)) GTEST_SKIP() << why;    \
  } while (0)

std::string One(TPgTestServer& pg, const std::string& sql, const std::string& db) {
  auto rows = pg.Query(sql, db);
  return rows.empty() || rows[0].empty() ? std::string("<none>") : rows[0][0];
}
}  // namespace

TEST(SpedDdl, WholeSchemaLoadsWithTheMappedNames) {
  SKIP_WITHOUT_POSTGRES();
  auto& pg = Server();
  // Each test loads its own database, so the counts over the public schema see nothing but the DDL
  // under test.
  const std::string db = pg.CreateDatabase("sped");
  pg.Exec(SpedMapping::PostgresDdl(), db);

  EXPECT_EQ(One(pg, "SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'", db), "222");
  EXPECT_EQ(One(pg, "SELECT count(*) FROM information_schema.sequences WHERE sequence_schema = 'public'", db), "222");
  // 1,840 mapped columns plus one join column per class with a parent.
  EXPECT_EQ(One(pg, "SELECT count(*) FROM information_schema.columns WHERE table_schema = 'public'", db),
            std::to_string(1840 + 222 - 6));

  // Join columns and the tables they reference, rule and exceptions alike.
  const char* fk =
      "SELECT cf.relname FROM pg_constraint k JOIN pg_class ct ON ct.oid = k.conrelid "
      "JOIN pg_class cf ON cf.oid = k.confrelid JOIN pg_attribute a ON a.attrelid = k.conrelid "
      "AND a.attnum = k.conkey[1] WHERE k.contype = 'f' AND ct.relname = '%s' AND a.attname = '%s'";
  // The referenced table cannot be derived from the column name: spedf_regd370 joins through
  // spedf_regd355_id but references spedf_regd365, and two columns are plainly called id_1. That
  // is why the expected table is written out for each pair.
  struct Case {
    const char *table, *column, *references;
  } cases[] = {
      {"spedf_regc170", "spedf_regc100_id", "spedf_regc100"}, {"spedf_regc100", "sped_fiscal_id", "spedf_regc001"},
      {"spedf_reg0000", "sped_fiscal_id", "sped_fiscal"},     {"spedf_reg0005", "spedf_reg0001", "spedf_reg0001"},
      {"spedf_regc141", "id_1", "spedf_regc140"},             {"spedf_regd370", "spedf_regd355_id", "spedf_regd365"},
      {"spedf_regd411", "spedf_regd420_id", "spedf_regd410"}, {"spedf_rege230", "spedf_rege210_id", "spedf_rege220"},
      {"spedf_reg1975", "spedf_reg1975_id", "spedf_reg1970"}, {"spedf_regk291", "id_1", "spedf_regk290"},
      {"regprod_matpri", "regprod_item_id", "regprod_item"},  {"ordprod_item", "ordprod_id", "ordprod"},
  };
  for (const auto& k : cases) {
    char sql[1024];
    // Fills the two %s of fk, table first and column second. The query looks at conkey[1], the
    // first column of the constraint.
    std::snprintf(sql, sizeof sql, fk, k.table, k.column);
    EXPECT_EQ(One(pg, sql, db), k.references) << k.table << "." << k.column;
  }

  // Column types, the id default from its sequence, and a row through it.
  auto type = [&](const char* table, const char* column) {
    // In SQL, joining text with NULL gives NULL, and coalesce turns that into ''. A varchar thus
    // gets its length and a numeric its precision and scale, while double precision has no scale
    // and so loses the whole bracket.
    return One(pg,
               std::string("SELECT data_type || coalesce('(' || character_maximum_length || ')', '') || "
                           "coalesce('(' || numeric_precision || ',' || numeric_scale || ')', '') "
                           "FROM information_schema.columns WHERE table_name = '") +
                   table + "' AND column_name = '" + column + "'",
               db);
  };
  EXPECT_EQ(type("spedf_regc165", "temper"), "numeric(5,1)");
  EXPECT_EQ(type("spedf_regc170", "aliq_cofins_r"), "numeric(12,4)");
  EXPECT_EQ(type("spedf_regc120", "num_doc__imp"), "character varying(12)");
  EXPECT_EQ(type("spedf_reg0200", "aliq_icms"), "double precision");
  EXPECT_EQ(type("spedf_reg0005", "compl"), "character varying(60)");
  EXPECT_EQ(type("spedf_regh005", "dt_inv"), "timestamp without time zone");
  EXPECT_EQ(type("spedf_reg0220", "cod_barra"), "<none>");  // memory-only fields are not mapped
  EXPECT_EQ(One(pg, "SELECT column_default FROM information_schema.columns WHERE table_name = 'spedf_regc170' "
                    "AND column_name = 'id'", db),
            "nextval('spedf_regc170_id_seq'::regclass)");
  // No id is given here or in the next insert, so both rows depend on the column default and its
  // sequence.
  pg.Exec("INSERT INTO sped_fiscal (filial, data) VALUES (1, '2024-01-31')", db);
  pg.Exec("INSERT INTO spedf_regh001 (ind_mov, sped_fiscal_id) SELECT 0, id FROM sped_fiscal", db);
  EXPECT_EQ(One(pg, "SELECT id FROM spedf_regh001", db), "1");
  EXPECT_EQ(One(pg, "SELECT count(*) FROM information_schema.columns WHERE table_name = 'spedf_reg0200' "
                    "AND is_nullable = 'NO'", db),
            "1");  // only id is required
}

TEST(SpedDdl, SubsetForTheTablesAFixtureNeeds) {
  SKIP_WITHOUT_POSTGRES();
  auto& pg = Server();
  const std::string db = pg.CreateDatabase("subset");
  pg.Exec(SpedMapping::PostgresDdl({"sped_fiscal", "spedf_regh001", "spedf_regh005"}), db);
  EXPECT_EQ(One(pg, "SELECT string_agg(table_name, ',' ORDER BY table_name) FROM information_schema.tables "
                    "WHERE table_schema = 'public'", db),
            "sped_fiscal,spedf_regh001,spedf_regh005");
  // PostgreSQL refuses a foreign key to a table that does not exist, so a subset loads only if its
  // constraints stay within the listed tables.
  EXPECT_EQ(One(pg, "SELECT count(*) FROM pg_constraint WHERE contype = 'f'", db), "2");
  // The name is refused while the text is being built, so no database is involved.
  EXPECT_THROW(SpedMapping::PostgresDdl({"no_such_table"}), std::invalid_argument);
}

// The fixture itself: independent servers side by side, nothing left behind.
TEST(PgTestServer, TwoServersAtOnceAndCleanStop) {
  SKIP_WITHOUT_POSTGRES();
  std::string dir;
  {
    // Own instances instead of Shared(), because the end of this block has to destroy them for the
    // last check.
    TPgTestServer a;
    TPgTestServer b;
    EXPECT_NE(a.Port(), b.Port());
    a.Exec("CREATE TABLE only_in_a (x integer)");
    // The same catalogue query on both servers: 1 on a and 0 on b shows that they share no data.
    EXPECT_EQ(a.Query("SELECT count(*) FROM pg_tables WHERE tablename = 'only_in_a'")[0][0], "1");
    EXPECT_EQ(b.Query("SELECT count(*) FROM pg_tables WHERE tablename = 'only_in_a'")[0][0], "0");
    EXPECT_EQ(a.Query("SELECT current_setting('fsync')")[0][0], "off");
    EXPECT_THROW(a.Exec("SELECT * FROM missing_table"), std::runtime_error);
    // Asked while the server still runs; after the block there is nobody left to answer.
    dir = a.Query("SELECT current_setting('data_directory')")[0][0];
    EXPECT_TRUE(std::filesystem::exists(dir));
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}
