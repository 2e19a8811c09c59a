/*
 * Checks how column types are detected from text values, how FieldList merges them per column
 * name, and what CREATE TABLE statement comes out. The first tests call detect_field_type and
 * field_type_name directly on tables of cases. The next ones feed name and value pairs through
 * add_field and read the list back by index. The last ones build on that list to compare whole SQL
 * strings, with global_connection pointing at a fake database for the length of each test.
 */
#include "field-types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection.h"
#include "data-importer-fake-database.h"

namespace {

struct TypeCase {
  std::vector<std::string> values;
  FieldType type;
};

TEST(FieldTypesTest, DetectFieldTypeClassifiesEveryForm) {
  // Only the form of a value counts, not whether it can be stored: 22 nines are still BIGINT, a
  // lone "+" is BIGINT, and unfinished exponents such as "1e" or a bare "e" are DOUBLE. One
  // character that fits no form, even a blank at either end, makes the whole value VARCHAR.
  const TypeCase cases[] = {
      {{""}, FIELD_VARCHAR},
      {{"0", "12", "+12", "-12", "007", "+", "-"}, FIELD_BIGINT},
      {{"9999999999999999999999"}, FIELD_BIGINT},
      {{"1.5", ".5", "1.", ".", "-.", "+.", "-1.25"}, FIELD_DOUBLE},
      {{"1e5", "1E5", "1e-5", "1e+5", "1.5e3", "1.5E-3", "-2e10"}, FIELD_DOUBLE},
      {{"1e", "e", "E", "-e", "+e", "e+", "1e+", "1.e", ".e", "1.e+", "1.5e", "1.5e+"},
       FIELD_DOUBLE},
      {{"abc", "1x", "1.5e+3x", "1.2.3", "1e5.0", "1e5e5", "+-1", "--1", "++", "0x10", "inf",
        "nan", "1,5", "1 2", " 1", "1 ", "1\t", "e5x", ".x", "1.5x"},
       FIELD_VARCHAR},
  };
  for (const TypeCase& c : cases) {
    for (const std::string& value : c.values) {
      EXPECT_EQ(c.type, detect_field_type(value)) << "value '" << value << "'";
    }
  }
}

TEST(FieldTypesTest, DetectFieldTypeStopsAtTheGivenLength) {
  // Values are not terminated where they are cut out of a line.
  EXPECT_EQ(FIELD_BIGINT, detect_field_type(std::string_view("12 abc", 2)));
  // A length of zero gives the same answer as the empty string, although digits follow in memory.
  EXPECT_EQ(FIELD_VARCHAR, detect_field_type(std::string_view("12 abc", 0)));
  // Bytes beyond ASCII are text, never digits.
  EXPECT_EQ(FIELD_VARCHAR, detect_field_type("1\xd9\xa3"));
}

TEST(FieldTypesTest, FieldTypeNames) {
  EXPECT_STREQ("NONE", field_type_name(FIELD_NONE));
  EXPECT_STREQ("VARCHAR", field_type_name(FIELD_VARCHAR));
  EXPECT_STREQ("DOUBLE PRECISION", field_type_name(FIELD_DOUBLE));
  EXPECT_STREQ("BIGINT", field_type_name(FIELD_BIGINT));
  // Numbers that name no type, above or below the known ones, yield "NONE" instead of failing.
  EXPECT_STREQ("NONE", field_type_name(4));
  EXPECT_STREQ("NONE", field_type_name(-1));
}

// The values go into one column in the given order; type is what the column must have after the
// last one.
struct WideningCase {
  std::vector<std::string> values;
  FieldType type;
};

TEST(FieldTypesTest, AddFieldKeepsTheMostGeneralTypeWhateverTheOrder) {
  // Types only widen, from BIGINT to DOUBLE to VARCHAR. In "1", "", "2" the empty value already
  // makes the column text, and the "2" after it does not narrow it again.
  const WideningCase cases[] = {
      {{"1", "2", "3"}, FIELD_BIGINT},
      {{"1", "2.5"}, FIELD_DOUBLE},
      {{"2.5", "1"}, FIELD_DOUBLE},
      {{"1", "abc"}, FIELD_VARCHAR},
      {{"abc", "1", "2.5"}, FIELD_VARCHAR},
      {{"1", "", "2"}, FIELD_VARCHAR},
      {{"1e3", "7"}, FIELD_DOUBLE},
  };
  for (const WideningCase& c : cases) {
    FieldList list;
    for (const std::string& value : c.values) list.add_field("x", value);
    // Stops here if the values did not land in one column, since list[0] is read next.
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(c.type, list[0].type) << "first value '" << c.values[0] << "'";
  }
}

TEST(FieldTypesTest, AddFieldKeepsOrderOfFirstAppearanceAndCase) {
  FieldList list;
  list.add_field("b", "1");
  list.add_field("a", "1");
  // Widens the existing "b" from BIGINT to VARCHAR without moving it from index 0, so the five
  // calls leave four entries.
  list.add_field("b", "x");
  list.add_field("B", "1");
  list.add_field("ab", "1.5");
  ASSERT_EQ(4u, list.size());
  EXPECT_EQ("b", list[0].name);
  EXPECT_EQ(FIELD_VARCHAR, list[0].type);
  EXPECT_EQ("a", list[1].name);
  EXPECT_EQ("B", list[2].name);
  EXPECT_EQ(FIELD_BIGINT, list[2].type);
  EXPECT_EQ("ab", list[3].name);
  EXPECT_EQ(FIELD_DOUBLE, list[3].type);
}

TEST(FieldTypesTest, ThousandsOfColumnsInAnyOrder) {
  FieldList list;
  const int kColumns = 50000;
  for (int i = 0; i < kColumns; ++i) list.add_field("k" + std::to_string(i), "1");
  // Again in reverse order, so the lookup cannot rely on the order of the
  // first pass; every tenth one turns into text.
  for (int i = kColumns - 1; i >= 0; --i) {
    list.add_field("k" + std::to_string(i), i % 10 == 0 ? "x" : "2");
  }
  // "k" is a prefix of every other name but equal to none, so it must become a new entry at index
  // 50000.
  list.add_field("k", "1.5");
  ASSERT_EQ(static_cast<size_t>(kColumns) + 1, list.size());
  for (int i = 0; i < kColumns; ++i) {
    // ASSERT ends the test at the first wrong column rather than printing thousands of failures.
    ASSERT_EQ("k" + std::to_string(i), list[i].name);
    ASSERT_EQ(i % 10 == 0 ? FIELD_VARCHAR : FIELD_BIGINT, list[i].type) << i;
  }
  EXPECT_EQ(FIELD_DOUBLE, list[kColumns].type);
}

class CreateTableSqlTest : public ::testing::Test {
 protected:
  void SetUp() override { global_connection = &database; }
  // Cleared before the fixture and its database member are destroyed, so the global never points
  // at a dead object.
  void TearDown() override { global_connection = nullptr; }
  FakeImportDatabase database;
};

TEST_F(CreateTableSqlTest, ListsEveryColumnWithItsType) {
  FieldList list;
  list.add_field("a", "1");
  list.add_field("b", "2.5");
  list.add_field("c", "x");
  EXPECT_EQ("CREATE TEMPORARY TABLE \"results\" (\"a\" BIGINT, \"b\" DOUBLE PRECISION, "
            "\"c\" VARCHAR)",
            list.create_table_sql("\"results\"", true));
  EXPECT_EQ("CREATE TABLE \"results\" (\"a\" BIGINT, \"b\" DOUBLE PRECISION, \"c\" VARCHAR)",
            list.create_table_sql("\"results\"", false));
}

TEST_F(CreateTableSqlTest, QuotesColumnNamesTakesTheTableAsGivenAndKeepsAnEmptyListEmpty) {
  FieldList list;
  EXPECT_EQ("CREATE TABLE \"t\" ()", list.create_table_sql("\"t\"", false));
  // Each quote inside a name is doubled and the name is then wrapped in quotes: say "hi" becomes
  // "say ""hi""". An empty name still yields a quoted, empty identifier.
  list.add_field("say \"hi\"", "1");
  list.add_field("", "x");
  EXPECT_EQ("CREATE TABLE \"s\".\"my \"\"t\"\"\" (\"say \"\"hi\"\"\" BIGINT, \"\" VARCHAR)",
            list.create_table_sql("\"s\".\"my \"\"t\"\"\"", false));
}

}  // namespace
