/*
 * Runs statements on PostgreSQL or SQLite through one connection class, and builds the query
 * operations on top of it. Statements go through Execute, which opens the connection on demand,
 * turns named parameters into positional ones, binds them and copies the whole result into memory.
 * TDbQuery moves that result into its memory table and can later write the cached row changes back
 * as generated statements. The transaction flag is shared state: batch operations read it to
 * decide whether to join an open transaction or to own a new one.
 */
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>

#include "platform/db/db_connection.h"
#include "platform/db/db_internal.h"

namespace tv::db {

// At most one handle is set, the one for the current driver; Connected relies on null meaning
// closed.
struct TDbConnection::Impl {
  PGconn* pg = nullptr;
  sqlite3* lite = nullptr;
};

TDbConnection::TDbConnection() : impl_(std::make_unique<Impl>()) {}
TDbConnection::~TDbConnection() { Close(); }

std::string TDbConnection::DriverName() const { return driver_ == TDbDriver::PG ? "PG" : "SQLite"; }

// Closing first matters: Connected accepts either handle, so one left from the previous driver
// would make Open return early and Execute use a null handle.
void TDbConnection::SetDriver(TDbDriver driver) {
  Close();
  driver_ = driver;
}

void TDbConnection::ClearParams() { params_.clear(); }

// A key that SameText finds equal to a stored one replaces its value and keeps the first spelling,
// so a setting occurs once.
void TDbConnection::SetParam(const std::string& key, const std::string& value) {
  for (auto& [k, v] : params_)
    if (detail::SameText(k, key)) {
      v = value;
      return;
    }
  params_.emplace_back(key, value);
}

std::string TDbConnection::Param(const std::string& key) const {
  for (const auto& [k, v] : params_)
    if (detail::SameText(k, key)) return v;
  return {};
}

bool TDbConnection::Connected() const { return impl_->pg != nullptr || impl_->lite != nullptr; }

// Does nothing when already connected, which lets Execute call it before each statement.
void TDbConnection::Open() {
  if (Connected()) return;
  if (driver_ == TDbDriver::SQLite) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(Param("Database").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      // SQLite can hand back a handle even when opening fails; the message is copied out of it
      // before it is closed.
      std::string msg = db ? sqlite3_errmsg(db) : "sqlite3_open_v2";
      sqlite3_close(db);
      throw EDatabaseError(msg);
    }
    impl_->lite = db;
    return;
  }
  if (!HasParams()) throw EDatabaseError("Conexão sem parâmetros: o arquivo de configuração do servidor não foi carregado.");
  // Separate keywords and values: nothing in a setting can add options of its own.
  std::vector<std::pair<const char*, std::string>> kv = {
      {"host", Param("Server")},   {"port", Param("Port")},
      {"dbname", Param("Database")}, {"user", Param("User_Name")},
      {"password", Param("Password")}, {"client_encoding", "UTF8"},
      {"connect_timeout", "15"},
  };
  std::vector<const char*> keys, values;
  // Bound by reference on purpose: values keeps pointers into the strings of kv, and a loop copy
  // would leave them dangling.
  for (auto& [k, v] : kv) {
    // An omitted keyword lets libpq apply its own default.
    if (v.empty()) continue;
    keys.push_back(k);
    values.push_back(v.c_str());
  }
  // libpq finds the end of both arrays by the null entry.
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // The final 0 turns off expansion of dbname, so a database setting such as "host=x" is taken as
  // a plain name and not as a connection string.
  PGconn* c = PQconnectdbParams(keys.data(), values.data(), 0);
  if (!c || PQstatus(c) != CONNECTION_OK) {
    std::string msg = c ? PQerrorMessage(c) : "PQconnectdbParams";
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    // A failed connection object still has to be freed; the message was copied before because it
    // lives inside that object.
    PQfinish(c);
    throw EDatabaseError(msg);
  }
  impl_->pg = c;
}

// Can be called repeatedly, since the handles are nulled. The flag is cleared because an open
// transaction does not survive its session.
void TDbConnection::Close() {
  if (impl_->pg) PQfinish(impl_->pg);
  if (impl_->lite) sqlite3_close(impl_->lite);
  impl_->pg = nullptr;
  impl_->lite = nullptr;
  in_tx_ = false;
}

// Goes through Execute, so a closed connection is opened by the check itself.
bool TDbConnection::Ping() {
  try {
    Execute("select 1", TDbParams());
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void TDbConnection::StartTransaction() {
  Execute("BEGIN", TDbParams());
  in_tx_ = true;
}
void TDbConnection::Commit() {
  Execute("COMMIT", TDbParams());
  // Reached only when COMMIT succeeded; after a failure the flag stays set and InTransaction's
  // handler rolls back.
  in_tx_ = false;
}
void TDbConnection::Rollback() {
  // Cleared before the statement, so that a ROLLBACK that throws does not leave the connection
  // marked as inside a transaction.
  in_tx_ = false;
  Execute("ROLLBACK", TDbParams());
}

namespace {

// Maps the column's type OID to a value kind; types not listed are read as text.
TDbValue::Kind PgKind(Oid type) {
  switch (type) {
    case 16: return TDbValue::Kind::Boolean;
    case 20: case 21: case 23: case 26: return TDbValue::Kind::Integer;
    case 700: case 701: case 1700: return TDbValue::Kind::Float;
    case 1082: case 1114: case 1184: return TDbValue::Kind::DateTime;
    default: return TDbValue::Kind::Text;
  }
}

// Converts the text form of a result value. Text that does not convert is kept as it came, so a
// value's own kind can differ from the kind of its field.
TDbValue PgValue(const char* text, TDbValue::Kind kind) {
  std::string s(text);
  try {
    switch (kind) {
      case TDbValue::Kind::Boolean: return TDbValue(s == "t");
      case TDbValue::Kind::Integer: return TDbValue(detail::TextToInt64(s));
      case TDbValue::Kind::Float:
        // numeric stays as its exact text so that currency reads are exact
        return TDbValue(std::move(s));
      case TDbValue::Kind::DateTime: return TDbValue::DateTime(detail::IsoToDateTime(s));
      default: return TDbValue(std::move(s));
    }
  } catch (const EConvertError&) {
    return TDbValue(std::string(text));  // 'infinity' and the like
  }
}

std::string BindText(const TDbValue& v) {
  if (v.kind() == TDbValue::Kind::Boolean) return v.AsBoolean() ? "true" : "false";
  return v.AsString();
}

// Lists the values in the order of the parsed names. The pointers refer into params, and a missing
// parameter throws before anything is sent.
std::vector<const TDbValue*> Ordered(const TParsedSql& parsed, const TDbParams& params) {
  std::vector<const TDbValue*> out;
  for (const std::string& name : parsed.names) {
    const TDbValue* v = params.Find(name);
    if (!v) throw EDatabaseError("Parâmetro '" + name + "' não informado.");
    out.push_back(v);
  }
  return out;
}

}  // namespace

TDbConnection::Result TDbConnection::Execute(const std::string& sql, const TDbParams& params) {
  Open();
  TParsedSql parsed = ParseNamedParams(sql, driver_);
  std::vector<const TDbValue*> values = Ordered(parsed, params);
  Result result;
  if (driver_ == TDbDriver::PG) {
    std::vector<std::string> texts;
    std::vector<const char*> ptrs;
    texts.reserve(values.size());
    for (const TDbValue* v : values) texts.push_back(BindText(*v));
    // Pointers are taken only after texts is complete, since growth of the vector could move the
    // strings. A null pointer sends SQL NULL, which differs from an empty text.
    for (size_t i = 0; i < values.size(); ++i) ptrs.push_back(values[i]->IsNull() ? nullptr : texts[i].c_str());
    // No parameter types are given, so the server infers them; values travel as text both ways,
    // which is the form PgValue parses.
    PGresult* r = PQexecParams(impl_->pg, parsed.text.c_str(), static_cast<int>(ptrs.size()), nullptr,
                               ptrs.data(), nullptr, nullptr, 0);
    ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      std::string msg = PQresultErrorMessage(r);
      while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
      PQclear(r);
      // A lost connection is closed here so that the next Execute opens a new one; this also
      // clears the transaction flag.
      if (PQstatus(impl_->pg) != CONNECTION_OK) Close();
      throw EDatabaseError(msg);
    }
    int nf = PQnfields(r), nt = PQntuples(r);
    for (int f = 0; f < nf; ++f) result.fields.push_back({PQfname(r, f), PgKind(PQftype(r, f))});
    result.rows.reserve(nt);
    for (int t = 0; t < nt; ++t) {
      std::vector<TDbValue> row(nf);
      for (int f = 0; f < nf; ++f)
        if (!PQgetisnull(r, t, f)) row[f] = PgValue(PQgetvalue(r, t, f), result.fields[f].kind);
      result.rows.push_back(std::move(row));
    }
    // The count is text owned by r, so it is read before PQclear; it is empty for statements that
    // report none.
    const char* affected = PQcmdTuples(r);
    result.affected = (affected && *affected) ? std::atoll(affected) : 0;
    PQclear(r);
    return result;
  }

  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(impl_->lite, parsed.text.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    throw EDatabaseError(sqlite3_errmsg(impl_->lite));
  for (size_t i = 0; i < values.size(); ++i) {
    const TDbValue& v = *values[i];
    // SQLite numbers parameters from 1, so values[0] goes to index 1.
    int idx = static_cast<int>(i + 1);
    switch (v.kind()) {
      case TDbValue::Kind::Null: sqlite3_bind_null(stmt, idx); break;
      case TDbValue::Kind::Integer:
      case TDbValue::Kind::Boolean: sqlite3_bind_int64(stmt, idx, v.AsInt64()); break;
      case TDbValue::Kind::Float: sqlite3_bind_double(stmt, idx, v.AsFloat()); break;
      default: {
        std::string s = v.AsString();
        // SQLITE_TRANSIENT makes SQLite copy the text, because s is destroyed at the end of this
        // block.
        sqlite3_bind_text(stmt, idx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
    }
  }
  int nf = sqlite3_column_count(stmt);
  // SQLite types each value and not the column, so fields are reported as Text and the real kind
  // is taken from each cell below.
  for (int f = 0; f < nf; ++f) result.fields.push_back({sqlite3_column_name(stmt, f), TDbValue::Kind::Text});
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<TDbValue> row(nf);
    for (int f = 0; f < nf; ++f) {
      switch (sqlite3_column_type(stmt, f)) {
        case SQLITE_INTEGER: row[f] = TDbValue(static_cast<int64_t>(sqlite3_column_int64(stmt, f))); break;
        case SQLITE_FLOAT: row[f] = TDbValue(sqlite3_column_double(stmt, f)); break;
        case SQLITE_NULL: break;
        default: {
          const unsigned char* t = sqlite3_column_text(stmt, f);
          // The explicit length keeps zero bytes inside the value.
          row[f] = TDbValue(std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt, f)));
        }
      }
    }
    result.rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) {
    std::string msg = sqlite3_errmsg(impl_->lite);
    sqlite3_finalize(stmt);
    throw EDatabaseError(msg);
  }
  result.affected = sqlite3_changes(impl_->lite);
  sqlite3_finalize(stmt);
  return result;
}

// ---- queries ----

void TDbQuery::Open() {
  // Done before the statement runs, so a failing query ends up inactive and without rows instead
  // of showing the earlier result.
  Close();
  TDbConnection::Result r = conn_->Execute(SQL, Params);
  fields_ = std::move(r.fields);
  rows_.clear();
  rows_.reserve(r.rows.size());
  for (auto& values : r.rows) {
    Row row;
    row.values = std::move(values);
    rows_.push_back(std::move(row));
  }
  cursor_ = 0;
  active_ = true;
}

void TDbQuery::Close() {
  rows_.clear();
  cursor_ = 0;
  active_ = false;
}

int64_t TDbQuery::ExecSQL() { return conn_->Execute(SQL, Params).affected; }

namespace {
// Runs `body` inside the connection's transaction, or a new one that is
// committed at the end and rolled back on any failure.
template <class F>
void InTransaction(TDbConnection& c, F&& body) {
  // Inside a caller's transaction nothing is committed or rolled back here; an exception passes
  // through and its owner decides.
  if (c.InTransaction()) {
    body();
    return;
  }
  c.StartTransaction();
  try {
    body();
    c.Commit();
  } catch (...) {
    // An error from the rollback is swallowed so that the rethrow below reports the original
    // failure.
    try {
      c.Rollback();
    } catch (...) {
    }
    throw;
  }
}
}  // namespace

void TDbQuery::ExecuteArray(const std::vector<TDbParams>& sets) {
  InTransaction(*conn_, [&] {
    for (const TDbParams& p : sets) conn_->Execute(SQL, p);
  });
}

// Replays the pending changes in row order, one statement per row. Column names are resolved
// before the transaction starts, so an unknown name throws without touching the database.
void TDbQuery::ApplyUpdates(const std::string& table, const std::string& key,
                            const std::vector<std::string>& columns) {
  std::vector<int> cols;
  if (columns.empty()) {
    for (int i = 0; i < FieldCount(); ++i) cols.push_back(i);
  } else {
    for (const std::string& c : columns) {
      int i = FieldIndex(c);
      if (i < 0) throw EDatabaseError("Campo '" + c + "' não encontrado.");
      cols.push_back(i);
    }
  }
  int keyIndex = FieldIndex(key);
  if (keyIndex < 0) throw EDatabaseError("Campo '" + key + "' não encontrado.");
  // Identifiers cannot be bound as parameters, so they are quoted into the text.
  const std::string qtable = QuoteIdent(table);
  const std::string qkey = QuoteIdent(key);
  std::vector<RowChange> changes = Changes();
  InTransaction(*conn_, [&] {
    for (const RowChange& ch : changes) {
      TDbParams p;
      std::string sql;
      if (ch.state == TRowState::Inserted) {
        std::string names, marks;
        for (int i : cols) {
          // Nulls are left out so that the table's column default can apply. With values in fields
          // 0 and 2 only, marks becomes ":p0, :p2".
          if (ch.values[i].IsNull()) continue;
          if (!names.empty()) {
            names += ", ";
            marks += ", ";
          }
          names += QuoteIdent(fields_[i].name);
          marks += ":p" + std::to_string(i);
          p.Set("p" + std::to_string(i), ch.values[i]);
        }
        sql = "INSERT INTO " + qtable + " (" + names + ") VALUES (" + marks + ")";
      } else if (ch.state == TRowState::Modified) {
        std::string sets;
        for (int i : cols) {
          if (i == keyIndex) continue;
          if (!sets.empty()) sets += ", ";
          sets += QuoteIdent(fields_[i].name) + " = :p" + std::to_string(i);
          p.Set("p" + std::to_string(i), ch.values[i]);
        }
        // Happens when the key is the only column chosen: there is nothing to set.
        if (sets.empty()) continue;
        sql = "UPDATE " + qtable + " SET " + sets + " WHERE " + qkey + " = :oldkey";
        // The row is located by the key it had when read, since the current value may have been
        // edited.
        p.Set("oldkey", ch.old_values[keyIndex]);
      } else {
        sql = "DELETE FROM " + qtable + " WHERE " + qkey + " = :oldkey";
        p.Set("oldkey", ch.old_values[keyIndex]);
      }
      conn_->Execute(sql, p);
    }
  });
  // Reached only when each statement succeeded; after an exception the change marks remain, so the
  // updates can be applied again.
  CommitUpdates();
}

}  // namespace tv::db
