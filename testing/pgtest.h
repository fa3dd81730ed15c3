#pragma once
// A throw-away PostgreSQL server for tests.
//
// TPgTestServer starts a real server from Debian's postgresql package (initdb
// and postgres under /usr/lib/postgresql/<version>/bin, the newest version
// found; TV_PG_BINDIR overrides the folder) in a fresh temporary folder:
// - the data folder and the Unix socket folder are private to the instance,
//   and the server listens on a free loopback port (127.0.0.1), chosen anew
//   and retried when another process takes it first, so several test binaries
//   can run at once;
// - when the tests run as root, initdb and the server run as the user
//   `postgres` (through setpriv, started with posix_spawn argument vectors;
//   no shell is involved);
// - it is tuned to start fast (fsync off, small shared_buffers, no sync at
//   initdb) and trusts local connections: test data only;
// - the destructor stops the server (fast shutdown) and removes the folder;
//   a test binary that crashes takes its server down with it (the server gets
//   SIGINT when the thread that started it ends: start it from the main
//   thread or one that outlives its use), leaving only the folder in /tmp.
//
// Usage:
//   std::string why;
//   if (!tv::testing::TPgTestServer::Available(&why)) GTEST_SKIP() << why;
//   auto& pg = tv::testing::TPgTestServer::Shared();   // one per process
//   pg.Exec("CREATE TABLE t (a integer)");
//   auto rows = pg.Query("SELECT a FROM t");          // rows of text cells
//   PQconnectdb(pg.ConnectionString().c_str());        // or Host()/Port()/User()/Database()
//   std::string db = pg.CreateDatabase("erp");         // a fresh database per test
#include <string>
#include <vector>

namespace tv::testing {

class TPgTestServer {
 public:
  // Starts the server; throws std::runtime_error with the reason (and the
  // server log) when it cannot.
  TPgTestServer();
  ~TPgTestServer();
  TPgTestServer(const TPgTestServer&) = delete;
  TPgTestServer& operator=(const TPgTestServer&) = delete;

  // Whether a server can be started here (the binaries are installed).
  static bool Available(std::string* why = nullptr);
  // A server shared by the whole test process, started on first use and
  // stopped when the process exits.
  static TPgTestServer& Shared();

  const std::string& Host() const { return FHost; }
  int Port() const { return FPort; }
  const std::string& User() const { return FUser; }
  const std::string& Database() const { return FDatabase; }
  // libpq connection string of the "postgres" database, or of `database`.
  std::string ConnectionString(const std::string& database = "") const;

  // Runs SQL (one or more statements) on `database` (default "postgres");
  // throws std::runtime_error with the server's message on failure.
  void Exec(const std::string& sql, const std::string& database = "") const;
  // Runs one query and returns its rows as text ("" for NULL).
  std::vector<std::vector<std::string>> Query(const std::string& sql, const std::string& database = "") const;
  // Creates a database with a unique name starting with `prefix`; returns the name.
  std::string CreateDatabase(const std::string& prefix = "test");

 private:
  void Stop();

  std::string FDir;  // temporary folder: data/, the socket and the log
  std::string FHost = "127.0.0.1";
  std::string FUser = "postgres";
  std::string FDatabase = "postgres";
  int FPort = 0;
  int FPid = -1;
  int FDatabases = 0;
};

}  // namespace tv::testing
