#include "line-set.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The lines a set was given, by location: the importer's inputs stand-in.
class Lines {
 public:
  Lines() : set([this](uint64_t at, std::string_view line) { return texts[at] == line; }) {}

  // Records text at the next location and adds it.
  bool add(const std::string& text) {
    texts.push_back(text);
    return set.add(text, texts.size() - 1);
  }

  std::vector<std::string> texts;
  LineSet set;
};

uint32_t same_hash(std::string_view) { return 7; }

TEST(LineSetTest, TellsRepeatsOnlyOfEqualLinesAlsoWhenAllHashesCollide) {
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
  for (bool collide : {false, true}) {
    Lines lines;
    if (collide) lines.set.set_hash(same_hash);
    for (const auto& c : cases) EXPECT_EQ(c.is_new, lines.add(c.text)) << c.text << collide;
  }
}

// Many short lines through several doublings of the table, against
// std::set; and fewer with every hash the same, so that every look-up
// compares texts along one long run of slots.
TEST(LineSetTest, AgreesWithAnOrderedSetOverManyLines) {
  for (bool collide : {false, true}) {
    Lines lines;
    if (collide) lines.set.set_hash(same_hash);
    std::set<std::string> reference;
    const int count = collide ? 3000 : 200000;
    const int distinct = collide ? 1009 : 50021;
    for (int i = 0; i < count; ++i) {
      std::string text = std::to_string((i * 7919) % distinct);
      EXPECT_EQ(reference.insert(text).second, lines.add(text)) << i;
    }
    EXPECT_EQ(static_cast<size_t>(distinct), reference.size());
  }
}

// The table's bound: at most 32 bytes per distinct line, whatever their
// number, right before and right after the table grows.
TEST(LineSetTest, HoldsAtMost32BytesPerDistinctLine) {
  Lines lines;
  for (int i = 1; i <= 100000; ++i) {
    lines.add(std::to_string(i));
    EXPECT_LE(lines.set.memory_bytes(), 32u * std::max(i, 12)) << i;
  }
}

TEST(LineSetTest, ClearForgetsEveryLine) {
  Lines lines;
  EXPECT_TRUE(lines.add("x"));
  lines.set.clear();
  EXPECT_EQ(0u, lines.set.memory_bytes());
  EXPECT_TRUE(lines.set.add("x", 0));
  EXPECT_FALSE(lines.add("x"));
}

}  // namespace
