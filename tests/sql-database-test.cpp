// The contracts that every back end keeps, checked on SQLite: column-name
// lookup, placeholders, identifier quoting, NULL against empty text,
// handle lifetime and the two ways of reading a result.
#include <sqlite3.h>

#include "sqlite-test-database.h"

namespace {

// TEST_F uses the fixture's name as the suite name, so the alias gives these tests a suite of
// their own while they keep the SQLiteTest fixture, which provides db.
typedef SQLiteTest SqlDatabaseTest;

// Until map_column_names() has run, an existing column is reported as missing, so the call must
// come before any lookup by name. The error carries the query text as well as the name.
TEST_F(SqlDatabaseTest, ColumnLookupNeedsTheMapAndThrowsForUnknownNames) {
  SqlQueryHandle q = db->query("SELECT 1 AS a, 2 AS b");
  EXPECT_FALSE(q->has_column("a"));
  EXPECT_EQ("SQL query SELECT 1 AS a, 2 AS b\nColumn a not found in result!",
            error_of([&] { q->column_index("a"); }));

  q->map_column_names();
  EXPECT_TRUE(q->has_column("a"));
  EXPECT_TRUE(q->has_column("b"));
  EXPECT_FALSE(q->has_column("A"));  // case-sensitive
  EXPECT_EQ(1u, q->column_index("b"));
  EXPECT_EQ("SQL query SELECT 1 AS a, 2 AS b\nColumn c not found in result!",
            error_of([&] { q->column_index("c"); }));
}

// With x at 0 and 2, the later position wins. A second mapping must not add to or shift the first.
TEST_F(SqlDatabaseTest, DuplicateColumnNamesMapToTheLaterColumn) {
  SqlQueryHandle q = db->query("SELECT 1 AS x, 2 AS y, 3 AS x");
  q->map_column_names();
  EXPECT_EQ(2u, q->column_index("x"));
  q->map_column_names();  // rebuilding gives the same map
  EXPECT_EQ(2u, q->column_index("x"));
  EXPECT_EQ(1u, q->column_index("y"));
}

// A statement that returns no columns can still be mapped and stepped; step() is false at once
// because there is no row.
TEST_F(SqlDatabaseTest, StatementWithoutColumnsMapsNothing) {
  SqlQueryHandle q = db->query("CREATE TABLE t(a)");
  q->map_column_names();
  EXPECT_EQ(0u, q->num_cols());
  EXPECT_FALSE(q->has_column("a"));
  EXPECT_FALSE(q->step());
}

// The index counts from zero and the text from one. 4294967294 is the largest index whose number
// still fits in 32 bits.
TEST_F(SqlDatabaseTest, PlaceholdersCountFromOne) {
  const struct { unsigned index; const char* text; } cases[] = {
      {0, "$1"}, {1, "$2"}, {9, "$10"}, {99, "$100"}, {4294967294u, "$4294967295"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, db->placeholder(c.index));
}

// The name a"b becomes "a""b": each inner quote is doubled, then a pair is put around the whole.
TEST_F(SqlDatabaseTest, QuoteIdentifierDoublesInnerQuotes) {
  const struct { const char* name; const char* quoted; } cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"a\"b", "\"a\"\"b\""},
      {"\"\"", "\"\"\"\"\"\""},
      {"with space", "\"with space\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.quoted, db->quote_identifier(c.name));
    // The quoted name really names that column.
    SqlQueryHandle q = db->query(std::string("SELECT 1 AS ") + c.quoted);
    EXPECT_EQ(c.name, q->col_name(0));
  }
}

// text() gives "" for both columns, so is_null() is the way to tell them apart. Stepped and cached
// reading must agree on this.
TEST_F(SqlDatabaseTest, NullAndEmptyTextAreToldApart) {
  SqlQueryHandle stepped = db->query("SELECT NULL, ''");
  ASSERT_TRUE(stepped->step());
  EXPECT_TRUE(stepped->is_null(0));
  EXPECT_EQ("", stepped->text(0));
  EXPECT_FALSE(stepped->is_null(1));
  EXPECT_EQ("", stepped->text(1));

  SqlQueryHandle cached = db->query("SELECT NULL, ''");
  cached->cache_all_rows();
  ASSERT_EQ(1, cached->num_rows());
  EXPECT_TRUE(cached->is_null_at(0, 0));
  EXPECT_EQ("", cached->text_at(0, 0));
  EXPECT_FALSE(cached->is_null_at(0, 1));
  EXPECT_EQ("", cached->text_at(0, 1));
}

TEST_F(SqlDatabaseTest, CopyOfHandleKeepsTheQueryAlive) {
  SqlQueryHandle first = db->query("SELECT 7 UNION ALL SELECT 8");
  SqlQueryHandle copy = first;
  first.reset();
  ASSERT_TRUE(copy->step());
  ASSERT_TRUE(copy->step());
  EXPECT_EQ("8", copy->text(0));
  // sqlite3_next_stmt with a null statement returns the connection's first open statement, or null
  // if none is left. It shows that the statement lives until the last handle is reset.
  EXPECT_NE(nullptr, sqlite3_next_stmt(db->handle(), nullptr));
  copy.reset();
  EXPECT_EQ(nullptr, sqlite3_next_stmt(db->handle(), nullptr));
}

TEST_F(SqlDatabaseTest, RowByRowCountsRowsFromZero) {
  SqlQueryHandle q = db->query(
      "SELECT column1 FROM (VALUES ('a'), ('b'), ('c'))");
  EXPECT_EQ("SELECT column1 FROM (VALUES ('a'), ('b'), ('c'))", q->query_text());
  const char* expected[] = {"a", "b", "c"};
  for (int row = 0; row < 3; ++row) {
    // step() comes before each read, the first row included.
    ASSERT_TRUE(q->step());
    EXPECT_EQ(row, q->current_row());
    EXPECT_EQ(expected[row], q->text(0));
  }
  EXPECT_FALSE(q->step());
}

TEST_F(SqlDatabaseTest, ByIndexAddressesEveryCachedCell) {
  SqlQueryHandle q = db->query(
      "SELECT column1 AS k, column2 AS v FROM (VALUES (1, 'x'), (2, 'y'))");
  // The row count is -1 until the rows are cached.
  EXPECT_EQ(-1, q->num_rows());
  q->cache_all_rows();
  ASSERT_EQ(2, q->num_rows());
  ASSERT_EQ(2u, q->num_cols());
  EXPECT_EQ("k", q->col_name(0));
  EXPECT_EQ("v", q->col_name(1));
  EXPECT_EQ("1", q->text_at(0, 0));
  // The row comes first and the column second.
  EXPECT_EQ("x", q->text_at(0, 1));
  EXPECT_EQ("2", q->text_at(1, 0));
  EXPECT_EQ("y", q->text_at(1, 1));
}

}  // namespace
