/*
 * Exercises PgSqlDatabase and the query handles it returns, mostly against a running test server.
 * Two offline tests need no server: they cover quoting, placeholders and a failed connect. The
 * others use the connection db from their fixture and follow statements through execute, query and
 * query_params to the rows, names and error texts that the handles give back. The longest tests
 * concern table lookup, where schemas, temporary tables and the search path decide which table a
 * name means.
 */
#include "pgsql-database.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "pgsql-test-server.h"

namespace {

// db and dbname come from the base class. Several tests create a table t and leave it there, so
// they rely on starting in a database without leftovers.
class PgSqlDatabaseTest : public pgtest::ServerTest {};
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The message of the runtime error that fn throws, or "" when none.
template <typename Fn>
std::string error_of(Fn fn) {
  // Only runtime errors are turned into text. An exception of another kind passes through and
  // fails the test.
  try {
    fn();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return std::string();
}

bool starts_with(const std::string& text, const std::string& prefix) {
  // compare cuts the range at the end of text, so a text shorter than the prefix simply does not
  // match.
  return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(PgSqlDatabaseOffline, PlaceholderAndQuoting) {
  PgSqlDatabase db;
  EXPECT_EQ(DB_PGSQL, db.type());
  // The index counts from 0 while PostgreSQL numbers its parameters from 1, so index 9 gives $10.
  EXPECT_EQ("$1", db.placeholder(0));
  EXPECT_EQ("$10", db.placeholder(9));
  EXPECT_EQ("\"t\"", db.quote_identifier("t"));
  EXPECT_EQ("\"\"", db.quote_identifier(""));
  // Each inner quote is doubled and one is added at both ends: the single quote after a becomes
  // two, and the pair after b becomes four before the closing one.
  EXPECT_EQ("\"a\"\"b\"\"\"\"\"", db.quote_identifier("a\"b\"\""));
}

TEST(PgSqlDatabaseOffline, UnreachableServerFailsWithLibpqText) {
  PgSqlDatabase db;
  CaptureStderr();
  // A failed connect is reported by the return value and on stderr, not by an exception.
  bool open = db.initialize("host=/nonexistent-docweave-dir port=5 password=hush");
  std::string log = GetCapturedStderr();
  EXPECT_FALSE(open);
  EXPECT_TRUE(starts_with(log, "Connecting to PostgreSQL database "
                               "\"host=/nonexistent-docweave-dir port=5 password=********\".\n"
                               "Connection to PostgreSQL failed: "))
      << log;
  // libpq builds this socket path from the host and the port, so it shows that both parameters
  // arrived.
  EXPECT_NE(std::string::npos, log.find("/nonexistent-docweave-dir/.s.PGSQL.5")) << log;
  EXPECT_EQ(std::string::npos, log.find("hush")) << log;
  // The libpq handle is kept for the destructor to finish.
  EXPECT_NE(nullptr, db.connection());
  EXPECT_NE(std::string::npos, std::string(db.errmsg()).find(".s.PGSQL.5"));
}

TEST_F(PgSqlDatabaseTest, ConnectsOverSocketAndTcpAndMasksThePassword) {
  std::string tcp = pgtest::state_file("tcp-conninfo");
  ASSERT_FALSE(tcp.empty());
  // Everything from here on is cut off, so the password has to be the last entry of the string for
  // the masked text to match.
  std::string::size_type key = tcp.find(" password=");
  ASSERT_NE(std::string::npos, key);
  std::string masked = tcp.substr(0, key) + " password=********";

  PgSqlDatabase over_tcp;
  CaptureStderr();
  bool open = over_tcp.initialize(tcp);
  std::string log = GetCapturedStderr();
  ASSERT_TRUE(open) << log;
  EXPECT_EQ("Connecting to PostgreSQL database \"" + masked + "\".\n", log);
  SqlQueryHandle q = over_tcp.query("SELECT inet_server_addr()");
  ASSERT_TRUE(q->step());
  // The address is null on a Unix socket, so a value here shows that TCP was used.
  EXPECT_EQ("127.0.0.1", q->text(0));

  // Over TCP the server asks for the password, and a wrong one is refused.
  PgSqlDatabase wrong;
  CaptureStderr();
  // The quoted value contains a space. The mask must cover it up to the closing quote and not just
  // the first word.
  bool refused = !wrong.initialize(tcp.substr(0, key) + " password='not it'");
  log = GetCapturedStderr();
  EXPECT_TRUE(refused) << log;
  EXPECT_NE(std::string::npos, log.find("password=********")) << log;
  EXPECT_EQ(std::string::npos, log.find("not it")) << log;
}

TEST_F(PgSqlDatabaseTest, ExecuteRunsEveryStatement) {
  EXPECT_TRUE(db->execute("CREATE TABLE t (a int); INSERT INTO t VALUES (1); "
                          "INSERT INTO t VALUES (2)"));
  SqlQueryHandle q = db->query("SELECT count(*) FROM t");
  ASSERT_TRUE(q->step());
  // Both inserts must have run for a count of 2; values come back as text.
  EXPECT_EQ("2", q->text(0));
}

TEST_F(PgSqlDatabaseTest, ExecuteOfRowsWarnsAndDiscardsThem) {
  CaptureStderr();
  bool result = db->execute("SELECT 1");
  // Returned rows are not a failure: execute prints this warning and still returns true.
  EXPECT_EQ("SQL query SELECT 1\nReturn TUPLES!!!\n", GetCapturedStderr());
  EXPECT_TRUE(result);
}

TEST_F(PgSqlDatabaseTest, ExecuteFailures) {
  // An empty text is an error for execute, although query accepts it. The server has no message
  // for it, so nothing follows the colon.
  EXPECT_EQ("SQL query \nFailed with PGRES_EMPTY_QUERY : ", error_of([&] { db->execute(""); }));
  std::string message = error_of([&] { db->execute("DROP TABLE missing"); });
  EXPECT_TRUE(starts_with(message, "SQL query DROP TABLE missing\nFailed with PGRES_FATAL_ERROR : "
                                   "ERROR:  table \"missing\" does not exist"))
      << message;
  // A failure in the middle of a text stops it there.
  message = error_of([&] { db->execute("CREATE TABLE a (x int); SELEC 1; CREATE TABLE b (x int)"); });
  // PostgreSQL parses the whole text before it runs any of it, so a syntax error in the second
  // statement already keeps b from being created.
  EXPECT_NE(std::string::npos, message.find("syntax error")) << message;
  EXPECT_FALSE(db->exist_table("b"));
}

TEST_F(PgSqlDatabaseTest, QueryFailureNamesStatementAndStatus) {
  std::string sql = "SELECT * FROM nowhere";
  std::string message = error_of([&] { db->query(sql); });
  // Only the beginning is compared, because the server adds further lines, such as the position of
  // the error.
  EXPECT_TRUE(starts_with(message, "SQL query " + sql + "\nFailed with PGRES_FATAL_ERROR : "
                                   "ERROR:  relation \"nowhere\" does not exist"))
      << message;
  // The value travels as text and is converted by the server, so a bad one fails in query_params
  // itself, before any row is asked for.
  message = error_of([&] { db->query_params("SELECT $1::int", {"x"}); });
  EXPECT_TRUE(starts_with(message, "SQL query SELECT $1::int\nFailed with PGRES_FATAL_ERROR : "
                                   "ERROR:  invalid input syntax for type integer: \"x\""))
      << message;
}

TEST_F(PgSqlDatabaseTest, ResultsWithoutRowSetThrowOnRowAccess) {
  db->execute("CREATE TABLE t (a int)");
  struct Case {
    const char* sql;
  } cases[] = {{"INSERT INTO t VALUES (1)"}, {""}, {"  "}, {"CREATE TABLE u (b int)"}};
  for (const Case& c : cases) {
    // query accepts statements that return no rows, and even empty text. Only the row accessors
    // throw, each with the same message.
    SqlQueryHandle q = db->query(c.sql);
    std::string expected = std::string("SQL query ") + c.sql + "\nDid not return tuples : ";
    EXPECT_EQ(expected, error_of([&] { q->num_rows(); })) << c.sql;
    EXPECT_EQ(expected, error_of([&] { q->num_cols(); })) << c.sql;
    EXPECT_EQ(expected, error_of([&] { q->step(); })) << c.sql;
  }
  // The INSERT ran although its handle was only looked at.
  SqlQueryHandle count = db->query("SELECT count(*) FROM t");
  ASSERT_TRUE(count->step());
  // A count of 1 also shows that the three accessors did not run the INSERT again.
  EXPECT_EQ("1", count->text(0));
}

TEST_F(PgSqlDatabaseTest, QueryOfSeveralStatementsRunsAllAndKeepsTheLast) {
  SqlQueryHandle q = db->query("CREATE TABLE t (a int); INSERT INTO t VALUES (7), (8); "
                               "SELECT a * 10 AS tenfold FROM t ORDER BY a");
  // Only the result of the last statement is kept, so the single column is tenfold, with 7 * 10
  // and 8 * 10 as its rows.
  ASSERT_EQ(1u, q->num_cols());
  EXPECT_EQ("tenfold", q->col_name(0));
  EXPECT_EQ(2, q->num_rows());
  EXPECT_EQ("70", q->text_at(0, 0));
  EXPECT_EQ("80", q->text_at(1, 0));
}

TEST_F(PgSqlDatabaseTest, StepWalksRowsAndKeepsCountingPastTheEnd) {
  SqlQueryHandle q = db->query("SELECT n, n * n FROM generate_series(1, 3) AS n");
  EXPECT_EQ(3, q->num_rows());
  // A new handle stands before the first row, so step has to be called before text can read one.
  EXPECT_EQ(-1, q->current_row());
  q->cache_all_rows();  // nothing to do: rows stay addressable
  std::vector<std::string> seen;
  while (q->step()) seen.push_back(q->text(0) + ":" + q->text(1));
  EXPECT_EQ((std::vector<std::string>{"1:1", "2:4", "3:9"}), seen);
  // Three steps reach rows 0 to 2, and the fourth, which ends the loop, returns false and leaves
  // 3. Each further step adds one more, so current_row is no row count.
  EXPECT_EQ(3, q->current_row());
  EXPECT_FALSE(q->step());
  EXPECT_EQ(4, q->current_row());
  // text_at takes its own row number, so it still works after the walk has gone past the end.
  EXPECT_EQ("9", q->text_at(2, 1));
}

TEST_F(PgSqlDatabaseTest, EmptyResultStillHasColumns) {
  // A SELECT without matches is still a row set: its columns can be read and step returns false,
  // where a statement such as CREATE TABLE makes these calls throw.
  SqlQueryHandle q = db->query("SELECT 1 AS one, 2 AS two WHERE false");
  EXPECT_EQ(0, q->num_rows());
  EXPECT_EQ(2u, q->num_cols());
  EXPECT_EQ("two", q->col_name(1));
  EXPECT_FALSE(q->step());
  EXPECT_FALSE(q->step());
}

TEST_F(PgSqlDatabaseTest, NullEmptyAndServerTextFormat) {
  SqlQueryHandle q = db->query(
      "SELECT NULL::text, ''::text, 1.5::float8, true, 12345678901::bigint, "
      "'x''y'::varchar, 'äö'::text");
  ASSERT_TRUE(q->step());
  // NULL and the empty string both read as "". Only is_null tells them apart, and it is true for
  // column 0 alone. Booleans come in the server's short form, "t" for true.
  const char* expected[] = {"", "", "1.5", "t", "12345678901", "x'y", "äö"};
  for (unsigned col = 0; col < 7; ++col) {
    EXPECT_EQ(expected[col], q->text(col)) << col;
    // After one step the current row is 0, so both ways of reading must agree.
    EXPECT_EQ(expected[col], q->text_at(0, col)) << col;
    EXPECT_EQ(col == 0, q->is_null(col)) << col;
    EXPECT_EQ(col == 0, q->is_null_at(0, col)) << col;
  }
}

TEST_F(PgSqlDatabaseTest, ParametersGoByNumberAndAreCopied) {
  std::vector<std::string> params = {"first", "second", "third"};
  // $3 takes the third element whatever its place in the statement, which gives
  // "third-first-second".
  SqlQueryHandle q = db->query_params("SELECT $3 || '-' || $1 || '-' || $2", params);
  params.assign(3, "changed");
  ASSERT_TRUE(q->step());
  EXPECT_EQ("third-first-second", q->text(0));

  // Without parameters, and with a value the server takes as a plain text.
  SqlQueryHandle plain = db->query_params("SELECT 'no params'", {});
  ASSERT_TRUE(plain->step());
  EXPECT_EQ("no params", plain->text(0));
  // The value is sent apart from the statement, so its quotes and semicolon remain plain
  // characters.
  SqlQueryHandle quoted = db->query_params("SELECT $1::text", {"x'); DROP TABLE y; --"});
  ASSERT_TRUE(quoted->step());
  EXPECT_EQ("x'); DROP TABLE y; --", quoted->text(0));

  // A value ends at its first NUL byte.
  SqlQueryHandle nul = db->query_params("SELECT $1::text", {std::string("ab\0cd", 5)});
  ASSERT_TRUE(nul->step());
  // The string holds five bytes, of which the two before the NUL arrive.
  EXPECT_EQ("ab", nul->text(0));
}

TEST_F(PgSqlDatabaseTest, ParametersInsertRowsOfEveryType) {
  db->execute("CREATE TABLE r (i BIGINT, d DOUBLE PRECISION, v VARCHAR)");
  std::string insert = "INSERT INTO r VALUES ($1, $2, $3)";
  // All values are passed as strings, and the server converts each to the type of its column.
  db->query_params(insert, {"42", "2.5", "text"});
  db->query_params(insert, {"-7", "1e300", ""});
  SqlQueryHandle q = db->query("SELECT i, d, v, v IS NULL FROM r ORDER BY i");
  q->cache_all_rows();
  ASSERT_EQ(2, q->num_rows());
  EXPECT_EQ("-7", q->text_at(0, 0));
  EXPECT_EQ("1e+300", q->text_at(0, 1));
  // An empty string is stored as such and does not become NULL, as the "f" in the next column
  // confirms.
  EXPECT_EQ("", q->text_at(0, 2));
  EXPECT_EQ("f", q->text_at(0, 3));
  EXPECT_EQ("42", q->text_at(1, 0));
  EXPECT_EQ("2.5", q->text_at(1, 1));
  // "1.5" is a valid number but not a valid BIGINT, and the server refuses to round it.
  std::string message = error_of([&] { db->query_params(insert, {"1.5", "1", "x"}); });
  EXPECT_TRUE(starts_with(message, "SQL query " + insert + "\nFailed with PGRES_FATAL_ERROR : "
                                   "ERROR:  invalid input syntax for type bigint: \"1.5\""))
      << message;
}

TEST_F(PgSqlDatabaseTest, QueryParamsTakesOneStatementOnly) {
  // The server accepts a single statement when parameters are sent separately, even if the list is
  // empty. Scripts of several statements have to go through query or execute.
  std::string message = error_of([&] { db->query_params("SELECT 1; SELECT 2", {}); });
  EXPECT_NE(std::string::npos, message.find("cannot insert multiple commands")) << message;
}

TEST_F(PgSqlDatabaseTest, ExistTableSeesEverySchemaButOnlyExactNames) {
  // PostgreSQL folds unquoted names to lower case, so only the quoted "Mixed" keeps its capital.
  // exist_table compares names exactly as stored, counts system tables such as pg_class and leaves
  // out views.
  db->execute("CREATE TABLE plain (a int); CREATE SCHEMA other; CREATE TABLE other.elsewhere (a int);"
              "CREATE TEMPORARY TABLE scratch (a int); CREATE TABLE \"Mixed\" (a int);"
              "CREATE VIEW looking AS SELECT 1");
  struct Case {
    const char* name;
    bool exists;
  } cases[] = {
      {"plain", true},    {"elsewhere", true}, {"scratch", true},  {"Mixed", true},
      {"mixed", false},   {"PLAIN", false},    {"looking", false}, {"absent", false},
      {"pg_class", true}, {"x' OR '1'='1", false},
  };
  // The name with quotes in it must be looked up as plain text; if it became part of the
  // condition, it would match every table.
  for (const Case& c : cases) EXPECT_EQ(c.exists, db->exist_table(c.name)) << c.name;
}

TEST_F(PgSqlDatabaseTest, FindTableLooksOnlyInTheOwnTemporaryOrTheFirstPermanentSchema) {
  std::string qualified;
  // Before this session has a temporary schema.
  EXPECT_FALSE(db->find_table("scratch", true, &qualified));
  // The qualified name is filled in even when the table is not found, so a caller can use it to
  // create the table. PostgreSQL takes pg_temp as the session's own temporary schema.
  EXPECT_EQ("\"pg_temp\".\"scratch\"", qualified);

  db->execute("CREATE TABLE plain (a int); CREATE SCHEMA other; CREATE TABLE other.elsewhere (a int);"
              "CREATE TEMPORARY TABLE scratch (a int); CREATE TABLE both_kinds (a int);"
              "CREATE TEMPORARY TABLE both_kinds (a int); CREATE TABLE \"Mixed\" (a int);"
              "CREATE VIEW looking AS SELECT 1");
  // Another session's temporary table.
  PgSqlDatabase peer;
  CaptureStderr();
  // The second session must use the same database, and peer must stay open during the cases: its
  // temporary table is dropped when the session ends.
  bool open = peer.initialize(pgtest::conninfo_for(dbname));
  std::string log = GetCapturedStderr();
  ASSERT_TRUE(open) << log;
  peer.execute("CREATE TEMPORARY TABLE theirs (a int)");

  struct Case {
    const char* name;
    bool temporary;
    bool found;
  } cases[] = {
      {"plain", false, true},     {"plain", true, false},      {"scratch", true, true},
      {"scratch", false, false},  {"both_kinds", false, true}, {"both_kinds", true, true},
      {"elsewhere", false, false}, {"elsewhere", true, false}, {"Mixed", false, true},
      {"mixed", false, false},    {"looking", false, false},   {"theirs", true, false},
      {"theirs", false, false},   {"pg_class", false, false},  {"x' OR '1'='1", false, false},
  };
  // both_kinds exists in both schemas, so the flag alone decides which table is meant. The result
  // has no fallback from one kind to the other.
  for (const Case& c : cases) {
    EXPECT_EQ(c.found, db->find_table(c.name, c.temporary, &qualified))
        << c.name << (c.temporary ? " temporary" : " permanent");
    EXPECT_EQ((c.temporary ? "\"pg_temp\"." : "\"public\".") + db->quote_identifier(c.name),
              qualified);
  }

  // The permanent schema follows the search path; an odd schema name comes
  // back quoted, and an empty path leaves the name alone.
  db->execute("CREATE SCHEMA \"Odd \"\"s\"\"\"; SET search_path = other, public");
  EXPECT_TRUE(db->find_table("elsewhere", false, &qualified));
  EXPECT_EQ("\"other\".\"elsewhere\"", qualified);
  // plain still exists in public, second on the path, but only the first permanent schema is
  // searched.
  EXPECT_FALSE(db->find_table("plain", false, &qualified));
  db->execute("SET search_path = \"Odd \"\"s\"\"\"");
  EXPECT_FALSE(db->find_table("plain", false, &qualified));
  // The schema is named Odd "s", so its quotes are doubled inside the quoted form.
  EXPECT_EQ("\"Odd \"\"s\"\"\".\"plain\"", qualified);
  // A permanent table never goes to the temporary schema, wherever the
  // path names it; a path without another schema has no place for it.
  db->execute("SET search_path = pg_temp, public");
  EXPECT_TRUE(db->find_table("plain", false, &qualified));
  EXPECT_EQ("\"public\".\"plain\"", qualified);
  // scratch exists only as a temporary table. A permanent lookup must not find it there, and it
  // names the place in public instead.
  EXPECT_FALSE(db->find_table("scratch", false, &qualified));
  EXPECT_EQ("\"public\".\"scratch\"", qualified);
  // None of these paths contains an existing permanent schema: the second holds only an empty
  // name, and the third names one that was never created.
  for (const char* path : {"pg_temp", "''", "nosuchschema, pg_temp"}) {
    db->execute(std::string("SET search_path = ") + path);
    try {
      db->find_table("plain", false, &qualified);
      ADD_FAILURE() << path << ": no error";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ("No schema for a permanent table: the search path names only the temporary "
                   "schema.",
                   error.what())
          << path;
    }
    // A temporary lookup does not depend on the search path, so it works where the permanent one
    // throws.
    EXPECT_TRUE(db->find_table("scratch", true, &qualified)) << path;
  }

  // The qualified forms name the tables they were found as.
  db->execute("RESET search_path");
  ASSERT_TRUE(db->find_table("both_kinds", false, &qualified));
  // An unqualified name would reach the temporary table here, because PostgreSQL searches the
  // temporary schema first by default.
  db->execute("INSERT INTO " + qualified + " VALUES (1)");
  ASSERT_TRUE(db->find_table("both_kinds", true, &qualified));
  db->execute("DROP TABLE " + qualified);
  // With the temporary table dropped, the plain name means the permanent one, and its single row
  // proves that the INSERT and the DROP hit different tables.
  SqlQueryHandle left = db->query("SELECT count(*) FROM both_kinds");
  ASSERT_TRUE(left->step());
  EXPECT_EQ("1", left->text(0));
}

TEST_F(PgSqlDatabaseTest, ColumnLookupUsesTheLaterOfTwoEqualNames) {
  SqlQueryHandle q = db->query("SELECT 1 AS a, 2 AS b, 3 AS a");
  // Names are unknown until map_column_names has run, even for a column that exists. It must be
  // called before any lookup by name.
  EXPECT_FALSE(q->has_column("a"));
  q->map_column_names();
  EXPECT_TRUE(q->has_column("b"));
  // Columns 0 and 2 are both called a, and the mapping keeps the later index.
  EXPECT_EQ(2u, q->column_index("a"));
  // A missing name throws, so has_column is the way to ask without an exception.
  EXPECT_EQ("SQL query SELECT 1 AS a, 2 AS b, 3 AS a\nColumn c not found in result!",
            error_of([&] { q->column_index("c"); }));
}

TEST_F(PgSqlDatabaseTest, HandleCopiesShareOneResult) {
  SqlQueryHandle copy;
  {
    SqlQueryHandle q = db->query("SELECT 'kept'");
    // The first handle goes out of scope after this copy, yet the rows and the query text must
    // stay readable through the second.
    copy = q;
  }
  ASSERT_TRUE(copy->step());
  EXPECT_EQ("kept", copy->text(0));
  EXPECT_EQ("SELECT 'kept'", copy->query_text());
}

}  // namespace
