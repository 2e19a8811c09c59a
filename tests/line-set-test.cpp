#include "line-set.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Appends text to lines and adds it, as the importer does.
bool append_and_add(std::vector<std::string>& lines, LineSet& set, const std::string& text) {
  lines.push_back(text);
  return set.add(lines.size() - 1);
}

TEST(LineSetTest, TellsRepeatsOnlyOfEqualLines) {
  std::vector<std::string> lines;
  LineSet set(&lines);
  const struct {
    std::string text;
    bool is_new;
  } cases[] = {
      {"RESULT a=1", true},
      {"RESULT a=1", false},
      {"RESULT  a=1", true},  // byte for byte: one more blank is another line
      {"RESULT a=1 ", true},
      {"", true},
      {"", false},
      {std::string("a\0b", 3), true},  // a NUL inside does not end the line
      {std::string("a\0c", 3), true},
      {std::string("a\0b", 3), false},
      {"RESULT a=1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.is_new, append_and_add(lines, set, c.text)) << c.text;
}

// Many short lines (stored inside their strings, so they move whenever the
// vector grows) through several doublings of the table, against std::set.
TEST(LineSetTest, AgreesWithAnOrderedSetOverManyLines) {
  std::vector<std::string> lines;
  LineSet set(&lines);
  std::set<std::string> reference;
  for (int i = 0; i < 200000; ++i) {
    std::string text = std::to_string((i * 7919) % 50021);
    EXPECT_EQ(reference.insert(text).second, append_and_add(lines, set, text)) << i;
  }
  EXPECT_EQ(50021u, reference.size());
}

TEST(LineSetTest, ClearForgetsEveryLine) {
  std::vector<std::string> lines;
  LineSet set(&lines);
  EXPECT_TRUE(append_and_add(lines, set, "x"));
  set.clear();
  EXPECT_TRUE(set.add(0));
  EXPECT_FALSE(append_and_add(lines, set, "x"));
}

}  // namespace
