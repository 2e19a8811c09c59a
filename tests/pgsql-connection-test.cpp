// The PostgreSQL branches of connect_database in the full build.
#include "connection.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pgsql-test-server.h"
#include "scratch-dir.h"
#include "sql-database.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Sets libpq's environment defaults for one test and restores them after.
class LibpqEnvironment {
 public:
  // Records the value and also whether the variable was set, because a variable set to an empty
  // string is not the same as an unset one.
  LibpqEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? value : "");
      had_.push_back(value != nullptr);
    }
  }
  // Puts back what was set and removes what was not, so later tests see the environment the
  // process started with.
  ~LibpqEnvironment() {
    for (size_t i = 0; i < kCount; ++i) {
      if (had_[i]) {
        setenv(kNames[i], saved_[i].c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  // Only the names in kNames are restored. A test that needs another variable has to add it there
  // and raise kCount.
  void set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
  void unset(const char* name) { unsetenv(name); }

 private:
  static constexpr size_t kCount = 7;
  // The list must hold exactly kCount names: a shorter one leaves null entries, which the
  // constructor would pass to getenv.
  static constexpr const char* kNames[kCount] = {"PGHOST",           "PGPORT",    "PGUSER",
                                                 "PGDATABASE",       "PGSERVICE", "PGSERVICEFILE",
                                                 "PGCONNECT_TIMEOUT"};
  // saved_ and had_ run parallel to kNames: index i means the same variable in all three.
  std::vector<std::string> saved_;
  std::vector<bool> had_;
};

// The value of key in a "key=value key=value" string.
std::string conninfo_value(const std::string& conninfo, const std::string& key) {
  // In "host=/tmp port=5432" the key "port" is found at 10, so its value starts at 15. The first
  // match counts, and a value must not contain a space, as it is cut there.
  size_t start = conninfo.find(key + "=");
  if (start == std::string::npos) return std::string();
  start += key.size() + 1;
  // For the last pair find returns npos, and the huge length that results is clamped by substr to
  // the end of the string.
  return conninfo.substr(start, conninfo.find(' ', start) - start);
}

// Connects and returns what connect_database wrote to stderr.
std::string connect_logged(const std::string& specification, bool* result) {
  // Capturing starts before the call so that the progress line is included. gtest allows one
  // capture at a time, so callers must not have one running.
  CaptureStderr();
  *result = connect_database(specification);
  return GetCapturedStderr();
}

// The single value of a one-row query on the global connection.
std::string scalar(const std::string& sql) {
  // Needs an open global connection. The handle keeps the result while its text is copied into the
  // returned string.
  SqlQueryHandle q = global_connection->query(sql);
  return q->step() ? q->text(0) : "<no row>";
}

// libpq takes a host that starts with a slash as the directory of a Unix socket. As that directory
// does not exist, connecting fails at once, without any network.
const char kNoServer[] = "host=/nonexistent-docweave-dir port=5";

class PgSqlConnectionTest : public ::testing::Test {
 protected:
  // The connection is global, so it would otherwise leak into the next test. This also runs after
  // skipped tests and after those that end with no connection.
  void TearDown() override { disconnect_database(); }
};

class PgSqlServerConnectionTest : public PgSqlConnectionTest {
 protected:
  // A skip in SetUp keeps the test body from running, so the tests can rely on conninfo being
  // filled in.
  void SetUp() override {
    std::string reason = pgtest::missing_server_reason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    conninfo = pgtest::admin_conninfo();
  }
  std::string conninfo;
};

TEST_F(PgSqlServerConnectionTest, EveryTypeWordInAnyCaseSelectsPostgreSql) {
  // Each round connects while the connection of the round before is still open, so this also
  // covers replacing one.
  for (const char* word : {"postgresql", "postgres", "pgsql", "pg", "PG", "PostgreSQL", "PgSql"}) {
    bool result = false;
    std::string log = connect_logged(std::string(word) + ":" + conninfo, &result);
    ASSERT_TRUE(result) << word << ": " << log;
    ASSERT_NE(nullptr, global_connection);
    EXPECT_EQ(DB_PGSQL, global_connection->type()) << word;
    // Comparing the whole log shows that a successful connect prints the progress line and nothing
    // else.
    EXPECT_EQ("Connecting to PostgreSQL database \"" + conninfo + "\".\n", log) << word;
  }
}

TEST_F(PgSqlServerConnectionTest, ParametersAreEverythingAfterTheFirstColon) {
  bool result = false;
  // The value a:b holds a second colon, which must reach the server as part of the parameters.
  std::string log = connect_logged("pg:" + conninfo + " application_name=a:b", &result);
  ASSERT_TRUE(result) << log;
  EXPECT_EQ("a:b", scalar("SELECT current_setting('application_name')"));
}

TEST_F(PgSqlServerConnectionTest, EmptySpecificationUsesLibpqDefaultsFirst) {
  LibpqEnvironment env;
  // The variables point libpq at the test server, since an empty specification passes it no
  // parameters of its own.
  env.set("PGHOST", conninfo_value(conninfo, "host"));
  env.set("PGPORT", conninfo_value(conninfo, "port"));
  env.set("PGUSER", conninfo_value(conninfo, "user"));
  env.set("PGDATABASE", "postgres");
  bool result = false;
  std::string log = connect_logged("", &result);
  ASSERT_TRUE(result) << log;
  EXPECT_EQ(DB_PGSQL, global_connection->type());
  EXPECT_EQ("Connecting to PostgreSQL database \"\".\n", log);
  EXPECT_EQ("postgres", scalar("SELECT current_database()"));
}

TEST_F(PgSqlServerConnectionTest, FailedConnectLeavesNoConnection) {
  bool result = false;
  // The first connect succeeds so that the failing one has an open connection to drop.
  connect_logged("pg:" + conninfo, &result);
  ASSERT_TRUE(result);
  std::string log = connect_logged(std::string("pg:") + kNoServer, &result);
  EXPECT_FALSE(result);
  EXPECT_EQ(nullptr, global_connection);
}

TEST_F(PgSqlConnectionTest, EmptySpecificationFallsBackToMemory) {
  LibpqEnvironment env;
  env.set("PGHOST", "/nonexistent-docweave-dir");
  env.set("PGPORT", "5");
  bool result = false;
  std::string log = connect_logged("", &result);
  ASSERT_TRUE(result) << log;
  ASSERT_NE(nullptr, global_connection);
  EXPECT_EQ(DB_SQLITE, global_connection->type());
  // libpq's own error text stands between these two pieces and can vary. So the first must start
  // the log and the second must end it, with the middle left open.
  const char* lines[] = {"Connecting to PostgreSQL database \"\".\nConnection to PostgreSQL failed: ",
                         "Connecting to SQLite3 database \":memory:\".\n"};
  size_t first = log.find(lines[0]);
  size_t second = log.find(lines[1]);
  EXPECT_EQ(0u, first) << log;
  EXPECT_NE(std::string::npos, second) << log;
  EXPECT_EQ(log.size(), second + std::string(lines[1]).size()) << log;
}

// A PostgreSQL socket in a scratch directory that takes connections into
// its backlog and never answers them.
class SilentServer {
 public:
  SilentServer() : dir("silent-pg") {
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // libpq looks for a socket of this name in the host directory, ending in the port number. The
    // port must therefore match the PGPORT that the test sets.
    const std::string path = dir.path + "/.s.PGSQL.5432";
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // The kernel completes a connection as soon as the socket listens, without accept. libpq thus
    // gets through and then waits for a reply that never comes. After a failure the later calls
    // are skipped, which leaves errno for the test's message.
    listening = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                listen(fd, 16) == 0;
  }
  ~SilentServer() {
    if (fd >= 0) close(fd);
  }
  // Declared first, so the directory exists before the socket is bound in it and is destroyed only
  // after the destructor has closed the socket.
  ScratchDir dir;
  int fd;
  bool listening;
};

// Runs connect_database("") in a child process and returns the seconds it
// took to end up on the in-memory SQLite database, or -1 when it ended
// anywhere else or was still waiting after limit seconds.
double seconds_to_fall_back(int limit) {
  const auto start = std::chrono::steady_clock::now();
  // A separate process can be killed when it hangs, and its global connection does not touch the
  // parent's. It inherits the environment set by the test.
  pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stderr);
    bool fell_back = connect_database("") && global_connection->type() == DB_SQLITE;
    // _exit leaves without running exit handlers or the rest of the test program in the child.
    _exit(fell_back ? 0 : 1);
  }
  if (child < 0) return -1;
  int status = 0;
  // With WNOHANG waitpid returns 0 while the child still runs. Polling every 20 ms lets the limit
  // be checked and adds about that much to the measured time at most.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(limit)) {
      kill(child, SIGKILL);
      // The killed child still has to be reaped, or it would remain as a zombie.
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The implicit attempt gives up on a server that never answers after a
// few seconds, or after the user's own timeout (libpq takes 2 s at least).
TEST_F(PgSqlConnectionTest, EmptySpecificationGivesUpOnASilentServer) {
  SilentServer server;
  ASSERT_TRUE(server.listening) << std::strerror(errno);
  LibpqEnvironment env;
  env.set("PGHOST", server.dir.path);
  env.set("PGPORT", "5432");
  // These could bring in a timeout from the caller's environment, and the first measurement is
  // about the built-in one.
  for (const char* name : {"PGSERVICE", "PGSERVICEFILE", "PGCONNECT_TIMEOUT"}) env.unset(name);
  const std::string services = server.dir.path + "/services";
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // child reads it. It has no effect until PGSERVICEFILE names it.
  std::ofstream(services) << "[silent]\nconnect_timeout=2\n";

  double seconds = seconds_to_fall_back(20);
  EXPECT_GE(seconds, 4.0);
  EXPECT_LE(seconds, 10.0);

  env.set("PGCONNECT_TIMEOUT", "2");
  seconds = seconds_to_fall_back(20);
  EXPECT_GE(seconds, 1.5);
  EXPECT_LE(seconds, 4.5);

  // Removed so that the 2 seconds can come only from the service file. A timeout given there has
  // to count as the user's own too.
  env.unset("PGCONNECT_TIMEOUT");
  env.set("PGSERVICEFILE", services);
  env.set("PGSERVICE", "silent");
  seconds = seconds_to_fall_back(20);
  EXPECT_GE(seconds, 1.5);
  EXPECT_LE(seconds, 4.5);
}

TEST_F(PgSqlConnectionTest, FailedPostgreSqlHasNoFallback) {
  // Starts as true, so a false afterwards was written by the call.
  bool result = true;
  std::string log = connect_logged(std::string("postgres:") + kNoServer + " password=hush", &result);
  EXPECT_FALSE(result);
  EXPECT_EQ(nullptr, global_connection);
  // A find result of 0 means that the log begins with this text; the rest is libpq's wording.
  EXPECT_EQ(0u, log.find("Connecting to PostgreSQL database \"" + std::string(kNoServer) +
                         " password=********\".\nConnection to PostgreSQL failed: "))
      << log;
  EXPECT_EQ(std::string::npos, log.find("SQLite")) << log;
  EXPECT_EQ(std::string::npos, log.find("hush")) << log;
}

// libpq's own error texts quote parts of a connection string it refuses;
// neither they nor the progress line may show the password.
TEST_F(PgSqlConnectionTest, NoOutputShowsThePassword) {
  const std::string host = "host=/nonexistent-docweave-dir&port=5";
  // hidden lists the password in pieces because an error text may quote only part of it:
  // "Sec%zzret5" can show up split at the bad escape. Where the password has valid escapes, the
  // decoded form is listed as well, as "hunter2" for "hun%74er2".
  const struct {
    std::string specification;
    std::vector<std::string> hidden;
    std::string line;  // a line the log must hold
  } cases[] = {
      {"postgresql://me:Sec%zzret5@/db?" + host, {"Sec", "zzret5"},
       "Connection to PostgreSQL failed: invalid percent-encoded token: \"********\""},
      {"pg:password=my secret " + std::string(kNoServer), {"secret"},
       "Connection to PostgreSQL failed: missing \"=\" after \"********\" in connection "
       "info string"},
      {"postgresql:///db?" + host + "&pass%77ord=hunter2", {"hunter2"},
       "Connecting to PostgreSQL database \"postgresql:///db?" + host +
           "&pass%77ord=********\"."},
      {"postgresql:///db?" + host + "&pass%77ord=hun%zzter2", {"hun", "zzter2"},
       "Connection to PostgreSQL failed: invalid percent-encoded token: \"********\""},
      {"PG://me:hun%74er2@/db?" + host, {"hun", "hunter2"},
       "Connecting to PostgreSQL database \"postgresql://me:********@/db?" + host + "\"."},
      {"pg:" + std::string(kNoServer) + " password='two words'", {"two", "words"},
       "Connecting to PostgreSQL database \"" + std::string(kNoServer) + " password=********\"."},
  };
  for (const auto& c : cases) {
    bool result = true;
    std::string log = connect_logged(c.specification, &result);
    EXPECT_FALSE(result) << c.specification;
    EXPECT_EQ(nullptr, global_connection);
    for (const std::string& hidden : c.hidden) {
      EXPECT_EQ(std::string::npos, log.find(hidden)) << c.specification << "\n" << log;
    }
    // The newline added to the line makes it match up to its end, so nothing may follow the mask
    // or the closing quote.
    EXPECT_NE(std::string::npos, log.find(c.line + "\n")) << c.specification << "\n" << log;
  }
}

// The password of the TCP account, percent-encoded whole, in a URI given
// with its scheme as the type word.
TEST_F(PgSqlServerConnectionTest, UriSpecificationReachesTheServer) {
  std::string tcp = pgtest::state_file("tcp-conninfo");
  std::string password = conninfo_value(tcp, "password");
  ASSERT_FALSE(password.empty());
  std::string encoded;
  // An unsigned char keeps bytes above 127 from becoming negative indexes. Each byte gives two hex
  // digits: "/" is 47, so 47 >> 4 is 2 and 47 & 15 is 15, which gives "%2F".
  for (unsigned char c : password) {
    static const char kHex[] = "0123456789ABCDEF";
    encoded += '%';
    encoded += kHex[c >> 4];
    encoded += kHex[c & 15];
  }
  // Starts with "//", so that a type word and its colon in front make a complete URI. The log
  // shows the scheme as postgresql whichever word was used.
  std::string address = "//" + conninfo_value(tcp, "user") + ":" + encoded + "@127.0.0.1:" +
                        conninfo_value(tcp, "port") + "/postgres";
  for (const char* word : {"postgresql:", "postgres:", "pg:"}) {
    bool result = false;
    std::string log = connect_logged(word + address, &result);
    ASSERT_TRUE(result) << word << "\n" << log;
    EXPECT_EQ("Connecting to PostgreSQL database \"postgresql://" +
                  conninfo_value(tcp, "user") + ":********@127.0.0.1:" +
                  conninfo_value(tcp, "port") + "/postgres\".\n",
              log);
    // inet_server_addr is null on a Unix socket, so this address proves that the connection went
    // over TCP.
    EXPECT_EQ("127.0.0.1", scalar("SELECT host(inet_server_addr())"));
  }
  // A wrong password is refused by the server; the log shows neither.
  bool result = true;
  // The escape decodes to a space, and "wrong" is the same in both forms, so one search covers the
  // encoded and the decoded password.
  std::string log = connect_logged("postgresql://" + conninfo_value(tcp, "user") +
                                       ":wrong%20guess@127.0.0.1:" + conninfo_value(tcp, "port") +
                                       "/postgres",
                                   &result);
  EXPECT_FALSE(result) << log;
  EXPECT_NE(std::string::npos, log.find("password authentication failed")) << log;
  EXPECT_EQ(std::string::npos, log.find("wrong")) << log;
  EXPECT_EQ(std::string::npos, log.find(password)) << log;
}

}  // namespace
