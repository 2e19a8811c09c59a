/*
 * Checks how a RESULT line is read: where the marker ends, how the rest splits into fields, and
 * how repeated names are made distinct. Expected fields are written as one compact string through
 * joined() or as a list of names through split_names(). The renaming is also compared with
 * scanned_names(), a slow but plain form of the same rule, on short and long lines. The last test
 * passes one vector through several calls to check that nothing carries over.
 */
#include "result-line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The offset is where the fields begin, behind the marker and one blank or tab: "// RESULT x=1"
// gives 3 + 6 + 1 = 10. Zero means no marker, as when nothing follows the word.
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
    // A field adds at least its "=", so out is no longer empty after the first one, even if that
    // has neither name nor value.
    if (!out.empty()) out += ",";
    out += std::string(field.name()) + "=" + std::string(field.value);
  }
  return out;
}

struct SplitCase {
  const char* line;
  const char* fields;
};

// Taking the array by reference lets N be deduced, so rows can be added without a count to update.
template <size_t N>
void expect_splits(const SplitCase (&cases)[N]) {
  for (const SplitCase& c : cases) {
    EXPECT_EQ(c.fields, joined(c.line)) << "line '" << c.line << "'";
  }
}

// With a tab in the line, tabs alone separate: "RESULT\ta=1 b=2" is one field a with value "1
// b=2". A word without "=" gets the value 1, and the first "=" ends the name. Without a marker the
// whole line is split, so #RESULT becomes a field.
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

// In "a=1 a=2 a1=3" the second a becomes a1, so the a1 that follows finds its name taken and
// becomes a11.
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

// The renaming as a plain scan over every earlier name: the names that the
// indexed renaming must keep giving.
std::vector<std::string> scanned_names(const std::vector<std::string>& pieces) {
  std::vector<std::string> names;
  auto used = [&names](const std::string& name) {
    for (const std::string& given : names) {
      if (given == name) return true;
    }
    return false;
  };
  for (const std::string& piece : pieces) {
    std::string name = piece;
    // Tries the bare piece, then piece1, piece2 and so on. For "a a11 a1 a a" the fourth piece
    // finds a and a1 taken and gets a2; the fifth gets a3.
    for (unsigned long n = 1; used(name); ++n) name = piece + std::to_string(n);
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> split_names(const std::vector<std::string>& pieces) {
  std::string line = "RESULT";
  // An empty piece would vanish among the blanks, so a caller must write an empty name as "=" with
  // or without a value.
  for (const std::string& piece : pieces) line += " " + piece;
  std::vector<std::string> names;
  for (const ResultField& field : split_fields(line)) names.emplace_back(field.name());
  return names;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  // The last word sets pos to size + 1, which ends the loop; an empty text still gives one empty
  // word.
  while (pos <= text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

TEST(ResultLineTest, RenamingMatchesAScanOverEarlierNames) {
  // Pieces are names only ("=" parts would not change the names); "" is
  // written as "=".
  const char* cases[] = {
      "a a a1 a",      "a1 a a a",      "a a1 a a1",   "a2 a a a",      "a a11 a1 a a",
      "a a a a1 a11",  "x1 x x1 x",     "b1 b b2 b b", "a10 a a a a a", "= = 1 = 11",
      "1 1 11 1",      "a a a a a a a a a a a a1 a10 a a",
  };
  for (const char* text : cases) {
    std::vector<std::string> pieces = words(text);
    for (std::string& piece : pieces) {
      if (piece == "=") piece.clear();
    }
    // Each case alone and behind enough distinct fillers to take the path
    // for long lines.
    for (size_t fillers : {0, 40}) {
      SCOPED_TRACE(std::string(text) + " behind " + std::to_string(fillers) + " fillers");
      std::vector<std::string> line;
      // No piece in the table starts with f, so the fillers lengthen the line without changing the
      // expected suffixes.
      for (size_t i = 0; i < fillers; ++i) line.push_back("f" + std::to_string(i));
      line.insert(line.end(), pieces.begin(), pieces.end());
      std::vector<std::string> written = line;
      for (std::string& piece : written) piece += "=v";
      EXPECT_EQ(scanned_names(line), split_names(written));
    }
  }
}

TEST(ResultLineTest, ThousandsOfRepeatedOrDistinctNames) {
  std::vector<std::string> repeated(4000, "a");
  std::vector<std::string> names = split_names(repeated);
  ASSERT_EQ(4000u, names.size());
  EXPECT_EQ("a", names[0]);
  // ASSERT stops at the first wrong name instead of reporting thousands.
  for (size_t i = 1; i < names.size(); ++i) ASSERT_EQ("a" + std::to_string(i), names[i]);

  // Every second piece already carries a suffix that a repeat wants.
  std::vector<std::string> suffixed;
  // The pieces run a, a0, a, a1, a, a2: the second a takes a1, so the written a1 becomes a11.
  for (int i = 0; i < 150; ++i) suffixed.insert(suffixed.end(), {"a", "a" + std::to_string(i)});
  EXPECT_EQ(scanned_names(suffixed), split_names(suffixed));

  std::vector<std::string> distinct;
  for (int i = 0; i < 50000; ++i) distinct.push_back("k" + std::to_string(i));
  EXPECT_EQ(distinct, split_names(distinct));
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
