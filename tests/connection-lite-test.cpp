// Connection selection in the SQLite-only build.
#include "connection-shared-tests.h"

namespace {

TEST_F(ConnectionTest, PostgreSQLWordsAreUnknown) {
  const struct { const char* spec; const char* word; } cases[] = {
      {"postgresql:dbname=d", "postgresql"},
      {"Postgres:", "postgres"},
      {"pgsql", "pgsql"},
      {"PG:host=h dbname=d", "pg"},
  };
  for (const auto& c : cases) expect_unknown_type(c.spec, c.word);
}

TEST_F(ConnectionTest, EmptySpecificationOpensMemoryAtOnce) {
  std::string err;
  ASSERT_TRUE(connect("", &err));
  EXPECT_EQ("Connecting to SQLite3 database \":memory:\".\n", err);
  EXPECT_EQ(DB_SQLITE, global_connection->type());
  EXPECT_EQ("", main_file());
}

}  // namespace
