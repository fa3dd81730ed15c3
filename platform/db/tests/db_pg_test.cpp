/*
 * Runs the query layer against a real PostgreSQL server: values bound and read back by type,
 * batches that fail halfway, and the message of a failed connection. The fixture creates a
 * database with one table and points conn_ at it, and each test then works through its own query
 * or connection.
 */
#include <gtest/gtest.h>

#include "platform/db/db.h"
#include "testing/builders.h"
#include "testing/pgtest.h"

using namespace tv::db;

namespace {

class PgDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine without a
    // server reports skipped tests instead of failures.
    if (!tv::testing::TPgTestServer::Available(&why)) GTEST_SKIP() << why;
    auto& pg = tv::testing::TPgTestServer::Shared();
    db_ = pg.CreateDatabase("dblayer");
    pg.Exec("create table item (id integer primary key, nome varchar(40), preco numeric(15,4), "
            "criado timestamp, ativo boolean, qtd double precision)", db_);
    conn_.SetParam("Server", pg.Host());
    conn_.SetParam("Port", std::to_string(pg.Port()));
    conn_.SetParam("Database", db_);
    conn_.SetParam("User_Name", pg.User());
  }
  std::string db_;
  TDbConnection conn_;
};

TEST_F(PgDbTest, TypedReadsAndBoundValues) {
  TDbQuery q(conn_);
  q.SQL = "insert into item values (:id, :nome, :preco, :criado, :ativo, :qtd)";
  q.Params.Set("id", 1);
  // The quote, semicolon and comment marks would break the statement if the value were pasted into
  // the SQL; it has to come back unchanged.
  q.Params.Set("nome", "O'Brien; drop table item; --");
  q.Params.Set("preco", tv::testing::Moeda("12,3455"));
  q.Params.Set("criado", TDbValue::DateTime(45351.5));
  q.Params.Set("ativo", true);
  q.Params.Set("qtd", 0.125);
  EXPECT_EQ(q.ExecSQL(), 1);

  q.SQL = "select * from item where nome = :nome";
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.Field("nome").AsString(), "O'Brien; drop table item; --");
  // Currency counts ten-thousandths, so 12.3455 is raw 123455 and fits numeric(15,4) without
  // rounding.
  EXPECT_EQ(q.Field("preco").AsCurrency().raw, 123455);
  EXPECT_DOUBLE_EQ(q.Field("criado").AsDateTime(), 45351.5);
  EXPECT_TRUE(q.Field("ativo").AsBoolean());
  EXPECT_DOUBLE_EQ(q.Field("qtd").AsFloat(), 0.125);

  q.SQL = "select nome from item where id = :id";
  // Without Clear the id set for the insert would still be there and Open would find its
  // parameter.
  q.Params.Clear();
  EXPECT_THROW(q.Open(), EDatabaseError);  // a missing parameter is never sent as text
  // A parameter set to NULL counts as present, so the query runs, but "id = NULL" is never true
  // and no row matches.
  q.Params.Set("id", TDbValue(Null{}));
  q.Open();
  EXPECT_EQ(q.RecordCount(), 0);
}

TEST_F(PgDbTest, ArrayExecutionRollsBackAsAWhole) {
  TDbQuery q(conn_);
  q.SQL = "insert into item (id, nome) values (:id, :nome)";
  std::vector<TDbParams> sets(3);
  for (int i = 0; i < 3; ++i) {
    // The ids are 1, 2 and 1, so two rows go in before the primary key refuses the third. The
    // count of 0 below shows that those two were undone as well.
    sets[i].Set("id", i == 2 ? 1 : i + 1);  // the third repeats a key
    sets[i].Set("nome", "n");
  }
  EXPECT_THROW(q.ExecuteArray(sets), EDatabaseError);
  q.SQL = "select count(*) as n from item";
  q.Open();
  EXPECT_EQ(q.Field("n").AsInteger(), 0);
  EXPECT_FALSE(conn_.InTransaction());
}

TEST_F(PgDbTest, WrongCredentialsFailWithoutShowingThem) {
  TDbConnection c;
  auto& pg = tv::testing::TPgTestServer::Shared();
  c.SetParam("Server", pg.Host());
  c.SetParam("Port", std::to_string(pg.Port()));
  // The database does not exist, so the connection fails even on a server that would accept any
  // password.
  c.SetParam("Database", "nao_existe_db");
  c.SetParam("User_Name", pg.User());
  c.SetParam("Password", "segredo123");
  try {
    c.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()).find("segredo123"), std::string::npos);
  }
}

}  // namespace
