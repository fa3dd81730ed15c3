// The data-set helper on real PostgreSQL and SQLite databases.
#include "sped_model/banco/tulvo_dataset.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <type_traits>

#include "testing/erp/erp_conexao.h"
#include "testing/erp/erp_fixture.h"
#include "testing/excecao.h"

using tv::testing::erp::TPastaTemp;
using tv::db::TDbConnection;
using tv::db::TDbValue;
using tv::db::TMemTable;
using tv::testing::MensagemDaExcecao;
using tv::testing::TPgTestServer;
using DS = TTulvoDataSet;

namespace {


// Only a literal can become a script.
static_assert(!std::is_constructible_v<TScriptFixo, std::string>);
// Refusing const char* as well closes the way through c_str(). RodarScript sends its text as it
// stands, without parameters, so the type of its argument is the guard.
static_assert(!std::is_constructible_v<TScriptFixo, const char*>);

}  // namespace

// Puts bad names into the helpers one argument at a time and expects the same refusal from each,
// with the connection still closed at the end.
TEST(TulvoDataSet, UnsafeNamesAreRefusedBeforeAnySqlIsSent) {
  // A connection that fails on any statement: the refusal must come first.
  TDbConnection conn;
  // If a helper did try to connect, its error would be a connection message and the prefix check
  // below would fail.
  conn.SetParam("Server", "127.0.0.1");
  conn.SetParam("Port", "1");
  // Each entry passes the bad name in one position and plain names in the others, so a failure
  // points to the argument that went unchecked. A helper that takes two names has an entry for
  // each where both are tested.
  std::vector<std::pair<const char*, std::function<void(const std::string&)>>> ops = {
      {"ExisteColuna", [&](const std::string& n) { DS::ExisteColuna(n, "c", conn); }},
      {"ExisteColuna coluna", [&](const std::string& n) { DS::ExisteColuna("t", n, conn); }},
      {"ProximoIDCampo", [&](const std::string& n) { DS::ProximoIDCampo(n, "id", conn); }},
      {"ProximoIDCampo filtro", [&](const std::string& n) { DS::ProximoIDCampo("t", "id", conn, {{n, "1"}}); }},
      {"NovoID", [&](const std::string& n) { DS::NovoID(n, conn); }},
      {"ExcluirTabela", [&](const std::string& n) { DS::ExcluirTabela(n, conn); }},
      {"ExcluirColuna", [&](const std::string& n) { DS::ExcluirColuna("t", n, conn); }},
      {"ExcluirRegistro", [&](const std::string& n) { DS::ExcluirRegistro(n, "id", int64_t{1}, conn); }},
      {"ExcluirRegistro coluna", [&](const std::string& n) { DS::ExcluirRegistro("t", n, "x", conn); }},
      {"NovaColuna", [&](const std::string& n) { DS::NovaColuna("t", n, "integer", conn); }},
      {"AlterarColuna", [&](const std::string& n) { DS::AlterarColuna(n, "c", "text", conn); }},
      {"ExcluirIndex", [&](const std::string& n) { DS::ExcluirIndex("t", n, conn); }},
      {"ExisteIndex", [&](const std::string& n) { DS::ExisteIndex(n, "i", conn); }},
      {"ExisteForeinKey", [&](const std::string& n) { DS::ExisteForeinKey(n, conn); }},
      {"ExisteProcedure", [&](const std::string& n) { DS::ExisteProcedure(n, conn); }},
      {"SQLNovaColunaSeNaoExistir", [&](const std::string& n) { DS::SQLNovaColunaSeNaoExistir(n, "c", "text"); }},
  };
  // A single quote, a space, a statement separator, an empty name, a leading digit and a double
  // quote: each breaks the rule for plain names in a different way.
  for (const std::string nome : {"t'x", "t x", "t;drop table cadfil", "", "1t", "t\"x"}) {
    for (const auto& [op, f] : ops) {
      if (nome.empty() && std::string(op) == "ProximoIDCampo filtro") continue;  // a filter without column is skipped
      std::string msg = MensagemDaExcecao<Exception>([&] { f(nome); });
      // rfind with position 0 is a prefix test; the rest of the message is free to vary.
      EXPECT_EQ(msg.rfind("Nome de objeto inválido", 0), 0u) << op << " [" << nome << "]: " << msg;
    }
  }
  EXPECT_FALSE(conn.Connected());
  // A filter on an unsafe column makes GerarFiltros fail and leaves the query alone.
  tv::db::TDbQuery qy(conn);
  qy.SQL = "select 1";
  // The exception for the bad name is caught inside GerarFiltros and comes back as false. The next
  // check holds because the text is appended after all filters have been built.
  EXPECT_FALSE(DS::GerarFiltros(qy, {{"a;b", "1"}}));
  EXPECT_EQ(qy.SQL, "select 1");
}

TEST(TulvoDataSet, ColumnTypesComeFromTheKnownList) {
  // The whole text has to match a known type, whatever its case. "integer" passes but "integer;
  // drop table x" does not, and a length must be digits, so "varchar(abc)" fails. One space after
  // the comma of numeric(15, 4) is allowed.
  struct Caso {
    const char* tipo;
    bool aceito;
  } casos[] = {{"integer", true},         {"VARCHAR(60)", true},       {"numeric(15,4)", true},
               {"numeric(15, 4)", true},   {"double precision", true},  {"timestamp", true},
               {"text", true},             {"boolean", true},           {"", false},
               {"integer; drop table x", false}, {"varchar(60) default 'x'", false}, {"int)", false},
               {"varchar(abc)", false}};
  for (const auto& c : casos) EXPECT_EQ(DS::TipoColunaConhecido(c.tipo), c.aceito) << c.tipo;
  EXPECT_EQ(MensagemDaExcecao<Exception>([] { DS::SQLNovaColunaSeNaoExistir("t", "c", "integer; drop table t"); }),
            "Tipo de coluna desconhecido: \"integer; drop table t\".");
  // "Cadpro" has to come out in lower case in both the literal and the quoted identifier;
  // otherwise the block would look for one table and alter another.
  EXPECT_EQ(DS::SQLNovaColunaSeNaoExistir("Cadpro", "novo", "varchar(10)"),
            "DO $$ BEGIN IF NOT EXISTS (SELECT column_name FROM information_schema.columns WHERE "
            "table_schema='public' AND table_name='cadpro' AND column_name='novo') THEN ALTER TABLE \"cadpro\" "
            "ADD COLUMN \"novo\" varchar(10); END IF; END $$");
}

TEST(TulvoDataSet, FilterOperatorsAndValues) {
  // The position in this list is the numeric value of TFlagFiltro. An enumerator added in the
  // middle shifts the later texts, and this loop shows it. The three like entries share one text,
  // since they differ in the bound value and not in the operator.
  const char* textos[] = {" = ",  " like ", " like ", " like ", " < ",  " <= ",
                          " > ",  " >= ",   " in ",   " not in ", " IS NULL ", " IS NOT NULL "};
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(TRetornoOperadorFiltro::OperadorToString(static_cast<TFlagFiltro>(i)), textos[i]) << i;

  using F = TFlagFiltro;
  using T = TTipoValorCampo;
  // Wildcards are added for the like flags alone: mMaiorQue leaves "ab" as it is. "9000000000"
  // does not fit in 32 bits and so needs the mInt64 path, "1,5" is read with a decimal comma, and
  // "True" shows that case does not matter.
  struct Caso {
    F flag;
    T tipo;
    const char* valor;
    TDbValue esperado;
  } casos[] = {
      {F::mExato, T::mString, "ab", TDbValue("ab")},         {F::mLikeInicio, T::mString, "ab", TDbValue("ab%")},
      {F::mLikeFim, T::mString, "ab", TDbValue("%ab")},      {F::mLikeAmbos, T::mString, "ab", TDbValue("%ab%")},
      {F::mMaiorQue, T::mString, "ab", TDbValue("ab")},        {F::mExato, T::mInteiro, "42", TDbValue(42)},
      {F::mExato, T::mInt64, "9000000000", TDbValue(int64_t{9000000000})},
      {F::mExato, T::mSmallInt, "7", TDbValue(7)},            {F::mExato, T::mFloat, "1,5", TDbValue(1.5)},
      {F::mExato, T::mBoolean, "True", TDbValue(true)},
  };
  for (const auto& c : casos)
    EXPECT_EQ(TRetornoOperadorFiltro::FlagOperadorLike(c.flag, c.valor, c.tipo), c.esperado) << c.valor;
  // A value that does not convert is an exception, not a null that would silently change the
  // filter.
  EXPECT_EQ(MensagemDaExcecao<Exception>([] { TRetornoOperadorFiltro::FlagOperadorLike(F::mExato, "12a", T::mInteiro); }),
            "'12a' is not a valid integer value");
}

// One pair of tables goes through all the copy helpers in turn. The steps depend on each other, as
// each expects the rows and the current positions the previous one left.
TEST(TulvoDataSet, MemoryTableHelpers) {
  TMemTable origem, destino;
  origem.SetFields({{"ID", TDbValue::Kind::Integer}, {"nome", TDbValue::Kind::Text}, {"valor", TDbValue::Kind::Float}});
  origem.Append();
  origem.SetField("ID", 1);
  origem.SetField("nome", "um");
  origem.SetField("valor", 1.23456);
  // This row gets no valor, so AcertaTypeCampos later meets an empty field as well as a filled
  // one.
  origem.Append();
  origem.SetField("ID", 2);
  origem.SetField("nome", "dois");
  // The first two names differ from the source only in case and the third differs altogether.
  // Copies by name must leave "outro" alone, and the copy by position must fill it.
  destino.SetFields({{"id", TDbValue::Kind::Integer}, {"NOME", TDbValue::Kind::Text}, {"outro", TDbValue::Kind::Float}});

  // The destination has no row yet, so there is no current row to write into.
  EXPECT_EQ(MensagemDaExcecao<Exception>([&] { DS::CopiarRegistroTabela(origem, destino); }), "Tabela de Destino não está em Edição.");

  EXPECT_TRUE(DS::TrazerDadosDataSet(origem, destino));  // matching names, by position
  ASSERT_EQ(destino.RecordCount(), 2);
  destino.First();
  EXPECT_EQ(destino.Field("id").AsInteger(), 1);
  EXPECT_EQ(destino.Field("NOME").AsString(), "um");
  EXPECT_TRUE(destino.Field("outro").IsNull());

  // Into the current row: every matching position but "ID".
  destino.Next();
  origem.First();
  // The destination comes first here, the reverse of TrazerDadosDataSet. It stands on row 2 and
  // the source on row 1, so NOME changes from "dois" to "um" while id stays 2.
  DS::TrazerDadosFDQuery(destino, origem);
  EXPECT_EQ(destino.Field("id").AsInteger(), 2);
  EXPECT_EQ(destino.Field("NOME").AsString(), "um");

  // By position, whatever the names.
  EXPECT_TRUE(DS::CopiarRegistroTabela(origem, destino));
  // Unlike the call before, this one copies the ID too, so the second row now carries 1.
  EXPECT_EQ(destino.Field("id").AsInteger(), 1);
  EXPECT_EQ(destino.Field("outro").AsFloat(), 1.23456);

  // Float fields become Currency, which holds four decimals: 1.23456 is rounded to 1.2346, raw
  // 12346. The table is left on its first row, the one that has a valor.
  DS::AcertaTypeCampos(origem);
  EXPECT_EQ(origem.Field("valor").kind(), TDbValue::Kind::Currency);
  EXPECT_EQ(origem.Field("valor").AsCurrency().raw, 12346);

  // The wanted names are compared with the field name in upper case, so "NOME" finds the field and
  // "nome" finds nothing. Two columns result, in the order of the table.
  auto colunas = DS::MontaColunaGrid(origem, {"NOME", "VALOR", "nome"});
  ASSERT_EQ(colunas.size(), 2u);
  EXPECT_EQ(colunas[0].campo, "nome");
  EXPECT_EQ(colunas[0].titulo, "NOME");
  EXPECT_EQ(colunas[1].titulo, "VALOR");

  EXPECT_EQ(DS::StateDataToTipoComando(TDataSetState::dsEdit), TTipoComando::tcUpdate);
  // Browsing counts as an insert: dsEdit is the one state that maps to an update.
  EXPECT_EQ(DS::StateDataToTipoComando(TDataSetState::dsBrowse), TTipoComando::tcInserir);

  std::set<std::string> guids;
  for (int i = 0; i < 50; ++i) {
    std::string g = DS::GetGUID();
    // The fixed 4 is the version digit, and the first digit of the fourth group must be 8, 9, A or
    // B for the variant.
    EXPECT_TRUE(std::regex_match(g, std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})")))
        << g;
    guids.insert(g);
  }
  EXPECT_EQ(guids.size(), 50u);

  DS::TQuery vazio;
  DS::FreeAndNilQuery(vazio);  // nothing to free
  EXPECT_FALSE(vazio);
}

TEST(TulvoDataSet, DumpToolComesFromConfiguration) {
  TPastaTemp tmp;
  TDbConnection conn;
  const auto ferramenta = tmp.Pasta() / "pg_dump";
  // The path is configured but nothing exists there yet, which gives an empty result and no
  // exception.
  EXPECT_EQ(DS::GetPGDump(conn, ferramenta), "");
  tv::testing::erp::Gravar(ferramenta, "#!/bin/sh\n");
  // A regular file at that path is enough; the tool is not run and the connection stays unused.
  EXPECT_EQ(DS::GetPGDump(conn, ferramenta), ferramenta.string());
  EXPECT_EQ(DS::GetPGDump(conn, ""), "");
}

TEST(TulvoDataSet, SqliteProbesOnARealFile) {
  TPastaTemp tmp;
  TDbConnection conn;
  conn.SetDriver(tv::db::TDbDriver::SQLite);
  conn.SetParam("Database", (tmp.Pasta() / "local.db").string());
  DS::RodarScript("CREATE TABLE itens (id integer primary key, nome text)", conn);
  DS::RodarScript("CREATE VIEW v_itens AS SELECT nome FROM itens", conn);
  DS::RodarScript("CREATE INDEX itens_nome ON itens (nome)", conn);
  EXPECT_TRUE(DS::ExisteTabela("itens", conn));
  EXPECT_TRUE(DS::ExisteTabela("v_itens", conn));
  EXPECT_FALSE(DS::ExisteTabela("itens_nome", conn));  // an index is no table
  EXPECT_FALSE(DS::ExisteTabela("outra", conn));
  EXPECT_TRUE(DS::ExisteColuna("itens", "nome", conn));
  EXPECT_FALSE(DS::ExisteColuna("itens", "preco", conn));
  EXPECT_FALSE(DS::ExisteColunaSQLite("outra", "nome", conn));
  // MAX over an empty table is NULL, which the query turns into 1.
  EXPECT_EQ(DS::ProximoIDCampo("itens", "id", conn), 1);
  DS::RodarScript("INSERT INTO itens VALUES (4, 'x'), (9, 'y')", conn);
  EXPECT_EQ(DS::ProximoIDCampo("itens", "id", conn), 10);
  // The filter leaves the row with id 4, so the next number is 5 although 9 exists in the table.
  EXPECT_EQ(DS::ProximoIDCampo("itens", "id", conn, {{"nome", "x"}}), 5);
  DS::ExcluirRegistro("itens", "nome", "y", conn);
  // With row 9 gone the highest id is 4 again, so 5 is next: the number follows the rows present,
  // not a counter.
  EXPECT_EQ(DS::ProximoIDCampo("itens", "id", conn), 5);
}

// Gives each test a new database on the shared server, seeded with a few rows and objects, and a
// connection that points to it.
class TulvoDataSetPg : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // A skip inside SetUp also keeps the test body from running, so the bodies may use pg without
    // a check.
    if (!TPgTestServer::Available(&why)) GTEST_SKIP() << why;
    pg = &TPgTestServer::Shared();
    db = tv::testing::erp::CriarBanco(*pg);
    // The tests rely on details of this seed: the gap between matricula 2 and 5, the one NULL
    // descricao, the table outside the search path, and a view, an index and a sequence that must
    // be told apart from tables.
    pg->Exec(R"SQL(
      CREATE SCHEMA outro;
      CREATE TABLE outro.escondida (a integer);
      CREATE VIEW v_cadpro AS SELECT matricula FROM cadpro;
      CREATE INDEX cadpro_descricao ON cadpro (descricao);
      CREATE SEQUENCE "seq_teste";
      CREATE FUNCTION soma_um(integer) RETURNS integer AS 'select $1 + 1' LANGUAGE sql;
      INSERT INTO cadpro (matricula, descricao, unidade, tipo) VALUES
        (1, 'Parafuso', 'UN', '1'), (2, 'Porca', 'UN', '1'), (5, NULL, 'KG', '2');
    )SQL",
             db);
    // The parameters are set but no Open is called, here or in the tests; the first statement
    // brings the connection up.
    conn.SetParam("Server", pg->Host());
    conn.SetParam("Port", std::to_string(pg->Port()));
    conn.SetParam("Database", db);
    conn.SetParam("User_Name", pg->User());
  }

  // Borrowed from Shared(), so the fixture does not delete it.
  TPgTestServer* pg = nullptr;
  std::string db;
  TDbConnection conn;
};

TEST_F(TulvoDataSetPg, TablesSequencesAndIds) {
  // Indexes and sequences live in pg_class beside the tables, so cadpro_descricao and
  // ordprod_id_seq test the filter on the kind of relation. escondida is in a schema outside the
  // search path, and CADPRO fails because this probe does not fold case.
  struct Caso {
    const char* nome;
    bool existe;
  } casos[] = {{"cadpro", true},          {"v_cadpro", true},  {"estsim", true},    {"cadpro_descricao", false},
               {"ordprod_id_seq", false}, {"escondida", false}, {"CADPRO", false},  {"inexistente", false}};
  for (const auto& c : casos) EXPECT_EQ(DS::ExisteTabela(c.nome, conn), c.existe) << c.nome;

  EXPECT_EQ(DS::NovoID("seq_teste", conn), 1);
  EXPECT_EQ(DS::NovoID("seq_teste", conn), 2);
  EXPECT_EQ(DS::NovoID("SEQ_TESTE", conn), 3);  // a plain name folds to lower case
  // The text of the message is left to the server; the test asks just that it names the missing
  // sequence.
  EXPECT_NE(MensagemDaExcecao<Exception>([&] { DS::NovoID("sem_seq", conn); }).find("sem_seq"), std::string::npos);

  EXPECT_EQ(DS::ProximoIDCampo("ordprod", "id", conn), 1);  // empty table
  EXPECT_EQ(DS::ProximoIDCampo("cadpro", "matricula", conn), 6);
  // The rows with unit UN are 1 and 2, so 3 follows, not 6.
  EXPECT_EQ(DS::ProximoIDCampo("cadpro", "matricula", conn, {{"unidade", "UN"}}), 3);
  // The filters are joined with and: matricula < 2 leaves row 1, and the answer is 2.
  EXPECT_EQ(DS::ProximoIDCampo("cadpro", "matricula", conn,
                               {{"unidade", "UN"}, {"matricula", "2", TTipoValorCampo::mInteiro, TFlagFiltro::mMenorQue}}),
            2);

  std::string msg;
  EXPECT_TRUE(DS::Ping(conn, msg));
  EXPECT_EQ(msg, "");
  TDbConnection morta;
  morta.SetParam("Server", pg->Host());
  morta.SetParam("Port", std::to_string(pg->Port()));
  // The server is the right one but the database does not exist, so the failure comes while
  // connecting. Ping must hand it back as text instead of throwing.
  morta.SetParam("Database", "nao_existe");
  morta.SetParam("User_Name", pg->User());
  EXPECT_FALSE(DS::Ping(morta, msg));
  EXPECT_NE(msg.find("nao_existe"), std::string::npos) << msg;
}

TEST_F(TulvoDataSetPg, CatalogueProbes) {
  EXPECT_TRUE(DS::ExisteColuna("cadpro", "descricao", conn));
  EXPECT_FALSE(DS::ExisteColuna("cadpro", "preco", conn));
  EXPECT_EQ(DS::ColunaTamanho("cadpro", "descricao", conn), 120);
  // Zero stands for "no length" as well as for "no such column", so a caller that needs the
  // difference has to ask ExisteColuna.
  EXPECT_EQ(DS::ColunaTamanho("cadpro", "matricula", conn), 0);  // no length
  EXPECT_EQ(DS::ColunaTamanho("cadpro", "preco", conn), 0);
  EXPECT_TRUE(DS::ColunaEstaNotNULL("estsim", "quantidade", conn));
  EXPECT_FALSE(DS::ColunaEstaNotNULL("cadpro", "descricao", conn));
  // The catalogue uses the long type names, so an exact search needs "character varying" and not
  // "varchar".
  EXPECT_TRUE(DS::ColunaDoTipo("cadpro", "descricao", "character varying", conn, TModeBusca::tmExato));
  EXPECT_FALSE(DS::ColunaDoTipo("cadpro", "descricao", "integer", conn, TModeBusca::tmExato));
  EXPECT_TRUE(DS::ColunaDoTipo("cadpro", "descricao", "varying", conn, TModeBusca::tmLike));
  EXPECT_TRUE(DS::ExisteProcedure("soma_um", conn));
  EXPECT_FALSE(DS::ExisteProcedure("soma_dois", conn));
  EXPECT_TRUE(DS::ExisteIndex("cadpro", "cadpro_descricao", conn));
  EXPECT_TRUE(DS::ExisteForeinKey("fk_ordprod_item_ordprod_id", conn));
  EXPECT_FALSE(DS::ExisteForeinKey("fk_nenhuma", conn));

  EXPECT_TRUE(DS::ExcluirIndex("cadpro", "indice_ausente", conn));  // nothing to drop
  EXPECT_TRUE(DS::ExcluirIndex("cadpro", "cadpro_descricao", conn));
  EXPECT_FALSE(DS::ExisteIndex("cadpro", "cadpro_descricao", conn));
}

TEST_F(TulvoDataSetPg, SchemaChanges) {
  // An empty type is answered with false, whereas an unknown one throws.
  EXPECT_FALSE(DS::NovaColuna("cadpro", "peso", "", conn));
  EXPECT_TRUE(DS::NovaColuna("cadpro", "peso", "numeric(15,3)", conn));
  EXPECT_FALSE(DS::NovaColuna("cadpro", "peso", "numeric(15,3)", conn));  // already there
  EXPECT_TRUE(DS::AlterarColuna("cadpro", "peso", "numeric(18,6)", conn));
  // A missing column is false too, and no ALTER is sent.
  EXPECT_FALSE(DS::AlterarColuna("cadpro", "ausente", "text", conn));
  EXPECT_TRUE(DS::ExcluirColuna("cadpro", "peso", conn));
  EXPECT_FALSE(DS::ExcluirColuna("cadpro", "peso", conn));

  // The returned text adds the column once and is harmless the second time.
  const std::string sql = DS::SQLNovaColunaSeNaoExistir("cadpro", "obs", "text");
  conn.Execute(sql, {});
  conn.Execute(sql, {});
  EXPECT_TRUE(DS::ExisteColuna("cadpro", "obs", conn));

  DS::RodarScript("CREATE TABLE descartavel (a integer)", conn);
  EXPECT_TRUE(DS::ExcluirTabela("descartavel", conn));
  EXPECT_FALSE(DS::ExcluirTabela("descartavel", conn));
}

TEST_F(TulvoDataSetPg, ValuesHoldingSqlAreStoredAndComparedAsText) {
  // If this value were pasted into a statement, its quote and bracket would end the literal and
  // start a second command. Bound as a parameter it is ordinary text.
  const std::string ataque = "x'); DROP TABLE cadpro; --";
  // The lambda is called on the spot, to fill the parameters inside the call.
  conn.Execute("INSERT INTO cadpro (matricula, descricao) VALUES (:m, :d)", [&] {
    tv::db::TDbParams p;
    p.Set("m", 9);
    p.Set("d", ataque);
    return p;
  }());
  auto r = conn.Execute("SELECT descricao FROM cadpro WHERE matricula = 9", {});
  EXPECT_EQ(r.rows.at(0).at(0).AsString(), ataque);

  tv::db::TDbQuery qy(conn);
  qy.SQL = "select matricula from cadpro where 1 = 1";
  // The whole text, OR included, is compared with descricao, and no row has such a description.
  // The base query carries "where 1 = 1" because GerarFiltros adds conditions that begin with and.
  ASSERT_TRUE(DS::GerarFiltros(qy, {{"descricao", "Parafuso' OR '1'='1"}}));
  qy.Open();
  EXPECT_EQ(qy.RecordCount(), 0);

  // Removes the row with matricula 9, which leaves the three rows of the seed and shows that the
  // table survived.
  EXPECT_TRUE(DS::ExcluirRegistro("cadpro", "descricao", ataque, conn));
  EXPECT_TRUE(DS::ExisteTabela("cadpro", conn));
  EXPECT_EQ(conn.Execute("SELECT count(*) FROM cadpro", {}).rows[0][0].AsInteger(), 3);
  // The int64_t argument chooses the integer overload, which suits the integer column.
  EXPECT_TRUE(DS::ExcluirRegistro("cadpro", "matricula", int64_t{5}, conn));
  EXPECT_EQ(conn.Execute("SELECT count(*) FROM cadpro", {}).rows[0][0].AsInteger(), 2);
}

TEST_F(TulvoDataSetPg, EachFilterBindsItsOwnValue) {
  // IS NULL and IS NOT NULL carry a "-" because a filter with an empty value is skipped, as the
  // last case shows for unidade. In "texto menor que" the NULL description drops out, since a
  // comparison with NULL is not true.
  struct Caso {
    const char* nome;
    std::vector<TFiltros> filtros;
    std::vector<int> matriculas;
  } casos[] = {
      {"sem filtros", {}, {1, 2, 5}},
      {"dois valores diferentes",
       {{"unidade", "UN"}, {"descricao", "Por", TTipoValorCampo::mString, TFlagFiltro::mLikeInicio}},
       {2}},
      {"like nos dois lados", {{"descricao", "afus", TTipoValorCampo::mString, TFlagFiltro::mLikeAmbos}}, {1}},
      {"texto menor que", {{"descricao", "Porca", TTipoValorCampo::mString, TFlagFiltro::mMenorQue}}, {1}},
      {"número maior ou igual", {{"matricula", "2", TTipoValorCampo::mInteiro, TFlagFiltro::mMaiorIgualQue}}, {2, 5}},
      {"is null", {{"descricao", "-", TTipoValorCampo::mString, TFlagFiltro::mISNull}}, {5}},
      {"is not null, valor vazio ignorado",
       {{"descricao", "-", TTipoValorCampo::mString, TFlagFiltro::mISNotNull}, {"unidade", ""}},
       {1, 2}},
  };
  for (const auto& c : casos) {
    tv::db::TDbQuery qy(conn);
    qy.SQL = "select matricula from cadpro where tipo <> :tipo";
    // A parameter that was on the query before the filters. It has to survive GerarFiltros, and
    // '9' excludes none of the seeded rows.
    qy.Params.Set("tipo", "9");
    ASSERT_TRUE(DS::GerarFiltros(qy, c.filtros)) << c.nome;
    // The filters are appended to the end of the text, so the ordering can be added only
    // afterwards.
    qy.SQL += "\norder by matricula";
    qy.Open();
    std::vector<int> got;
    for (qy.First(); !qy.Eof(); qy.Next()) got.push_back(qy.Field("matricula").AsInteger());
    EXPECT_EQ(got, c.matriculas) << c.nome;
  }
}
