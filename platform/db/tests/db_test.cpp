/*
 * Checks the layer in two stages: parsing, quoting and conversions on plain values, then queries
 * and cached updates on an SQLite file in a temporary folder. The fixture gives every SQLite test
 * its own file and table. The pure conversion tests need no connection, so a failure there points
 * to the text functions rather than to a driver.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/db/db.h"
#include "platform/db/db_internal.h"
#include "testing/temp_folder.h"

using namespace tv::db;

// Each row aims at one branch of the scanner: a plain parameter, a name repeated in another case,
// colons in literals, casts and comments, a doubled quote, and a dollar-quoted body. The names are
// compared too, since they decide which value goes to which position.
TEST(DbSqlTest, NamedParamsBecomePositions) {
  struct Case {
    const char* sql;
    const char* pg;
    std::vector<std::string> names;
  } cases[] = {
      {"select * from cadfil where ativa = 'S' AND filial = :filial", "select * from cadfil where ativa = 'S' AND filial = $1", {"filial"}},
      {"a = :x and b = :y or c = :X", "a = $1 and b = $2 or c = $1", {"x", "y"}},
      {"select ':nao' , \"a:b\", x::text from t -- :comentario", "select ':nao' , \"a:b\", x::text from t -- :comentario", {}},
      {"select 'it''s :n' || :v", "select 'it''s :n' || $1", {"v"}},
      {"DO $$ BEGIN :nada; END $$; select :a", "DO $$ BEGIN :nada; END $$; select $1", {"a"}},
  };
  for (const Case& c : cases) {
    TParsedSql p = ParseNamedParams(c.sql, TDbDriver::PG);
    EXPECT_EQ(p.text, c.pg) << c.sql;
    EXPECT_EQ(p.names, c.names) << c.sql;
  }
  EXPECT_EQ(ParseNamedParams("x = :a and y = :b", TDbDriver::SQLite).text, "x = ?1 and y = ?2");
}

TEST(DbSqlTest, IdentifiersAreCheckedAndQuoted) {
  // Folding to lower case matches what PostgreSQL does with the unquoted name, so both spellings
  // reach the same table.
  EXPECT_EQ(QuoteIdent("spedf_regH005"), "\"spedf_regh005\"");
  EXPECT_EQ(QuoteIdent("similar"), "\"similar\"");
  for (const char* bad : {"", "a b", "a;drop table x", "x\"y", "1abc", "a'b", "tab-ela"})
    EXPECT_THROW(QuoteIdent(bad), EDatabaseError) << bad;
}

TEST(DbValueTest, ExactCurrencyFromNumericText) {
  struct Case {
    const char* text;
    // Halves go to the even neighbour: 0.00005 is 0.5 units and gives 0, 0.00015 is 1.5 and gives
    // 2, -1.23455 is -12345.5 and gives -12346. 0.000051 lies just above the half and gives 1.
    int64_t raw;
  } cases[] = {{"12.34", 123400}, {"0.00005", 0}, {"0.00015", 2}, {"0.000051", 1},
               {"-1.23455", -12346}, {"7", 70000}, {"1e2", 1000000}};
  for (const Case& c : cases) EXPECT_EQ(TDbValue(std::string(c.text)).AsCurrency().raw, c.raw) << c.text;
  EXPECT_THROW(TDbValue(std::string("abc")).AsInt64(), EConvertError);
  // Day 45351 is 29 February 2024 and .5 is noon, so this also covers a leap day.
  EXPECT_DOUBLE_EQ(detail::IsoToDateTime("2024-02-29 12:00:00"), 45351.5);
  EXPECT_EQ(detail::DateTimeToIso(45351.5), "2024-02-29 12:00:00.000");
}

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_.SetDriver(TDbDriver::SQLite);
    conn_.SetParam("Database", path_.string());
    conn_.Execute("create table item (id integer primary key, nome text, preco real)", {});
  }
  // Closes the connection before the members are destroyed, so the database file is no longer in
  // use when the folder goes.
  void TearDown() override { conn_.Close(); }
  // Must stay declared before path_, whose initializer uses it.
  tv::testing::TTempFolder pasta_{"tv_db"};
  std::filesystem::path path_ = pasta_ / "banco.sqlite";
  TDbConnection conn_;
};

TEST_F(SqliteTest, BoundValuesAreStoredAsText) {
  TDbQuery q(conn_);
  q.SQL = "insert into item (id, nome, preco) values (:id, :nome, :preco)";
  q.Params.Set("id", 1);
  q.Params.Set("nome", "x'); drop table item; --");
  q.Params.Set("preco", 2.5);
  EXPECT_EQ(q.ExecSQL(), 1);
  q.SQL = "select nome, preco from item where id = :id";
  // The id set for the insert still serves here: assigning SQL leaves Params as they were, and
  // names the new text does not use do no harm.
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.Field("nome").AsString(), "x'); drop table item; --");
  // The upper-case name shows that fields are found regardless of case.
  EXPECT_DOUBLE_EQ(q.Field("PRECO").AsFloat(), 2.5);
}

TEST_F(SqliteTest, CachedUpdatesApplyInOneTransaction) {
  TDbQuery q(conn_);
  q.SQL = "insert into item (id, nome) values (:id, :nome)";
  q.ExecuteArray({[] { TDbParams p; p.Set("id", 1); p.Set("nome", "a"); return p; }(),
                  [] { TDbParams p; p.Set("id", 2); p.Set("nome", "b"); return p; }()});
  q.SQL = "select id, nome from item order by id";
  q.Open();
  // Open leaves the query on its first row, so this edits id 1, and Next moves to id 2 for the
  // delete.
  q.SetField("nome", "A");            // row 1 modified
  q.Next();
  q.Delete();                          // row 2 deleted
  q.Append();
  q.SetField("id", 3);
  q.SetField("nome", "c");            // row 3 inserted
  // The edits are only held in the query so far, one entry for each changed row; ApplyUpdates
  // writes them using "id" as the key.
  ASSERT_EQ(q.Changes().size(), 3u);
  q.ApplyUpdates("item", "id");
  EXPECT_TRUE(q.Changes().empty());
  q.Open();
  std::vector<std::string> got;
  for (q.First(); !q.Eof(); q.Next()) got.push_back(q.Field("id").AsString() + q.Field("nome").AsString());
  // Reading the table again shows all three changes: row 1 renamed, row 2 gone and row 3 added.
  EXPECT_EQ(got, (std::vector<std::string>{"1A", "3c"}));

  // A failing change leaves the table as it was.
  q.First();
  // This change is valid by itself and comes before the failing insert, so a leftover "Z" would
  // reveal a partly applied batch.
  q.SetField("nome", "Z");
  q.Append();
  q.SetField("id", 1);  // duplicate key
  EXPECT_THROW(q.ApplyUpdates("item", "id"), EDatabaseError);
  // A second query reads the stored row, whereas q still holds its own edited copy.
  TDbQuery check(conn_);
  check.SQL = "select nome from item where id = 1";
  check.Open();
  EXPECT_EQ(check.Field("nome").AsString(), "A");
  EXPECT_THROW(q.ApplyUpdates("item; drop table item", "id"), EDatabaseError);
}

TEST(DbConnectionTest, PostgresWithoutParamsFailsClearly) {
  TDbConnection c;
  // With no connection parameters set, Open has to report the problem as the layer's own exception
  // type.
  EXPECT_THROW(c.Open(), EDatabaseError);
}
