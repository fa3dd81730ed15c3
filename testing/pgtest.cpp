/*
 * Runs a private PostgreSQL server for tests: it finds the binaries, creates a cluster in a
 * temporary folder, starts the server on a free loopback port and waits until it answers. Child
 * processes share one log, whose text goes into the exception when startup fails. Stop undoes
 * whatever has been set up so far, so both the destructor and the constructor's failure paths use
 * it. Each SQL call opens and closes its own connection.
 */
#include "testing/pgtest.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tv::testing {
namespace {
namespace fs = std::filesystem;

std::string FindBinDir() {
  // A folder named by the variable is final: without initdb in it the result is empty, with no
  // search elsewhere.
  if (const char* env = std::getenv("TV_PG_BINDIR"); env && *env) {
    return fs::exists(fs::path(env) / "initdb") ? std::string(env) : std::string();
  }
  std::string best;
  int bestVersion = -1;
  // With the error code, a missing folder gives an empty loop instead of an exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    fs::path bin = entry.path() / "bin";
    if (!fs::exists(bin / "initdb") || !fs::exists(bin / "postgres")) continue;
    // Compared as numbers, so 16 beats 9, which as text would sort the other way. A name that does
    // not start with a number counts as 0 and still beats the initial -1.
    int version = std::atoi(entry.path().filename().c_str());
    if (version > bestVersion) {
      bestVersion = version;
      best = bin.string();
    }
  }
  return best;
}

struct RunAs {
  bool drop = false;  // running as root: run the server binaries as `postgres`
  uid_t uid = 0;
  gid_t gid = 0;
};

RunAs WhoRuns() {
  RunAs r;
  if (geteuid() != 0) return r;
  const passwd* pw = getpwnam("postgres");
  if (!pw) throw std::runtime_error("tests run as root but there is no user 'postgres'");
  r.drop = true;
  r.uid = pw->pw_uid;
  r.gid = pw->pw_gid;
  return r;
}

constexpr const char* kSetpriv = "/usr/bin/setpriv";

// Builds the argument vector: through setpriv to drop to `postgres` when
// running as root, and (for the server) to get SIGINT, a fast shutdown, when
// the thread that started it dies, so that a crashed test binary leaves no
// server running.
std::vector<std::string> Command(const RunAs& who, std::vector<std::string> args, bool dieWithParent) {
  // Without setpriv the server still starts, just not tied to the parent's death. Dropping root
  // has no such fallback.
  dieWithParent = dieWithParent && access(kSetpriv, X_OK) == 0;
  if (!who.drop && !dieWithParent) return args;
  std::vector<std::string> v = {kSetpriv};
  if (who.drop) {
    v.push_back("--reuid=" + std::to_string(who.uid));
    v.push_back("--regid=" + std::to_string(who.gid));
    v.push_back("--clear-groups");
  }
  if (dieWithParent) v.push_back("--pdeathsig=INT");
  // Ends setpriv's own options, so that -D and the like reach the server binary.
  v.push_back("--");
  v.insert(v.end(), args.begin(), args.end());
  return v;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& logFile) {
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, which must stay unchanged until posix_spawn
  // returns.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child carries these out in order: stdout must be the log before stderr is made a copy of
  // it. Appending keeps the output of initdb and of each server attempt.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so the first argument has to be a path. It returns the error
  // number itself and does not rely on errno.
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Follows the shell's convention: a process ended by signal 9 gives 137, so death by a signal
  // never looks like success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Zero lets the kernel pick the port. It is free again once the socket closes, so the number is
  // a candidate and not a reservation.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    throw std::runtime_error("no free loopback port");
  }
  close(fd);
  return ntohs(a.sin_port);
}

struct PgConnCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct PgResultCloser {
  void operator()(PGresult* r) const { PQclear(r); }
};

std::unique_ptr<PGconn, PgConnCloser> Connect(const std::string& conninfo) {
  // libpq returns an object even for a failed connection, and it holds the message; the pointer
  // closes it when the exception leaves.
  std::unique_ptr<PGconn, PgConnCloser> c(PQconnectdb(conninfo.c_str()));
  if (!c || PQstatus(c.get()) != CONNECTION_OK)
    throw std::runtime_error(std::string("cannot connect to the test server: ") + (c ? PQerrorMessage(c.get()) : ""));
  return c;
}

}  // namespace

// Tests beforehand, without starting anything, for the binaries and for what running as root
// needs, so that a test can skip instead of fail.
bool TPgTestServer::Available(std::string* why) {
  if (FindBinDir().empty()) {
    if (why) *why = "PostgreSQL server binaries not found under /usr/lib/postgresql/*/bin";
    return false;
  }
  if (geteuid() == 0 && (!getpwnam("postgres") || access("/usr/bin/setpriv", X_OK) != 0)) {
    if (why) *why = "running as root needs the user 'postgres' and /usr/bin/setpriv";
    return false;
  }
  return true;
}

TPgTestServer& TPgTestServer::Shared() {
  // Started by the first call and stopped at program exit. If the constructor throws, the next
  // call starts over.
  static TPgTestServer server;
  return server;
}

TPgTestServer::TPgTestServer() {
  const std::string bin = FindBinDir();
  if (bin.empty()) throw std::runtime_error("PostgreSQL server binaries not found");
  const RunAs who = WhoRuns();

  // mkdtemp replaces the X's in place, so this must be a writable array. The folder it makes is
  // open to its owner only, hence the chown when the server runs as another user.
  char tmpl[] = "/tmp/tv-pgtest-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("cannot create a temporary folder");
  FDir = tmpl;
  if (who.drop && chown(FDir.c_str(), who.uid, who.gid) != 0) {
    // The destructor does not run for an object whose constructor throws, so each failure from
    // here on has to clean up itself.
    Stop();
    throw std::runtime_error("cannot hand the temporary folder to 'postgres'");
  }
  const std::string data = FDir + "/data";
  const std::string log = FDir + "/server.log";
  // The log is opened by this (root) process for the children; make it theirs too.
  { std::ofstream(log).flush(); }
  if (who.drop && chown(log.c_str(), who.uid, who.gid) != 0) {
    Stop();
    throw std::runtime_error("cannot hand the log file to 'postgres'");
  }

  // initdb refuses to run as root, which is why it goes through Command as well. It ends by
  // itself, so it is not tied to the parent's death.
  int rc = WaitExit(Spawn(Command(who, {bin + "/initdb", "-D", data, "-U", FUser, "-A", "trust", "-E", "UTF8",
                                        "--locale=C", "--no-sync"}, false),
                          log));
  if (rc != 0) {
    // Read before Stop, which deletes the folder the log is in.
    std::string text = ReadFile(log);
    Stop();
    throw std::runtime_error("initdb failed (" + std::to_string(rc) + "):\n" + text);
  }

  // Another process may grab the port between our probe and the server's
  // bind: the server then exits, and we try again with a new port.
  for (int attempt = 0; attempt < 8; ++attempt) {
    FPort = FreePort();
    // The Unix socket goes into the private folder too, so the server needs no write access to the
    // system's socket folder. Turning off fsync and its companions gives up crash durability for
    // speed, which is acceptable for a cluster deleted at the end.
    FPid = Spawn(Command(who, {bin + "/postgres", "-D", data, "-p", std::to_string(FPort), "-k", FDir, "-c",
                               "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c", "synchronous_commit=off",
                               "-c", "full_page_writes=off", "-c", "shared_buffers=16MB", "-c", "max_connections=40",
                               "-c", "max_wal_senders=0", "-c", "wal_level=minimal", "-c", "autovacuum=off"}, true),
                 log);
    const std::string conninfo = ConnectionString();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool exited = false;
    while (std::chrono::steady_clock::now() < deadline) {
      // PQping succeeds only once the server accepts connections, so returning here leaves it
      // ready for use.
      if (PQping(conninfo.c_str()) == PQPING_OK) return;
      int status = 0;
      // This also reaps the process, after which its pid may be reused; FPid is therefore cleared
      // before the next attempt.
      if (waitpid(FPid, &status, WNOHANG) == FPid) {
        exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A server that is still running after 60 seconds is no port conflict, so there is no retry;
    // Stop ends it below.
    if (!exited) break;
    FPid = -1;
  }
  std::string text = ReadFile(log);
  Stop();
  throw std::runtime_error("the PostgreSQL test server did not start:\n" + text);
}

TPgTestServer::~TPgTestServer() { Stop(); }

void TPgTestServer::Stop() {
  // The test matters beyond tidiness: kill with -1 would signal every process the user may signal.
  // Clearing FPid and FDir makes a second call do nothing.
  if (FPid > 0) {
    kill(FPid, SIGINT);  // fast shutdown
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    // Zero means still running; the exit, or an error, ends the loop. After 20 seconds SIGKILL
    // forces the end, and the blocking waitpid then reaps the process.
    while (waitpid(FPid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(FPid, SIGKILL);
        waitpid(FPid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FPid = -1;
  }
  // Comes after the server has ended, since it keeps files in this folder while it runs.
  if (!FDir.empty()) {
    std::error_code ec;
    fs::remove_all(FDir, ec);
    FDir.clear();
  }
}

// An empty name selects FDatabase. Values are joined without quoting, so a name with spaces or
// quotes would not get through intact.
std::string TPgTestServer::ConnectionString(const std::string& database) const {
  return "host=" + FHost + " port=" + std::to_string(FPort) + " user=" + FUser +
         " dbname=" + (database.empty() ? FDatabase : database) + " connect_timeout=10";
}

void TPgTestServer::Exec(const std::string& sql, const std::string& database) const {
  auto c = Connect(ConnectionString(database));
  std::unique_ptr<PGresult, PgResultCloser> r(PQexec(c.get(), sql.c_str()));
  auto st = PQresultStatus(r.get());
  // Statements with and without rows are both accepted. For several statements in one string,
  // PQexec returns the result of the last one run, and it stops at the first that fails.
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
    throw std::runtime_error(std::string("SQL failed: ") + PQerrorMessage(c.get()));
}

std::vector<std::vector<std::string>> TPgTestServer::Query(const std::string& sql, const std::string& database) const {
  auto c = Connect(ConnectionString(database));
  std::unique_ptr<PGresult, PgResultCloser> r(PQexec(c.get(), sql.c_str()));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
    throw std::runtime_error(std::string("query failed: ") + PQerrorMessage(c.get()));
  std::vector<std::vector<std::string>> rows(PQntuples(r.get()));
  // PQgetvalue gives an empty string for NULL, so the two look alike in the result. A query that
  // finds nothing gives no rows.
  for (int i = 0; i < PQntuples(r.get()); ++i)
    for (int j = 0; j < PQnfields(r.get()); ++j) rows[i].push_back(PQgetvalue(r.get(), i, j));
  return rows;
}

std::string TPgTestServer::CreateDatabase(const std::string& prefix) {
  // The name is placed inside quoted SQL text and into the connection string, so only characters
  // that need no escaping in either may pass.
  for (char ch : prefix)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'))
      throw std::invalid_argument("database prefix must be letters, digits or '_'");
  // The counter is shared by all prefixes and rises even if the creation fails: standing at 2, the
  // prefix nfe gives nfe_3.
  std::string name = prefix + "_" + std::to_string(++FDatabases);
  // The quotes keep capital letters, which PostgreSQL would otherwise fold to lower case, so the
  // returned name matches the database.
  Exec("CREATE DATABASE \"" + name + "\"");
  return name;
}

}  // namespace tv::testing
