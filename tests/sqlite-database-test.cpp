// The SQLite back end: opening, statements and queries, their failure
// messages, the row states, the cache, exist_table and the reuse of
// parameter statements.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "sqlite-test-database.h"

namespace {

// Adds two probes to the shared fixture: a table's row count, and whether the connection still
// owns a prepared statement.
class SQLiteDatabaseTest : public SQLiteTest {
 protected:
  // The name goes into the SQL text as it is, so it has to be a plain identifier or already
  // quoted.
  int count(const std::string& table) {
    return std::stoi(scalar("SELECT COUNT(*) FROM " + table));
  }
  // Asks SQLite for the connection's first prepared statement. One that is merely kept for reuse
  // counts as well, so false means that nothing is held at all.
  bool statements_left() {
    return sqlite3_next_stmt(db->handle(), nullptr) != nullptr;
  }
};

// The process id keeps test runs in parallel apart, and the name keeps the tests of one run apart.
std::string temp_path(const std::string& name) {
  return testing::TempDir() + "sqlite-database-test-" + std::to_string(getpid()) +
         "-" + name;
}

bool file_exists(const std::string& path) {
  return std::ifstream(path).good();
}

TEST(SQLiteOpenTest, MissingFileFailsAndIsNotCreated) {
  std::string path = temp_path("missing.db");
  // A file left by an earlier run would make the open succeed. Usually there is none, so the
  // result is ignored.
  std::remove(path.c_str());
  SQLiteDatabase db;
  // The connection messages go to stderr and are part of what is checked, so the capture must
  // start before initialize.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(db.initialize(path));
  EXPECT_EQ("Connecting to SQLite3 database \"" + path + "\".\n"
            "Connection to SQLite3 failed: unable to open database file\n",
            testing::internal::GetCapturedStderr());
  // After a failed open no connection may remain visible to the caller.
  EXPECT_EQ(nullptr, db.handle());
  EXPECT_FALSE(file_exists(path));
}

TEST(SQLiteOpenTest, ExistingFileOpensAndKeepsWhatIsWritten) {
  std::string path = temp_path("data.db");
  std::ofstream(path).close();  // an empty file is an empty database
  {
    // The inner block closes this connection before the second one opens, so the value read later
    // must come from the file.
    SQLiteDatabase db;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(db.initialize(path));
    EXPECT_EQ("Connecting to SQLite3 database \"" + path + "\".\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(DB_SQLITE, db.type());
    db.execute("CREATE TABLE kept(a); INSERT INTO kept VALUES (5)");
  }
  SQLiteDatabase again;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(again.initialize(path));
  // Ends the capture and drops its text; googletest permits only one stderr capture at a time.
  testing::internal::GetCapturedStderr();
  SqlQueryHandle q = again.query("SELECT a FROM kept");
  ASSERT_TRUE(q->step());
  EXPECT_EQ("5", q->text(0));
  // Gives up the statement before the file under it is removed.
  q.reset();
  std::remove(path.c_str());
}

// SQLite has no square() of its own, so an answer proves the registration. The natural logarithm
// of 100 is about 4.605, while base 10 would give 2.
TEST_F(SQLiteDatabaseTest, ExtraFunctionsAreRegistered) {
  EXPECT_EQ("1", scalar("SELECT square(3) = 9"));
  // SQLite's own log() of one argument is to base 10; ours, the natural
  // logarithm, must be the one that answers.
  EXPECT_EQ("1", scalar("SELECT log(100) > 4.6 AND log(100) < 4.61"));
}

TEST_F(SQLiteDatabaseTest, QueryRunsOnlyTheFirstStatementExecuteRunsAll) {
  // SQLite compiles one statement at a time and query stops after the first, so the table exists
  // but stays empty.
  db->query("CREATE TABLE t(a); INSERT INTO t VALUES (1)");
  EXPECT_EQ(0, count("t"));
  db->execute("CREATE TABLE u(a); INSERT INTO u VALUES (1)");
  EXPECT_EQ(1, count("u"));
}

// The first step happens inside query, so an INSERT takes effect even if its handle is never
// stepped.
TEST_F(SQLiteDatabaseTest, StatementWithoutRowsHasRunWhenQueryReturns) {
  db->execute("CREATE TABLE t(a)");
  db->query("INSERT INTO t VALUES (1)");  // handle dropped at once
  EXPECT_EQ(1, count("t"));
}

TEST_F(SQLiteDatabaseTest, ExecuteDiscardsRows) {
  EXPECT_TRUE(db->execute("SELECT 1; SELECT 2"));
}

TEST_F(SQLiteDatabaseTest, EmptyResultStaysEmpty) {
  // The column count is known without a row. Stepping past the end again must neither fail nor
  // change the empty state.
  SqlQueryHandle q = db->query("SELECT 1 AS a, 2 AS b WHERE 0");
  EXPECT_EQ(2u, q->num_cols());
  EXPECT_FALSE(q->step());
  EXPECT_FALSE(q->step());
  EXPECT_EQ(SQLiteQuery::ROW_EMPTY_RESULT, q->current_row());
}

TEST_F(SQLiteDatabaseTest, FinishedStatementIsNotRunAgain) {
  db->execute("CREATE TABLE t(a)");
  // RETURNING makes the INSERT yield a row. SQLite starts a finished statement afresh when it is
  // stepped again, which here would insert a second row, so the handle must remember that it is
  // done.
  SqlQueryHandle q = db->query("INSERT INTO t VALUES (1) RETURNING a");
  ASSERT_TRUE(q->step());
  EXPECT_FALSE(q->step());
  // The row number stays at the last row delivered and does not move with further steps.
  EXPECT_EQ(1, q->current_row());
  EXPECT_FALSE(q->step());
  EXPECT_FALSE(q->step());
  q.reset();
  EXPECT_EQ(1, count("t"));
}

TEST_F(SQLiteDatabaseTest, CacheHoldsTheRowsNotYetStepped) {
  const std::string three = "SELECT column1 FROM (VALUES (1), (2), (3))";
  SqlQueryHandle fresh = db->query(three);
  // The number of rows is unknown, written -1, until the result is cached.
  EXPECT_EQ(-1, fresh->num_rows());
  fresh->cache_all_rows();
  EXPECT_EQ(3, fresh->num_rows());
  EXPECT_EQ(3, fresh->current_row());
  // A second call must leave the cache as it is, without adding the rows again or emptying it.
  fresh->cache_all_rows();
  EXPECT_EQ(3, fresh->num_rows());
  EXPECT_EQ("3", fresh->text_at(2, 0));

  // Row 1 is used up by the step, so the cache holds rows 2 and 3 and its index 0 means row 2.
  SqlQueryHandle stepped = db->query(three);
  ASSERT_TRUE(stepped->step());
  stepped->cache_all_rows();
  ASSERT_EQ(2, stepped->num_rows());
  EXPECT_EQ("2", stepped->text_at(0, 0));
  EXPECT_EQ("3", stepped->text_at(1, 0));
}

TEST_F(SQLiteDatabaseTest, NulByteEndsOnlyTheCachedText) {
  const std::string sql = "SELECT CAST(X'610062' AS TEXT)";
  SqlQueryHandle stepped = db->query(sql);
  ASSERT_TRUE(stepped->step());
  // The length is given because a plain C string would end at the NUL byte.
  EXPECT_EQ(std::string("a\0b", 3), stepped->text(0));
  SqlQueryHandle cached = db->query(sql);
  cached->cache_all_rows();
  EXPECT_EQ("a", cached->text_at(0, 0));
}

// Every cell of a cached result reads back as stepping the same result
// reads it (the text cut at its first NUL byte), whatever the values
// around it: NULL, empty text, an empty blob, numbers, long texts.
TEST_F(SQLiteDatabaseTest, CachedCellsReadBackAsSteppedCells) {
  // Yields 41 rows. The kind of the first column follows i % 7 and the NULLs of the second follow
  // i % 3, so the neighbours of a NULL or empty cell vary. The long texts grow from 40 characters
  // at i = 4 to 390 at i = 39.
  const std::string sql =
      "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < 40) "
      "SELECT CASE i % 7 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN X'' "
      "WHEN 3 THEN i * 0.25 WHEN 4 THEN replicate('long text ', i) "
      "WHEN 5 THEN CAST(X'7800790078' AS TEXT) ELSE i END, "
      "CASE WHEN i % 3 = 0 THEN NULL ELSE 'row ' || i END, i FROM s";
  SqlQueryHandle stepped = db->query(sql);
  std::vector<std::vector<std::pair<bool, std::string> > > expected;
  while (stepped->step()) {
    std::vector<std::pair<bool, std::string> > row;
    // Going through c_str() cuts the stepped text at its first NUL byte, which is where the cached
    // text ends.
    for (unsigned c = 0; c < stepped->num_cols(); ++c)
      row.emplace_back(stepped->is_null(c), std::string(stepped->text(c).c_str()));
    expected.push_back(row);
  }
  SqlQueryHandle cached = db->query(sql);
  cached->cache_all_rows();
  // Stops here on a mismatch, since the loop below reads the cache by these row numbers.
  ASSERT_EQ(static_cast<int>(expected.size()), cached->num_rows());
  // Read out of order, last row first.
  for (size_t r = expected.size(); r-- > 0;) {
    for (unsigned c = 0; c < expected[r].size(); ++c) {
      const unsigned row = static_cast<unsigned>(r);
      EXPECT_EQ(expected[r][c].first, cached->is_null_at(row, c)) << r << "," << c;
      EXPECT_EQ(expected[r][c].second, cached->text_at(row, c)) << r << "," << c;
    }
  }
  EXPECT_EQ("x", cached->text_at(5, 0));
  EXPECT_FALSE(cached->is_null_at(2, 0)) << "an empty blob is not NULL";
}

TEST_F(SQLiteDatabaseTest, ValuesAreConvertedToText) {
  // A blob is read as text byte by byte, not written out as hex digits.
  SqlQueryHandle q = db->query("SELECT 42, 2.5, X'4142'");
  ASSERT_TRUE(q->step());
  EXPECT_EQ("42", q->text(0));
  EXPECT_EQ("2.5", q->text(1));
  EXPECT_EQ("AB", q->text(2));
}

TEST_F(SQLiteDatabaseTest, ExistTableSeesPermanentAndTemporaryTablesOnly) {
  db->execute(
      "CREATE TABLE perm(a); CREATE TEMPORARY TABLE tmp(a);"
      " CREATE VIEW v AS SELECT 1");
  // The name must match in case, and views do not count. The last name would match any row if it
  // were pasted into the SQL unquoted.
  const struct { const char* name; bool exists; } cases[] = {
      {"perm", true}, {"tmp", true},      {"v", false},
      {"PERM", false}, {"missing", false}, {"perm' OR '1'='1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.exists, db->exist_table(c.name)) << c.name;
}

TEST_F(SQLiteDatabaseTest, FindTableLooksOnlyInTheTemporaryOrTheMainSchema) {
  // The main and temporary schemas hold tables whose names differ only in case, so a lookup in the
  // wrong schema would still find something. The attached schema must not be searched at all.
  db->execute(
      "CREATE TABLE perm(a); CREATE TEMPORARY TABLE tmp(a);"
      " CREATE TABLE Both(a); CREATE TEMPORARY TABLE both(a);"
      " CREATE VIEW v AS SELECT 1; CREATE TEMPORARY VIEW tv AS SELECT 1;"
      " ATTACH ':memory:' AS other; CREATE TABLE other.elsewhere(a)");
  // Unlike exist_table, this lookup ignores case. Neither views nor SQLite's own schema table
  // count as tables.
  const struct {
    const char* name;
    bool temporary;
    bool found;
  } cases[] = {
      {"perm", false, true},        {"perm", true, false},       {"tmp", true, true},
      {"tmp", false, false},        {"PERM", false, true},       {"Tmp", true, true},
      {"both", false, true},        {"BOTH", true, true},        {"v", false, false},
      {"tv", true, false},          {"elsewhere", false, false}, {"elsewhere", true, false},
      {"sqlite_master", false, false}, {"perm' OR '1'='1", false, false},
  };
  for (const auto& c : cases) {
    std::string qualified;
    EXPECT_EQ(c.found, db->find_table(c.name, c.temporary, &qualified))
        << c.name << (c.temporary ? " temporary" : " permanent");
    // The qualified name is filled in even when nothing is found, and it keeps the caller's
    // spelling, not that of the stored table.
    EXPECT_EQ(std::string(c.temporary ? "\"temp\"." : "\"main\".") +
                  db->quote_identifier(c.name),
              qualified);
  }
  // The qualified form names the very table it was found as.
  std::string qualified;
  // An unqualified name would reach the temporary table first, as SQLite searches that schema
  // before main. The two counts show that the row went to main.
  ASSERT_TRUE(db->find_table("BOTH", false, &qualified));
  db->execute("INSERT INTO " + qualified + " VALUES (1)");
  EXPECT_EQ("1", scalar("SELECT count(*) FROM main.both"));
  EXPECT_EQ("0", scalar("SELECT count(*) FROM temp.both"));
}

TEST_F(SQLiteDatabaseTest, ParametersBindInOrderMissingOnesAreNull) {
  std::vector<std::string> two = {"x", "y"};
  SqlQueryHandle q = db->query_params("SELECT $1, $2", two);
  ASSERT_TRUE(q->step());
  EXPECT_EQ("x", q->text(0));
  EXPECT_EQ("y", q->text(1));

  // A parameter without a value is not an error; it stays NULL.
  std::vector<std::string> one = {"x"};
  SqlQueryHandle short_of_one = db->query_params("SELECT $1, $2", one);
  ASSERT_TRUE(short_of_one->step());
  EXPECT_TRUE(short_of_one->is_null(1));

  // Surplus values are ignored, and they do not add columns either.
  std::vector<std::string> three = {"x", "y", "z"};
  SqlQueryHandle extra = db->query_params("SELECT $1", three);
  ASSERT_TRUE(extra->step());
  EXPECT_EQ(1u, extra->num_cols());
  EXPECT_EQ("x", extra->text(0));
}

TEST_F(SQLiteDatabaseTest, ParameterValuesKeepEveryByte) {
  // Four bytes, with a quote and a NUL among them. The cast to BLOB matters because length() of a
  // text stops counting at the first NUL.
  std::vector<std::string> value = {std::string("a'\0b", 4)};
  SqlQueryHandle q = db->query_params("SELECT length(CAST($1 AS BLOB))", value);
  ASSERT_TRUE(q->step());
  EXPECT_EQ("4", q->text(0));
}

TEST_F(SQLiteDatabaseTest, FailuresCarryTheStatementAndTheEngineText) {
  // The TEXT column stores 1 as '1', so both the literal 1 and the bound string "1" collide with
  // it.
  db->execute("CREATE TABLE t(a TEXT UNIQUE); INSERT INTO t VALUES (1)");
  std::vector<std::string> one = {"1"};
  // The messages tell the stages apart: "parse" marks a failure to compile, its absence one while
  // running. After "Failed at" comes the text not yet read, so " 1" follows SELEC, and nothing
  // follows where the text was read to its end.
  const struct {
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {[&] { db->query("SELEC 1"); },
       "SQL query parse SELEC 1\nFailed at  1 : near \"SELEC\": syntax error"},
      {[&] { db->query_params("SELECT * FROM nosuch WHERE a = $1", one); },
       "SQL query parse SELECT * FROM nosuch WHERE a = $1\nFailed at  : "
       "no such table: nosuch"},
      {[&] { db->query("INSERT INTO t VALUES (1)"); },
       "SQL query INSERT INTO t VALUES (1)\nFailed : UNIQUE constraint failed: t.a"},
      {[&] { db->query_params("INSERT INTO t VALUES ($1)", one); },
       "SQL query INSERT INTO t VALUES ($1)\nFailed : UNIQUE constraint failed: t.a"},
      {[&] { db->execute("SELEC 1"); },
       "SQL query \"SELEC 1\"\nFailed at near \"SELEC\": syntax error : "
       "near \"SELEC\": syntax error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.message, error_of(c.run));
    // A query that failed while it was made leaves no statement behind.
    EXPECT_FALSE(statements_left()) << c.message;
  }
}

TEST_F(SQLiteDatabaseTest, TextWithoutStatementFailsAtTheFirstStep) {
  // SQLite compiles such text without an error but yields no statement. The failure therefore
  // shows only when query takes its first step, and the engine's text is that of success.
  for (const char* text : {"", "   ", "-- only a comment"}) {
    std::string sql = text;
    EXPECT_EQ("SQL query " + sql + "\nFailed : not an error",
              error_of([&] { db->query(sql); }));
  }
}

TEST_F(SQLiteDatabaseTest, LaterStepFailureIsReported) {
  // The first row is plain, so query succeeds. The second takes abs() of the smallest 64-bit
  // integer, whose positive counterpart does not fit.
  const std::string sql =
      "SELECT CASE WHEN column1 = 2 THEN abs(-9223372036854775807 - 1)"
      " ELSE column1 END FROM (VALUES (1), (2))";
  SqlQueryHandle stepped = db->query(sql);
  ASSERT_TRUE(stepped->step());
  EXPECT_EQ("SQL query " + sql + "\nStep failed : integer overflow",
            error_of([&] { stepped->step(); }));
  // Caching steps through the rest of the rows, so it meets the same error and must report it in
  // the same words.
  SqlQueryHandle cached = db->query(sql);
  EXPECT_EQ("SQL query " + sql + "\nStep failed : integer overflow",
            error_of([&] { cached->cache_all_rows(); }));
}

// The importer runs one INSERT text per row; the compiled statement is
// reused, which must never show.
TEST_F(SQLiteDatabaseTest, ReusedParameterStatementBehavesLikeAFreshOne) {
  db->execute("CREATE TABLE t(a, b)");
  const std::string insert = "INSERT INTO t VALUES ($1, $2)";
  // Each handle is dropped at once, which frees the compiled statement for the next round.
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> row = {std::to_string(i), "v" + std::to_string(i)};
    db->query_params(insert, row);
  }
  // Fewer values than before: the old binding must not linger.
  std::vector<std::string> short_row = {"9"};
  // Resetting a SQLite statement keeps its bindings, so without clearing them $2 would still be
  // "v2" from the last full row.
  db->query_params(insert, short_row);
  // The inner query sorts the rows before they are joined. ifnull is needed because joining a text
  // with NULL gives NULL, and group_concat would leave that row out.
  EXPECT_EQ("0:v0,1:v1,2:v2,9:NULL",
            scalar("SELECT group_concat(a || ':' || ifnull(b, 'NULL'), ',')"
                   " FROM (SELECT * FROM t ORDER BY a)"));
}

TEST_F(SQLiteDatabaseTest, ReusedStatementFollowsSchemaChanges) {
  const std::string insert = "INSERT INTO t(x) VALUES ($1)";
  std::vector<std::string> one = {"1"};
  db->execute("CREATE TABLE t(x)");
  db->query_params(insert, one);
  // The new table has x in second place and a default for y. A statement still tied to the old
  // layout would miss both; the answer d|1 shows that it was compiled again.
  db->execute("DROP TABLE t; CREATE TABLE t(y DEFAULT 'd', x)");
  db->query_params(insert, one);
  EXPECT_EQ("d|1", scalar("SELECT y || '|' || x FROM t"));
  db->execute("DROP TABLE t");
  EXPECT_EQ("SQL query parse INSERT INTO t(x) VALUES ($1)\nFailed at  : "
            "no such table: t",
            error_of([&] { db->query_params(insert, one); }));

  // A statement that changes the schema, reused: the second run meets the
  // table the first one made, reported as a fresh compile reports it.
  const std::string create = "CREATE TABLE c(a)";
  std::vector<std::string> none;
  db->query_params(create, none);
  EXPECT_EQ("SQL query parse CREATE TABLE c(a)\nFailed at a) : "
            "table c already exists",
            error_of([&] { db->query_params(create, none); }));
  // Kept statements count here too, so the failed one must be gone and not waiting for another
  // run.
  EXPECT_FALSE(statements_left());
}

// A kept statement whose first step fails fails as a fresh one would, is
// not kept in that state, and the same text runs again afterwards.
TEST_F(SQLiteDatabaseTest, ReusedStatementFailsLikeAFreshOne) {
  db->execute("CREATE TABLE u(a UNIQUE)");
  // The good value runs first so that a kept statement exists when the bad one fails. In the
  // INSERT case both are "1", and the second is bad only because the first is stored.
  const struct {
    const char* sql;
    const char* good;
    const char* bad;
    const char* message;
  } cases[] = {
      {"INSERT INTO u VALUES ($1)", "1", "1",
       "SQL query INSERT INTO u VALUES ($1)\nFailed : UNIQUE constraint failed: u.a"},
      {"SELECT abs(CAST($1 AS INTEGER))", "-1", "-9223372036854775808",
       "SQL query SELECT abs(CAST($1 AS INTEGER))\nFailed : integer overflow"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> good = {c.good}, bad = {c.bad}, other = {"2"};
    db->query_params(c.sql, good);
    EXPECT_EQ(c.message, error_of([&] { db->query_params(c.sql, bad); }));
    // False shows that the failed statement was dropped instead of going back to be reused.
    EXPECT_FALSE(statements_left()) << c.sql;
    EXPECT_EQ("", error_of([&] { db->query_params(c.sql, other); })) << c.sql;
  }
  // The rows 1 and 2 are what the two successful INSERTs leave; the failed one adds nothing.
  EXPECT_EQ("1,2", scalar("SELECT group_concat(a, ',') FROM (SELECT a FROM u ORDER BY a)"));
}

TEST_F(SQLiteDatabaseTest, LiveHandlesOfTheSameTextAreIndependent) {
  const std::string sql = "SELECT $1 UNION ALL SELECT $1 || '!'";
  std::vector<std::string> a = {"a"}, b = {"b"};
  // The first handle is still in use when the same text is asked for again, so the second needs a
  // statement of its own. If they shared one, binding "b" would disturb the first handle, whose
  // next row must still be "a!".
  SqlQueryHandle first = db->query_params(sql, a);
  SqlQueryHandle second = db->query_params(sql, b);
  ASSERT_TRUE(first->step());
  ASSERT_TRUE(second->step());
  EXPECT_EQ("a", first->text(0));
  EXPECT_EQ("b", second->text(0));
  ASSERT_TRUE(first->step());
  EXPECT_EQ("a!", first->text(0));
}

TEST_F(SQLiteDatabaseTest, ReleasedHalfReadStatementHoldsNoLock) {
  db->execute("CREATE TABLE t(a); INSERT INTO t VALUES (1), (2)");
  std::vector<std::string> one = {"1"};
  // The condition holds for both rows, so after one step the statement is still in the middle of
  // its read.
  SqlQueryHandle q = db->query_params("SELECT a FROM t WHERE $1 = '1'", one);
  ASSERT_TRUE(q->step());
  q.reset();  // the statement is kept, but no longer running
  // SQLite refuses to drop a table while a read on it is running, so releasing the handle must
  // reset the statement and not just set it aside.
  EXPECT_TRUE(db->execute("DROP TABLE t"));
}

}  // namespace
