// Connection selection in the SQLite-only build.
#include "connection-shared-tests.h"

namespace {

// The word is what stands before the first colon, or the whole specification when there is none,
// as in "pgsql"; it is reported lower-cased, so "PG:host=h dbname=d" gives "pg".
TEST_F(ConnectionTest, PostgreSQLWordsAreUnknown) {
  const struct { const char* spec; const char* word; } cases[] = {
      {"postgresql:dbname=d", "postgresql"},
      {"Postgres:", "postgres"},
      {"pgsql", "pgsql"},
      {"PG:host=h dbname=d", "pg"},
  };
  for (const auto& c : cases) expect_unknown_type(c.spec, c.word);
}

TEST_F(ConnectionTest, UriWithItsSchemeAsTypeWordIsUnknownToo) {
  expect_unknown_type("postgresql://me:secret@/db", "postgresql");
}

// Without libpq the hand-written reading finds the passwords to mask.
TEST_F(ConnectionTest, MasksPasswordsByHand) {
  EXPECT_EQ("CONNECT postgresql:///d?pass%77ord=********",
            mask_specification_secrets("CONNECT postgresql:///d?pass%77ord=hunter2",
                                       {"postgresql:///d?pass%77ord=hunter2"}));
  // An unquoted value ends at a blank, so "my" and the stray word "secret" are masked one by one,
  // while host=h has its own "=" and stays.
  EXPECT_EQ("CONNECT pg:password=******** ******** host=h",
            mask_specification_secrets("CONNECT pg:password=my secret host=h",
                                       {"pg:password=my secret host=h"}));
  // A sqlite specification contributes no secrets, so the same word in the text stays.
  EXPECT_EQ("x secret", mask_specification_secrets("x secret", {"sqlite:password=secret"}));
}

TEST_F(ConnectionTest, EmptySpecificationOpensMemoryAtOnce) {
  std::string err;
  ASSERT_TRUE(connect("", &err));
  EXPECT_EQ("Connecting to SQLite3 database \":memory:\".\n", err);
  EXPECT_EQ(DB_SQLITE, global_connection->type());
  EXPECT_EQ("", main_file());
}

}  // namespace
