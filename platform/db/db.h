#pragma once
// Database access for the ERP data module: a connection to PostgreSQL (libpq)
// or SQLite, queries with named parameters that are always bound, typed column
// reads, array execution, transactions, and memory tables with cached updates.
//
// SQL texts hold named parameters (":filial"); they are sent as bound values
// ($1 for PostgreSQL, ?1 for SQLite), never spliced into the text.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "helpers/core_types.h"

namespace TulvoDb {

// A failure of the database layer, with the server's message.
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

struct Null {
  bool operator==(const Null&) const = default;
};

// One value read from or bound to the database.
class TDbValue {
 public:
  enum class Kind { Null, Integer, Float, Text, Boolean, DateTime, Currency };

  TDbValue() = default;
  TDbValue(Null) {}
  TDbValue(int v) : v_(int64_t{v}) {}
  TDbValue(int64_t v) : v_(v) {}
  TDbValue(double v) : v_(v) {}
  TDbValue(bool v) : v_(v) {}
  TDbValue(const char* v) : v_(std::string(v)) {}
  TDbValue(std::string v) : v_(std::move(v)) {}
  TDbValue(Currency v) : v_(v) {}
  static TDbValue DateTime(TDateTime v) {
    TDbValue r;
    r.v_ = DateBox{v};
    return r;
  }

  Kind kind() const;
  bool IsNull() const { return kind() == Kind::Null; }

  // Typed reads; Null reads as 0, "" or false. Text is converted strictly
  // (conversion errors carry the class library's texts).
  std::string AsString() const;
  int64_t AsInt64() const;
  int AsInteger() const;
  double AsFloat() const;
  Currency AsCurrency() const;  // four decimals, halves to even
  TDateTime AsDateTime() const;
  bool AsBoolean() const;

  bool operator==(const TDbValue& o) const { return v_ == o.v_; }

 private:
  struct DateBox {
    TDateTime d;
    bool operator==(const DateBox&) const = default;
  };
  std::variant<Null, int64_t, double, std::string, bool, DateBox, Currency> v_;
};

// Named parameters of one statement, in the order they first appear.
class TDbParams {
 public:
  void Set(const std::string& name, TDbValue value);  // name without ':'
  const TDbValue* Find(const std::string& name) const;
  bool Has(const std::string& name) const { return Find(name) != nullptr; }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::pair<std::string, TDbValue>> items_;
};

// A SQL text with its ":name" parameters turned into positions.
struct TParsedSql {
  std::string text;                 // with $1.. (PostgreSQL) or ?1.. (SQLite)
  std::vector<std::string> names;   // parameter name of each position
};
enum class TDbDriver { PG, SQLite };
TParsedSql ParseNamedParams(const std::string& sql, TDbDriver driver);

// Checks a table, column, index or sequence name before it is used in SQL
// text and returns it quoted as an identifier; anything but
// ^[A-Za-z_][A-Za-z0-9_]*$ is refused with an EDatabaseError.
std::string QuoteIdent(const std::string& name);
bool IsPlainIdent(const std::string& name);

struct TDbField {
  std::string name;
  TDbValue::Kind kind = TDbValue::Kind::Text;
};

enum class TRowState { Unchanged, Modified, Inserted, Deleted };

// Rows held in memory: the result of a query, or a free-standing table.
// Rows can be edited; with cached updates the changes are kept (with their
// old values) until applied or cancelled.
class TMemTable {
 public:
  TMemTable() = default;
  virtual ~TMemTable() = default;

  void SetFields(std::vector<TDbField> fields);
  const std::vector<TDbField>& Fields() const { return fields_; }
  int FieldIndex(const std::string& name) const;  // -1 when absent (case-insensitive)
  int FieldCount() const { return static_cast<int>(fields_.size()); }

  // Navigation over the visible rows (deleted rows are hidden).
  int RecordCount() const;
  bool IsEmpty() const { return RecordCount() == 0; }
  void First();
  void Next();
  bool Eof() const;
  int RecNo() const { return cursor_; }

  // Current row.
  const TDbValue& Field(const std::string& name) const;
  const TDbValue& Field(int index) const;
  const TDbValue& OldValue(const std::string& name) const;
  TRowState RowState() const;

  // Editing: Append adds a row and makes it current; SetField changes the
  // current row; Delete hides it (kept with its old values for cached updates).
  void Append();
  void SetField(const std::string& name, TDbValue value);
  void Delete();
  void ClearRows();

  // The changed rows (modified, inserted, deleted) with their state.
  struct RowChange {
    TRowState state;
    std::vector<TDbValue> values;
    std::vector<TDbValue> old_values;
  };
  std::vector<RowChange> Changes() const;
  void CommitUpdates();  // forget the change marks: the current values stay
  void CancelUpdates();  // undo every change since the last commit

  // Adds the rows of another table whose field names match, by name.
  void CopyRowsFrom(const TMemTable& other);

 protected:
  struct Row {
    std::vector<TDbValue> values;
    std::vector<TDbValue> old_values;
    TRowState state = TRowState::Unchanged;
  };
  std::vector<TDbField> fields_;
  std::vector<Row> rows_;
  int cursor_ = 0;  // index into visible rows

  int VisibleToIndex(int visible) const;
  Row& CurrentRow();
  const Row& CurrentRow() const;
};

class TDbConnection;

// A statement on a connection: Open fetches every row into memory.
class TDbQuery : public TMemTable {
 public:
  explicit TDbQuery(TDbConnection& connection) : conn_(&connection) {}

  std::string SQL;  // the statement text, with ":name" parameters
  TDbParams Params;
  bool CachedUpdates = false;

  void Open();
  void Close();
  bool Active() const { return active_; }
  // Runs a statement that returns no rows; the number of rows affected.
  int64_t ExecSQL();
  // Runs the statement once for each parameter set, in one transaction
  // unless one is already open.
  void ExecuteArray(const std::vector<TDbParams>& sets);

  // Writes the cached changes of this query to `table` (key column `key`)
  // with bound INSERT/UPDATE/DELETE statements, inside the connection's open
  // transaction or a new one; nothing is kept on failure (rolled back).
  // `columns` names the table's own columns (empty: every field of the query).
  void ApplyUpdates(const std::string& table, const std::string& key,
                    const std::vector<std::string>& columns = {});

  TDbConnection& Connection() { return *conn_; }

 private:
  TDbConnection* conn_;
  bool active_ = false;
};

// The connection; parameters are set before Open (nothing is opened before).
class TDbConnection {
 public:
  TDbConnection();
  ~TDbConnection();
  TDbConnection(const TDbConnection&) = delete;
  TDbConnection& operator=(const TDbConnection&) = delete;

  // "PG" or "SQLite".
  std::string DriverName() const;
  void SetDriver(TDbDriver driver);
  TDbDriver Driver() const { return driver_; }

  // Parameters as the data module sets them: Server, Port, Database,
  // User_Name, Password (PostgreSQL); Database = file path (SQLite).
  void ClearParams();
  void SetParam(const std::string& key, const std::string& value);
  std::string Param(const std::string& key) const;
  bool HasParams() const { return !params_.empty(); }

  void Open();
  void Close();
  bool Connected() const;
  bool Ping();

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return in_tx_; }

  // Low level: runs one statement with its parameters.
  struct Result {
    std::vector<TDbField> fields;
    std::vector<std::vector<TDbValue>> rows;
    int64_t affected = 0;
  };
  Result Execute(const std::string& sql, const TDbParams& params);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  TDbDriver driver_ = TDbDriver::PG;
  std::vector<std::pair<std::string, std::string>> params_;
  bool in_tx_ = false;
};

}  // namespace TulvoDb
