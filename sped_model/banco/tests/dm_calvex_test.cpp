// The ERP data module: server settings and the searches, on a real server.
#include "sped_model/banco/dm_calvex.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/erp/erp_conexao.h"
#include "testing/erp/erp_fixture.h"
#include "testing/excecao.h"

using tv::testing::erp::CifraTeste;
using tv::testing::erp::TPastaTemp;
using tv::testing::MensagemDaExcecao;
using tv::testing::TPgTestServer;

// Each case breaks one setting and keeps those checked before it valid, so the message shows which
// check fires first. The order is Server, Port, Database, User, Password.
TEST(ServidorIni, ChecksInOrderWithTheLoadersMessages) {
  TPastaTemp tmp;
  const std::string ini = (tmp.Pasta() / "SERVIDOR.INI").string();
  const std::string user = "User=" + CifraTeste("erp") + "\r\n";
  const std::string pass = "Password=" + CifraTeste("segredo") + "\r\n";
  const std::string fim = ", ajuste antes de continuar.";
  // mensagem is the complete text and is compared whole, including the path of the file. The
  // lower-case case shows that section and key names match in any case, since only the missing
  // password is reported. The case without Database also leaves out Port, which passes because it
  // has a default.
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::string mensagem;
  } casos[] = {
      {"sem Server", "[PGSQL]\r\nPort=5432\r\nDatabase=erp\r\n" + user + pass, "Server inválido no arquivo (" + ini + ")" + fim},
      {"Server em branco", "[PGSQL]\r\nServer=   \r\nDatabase=erp\r\n" + user + pass,
       "Server inválido no arquivo (" + ini + ")" + fim},
      {"Port vazia", "[PGSQL]\r\nServer=h\r\nPort=\r\nDatabase=erp\r\n" + user + pass,
       "Port inválida no arquivo (" + ini + ")" + fim},
      {"sem Database", "[PGSQL]\r\nServer=h\r\n" + user + pass, "Database inválida no arquivo (" + ini + ")" + fim},
      {"User decifra vazio", "[PGSQL]\r\nServer=h\r\nDatabase=erp\r\nUser=\r\n" + pass,
       "User inválido no arquivo (" + ini + ")" + fim},
      {"sem Password", "[pgsql]\r\nserver=h\r\ndatabase=erp\r\n" + user, "Pass inválido no arquivo (" + ini + ")" + fim},
      {"outra seção", "[MYSQL]\r\nServer=h\r\n", "Server inválido no arquivo (" + ini + ")" + fim},
  };
  for (const auto& c : casos) {
    tv::testing::erp::Gravar(ini, c.conteudo);
    tv::db::TDbConnection conn;
    // A value set beforehand shows that the loader checks everything before it writes: had it
    // stored Server while reading, the later cases would find "h" here.
    conn.SetParam("Server", "antes");
    // CifraTeste both wrote the values and is passed in to decipher them, so applying it twice
    // must give back the original text.
    EXPECT_EQ(MensagemDaExcecao<Exception>([&] { TTulvoPGCalvex::CarregaServidorIni(conn, ini, CifraTeste); }), c.mensagem) << c.nome;
    // Nothing changed on the connection.
    EXPECT_EQ(conn.Param("Server"), "antes") << c.nome;
  }

  // A path of blanks counts as not given and gets its own message, not the one for a file that is
  // missing.
  EXPECT_EQ(MensagemDaExcecao<Exception>([&] {
              tv::db::TDbConnection conn;
              TTulvoPGCalvex::CarregaServidorIni(conn, "  ", CifraTeste);
            }),
            "Caminho do Servidor.Ini não informado, favor verificar.");
  const std::string falta = (tmp.Pasta() / "OUTRO.INI").string();
  EXPECT_EQ(MensagemDaExcecao<Exception>([&] {
              tv::db::TDbConnection conn;
              TTulvoPGCalvex::CarregaServidorIni(conn, falta, CifraTeste);
            }),
            "Arquivo " + falta + " não encontrado, favor verificar.");
}

TEST(ServidorIni, SetsTheParametersWithoutOpeningAndDefaultsThePort) {
  TPastaTemp tmp;
  const std::string ini = (tmp.Pasta() / "SERVIDOR.INI").string();
  // The password holds a semicolon, a space, quotes and an equals sign, which would split or end a
  // value in a connection string. The blanks around the server name test the trimming.
  tv::testing::erp::Gravar(ini, "[PGSQL]\r\nServer= db.local \r\nDatabase=calvex\r\nUser=" + CifraTeste("erp") +
                              "\r\nPassword=" + CifraTeste("p;a ss='x'") + "\r\n");
  tv::db::TDbConnection conn;
  TTulvoPGCalvex::CarregaServidorIni(conn, ini, CifraTeste);
  // Loading only sets parameters, so the host named here need not exist.
  EXPECT_FALSE(conn.Connected());
  EXPECT_EQ(conn.Param("Port"), "5432");
  // The settings reader trims values; what it gives is passed on unchanged.
  EXPECT_EQ(conn.Param("Server"), "db.local");
  EXPECT_EQ(conn.Param("Database"), "calvex");
  EXPECT_EQ(conn.Param("User_Name"), "erp");
  EXPECT_EQ(conn.Param("Password"), "p;a ss='x'");
  EXPECT_EQ(conn.Param("DriverID"), "PG");
  EXPECT_EQ(conn.Param("CharacterSet"), "UTF8");
}

TEST(ServidorIni, StartUpFailureReachesTheCallerWithTheMessage) {
  TPastaTemp tmp;
  const std::string ini = (tmp.Pasta() / "SERVIDOR.INI").string();
  // The settings are read in the constructor, so a bad file stops the module from being created
  // and there is no half-configured object to handle.
  EXPECT_EQ(MensagemDaExcecao<Exception>([&] { TDMCalvex dm(tmp.Pasta(), CifraTeste); }),
            "Arquivo " + ini + " não encontrado, favor verificar.");
  tv::testing::erp::Gravar(ini, "[PGSQL]\r\nServer=h\r\nDatabase=d\r\nUser=" + CifraTeste("u") + "\r\nPassword=\r\n");
  EXPECT_EQ(MensagemDaExcecao<Exception>([&] { TDMCalvex dm(tmp.Pasta(), CifraTeste); }),
            "Pass inválido no arquivo (" + ini + "), ajuste antes de continuar.");
}

// Fixture for the searches. The rows are chosen so that each search has something to find and
// often a near miss beside it: an inactive branch, a cancelled note, a deleted one, the same order
// number under another series.
class DMCalvexPg : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!TPgTestServer::Available(&why)) GTEST_SKIP() << why;
    pg = &TPgTestServer::Shared();
    db = tv::testing::erp::CriarBanco(*pg);
    // In data_exc the date 0001-01-01 marks a row that is not deleted, and a real date such as
    // 2024-01-01 marks one that is. Notes 900 to 902 differ in that date or in the cancelled flag,
    // so each filter has one row to drop.
    pg->Exec(R"SQL(
      INSERT INTO cadfil (filial, descricao, pedido, pedido_serie, escriturar_k200, ativa) VALUES
        (1, 'Matriz', 10, 'A', 'S', 'S'), (2, 'Filial 2', 20, 'B', 'N', 'S'), (3, 'Fechada', 30, 'C', 'S', 'N');
      INSERT INTO cadsys (sistema, razao_social, atividade) VALUES (1, 'Calvex Ltda', 'V');
      INSERT INTO cadcli (cliente, nome, fantasia) VALUES (7, 'Cliente Sete', 'Sete');
      INSERT INTO cadfun (funcionario, nome) VALUES (3, 'Ana');
      INSERT INTO cadope (operacao, descricao, dcfop, fcfop) VALUES (5102, 'Venda', '5102', '6102'), (1102, 'Compra', '1102', '2102');
      INSERT INTO cadfor (fornecedor, razao_social) VALUES (9, 'Fornecedor Nove');
      INSERT INTO cadpre (prevenda, serie, filial, cliente) VALUES (44, 'PV', 1, 7);
      INSERT INTO cadpro (matricula, descricao, unidade) VALUES (12345, 'Parafuso', 'UN');
      INSERT INTO estsal (filial, matricula, saldoa, saldov) VALUES (1, 12345, 10, 12), (2, 12345, 1, 1);
      INSERT INTO estmov (filial, pedido, serie, matricula, quantidade) VALUES (1, 50, 'A', 12345, 2), (1, 50, 'B', 12345, 1);
      INSERT INTO estimo (filial, pedido, serie, lancamento, valor) VALUES (1, 50, 'A', 0, 1), (1, 50, 'A', 1, 2), (1, 50, 'A', 2, 3);
      INSERT INTO cadnot (filial, nota_fiscal, modelo, serie, operacao, cliente, nome, cancelada, data_exc) VALUES
        (1, 900, '55', '1', 5102, 7, 'Cliente Sete', 'N', '0001-01-01'),
        (1, 901, '55', '1', 5102, 7, 'Cancelada', 'S', '0001-01-01'),
        (1, 902, '55', '1', 5102, 7, 'Excluida', 'N', '2024-01-01');
      INSERT INTO pedntf (filial, pedido, fornecedor, nota_fiscal, modelo, serie, operacao, data_exc) VALUES
        (1, 60, 9, 800, '55', '1', 1102, '0001-01-01'), (1, 61, 9, 801, '55', '1', 1102, '2024-01-01'),
        (2, 62, 9, 802, '55', '1', 1102, '0001-01-01');
    )SQL",
             db);
    dm = tv::testing::erp::CriarModulo(tmp.Pasta(), *pg, db);
  }

  TPgTestServer* pg = nullptr;
  std::string db;
  TPastaTemp tmp;
  std::unique_ptr<TDMCalvex> dm;
};

// Repeats the search with other branches, because each call adds its own filter line to the query
// text. If the text were not reset first, the lines would pile up from call to call.
TEST_F(DMCalvexPg, BranchSearchStartsFromTheBaseTextEachTime) {
  EXPECT_FALSE(dm->Connection.Connected());  // opens on the first query
  dm->BuscarCadFil(true, 1);
  ASSERT_EQ(dm->qyCadFil.RecordCount(), 1);
  EXPECT_EQ(dm->qyCadFil.Field("escriturar_k200").AsString(), "S");
  EXPECT_EQ(dm->qyCadFil.Field("descricao").AsString(), "Matriz");
  dm->BuscarCadFil(true, 2);
  EXPECT_EQ(dm->qyCadFil.Field("escriturar_k200").AsString(), "N");
  // The base text is the public field SqlCadFil, so comparing against it checks both the reset and
  // the single added line.
  EXPECT_EQ(dm->qyCadFil.SQL, dm->SqlCadFil + "\nAND filial = :filial");  // one line, never two
  dm->BuscarCadFil(true, 3);  // an inactive branch is not found
  EXPECT_EQ(dm->qyCadFil.RecordCount(), 0);

  dm->BuscarCadSys(true);
  ASSERT_EQ(dm->qyCadSys.RecordCount(), 1);
  EXPECT_EQ(dm->qyCadSys.Field("atividade").AsString(), "V");
}

// Runs the searches as one table. A wrongly bound or missing parameter shows up as a wrong row
// count, because the data also holds rows that must not match.
TEST_F(DMCalvexPg, EverySearchBindsItsParameters) {
  // qy points at the query that the search fills, so one loop can check them all. For EstImo, -1
  // means no filter on the entry and gives 3 rows, while 0 is a real entry number and gives 1. The
  // series with SQL in it finds nothing because it is bound as a value, not pasted into the text.
  struct Caso {
    const char* nome;
    std::function<void()> buscar;
    tv::db::TDbQuery* qy;
    int linhas;
  } casos[] = {
      {"CadCli", [&] { dm->BuscarCadCli(true, 7); }, &dm->qyCadCli, 1},
      {"CadCli ausente", [&] { dm->BuscarCadCli(true, 8); }, &dm->qyCadCli, 0},
      {"CadFun", [&] { dm->BuscarCadFun(true, 3); }, &dm->qyCadfun, 1},
      {"CadOpe", [&] { dm->BuscarCadOpe(true, 5102); }, &dm->qyCadOpe, 1},
      {"CadPre", [&] { dm->BuscarCadPre(true, 44, "PV"); }, &dm->qyCadPre, 1},
      {"CadPre outra série", [&] { dm->BuscarCadPre(true, 44, "XX"); }, &dm->qyCadPre, 0},
      {"CadPre série com SQL", [&] { dm->BuscarCadPre(true, 44, "PV' OR '1'='1"); }, &dm->qyCadPre, 0},
      {"CadPro", [&] { dm->BuscarCadPro(true, 12345); }, &dm->qyCadPro, 1},
      {"EstSal", [&] { dm->BuscarEstSal(true, 12345, 2); }, &dm->qyEstSal, 1},
      {"EstMov", [&] { dm->BuscarEstMov(true, 1, 50, "A"); }, &dm->qyEstMov, 1},
      {"EstImo sem lançamento", [&] { dm->BuscarEstImo(true, 1, 50, "A", -1); }, &dm->qyEstImo, 3},
      {"EstImo lançamento 0", [&] { dm->BuscarEstImo(true, 1, 50, "A", 0); }, &dm->qyEstImo, 1},
      {"EstImo lançamento 2", [&] { dm->BuscarEstImo(true, 1, 50, "A", 2); }, &dm->qyEstImo, 1},
      {"CadNot", [&] { dm->BuscarCadNot(true, 1, 900, "55", "1"); }, &dm->qyCadNot, 1},
      {"CadNot cancelada", [&] { dm->BuscarCadNot(true, 1, 901, "55", "1"); }, &dm->qyCadNot, 0},
      {"CadNot excluída", [&] { dm->BuscarCadNot(true, 1, 902, "55", "1"); }, &dm->qyCadNot, 0},
      {"Pedntf da filial", [&] { dm->BuscarPedntf(true, 12345, 1); }, &dm->qyPedntf, 1},
  };
  for (const auto& c : casos) {
    c.buscar();
    // The query must be open even when it finds no row, so callers have to test the record count,
    // not Active, to learn whether something was found.
    EXPECT_TRUE(c.qy->Active()) << c.nome;
    EXPECT_EQ(c.qy->RecordCount(), c.linhas) << c.nome;
  }
  // A count of 1 does not prove the right row was found; entry 2 is the one with value 3.
  dm->BuscarEstImo(true, 1, 50, "A", 2);
  EXPECT_EQ(dm->qyEstImo.Field("valor").AsFloat(), 3.0);
  dm->BuscarCadNot(true, 1, 900, "55", "1");
  // The customer number 7 comes back under the name fornecedor, and dcfop is looked up through
  // operation 5102.
  EXPECT_EQ(dm->qyCadNot.Field("fornecedor").AsInteger(), 7);
  EXPECT_EQ(dm->qyCadNot.Field("dcfop").AsString(), "5102");
  // With 0 as its first argument the search still finds note 800. Note 801 is deleted and 802
  // belongs to another branch, so neither may appear.
  dm->BuscarPedntf(true, 0, 1);
  EXPECT_EQ(dm->qyPedntf.Field("nome").AsString(), "Fornecedor Nove");
  EXPECT_EQ(dm->qyPedntf.Field("nota_fiscal").AsInteger(), 800);

  // With abrir false the query is prepared, not run.
  dm->BuscarCadPro(false, 12345);
  EXPECT_FALSE(dm->qyCadPro.Active());
  dm->qyCadPro.Open();
  EXPECT_EQ(dm->qyCadPro.Field("descricao").AsString(), "Parafuso");
}

TEST_F(DMCalvexPg, DatabaseErrorsReachTheCallerWithoutTheSecret) {
  TPastaTemp outra;
  tv::testing::erp::GravarServidorIni(outra.Pasta(), *pg, "banco_que_nao_existe", "segredo-xyz");
  // Construction succeeds although the database does not exist, because the connection is opened
  // by the first search; that is where the error appears.
  TDMCalvex semBanco(outra.Pasta(), CifraTeste);
  std::string msg = MensagemDaExcecao<Exception>([&] { semBanco.BuscarCadSys(true); });
  EXPECT_NE(msg.find("banco_que_nao_existe"), std::string::npos) << msg;
  EXPECT_EQ(msg.find("segredo-xyz"), std::string::npos);

  // The search starts from this public text, so replacing it is enough to make the server reject
  // the query on a working connection.
  dm->SqlCadSys = "select * from tabela_inexistente";
  msg = MensagemDaExcecao<Exception>([&] { dm->BuscarCadSys(true); });
  EXPECT_NE(msg.find("tabela_inexistente"), std::string::npos) << msg;
}

TEST_F(DMCalvexPg, TlsModeFromTheEnvironmentIsHonoured) {
  // The test server has no TLS: demanding it through PGSSLMODE must fail.
  const char* antes = std::getenv("PGSSLMODE");
  // The value is copied because a later setenv may change or free the text that getenv returned.
  std::string guardado = antes ? antes : "";
  // Must come before the first search: the module has not connected yet, and an open connection
  // would not take up a new mode.
  setenv("PGSSLMODE", "require", 1);
  std::string msg = MensagemDaExcecao<Exception>([&] { dm->BuscarCadSys(true); });
  // A null antes means the variable was not set, and it is then removed, since an empty variable
  // is not the same as none. It is put back before the checks so that the last search and later
  // tests run with the original setting.
  if (antes) setenv("PGSSLMODE", guardado.c_str(), 1);
  else unsetenv("PGSSLMODE");
  EXPECT_NE(msg.find("SSL"), std::string::npos) << msg;
  // Uses the same module, so it also shows that a failed attempt leaves the connection able to try
  // again.
  dm->BuscarCadSys(true);  // and without it, the same settings connect
  EXPECT_EQ(dm->qyCadSys.RecordCount(), 1);
}
