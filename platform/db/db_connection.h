#pragma once
// Connections to PostgreSQL (libpq) or SQLite, and the queries on them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/db_memtable.h"
#include "platform/db/db_sql.h"
#include "platform/db/db_value.h"

namespace tv::db {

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

}  // namespace tv::db
