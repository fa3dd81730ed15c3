// Production-order editing of the ERP data module.
#include <cmath>

#include "sped_model/banco/dm_calvex.h"
#include "sped_model/entidades/sped_mapping.h"
#include "sped_model/banco/tulvo_dataset.h"

using tv::db::TDbParams;
using tv::db::TDbQuery;
using tv::db::TDbValue;
using tv::db::TMemTable;
using tv::db::TRowState;

namespace {

// Turns a missing mapping into an exception, so callers can use the result without a null test.
const SpedMapping::TSpedClassMeta& Tabela(std::string_view tabela) {
  const auto* c = SpedMapping::FindTable(tabela);
  if (!c) throw Exception("Tabela desconhecida: " + std::string(tabela));
  return *c;
}

// The table's own columns (the joined and calculated fields of a query are not saved).
std::vector<std::string> Colunas(std::string_view tabela) {
  // The link to the parent table is not taken from Columns() but added from parentField; without
  // it a detail row would be saved without its owner.
  const auto& c = Tabela(tabela);
  std::vector<std::string> out;
  for (const auto& col : c.Columns()) out.push_back(col.name);
  if (c.Parent()) out.push_back(c.parentField);
  return out;
}

// The id is fetched before the row is saved, so that detail rows can refer to their parent while
// both exist only in the cache.
int64_t NovoId(tv::db::TDbConnection& c, std::string_view tabela) {
  return TTulvoDataSet::NovoID(Tabela(tabela).sequence, c);
}

// Edits made after this stay in memory until ApplyUpdates, because cached updates are switched on
// before opening. The parameters are replaced as a whole, so none remain from the previous text.
void Reabrir(TDbQuery& qy, const std::string& sql, const TDbParams& params) {
  qy.Close();
  qy.SQL = sql;
  qy.Params = params;
  qy.CachedUpdates = true;
  qy.Open();
}

// The amount is signed: a negative :reserva gives stock back. Adding inside the UPDATE avoids
// reading the balance first; a product without an estsal row in the branch is simply not updated.
const char* kReserva =
    "UPDATE estsal SET estoque_reserva = (estoque_reserva + :reserva) WHERE filial = :filial AND matricula = "
    ":matricula";
// Works the opposite way to kReserva: a positive :qtd lowers the reservation and a negative one
// raises it.
const char* kRemove =
    "UPDATE estsal SET estoque_reserva = (estoque_reserva - :qtd) WHERE filial = :filial AND matricula = :matricula";
// The reservations of an order: requisitada times each component's quantity.
const char* kLiberaReservas =
    "UPDATE estsal e SET estoque_reserva = e.estoque_reserva - x.total\n"
    "FROM (SELECT es.\"similar\" AS matricula, o.filial, sum(oi.requisitada * es.quantidade) AS total\n"
    "  FROM ordprod o\n"
    "  INNER JOIN ordprod_item oi ON oi.ordprod_id = o.id\n"
    "  INNER JOIN estsim es ON es.matricula = oi.matricula AND es.tipo = 'C'\n"
    "  WHERE o.id = :id\n"
    "  GROUP BY es.\"similar\", o.filial) x\n"
    "WHERE e.filial = x.filial AND e.matricula = x.matricula";

}  // namespace

// The stock updates take their branch from the order under the cursor. Throwing when there is none
// makes a save in progress roll back rather than book against a wrong branch.
int TDMCalvex::FilialOrdemAtual() const {
  if (!qyOrdProd.Active() || qyOrdProd.Eof()) throw Exception("Nenhuma ordem de produção selecionada.");
  return qyOrdProd.Field("filial").AsInteger();
}

// An id that matches nothing, such as the -1 passed by NovaOrdProd, opens empty sets that still
// have their fields and accept new rows.
void TDMCalvex::AbrirOrdProd(int id) {
  TDbParams p;
  p.Set("id", id);
  Reabrir(qyOrdProd, SqlOrdProd + "\nwhere o.id = :id", p);
  AbrirDetalhesOrdProd();
}

void TDMCalvex::AbrirDetalhesOrdProd() {
  TDbParams p;
  // Without a current order, -1 opens both detail sets empty instead of reading a field from no
  // row.
  p.Set("ordprod_id", qyOrdProd.Eof() ? int64_t{-1} : qyOrdProd.Field("id").AsInt64());
  Reabrir(qyOrdProd_Item, SqlOrdProd_Item + "\norder by oi.id", p);
  Reabrir(qyOrdProd_MatPri, SqlOrdProd_MatPri + "\norder by oi.id, es.\"similar\"", p);
  // Raw materials are calculated from the items and are never applied back, so the caching that
  // Reabrir switched on is turned off again.
  qyOrdProd_MatPri.CachedUpdates = false;
}

void TDMCalvex::NovaOrdProd(int filial) {
  if (!qyOrdProd.Active()) AbrirOrdProd(-1);
  qyOrdProd.Append();
  qyOrdProd.SetField("id", NovoId(Connection, "ordprod"));
  qyOrdProd.SetField("filial", filial);
  qyOrdProd.SetField("status", 1);  // a new order is open
  // Has to follow the id assignment: the items are fetched by that new id, which gives the empty
  // list the order starts with.
  AbrirDetalhesOrdProd();
}

// The order may still be unsaved; its id is enough. The raw-material set comes from the database,
// so it does not show the new item until GravarOrdProd has saved and reopened the details.
void TDMCalvex::IncluirOrdProdItem(int matricula, double requisitada) {
  const int64_t ordem = qyOrdProd.Field("id").AsInt64();
  if (!qyOrdProd_Item.Active()) AbrirDetalhesOrdProd();
  qyOrdProd_Item.Append();
  qyOrdProd_Item.SetField("id", NovoId(Connection, "ordprod_item"));
  qyOrdProd_Item.SetField("ordprod_id", ordem);
  qyOrdProd_Item.SetField("matricula", matricula);
  qyOrdProd_Item.SetField("requisitada", requisitada);
}

void TDMCalvex::CancelarOrdProd() {
  qyOrdProd.CancelUpdates();
  qyOrdProd_Item.CancelUpdates();
}

bool TDMCalvex::GravarOrdProd() {
  FUltimoErro.clear();
  // Cloned before ApplyUpdates, so that ReservaEstoqueMatPrimaItens can still compare the old and
  // new values of each changed row.
  mtOrdProd_Item = qyOrdProd_Item;
  mtOrdProd_ItemAberto = qyOrdProd_Item.Active();
  // Saving and reserving are one unit: on any failure nothing is kept in the
  // database and the caches hold the changes as before.
  const TDbQuery ordens = qyOrdProd, itens = qyOrdProd_Item;
  // Remembered because the refresh after the commit moves the cursor.
  const int64_t atual = qyOrdProd.Eof() ? -1 : qyOrdProd.Field("id").AsInt64();
  try {
    Connection.StartTransaction();
    // The order goes first because the item rows refer to its id. The reservation runs before the
    // commit, so an error there also undoes the saved rows.
    qyOrdProd.ApplyUpdates("ordprod", "id", Colunas("ordprod"));
    if (qyOrdProd_Item.Active()) qyOrdProd_Item.ApplyUpdates("ordprod_item", "id", Colunas("ordprod_item"));
    ReservaEstoqueMatPrimaItens();
    Connection.Commit();
  } catch (const std::exception& e) {
    // StartTransaction itself may have failed, leaving nothing to roll back. An error during the
    // rollback is swallowed so that the caches are still restored and the first message is the one
    // reported.
    if (Connection.InTransaction()) {
      try {
        Connection.Rollback();
      } catch (const std::exception&) {
      }
    }
    qyOrdProd = ordens;
    qyOrdProd_Item = itens;
    FUltimoErro = e.what();
    mtOrdProd_Item = TMemTable();
    mtOrdProd_ItemAberto = false;
    return false;
  }
  mtOrdProd_Item = TMemTable();
  mtOrdProd_ItemAberto = false;
  // Refresh, staying on the saved order.
  qyOrdProd.Open();
  // Looks for the saved order by id, since its position in the reopened list may have changed.
  for (qyOrdProd.First(); !qyOrdProd.Eof(); qyOrdProd.Next())
    if (qyOrdProd.Field("id").AsInt64() == atual) break;
  // When NovaOrdProd opened the set with id -1, the same query finds nothing after the save, so
  // the order is opened by its own id. AbrirOrdProd also opens the details, hence the early
  // return.
  if (qyOrdProd.Eof()) {
    AbrirOrdProd(static_cast<int>(atual));  // a new order outside the opened list
    return true;
  }
  AbrirDetalhesOrdProd();
  return true;
}

// Here reserva counts units of the finished item, and each component receives its quantidade times
// that. With reserva 3 and components of 2 and 0.5 per unit, 6 and 1.5 are reserved; with -3 the
// same amounts are released.
void TDMCalvex::ReservaEstoqueMatPrima(int matricula, double reserva) {
  const int filial = FilialOrdemAtual();
  qyEstSim.Close();
  qyEstSim.SQL = SqlEstSim;
  qyEstSim.Params.Clear();
  qyEstSim.Params.Set("matricula", matricula);
  qyEstSim.Open();
  std::vector<TDbParams> sets;
  for (qyEstSim.First(); !qyEstSim.Eof(); qyEstSim.Next()) {
    TDbParams p;
    p.Set("filial", filial);
    p.Set("matricula", qyEstSim.Field("similar").AsInt64());
    p.Set("reserva", qyEstSim.Field("quantidade").AsFloat() * reserva);
    sets.push_back(std::move(p));
  }
  Command.Close();
  Command.SQL = kReserva;
  // An item without composition rows yields no parameter sets and reserves nothing.
  if (!sets.empty()) Command.ExecuteArray(sets);
}

// Turns the row changes of the clone into reservations. The result is true on every return;
// failures travel as exceptions, which GravarOrdProd relies on to roll back.
bool TDMCalvex::ReservaEstoqueMatPrimaItens() {
  if (!mtOrdProd_ItemAberto) return true;
  const int fm = mtOrdProd_Item.FieldIndex("matricula"), fr = mtOrdProd_Item.FieldIndex("requisitada");
  for (const TMemTable::RowChange& ch : mtOrdProd_Item.Changes()) {
    switch (ch.state) {
      case TRowState::Inserted: ReservaEstoqueMatPrima(ch.values[fm].AsInteger(), ch.values[fr].AsFloat()); break;
      case TRowState::Deleted:
        // A deleted row is released by the values it had when loaded, since those are what was
        // reserved.
        ReservaEstoqueMatPrima(ch.old_values[fm].AsInteger(), -ch.old_values[fr].AsFloat());
        break;
      case TRowState::Modified: {
        const int m = ch.values[fm].AsInteger(), antigo = ch.old_values[fm].AsInteger();
        const double r = ch.values[fr].AsFloat(), rAntiga = ch.old_values[fr].AsFloat();
        if (m == antigo) {
          // Only the difference is booked: 10 changed to 12 reserves 2 more, 12 changed to 10
          // releases 2, and an edit of some other column books nothing.
          if (r != rAntiga) ReservaEstoqueMatPrima(m, r - rAntiga);
        } else {  // another item: its old reservation goes back
          // Item 7 with 10 units replaced by item 8 with 4 releases the components for 10 units of
          // item 7 and then reserves those for 4 units of item 8.
          ReservaEstoqueMatPrima(antigo, -rAntiga);
          ReservaEstoqueMatPrima(m, r);
        }
        break;
      }
      case TRowState::Unchanged: break;
    }
  }
  return true;
}

void TDMCalvex::AbrirRegProd(int id) {
  TDbParams p;
  p.Set("id", id);
  Reabrir(qyRegprod_Item, "SELECT * \nFROM regprod_item \nWHERE id = :id", p);
  TDbParams pm;
  pm.Set("regprod_item_id", id);
  Reabrir(qyRegprod_Matpri, "SELECT *\nFROM regprod_matpri\nWHERE regprod_item_id = :regprod_item_id\nORDER BY id", pm);
  // The calculated field: what is still to consume of the row's material.
  TMemTable copia = qyRegprod_Matpri;
  auto campos = qyRegprod_Matpri.Fields();
  // Added only when the table itself has no such column. The rows were set aside in copia because
  // the field list is redefined, and they are copied back afterwards.
  if (qyRegprod_Matpri.FieldIndex("restante") < 0) campos.push_back({"restante", TDbValue::Kind::Float});
  qyRegprod_Matpri.SetFields(campos);
  qyRegprod_Matpri.CopyRowsFrom(copia);
}

void TDMCalvex::IncluirRegprodItem(int matricula, double qtd, TDateTime data) {
  const int64_t ordem = qyOrdProd.Field("id").AsInt64();
  if (!qyRegprod_Item.Active()) AbrirRegProd(-1);
  qyRegprod_Item.Append();
  qyRegprod_Item.SetField("id", NovoId(Connection, "regprod_item"));
  qyRegprod_Item.SetField("ordprod_id", ordem);
  qyRegprod_Item.SetField("matricula", matricula);
  qyRegprod_Item.SetField("qtd", qtd);
  qyRegprod_Item.SetField("data", TDbValue::DateTime(data));
}

// Requires AbrirRegProd or IncluirRegprodItem first; they open the raw-material set together with
// the record it belongs to.
void TDMCalvex::IncluirRegprodMatpri(int matricula, double qtd) {
  if (!qyRegprod_Item.Active() || qyRegprod_Item.Eof()) throw Exception("Nenhum registro de produção selecionado.");
  const int64_t registro = qyRegprod_Item.Field("id").AsInt64();
  qyRegprod_Matpri.Append();
  qyRegprod_Matpri.SetField("id", TTulvoDataSet::NovoID("regprod_matpri_id_seq", Connection));
  qyRegprod_Matpri.SetField("regprod_item_id", registro);
  qyRegprod_Matpri.SetField("matricula", matricula);
  qyRegprod_Matpri.SetField("consumido", qtd);
}

bool TDMCalvex::GravarRegProd() {
  FUltimoErro.clear();
  // Cloned before ApplyUpdates for the same reason as in GravarOrdProd: the release needs the old
  // and new quantities.
  mtRegprod = qyRegprod_Matpri;
  mtRegprodAberto = true;
  bool ok = true;
  try {
    Connection.StartTransaction();
    qyRegprod_Item.ApplyUpdates("regprod_item", "id", Colunas("regprod_item"));
    qyRegprod_Matpri.ApplyUpdates("regprod_matpri", "id", Colunas("regprod_matpri"));
    RemoveEstoqueMatPrimaItens();
    Connection.Commit();
  } catch (const std::exception& e) {
    if (Connection.InTransaction()) {
      try {
        Connection.Rollback();
      } catch (const std::exception&) {
      }
    }
    FUltimoErro = e.what();
    ok = false;
  }
  mtRegprod = TMemTable();
  mtRegprodAberto = false;
  // Both sets are closed after a failure too, unlike in GravarOrdProd, so the record has to be
  // opened again before another attempt.
  qyRegprod_Item.Close();
  qyRegprod_Matpri.Close();
  return ok;
}

bool TDMCalvex::RemoveEstoqueMatPrimaItens() {
  const auto alterados = mtRegprod.Changes();
  // Returning before FilialOrdemAtual lets a record without raw-material changes be saved even
  // when no order is selected.
  if (!mtRegprodAberto || alterados.empty()) return true;
  const int filial = FilialOrdemAtual();
  const int fm = mtRegprod.FieldIndex("matricula"), fc = mtRegprod.FieldIndex("consumido"),
            fr = mtRegprod.FieldIndex("restante");
  std::vector<TDbParams> sets;
  for (const TMemTable::RowChange& ch : alterados) {
    const auto& v = ch.state == TRowState::Deleted ? ch.old_values : ch.values;
    double qtd = 0;
    // The change in consumption: 5 edited to 8 gives 3, a new row of 5 gives 5, and a deleted row
    // of 5 gives -5, which the subtraction in kRemove turns into 5 reserved again.
    if (ch.state == TRowState::Modified) qtd = ch.values[fc].AsFloat() - ch.old_values[fc].AsFloat();
    else if (ch.state == TRowState::Inserted) qtd = ch.values[fc].AsFloat();
    else if (ch.state == TRowState::Deleted) qtd = -ch.old_values[fc].AsFloat();
    // A positive restante is released along with the consumption: a new row with consumido 6 and
    // restante 2 lowers the reservation by 8. The index tests cover a set without that field and
    // shorter rows.
    if (fr >= 0 && fr < static_cast<int>(v.size()) && v[fr].AsFloat() > 0) qtd += v[fr].AsFloat();
    TDbParams p;
    p.Set("filial", filial);
    p.Set("matricula", v[fm].AsInt64());
    p.Set("qtd", qtd);
    sets.push_back(std::move(p));
  }
  Command.Close();
  Command.SQL = kRemove;
  Command.ExecuteArray(sets);
  return true;
}

// Works on the database alone; query sets already open on the order are not refreshed. An id that
// does not exist deletes nothing and raises no error.
void TDMCalvex::DeletaOrdProd(int id) {
  TDbParams p;
  p.Set("id", id);
  try {
    Connection.StartTransaction();
    // The order asked for, with its own status.
    auto r = Connection.Execute("SELECT status FROM ordprod WHERE id = :id", p);
    // Only an order with status 1 still holds reservations to give back. This must precede the
    // deletions because kLiberaReservas calculates the amounts from the order and its items.
    if (!r.rows.empty() && r.rows[0][0].AsInteger() == 1) Connection.Execute(kLiberaReservas, p);
    // Raw-material rows are found through regprod_item, so they go before it; the order itself
    // goes last.
    Connection.Execute(
        "DELETE FROM regprod_matpri sct WHERE exists (SELECT * FROM regprod_item st where ordprod_id = :id and "
        "sct.regprod_item_id=st.id)",
        p);
    Connection.Execute("DELETE FROM regprod_item where ordprod_id = :id;", p);
    Connection.Execute("DELETE FROM ordprod_item where ordprod_id = :id;", p);
    Connection.Execute("DELETE FROM ordprod where id = :id;", p);
    Connection.Commit();
  } catch (const std::exception& e) {
    if (Connection.InTransaction()) {
      try {
        Connection.Rollback();
      } catch (const std::exception&) {
      }
    }
    throw Exception(e.what());
  }
}

void TDMCalvex::FecharOrdProd() {
  qyOrdProd.Close();
  qyOrdProd_Item.Close();
  qyOrdProd_MatPri.Close();
  mtOrdProd_Item = TMemTable();
  mtOrdProd_ItemAberto = false;
}

// Uses a query of its own, so the rows and cursor of qyCadNot stay untouched.
bool TDMCalvex::ValidarNotaCadnot(int filial, int nota_fiscal, const std::string& modelo, const std::string& serie) {
  TTulvoDataSet::TQuery qy;
  TTulvoDataSet::CriarQry(qy, Connection);
  qy->SQL =
      "SELECT filial, nota_fiscal, modelo, serie FROM cadnot \nWHERE filial = :filial\nAND nota_fiscal = "
      ":nota_fiscal\nAND modelo = :modelo\nAND serie = :serie";
  qy->Params.Set("filial", filial);
  qy->Params.Set("nota_fiscal", nota_fiscal);
  qy->Params.Set("modelo", modelo);
  qy->Params.Set("serie", serie);
  qy->Open();
  // No match and several matches both count as invalid.
  const bool um = qy->RecordCount() == 1;
  TTulvoDataSet::FreeAndNilQuery(qy);
  return um;
}

// Works like ValidarNotaCadnot on the purchase invoices, where the order and the supplier must
// match as well.
bool TDMCalvex::ValidarNotaPedNtf(int filial, int nota_fiscal, int pedido, int fornecedor, const std::string& modelo,
                                  const std::string& serie) {
  TTulvoDataSet::TQuery qy;
  TTulvoDataSet::CriarQry(qy, Connection);
  qy->SQL =
      "SELECT filial, nota_fiscal, modelo, serie FROM pedntf \nWHERE filial = :filial\nAND pedido = :pedido\nAND "
      "fornecedor = :fornecedor\nAND nota_fiscal = :nota_fiscal\nAND modelo = :modelo\nAND serie = :serie";
  qy->Params.Set("filial", filial);
  qy->Params.Set("pedido", pedido);
  qy->Params.Set("fornecedor", fornecedor);
  qy->Params.Set("nota_fiscal", nota_fiscal);
  qy->Params.Set("modelo", modelo);
  qy->Params.Set("serie", serie);
  qy->Open();
  const bool um = qy->RecordCount() == 1;
  TTulvoDataSet::FreeAndNilQuery(qy);
  return um;
}

void TDMCalvex::CarregaStatusCombo(TListaCombo& cb, bool todos) {
  cb.Items.clear();
  // The extra entry carries -1 as its value and comes first, so it is also the one selected below.
  if (todos) cb.Items.push_back({"Todos", -1});
  for (mtOrdprod_Status.First(); !mtOrdprod_Status.Eof(); mtOrdprod_Status.Next())
    cb.Items.push_back({mtOrdprod_Status.Field("desc").AsString(), mtOrdprod_Status.Field("cod").AsInteger()});
  // The loop leaves the shared code list at its end; this puts the cursor back on the first row.
  mtOrdprod_Status.First();
  cb.ItemIndex = cb.Items.empty() ? -1 : 0;
}

// These listings have no filter and read the whole table, so they pass an empty parameter list.
void TDMCalvex::AbrirOrdProdRecla() { Reabrir(qyOrdProd_Recla, SqlOrdProd_Recla, TDbParams()); }
void TDMCalvex::AbrirOrdProdRetra() { Reabrir(qyOrdProd_Retra, SqlOrdProd_Retra, TDbParams()); }
void TDMCalvex::AbrirOrdprodRegK280() { Reabrir(qyOrdprod_RegK280, SqlOrdProd_RegK280, TDbParams()); }
void TDMCalvex::AbrirOrdprodConfig() {
  Reabrir(qyOrdprod_Config,
          "select ordprod_config.*, cadope.descricao\nfrom ordprod_config\n"
          "left outer join cadope on cadope.operacao = ordprod_config.operacao_entrada",
          TDbParams());
}
void TDMCalvex::AbrirCadProEstSal(int filial) {
  TDbParams p;
  p.Set("filial", filial);
  Reabrir(qyCadProEstSal, SqlCadProEstSal, p);
}
