// The SQLite row writer against the form every back end runs (one
// query_params INSERT per row): the same rows, the same echo, and the same
// failures, message for message.
#include "sqlite-row-writer.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "sqlite-test-database.h"

namespace {

// One row to write, or a statement to execute between rows.
struct Step {
  std::vector<std::string> names;
  std::vector<std::string> values;
  std::string execute;
};

std::vector<std::string_view> views(const std::vector<std::string>& texts) {
  return std::vector<std::string_view>(texts.begin(), texts.end());
}

class SQLiteRowWriterTest : public SQLiteTest {
 protected:
  // Runs steps through a writer (the SQLite one, or the generic one) on a
  // fresh database made by schema; what the run threw ("" for nothing),
  // what it echoed, and the rows of t.
  struct Outcome {
    std::string error;
    std::string echo;
    std::string rows;
  };
  Outcome run(bool sqlite_writer, const std::string& schema, const std::vector<Step>& steps) {
    SetUp();
    db->execute(schema);
    Outcome outcome;
    std::unique_ptr<SqlRowWriter> writer;
    if (sqlite_writer) {
      writer = db->row_writer("\"main\".\"t\"", true);
    } else {
      writer.reset(new InsertRowWriter(db.get(), "\"main\".\"t\"", true));
    }
    testing::internal::CaptureStderr();
    outcome.error = error_of([&] {
      for (const Step& step : steps) {
        if (!step.execute.empty()) {
          db->execute(step.execute);
        } else {
          writer->write_row(views(step.names), views(step.values));
        }
      }
      writer->finish();
    });
    outcome.echo = testing::internal::GetCapturedStderr();
    writer.reset();
    // The SQLite writer leaves nothing prepared behind, so the connection
    // can close.  (query_params keeps one statement for the next call.)
    if (sqlite_writer) {
      EXPECT_EQ(nullptr, sqlite3_next_stmt(db->handle(), nullptr));
    }
    outcome.rows = error_of([&] {
      SqlQueryHandle rows = db->query(
          "SELECT group_concat(quote(a) || ',' || quote(b), ';') FROM (SELECT * FROM t)");
      rows->step();
      throw std::runtime_error(rows->is_null(0) ? "" : rows->text(0));
    });
    return outcome;
  }
};

TEST_F(SQLiteRowWriterTest, WritesAndFailsAsOneInsertPerRow) {
  const std::string plain = "CREATE TABLE t (a, b)";
  const std::string typed = "CREATE TABLE t (a TEXT, b INTEGER CHECK (b < 5))";
  const struct {
    const char* what;
    std::string schema;
    std::vector<Step> steps;
    const char* error;  // what both throw; null: any error
    const char* rows;   // what t holds afterwards; null: not looked at
  } cases[] = {
      {"lists that change and come back", plain,
       {{{"a", "b"}, {"1", "x"}, ""},
        {{"b", "a"}, {"2", "y"}, ""},
        {{"a"}, {"3"}, ""},
        {{"a", "b"}, {"4", ""}, ""},
        {{"b"}, {"5"}, ""}},
       "", "'1','x';'y','2';'3',NULL;'4','';NULL,'5'"},
      // Bound as text, the column's type decides: TEXT keeps 007, and an
      // empty value is an empty text, never NULL.
      {"values as text", typed, {{{"a", "b"}, {"007", "3"}, ""}, {{"a", "b"}, {"", "04"}, ""}}, "",
       "'007',3;'',4"},
      {"a column the table lacks, first row", plain, {{{"a", "c"}, {"1", "2"}, ""}},
       "SQL query parse INSERT INTO \"main\".\"t\" (\"a\",\"c\") VALUES ($1,$2)\n"
       "Failed at  : table main.t has no column named c", ""},
      {"a column the table lacks, later row", plain,
       {{{"a"}, {"1"}, ""}, {{"a"}, {"2"}, ""}, {{"c"}, {"3"}, ""}},
       "SQL query parse INSERT INTO \"main\".\"t\" (\"c\") VALUES ($1)\n"
       "Failed at  : table main.t has no column named c", "'1',NULL;'2',NULL"},
      {"no names", plain, {{{}, {}, ""}}, nullptr, ""},
      {"a constraint on a kept statement", typed,
       {{{"b"}, {"1"}, ""}, {{"b"}, {"9"}, ""}},
       "SQL query INSERT INTO \"main\".\"t\" (\"b\") VALUES ($1)\n"
       "Failed : CHECK constraint failed: b < 5", "NULL,1"},
      {"the table dropped under a kept statement", plain,
       {{{"a"}, {"1"}, ""}, {{}, {}, "DROP TABLE t"}, {{"a"}, {"2"}, ""}}, nullptr, nullptr},
      {"a column dropped under a kept statement", plain,
       {{{"a", "b"}, {"1", "2"}, ""}, {{}, {}, "ALTER TABLE t DROP COLUMN b"},
        {{"a", "b"}, {"3", "4"}, ""}},
       nullptr, nullptr},
      {"a table made anew under a kept statement", plain,
       {{{"a", "b"}, {"1", "2"}, ""}, {{}, {}, "DROP TABLE t; CREATE TABLE t (b, a)"},
        {{"a", "b"}, {"3", "4"}, ""}},
       "", "'3','4'"},
  };
  for (const auto& c : cases) {
    const Outcome generic = run(false, c.schema, c.steps);
    const Outcome kept = run(true, c.schema, c.steps);
    EXPECT_EQ(generic.error, kept.error) << c.what;
    EXPECT_EQ(generic.echo, kept.echo) << c.what;
    EXPECT_EQ(generic.rows, kept.rows) << c.what;
    if (c.error != nullptr) {
      EXPECT_EQ(c.error, kept.error) << c.what;
    } else {
      // A failure of the engine is always reported, never swallowed.
      EXPECT_NE("", kept.error) << c.what;
    }
    if (c.rows != nullptr) {
      EXPECT_EQ(c.rows, kept.rows) << c.what;
    }
  }
}

// Lists of names that come back after more others than the writer keeps
// statements for: each row still lands in its own columns.
TEST_F(SQLiteRowWriterTest, MoreListsThanItKeepsStatementsFor) {
  std::vector<Step> steps;
  const size_t lists = SQLiteRowWriter::kKeptStatements + 8;
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < lists; ++i) {
      // Lists differ in the number of "b" columns named, from 0 on.
      Step step{{"a"}, {std::to_string(round * 100 + i)}, ""};
      for (size_t j = 0; j < i % 3; ++j) {
        step.names.push_back(j == 0 ? "b" : "c" + std::to_string(i));
        step.values.push_back("v" + std::to_string(i));
      }
      steps.push_back(step);
    }
  }
  std::string schema = "CREATE TABLE t (a, b";
  for (size_t i = 0; i < lists; ++i) schema += ", c" + std::to_string(i);
  schema += ")";
  const Outcome generic = run(false, schema, steps);
  const Outcome kept = run(true, schema, steps);
  EXPECT_EQ("", kept.error);
  EXPECT_EQ(generic.echo, kept.echo);
  EXPECT_EQ(generic.rows, kept.rows);
  EXPECT_NE(std::string::npos, kept.rows.find("'238','v38'"));
}

}  // namespace
