#include "result-line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ResultLineTest, MarkerOffsets) {
  const struct {
    const char* line;
    unsigned offset;
  } cases[] = {
      {"RESULT x=1", 7},     {"RESULT\tx=1", 7},   {"// RESULT x=1", 10}, {"# RESULT x=1", 9},
      {"// RESULT\tx", 10},  {"RESULT ", 7},       {"RESULT", 0},         {"#RESULT x=1", 0},
      {"RESULTS x=1", 0},    {" RESULT x=1", 0},   {"result x=1", 0},     {"//RESULT x=1", 0},
      {"# RESULT", 0},       {"", 0},              {"RESULTx", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.offset, result_marker_offset(c.line)) << "line '" << c.line << "'";
  }
}

// Fields written as name=value and joined by "," for compact expectations.
std::string joined(const std::string& line) {
  std::string out;
  for (const ResultField& field : split_fields(line)) {
    if (!out.empty()) out += ",";
    out += std::string(field.name()) + "=" + std::string(field.value);
  }
  return out;
}

struct SplitCase {
  const char* line;
  const char* fields;
};

template <size_t N>
void expect_splits(const SplitCase (&cases)[N]) {
  for (const SplitCase& c : cases) {
    EXPECT_EQ(c.fields, joined(c.line)) << "line '" << c.line << "'";
  }
}

TEST(ResultLineTest, SplitsFieldsAtTheLinesSeparator) {
  const SplitCase cases[] = {
      {"RESULT a=1 b=2.5 c=x", "a=1,b=2.5,c=x"},
      {"RESULT\ta=1 b=2", "a=1 b=2"},
      {"RESULT a=1\tb=2 c", "a=1,b=2 c"},
      {"RESULT  a=1   b=2  ", "a=1,b=2"},
      {"RESULT\t\ta=1\t\tb=2\t", "a=1,b=2"},
      {"// RESULT x=1", "x=1"},
      {"# RESULT x=1", "x=1"},
      {"RESULT flag", "flag=1"},
      {"RESULT x= y", "x=,y=1"},
      {"RESULT a=b=c", "a=b=c"},
      {"RESULT =5", "=5"},
      {"RESULT ", ""},
      {"", ""},
      {"#RESULT x=1", "#RESULT=1,x=1"},
      {"plain words here", "plain=1,words=1,here=1"},
      {"RESULT A=1 a=2", "A=1,a=2"},
  };
  expect_splits(cases);
}

TEST(ResultLineTest, RepeatedNamesGetTheSmallestFreeSuffix) {
  const SplitCase cases[] = {
      {"RESULT a=1 a=2 a=3", "a=1,a1=2,a2=3"},
      {"RESULT a=1 a1=2 a=3", "a=1,a1=2,a2=3"},
      {"RESULT a=1 a=2 a1=3", "a=1,a1=2,a11=3"},
      {"RESULT x x x", "x=1,x1=1,x2=1"},
      {"RESULT =1 =2", "=1,1=2"},
      {"RESULT a=1 a=2 a=3 a=4 a=5 a=6 a=7 a=8 a=9 a=10 a=11",
       "a=1,a1=2,a2=3,a3=4,a4=5,a5=6,a6=7,a7=8,a8=9,a9=10,a10=11"},
  };
  expect_splits(cases);
}

TEST(ResultLineTest, ReusedListTakesEachLinesFieldsOnly) {
  std::vector<ResultField> fields;
  split_fields("RESULT a=1 b=2 c=3", &fields);
  ASSERT_EQ(3u, fields.size());
  split_fields("RESULT b=9", &fields);
  ASSERT_EQ(1u, fields.size());
  EXPECT_EQ("b", fields[0].name());
  EXPECT_EQ("9", fields[0].value);
  // The renaming looks at this line's names only, not at the previous one's.
  split_fields("RESULT a=1 a=2", &fields);
  ASSERT_EQ(2u, fields.size());
  EXPECT_EQ("a1", fields[1].name());
  // A field renamed on one line is not renamed on the next.
  split_fields("RESULT a=1 x=2", &fields);
  ASSERT_EQ(2u, fields.size());
  EXPECT_EQ("x", fields[1].name());
}

}  // namespace
