// Production-order editing of the data module, on a real server.
#include <gtest/gtest.h>

#include "sped_model/banco/dm_calvex.h"
#include "testing/erp/erp_conexao.h"
#include "testing/erp/erp_fixture.h"

using tv::testing::TPgTestServer;

namespace {

// Fixture that gives each test its own database name and a data module pointed at it. Results are
// read back with Reserva and Um, which go through the server helper and not through the module, so
// they check what was stored and not what the module's queries hold in memory.
class OrdProd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // GTEST_SKIP returns from SetUp at once and the test body is not run, so the null pg and dm
    // are not touched without a server.
    if (!TPgTestServer::Available(&why)) GTEST_SKIP() << why;
    pg = &TPgTestServer::Shared();
    db = tv::testing::erp::CriarBanco(*pg);
    // Product 100 is made of 2 x 201 and 0.5 x 202; 203 is a substitute ("S"), not a component.
    pg->Exec(R"SQL(
      INSERT INTO cadfil (filial, descricao) VALUES (1, 'Matriz'), (2, 'Filial 2');
      INSERT INTO cadfun (funcionario, nome) VALUES (3, 'Ana');
      INSERT INTO cadope (operacao, descricao) VALUES (1901, 'Entrada de produção');
      INSERT INTO cadpro (matricula, descricao, unidade) VALUES
        (100, 'Mesa', 'UN'), (201, 'Tampo', 'UN'), (202, 'Pé', 'UN'), (203, 'Cola', 'KG');
      INSERT INTO estsim (matricula, "similar", quantidade, tipo) VALUES
        (100, 201, 2, 'C'), (100, 202, 0.5, 'C'), (100, 203, 1, 'S');
      INSERT INTO estsal (filial, matricula) VALUES (1, 201), (1, 202), (1, 203), (2, 201);
    )SQL",
             db);
    dm = tv::testing::erp::CriarModulo(tmp.Pasta(), *pg, db);
  }

  // Reads the reserved stock of one product in one branch. A missing stock row makes at(0) throw,
  // so it fails the test and cannot pass for a reservation of 0.
  double Reserva(int matricula, int filial = 1) {
    auto r = pg->Query("select estoque_reserva from estsal where filial = " + std::to_string(filial) +
                           " and matricula = " + std::to_string(matricula),
                       db);
    return std::stod(r.at(0).at(0));
  }
  std::string Um(const std::string& sql) { return pg->Query(sql, db).at(0).at(0); }

  // A saved open order of branch 1 with one item of product 100; its id.
  int NovaOrdemSalva(double requisitada) {
    dm->NovaOrdProd(1);
    // The new order has its id before it is saved, so the item can be added and the id returned
    // without reading the order again.
    const int id = dm->qyOrdProd.Field("id").AsInteger();
    dm->IncluirOrdProdItem(100, requisitada);
    EXPECT_TRUE(dm->GravarOrdProd()) << dm->UltimoErro();
    return id;
  }

  TPgTestServer* pg = nullptr;
  std::string db;
  // Declared before dm, so it is destroyed after it: the settings folder outlives the module that
  // was created from it.
  tv::testing::erp::TPastaTemp tmp;
  std::unique_ptr<TDMCalvex> dm;
};

}  // namespace

// Walks one order through an insert, an edit, a delete and a second insert, checking the
// reservations after each step. A saved change must move the stock by the difference, not by the
// full new quantity: going from 10 to 12 gives 24 of product 201, not 20 + 24.
TEST_F(OrdProd, SavingReservesTheComponentsOfEveryChange) {
  const int id = NovaOrdemSalva(10);
  EXPECT_EQ(Um("select status::text || '/' || filial::text from ordprod where id = " + std::to_string(id)), "1/1");

  // r201 and r202 are the totals expected after the step, not its change. They are the ordered
  // quantity times the composition: 12 x 2 = 24 and 12 x 0.5 = 6. The steps build on each other,
  // so their order matters.
  struct Passo {
    const char* nome;
    std::function<void()> mudar;
    double r201, r202;
  } passos[] = {
      {"item novo de 10", [] {}, 20, 5},
      {"10 para 12", [&] { dm->qyOrdProd_Item.SetField("requisitada", 12.0); }, 24, 6},
      {"item excluído", [&] { dm->qyOrdProd_Item.Delete(); }, 0, 0},
      {"outro item de 4", [&] { dm->IncluirOrdProdItem(100, 4); }, 8, 2},
  };
  for (const auto& p : passos) {
    // Puts the cursor on the item before it is edited or deleted, since each save reads the list
    // again.
    dm->qyOrdProd_Item.First();
    p.mudar();
    // NovaOrdemSalva has already saved the first step, so there is nothing to save here and only
    // its reservations are checked.
    if (std::string(p.nome) != "item novo de 10") {
      EXPECT_TRUE(dm->GravarOrdProd()) << p.nome << dm->UltimoErro();
    }
    EXPECT_DOUBLE_EQ(Reserva(201), p.r201) << p.nome;
    EXPECT_DOUBLE_EQ(Reserva(202), p.r202) << p.nome;
    EXPECT_DOUBLE_EQ(Reserva(203), 0) << p.nome;     // not a composition row
    EXPECT_DOUBLE_EQ(Reserva(201, 2), 0) << p.nome;  // another branch
  }
  // After saving, the item list is read again with its derived columns.
  ASSERT_EQ(dm->qyOrdProd_Item.RecordCount(), 1);
  EXPECT_EQ(dm->qyOrdProd_Item.Field("descricao").AsString(), "Mesa");
  // Nothing has been produced yet, so the remaining quantity equals the 4 ordered.
  EXPECT_DOUBLE_EQ(dm->qyOrdProd_Item.Field("restante").AsFloat(), 4);
  ASSERT_EQ(dm->qyOrdProd_MatPri.RecordCount(), 2);
  // The material list holds the needs of the whole item: 4 x 2 = 8 of product 201, with the
  // substitute 203 left out of the two rows.
  EXPECT_DOUBLE_EQ(dm->qyOrdProd_MatPri.Field("requisitada").AsFloat(), 8);
  EXPECT_EQ(dm->qyOrdProd.Field("descricao").AsString(), "Matriz");
}

TEST_F(OrdProd, AFailingReservationLeavesTheDatabaseAsItWas) {
  const int id = NovaOrdemSalva(10);
  // The constraint can be added because the current reservations, 20 and 5, meet it; only the next
  // save can break it.
  pg->Exec("ALTER TABLE estsal ADD CONSTRAINT reserva_limite CHECK (estoque_reserva <= 50)", db);

  dm->qyOrdProd_Item.First();
  dm->qyOrdProd_Item.SetField("requisitada", 30.0);  // 60 of 201: over the limit
  // A second item and a changed order field are put in the same save, so that the failure has to
  // undo an insert, an item update and an order update together.
  dm->IncluirOrdProdItem(100, 1);
  dm->qyOrdProd.SetField("lote", "L-2");
  EXPECT_FALSE(dm->GravarOrdProd());
  EXPECT_NE(dm->UltimoErro().find("reserva_limite"), std::string::npos) << dm->UltimoErro();

  // The order, its items and the stock are checked separately, because a save split over several
  // transactions could restore one and leave another changed.
  EXPECT_EQ(Um("select count(*) from ordprod_item"), "1");
  EXPECT_EQ(Um("select requisitada from ordprod_item"), "10");
  EXPECT_EQ(Um("select coalesce(lote, '') from ordprod where id = " + std::to_string(id)), "");
  EXPECT_DOUBLE_EQ(Reserva(201), 20);
  EXPECT_DOUBLE_EQ(Reserva(202), 5);
  // The changes are still pending: lowering the quantity saves them all.
  EXPECT_EQ(dm->qyOrdProd_Item.Changes().size(), 2u);
  dm->qyOrdProd_Item.First();
  dm->qyOrdProd_Item.SetField("requisitada", 20.0);
  EXPECT_TRUE(dm->GravarOrdProd()) << dm->UltimoErro();
  // (20 + 1) x 2 = 42, which is under the limit of 50. The added item and the lot number go in
  // with this save although they were not entered again.
  EXPECT_DOUBLE_EQ(Reserva(201), 42);
  EXPECT_EQ(Um("select lote from ordprod where id = " + std::to_string(id)), "L-2");
}

// Deletes an order that is not the current one, then one past the open status, then one the server
// refuses to delete. The reservation of 201 goes 20, 28, 8, 8 and 18 along the way.
TEST_F(OrdProd, DeleteWorksOnTheOrderItIsGiven) {
  const int aberta = NovaOrdemSalva(10);  // reserves 20 of 201
  dm->NovaOrdProd(1);
  const int produzindo = dm->qyOrdProd.Field("id").AsInteger();
  // Set before the first save, so this order is never stored as open, yet saving it still reserves
  // its materials: 4 x 2 = 8.
  dm->qyOrdProd.SetField("status", 2);
  dm->IncluirOrdProdItem(100, 4);  // reserves 8 more
  ASSERT_TRUE(dm->GravarOrdProd()) << dm->UltimoErro();
  ASSERT_DOUBLE_EQ(Reserva(201), 28);
  // Gives the open order a production record with a consumption row, so the delete has to clear
  // two further levels. The rows are inserted directly and leave the reservation alone, which is
  // why the full 20 comes back later.
  pg->Exec("INSERT INTO regprod_item (id, ordprod_id, matricula, qtd) VALUES (900, " + std::to_string(aberta) +
               ", 100, 1);"
               "INSERT INTO regprod_matpri (regprod_item_id, matricula, consumido) VALUES (900, 201, 2)",
           db);

  // The current order is the one in production; the open one is deleted.
  EXPECT_EQ(dm->qyOrdProd.Field("id").AsInteger(), produzindo);
  // The id passed in decides both what is deleted and whose materials are released. Working from
  // the current order would return 8 instead of 20.
  dm->DeletaOrdProd(aberta);
  EXPECT_EQ(Um("select count(*) from ordprod where id = " + std::to_string(aberta)), "0");
  EXPECT_EQ(Um("select count(*) from ordprod where id = " + std::to_string(produzindo)), "1");
  EXPECT_EQ(Um("select count(*) from regprod_item"), "0");
  EXPECT_EQ(Um("select count(*) from regprod_matpri"), "0");
  EXPECT_DOUBLE_EQ(Reserva(201), 8);  // the open order's 20 came back
  EXPECT_DOUBLE_EQ(Reserva(202), 2);

  // An order no longer open keeps its reservations when deleted.
  dm->DeletaOrdProd(produzindo);
  EXPECT_EQ(Um("select count(*) from ordprod"), "0");
  EXPECT_EQ(Um("select count(*) from ordprod_item"), "0");
  EXPECT_DOUBLE_EQ(Reserva(201), 8);

  // A failure rolls everything back and raises the server's message.
  const int outra = NovaOrdemSalva(5);
  // The trigger refuses the delete of the order row itself, so anything already done for its items
  // or stock has to be undone.
  pg->Exec("CREATE FUNCTION bloqueia() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'exclusao bloqueada'; END $$ "
           "LANGUAGE plpgsql; CREATE TRIGGER t_bloqueia BEFORE DELETE ON ordprod FOR EACH ROW EXECUTE FUNCTION bloqueia()",
           db);
  try {
    dm->DeletaOrdProd(outra);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("exclusao bloqueada"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(Um("select count(*) from ordprod_item where ordprod_id = " + std::to_string(outra)), "1");
  EXPECT_DOUBLE_EQ(Reserva(201), 18);
  // An open transaction left behind would catch the next save on this connection, so the failed
  // delete must have ended its own.
  EXPECT_FALSE(dm->Connection.InTransaction());
}

// Follows one production record through creation, edit and deletion. Consuming material lowers its
// reservation and deleting the consumption raises it again, so 201 goes 20, 17, 14, 19.
TEST_F(OrdProd, ProductionRecordsReleaseTheConsumedMaterials) {
  const int ordem = NovaOrdemSalva(10);  // 201: 20, 202: 5
  dm->AbrirRegProd();
  dm->IncluirRegprodItem(100, 2, 45292.0);
  // Read before the save, because GravarRegProd closes the query and the id could not be taken
  // from it afterwards.
  const int registro = dm->qyRegprod_Item.Field("id").AsInteger();
  dm->IncluirRegprodMatpri(201, 3);
  dm->IncluirRegprodMatpri(202, 1);  // the item given, not the current order item
  ASSERT_TRUE(dm->GravarRegProd()) << dm->UltimoErro();
  EXPECT_FALSE(dm->qyRegprod_Item.Active());
  // 20 - 3 = 17 for product 201 and 5 - 1 = 4 for 202.
  EXPECT_DOUBLE_EQ(Reserva(201), 17);
  EXPECT_DOUBLE_EQ(Reserva(202), 4);
  EXPECT_EQ(Um("select string_agg(matricula::text || ':' || consumido::text, ',' order by matricula) "
               "from regprod_matpri where regprod_item_id = " +
               std::to_string(registro)),
            "201:3,202:1");
  // The record was never given an order explicitly; it is tied to the one that was current when it
  // was made.
  EXPECT_EQ(Um("select ordprod_id from regprod_item where id = " + std::to_string(registro)), std::to_string(ordem));

  // The order is opened again to get fresh derived columns: 2 of the 10 are produced, so 8 remain.
  dm->AbrirOrdProd(ordem);
  EXPECT_DOUBLE_EQ(dm->qyOrdProd_Item.Field("produzido").AsFloat(), 2);
  EXPECT_DOUBLE_EQ(dm->qyOrdProd_Item.Field("restante").AsFloat(), 8);

  // Changing a consumption releases the difference, plus what is still to consume.
  dm->AbrirRegProd(registro);
  ASSERT_EQ(dm->qyRegprod_Matpri.RecordCount(), 2);
  dm->qyRegprod_Matpri.First();
  dm->qyRegprod_Matpri.SetField("consumido", 5.0);
  // Consumption rises from 3 to 5, a difference of 2, and 1 more is still to consume, so 17 - 2 -
  // 1 = 14.
  dm->qyRegprod_Matpri.SetField("restante", 1.0);
  ASSERT_TRUE(dm->GravarRegProd()) << dm->UltimoErro();
  EXPECT_DOUBLE_EQ(Reserva(201), 14);

  // Deleting a consumed row of 5 adds 5 back.
  dm->AbrirRegProd(registro);
  dm->qyRegprod_Matpri.First();
  dm->qyRegprod_Matpri.Delete();
  ASSERT_TRUE(dm->GravarRegProd()) << dm->UltimoErro();
  // 14 + 5 = 19: only the consumed quantity returns, not the 1 that was released as still to
  // consume.
  EXPECT_DOUBLE_EQ(Reserva(201), 19);
  EXPECT_EQ(Um("select count(*) from regprod_matpri"), "1");
}

TEST_F(OrdProd, InvoiceChecksCodeListsAndListings) {
  pg->Exec(R"SQL(
    INSERT INTO pedntf (filial, pedido, fornecedor, nota_fiscal, modelo, serie) VALUES
      (1, 60, 9, 800, '55', '1'), (1, 60, 9, 800, '55', '1'), (1, 61, 9, 801, '55', '1');
    INSERT INTO cadnot (filial, nota_fiscal, modelo, serie) VALUES (1, 900, '55', '1');
    INSERT INTO ordprod_recla (filial, produto_ori, produto_des, qtd_ori, qtd_des, usu_inc) VALUES (1, 201, 202, 1, 2, 3);
    INSERT INTO ordprod_retra (filial, produto, qtd_entrada, qtd_saida) VALUES (1, 203, 1, 0);
    INSERT INTO ordprod_regk280 (filial, matricula, qtd, ind_est) VALUES (1, 100, -3, 0);
    INSERT INTO ordprod_config (operacao_entrada) VALUES (1901);
  )SQL",
           db);
  // A note is valid when exactly one row matches: 800 has two equal rows and fails, 801 has one
  // and passes, and the other series and the absent 802 have none.
  struct Nota {
    int nota, pedido;
    const char* serie;
    bool valida;
  } notas[] = {{800, 60, "1", false}, {801, 61, "1", true}, {801, 61, "2", false}, {802, 62, "1", false}};
  for (const auto& n : notas)
    EXPECT_EQ(dm->ValidarNotaPedNtf(1, n.nota, n.pedido, 9, "55", n.serie), n.valida) << n.nota << n.serie;
  EXPECT_TRUE(dm->ValidarNotaCadnot(1, 900, "55", "1"));
  EXPECT_FALSE(dm->ValidarNotaCadnot(2, 900, "55", "1"));

  TListaCombo cb;
  // A leftover entry shows that loading replaces the list; if it were appended to, the count below
  // would be 6.
  cb.Items.push_back({"velho", 99});
  dm->CarregaStatusCombo(cb, true);
  ASSERT_EQ(cb.Items.size(), 5u);
  EXPECT_EQ(cb.Items[0].texto, "Todos");
  EXPECT_EQ(cb.Items[0].valor, -1);
  EXPECT_EQ(cb.Items[2].texto, "Em Produção");
  EXPECT_EQ(cb.Items[4].valor, 4);
  EXPECT_EQ(cb.ItemIndex, 0);
  dm->CarregaStatusCombo(cb, false);
  ASSERT_EQ(cb.Items.size(), 4u);
  EXPECT_EQ(cb.Items[0].texto, "Aberto");
  // The list is filled without being opened here and stands on its first row, so one Next reaches
  // code 1.
  ASSERT_EQ(dm->mtOrdprod_IND_EST.RecordCount(), 3);
  dm->mtOrdprod_IND_EST.Next();
  EXPECT_EQ(dm->mtOrdprod_IND_EST.Field("desc").AsString(),
            "1 - Estoque de propriedade do informante e em posse de terceiro");

  dm->AbrirOrdProdRecla();
  ASSERT_EQ(dm->qyOrdProd_Recla.RecordCount(), 1);
  // The description belongs to the source product 201; the target 202 would give "Pé".
  EXPECT_EQ(dm->qyOrdProd_Recla.Field("produto_descricao").AsString(), "Tampo");
  EXPECT_EQ(dm->qyOrdProd_Recla.Field("usu_inc_nome").AsString(), "Ana");
  dm->AbrirOrdProdRetra();
  EXPECT_EQ(dm->qyOrdProd_Retra.Field("produto_descricao").AsString(), "Cola");
  dm->AbrirOrdprodRegK280();
  EXPECT_EQ(dm->qyOrdprod_RegK280.Field("produto_descricao").AsString(), "Mesa");
  dm->AbrirOrdprodConfig();
  EXPECT_EQ(dm->qyOrdprod_Config.Field("descricao").AsString(), "Entrada de produção");
  pg->Exec("UPDATE cadpro SET tipo = '1'; UPDATE estsal SET suspensa = 'S' WHERE matricula = 203", db);
  dm->AbrirCadProEstSal(1);
  EXPECT_EQ(dm->qyCadProEstSal.RecordCount(), 2);  // 201 and 202: 100 has no stock row, 203 is suspended
}
