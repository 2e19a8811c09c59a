// Rendering a query result as a boxed plain-text table.
#include "sqlite-test-database.h"

namespace {

// Each helper returns the table as one string, so a test compares borders, padding and line feeds
// byte for byte.
class TextTableTest : public SQLiteTest {
 protected:
  std::string render(const std::string& sql) {
    return db->query(sql)->render_text_table();
  }
  // The table of one column named "wide_column" holding the given cells.
  std::string render_cells(const std::vector<std::string>& cells) {
    // Dropping first lets one test call this repeatedly. The column has no declared type, so
    // SQLite applies no numeric conversion on insert and text such as "+7" or " 12" keeps its
    // exact characters.
    db->execute("DROP TABLE IF EXISTS cells; CREATE TABLE cells(wide_column)");
    for (const std::string& cell : cells) {
      std::vector<std::string> value(1, cell);
      db->query_params("INSERT INTO cells VALUES ($1)", value);
    }
    // Rowid order is insertion order here, so rows come out in the order of the vector.
    return render("SELECT wide_column FROM cells ORDER BY rowid");
  }
};

TEST_F(TextTableTest, WorkedExample) {
  EXPECT_EQ(
      "+------+----+\n"
      "| name |  n |\n"
      "+------+----+\n"
      "| a    |  1 |\n"
      "| bcd  | 22 |\n"
      "+------+----+\n",
      render("SELECT column1 AS name, column2 AS n"
             " FROM (VALUES ('a', 1), ('bcd', 22))"));
}

// The rule is drawn above the header, below it and after the rows; with no rows the last two meet.
TEST_F(TextTableTest, ResultWithoutRowsKeepsItsFrame) {
  EXPECT_EQ(
      "+-----+---+\n"
      "| abc | d |\n"
      "+-----+---+\n"
      "+-----+---+\n",
      render("SELECT 1 AS abc, 2 AS d WHERE 0"));
}

// NULL and '' both print as blanks across the width 7 set by the header.
TEST_F(TextTableTest, EmptyAndNullColumnStaysNumeric) {
  EXPECT_EQ(
      "+---------+----+\n"
      "| empties |  x |\n"
      "+---------+----+\n"
      "|         | ab |\n"
      "|         | c  |\n"
      "+---------+----+\n",
      render("SELECT column1 AS empties, column2 AS x"
             " FROM (VALUES ('', 'ab'), (NULL, 'c'))"));
}

// The numeric test is looser than a number parser: a lone sign, a lone point or only spaces pass,
// while a trailing space after digits, hex and "inf" do not.
TEST_F(TextTableTest, NumericCellsAlignRightOthersLeft) {
  const struct { const char* cell; bool numeric; } cases[] = {
      {"12", true},      {"-3.5e2", true}, {" 12", true},  {"0.5", true},
      {"+7", true},      {"-", true},      {".", true},    {"   ", true},
      {"12 ", false},    {"12abc", false}, {"0x1A", false}, {"inf", false},
      {"nan", false},    {"x", false},
  };
  for (const auto& c : cases) {
    std::string cell = c.cell;
    // 11 is the length of "wide_column", which sets the width as long as no cell is longer;
    // "-3.5e2" has 6 characters and gets 5 spaces. A longer cell would wrap the unsigned
    // subtraction.
    std::string fill(11 - cell.size(), ' ');
    std::string line = c.numeric ? "| " + fill + cell + " |\n"
                                 : "| " + cell + fill + " |\n";
    EXPECT_EQ(
        "+-------------+\n"
        "| wide_column |\n"
        "+-------------+\n" +
            line +
            "+-------------+\n",
        render_cells({cell}))
        << "cell '" << cell << "'";
  }
}

TEST_F(TextTableTest, OneNonNumericCellMakesTheColumnLeftAligned) {
  EXPECT_EQ(
      "+-------------+\n"
      "| wide_column |\n"
      "+-------------+\n"
      "| 12          |\n"
      "| 3.5         |\n"
      "| 7 apples    |\n"
      "+-------------+\n",
      render_cells({"12", "3.5", "7 apples"}));
}

// "much wider" gives 10 bytes plus a space each side, hence 12 dashes. The header k sits right
// although its cells are left-aligned.
TEST_F(TextTableTest, LongestCellSetsWidthHeaderAlwaysRight) {
  EXPECT_EQ(
      "+------------+-------+\n"
      "|          k |     v |\n"
      "+------------+-------+\n"
      "| short      |     1 |\n"
      "| much wider | 12345 |\n"
      "+------------+-------+\n",
      render("SELECT column1 AS k, column2 AS v"
             " FROM (VALUES ('short', 1), ('much wider', 12345))"));
}

TEST_F(TextTableTest, WidthsCountBytes) {
  // "é" is two bytes, so "café" fills all five bytes of the column.
  EXPECT_EQ(
      "+-------+\n"
      "|  word |\n"
      "+-------+\n"
      "| café |\n"
      "| ab    |\n"
      "+-------+\n",
      render("SELECT column1 AS word FROM (VALUES ('café'), ('ab'))"));
}

// The text holds a, NUL, b; the column is 1 wide, so bytes from the NUL on count neither for
// output nor for width.
TEST_F(TextTableTest, CellTextEndsAtNulByte) {
  EXPECT_EQ(
      "+---+\n"
      "| t |\n"
      "+---+\n"
      "| a |\n"
      "+---+\n",
      render("SELECT CAST(X'610062' AS TEXT) AS t"));
}

// The lines a document gets are the rendered table cut at its line feeds,
// each behind the indent; a line break inside a cell splits no row.
TEST_F(TextTableTest, LinesAreTheTableIndented) {
  const char* const queries[] = {
      "SELECT column1 AS name, column2 AS n FROM (VALUES ('a', 1), ('b\ncd', 22))",
      "SELECT 'x\r' AS \"two\nlines\" WHERE 0",
  };
  for (const char* sql : queries) {
    const std::string table = render(sql);
    for (int indent : {0, 3}) {
      std::vector<std::string> expected;
      size_t start = 0;
      // The table ends with a line feed, so the last search starts at its end, finds nothing and
      // adds no empty line.
      for (size_t feed; (feed = table.find('\n', start)) != std::string::npos; start = feed + 1) {
        expected.push_back(std::string(indent, ' ') + table.substr(start, feed - start));
      }
      // The query is run afresh, so this result owes nothing to the rows render has read.
      EXPECT_EQ(expected, db->query(sql)->text_table_lines(indent)) << sql << ", " << indent;
    }
  }
}

}  // namespace
