/*
 * Checks line edits in two ways: LineBuffer gets hand-written edits whose resulting lines and
 * stderr messages are listed, and LineStore gets random edits that are repeated on a plain vector
 * and compared after each step. Line ranges are half-open and count from zero. Tests that edit a
 * LineBuffer capture stderr, because its edits log there.
 */
#include "line-buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

LineBuffer numbered(int count) {
  LineBuffer buffer;
  for (int i = 0; i < count; ++i) buffer.lines.push_back("l" + std::to_string(i));
  return buffer;
}

TEST(LineBuffer, ReplaceTextCutsIndentsAndLogs) {
  struct Row {
    int begin, end, indent;
    const char* text;
    Lines expected;
    const char* log;
  };
  // A line end closes a line and does not open another, so "\n" is one empty line and "" none;
  // text after the last line end still counts as a line. Equal begin and end insert before that
  // line, 6 being the end of the buffer, and even an edit that changes nothing is logged.
  const Row rows[] = {
      {3, 3, 2, "a\nb\n", {"l0", "l1", "l2", "  a", "  b", "l3", "l4", "l5"},
       "Inserting TT at line 3\n"},
      {3, 5, 0, "", {"l0", "l1", "l2", "l5"}, "Replace lines [3,5) with TT\n"},
      {0, 1, 1, "x\n\ny", {" x", " ", " y", "l1", "l2", "l3", "l4", "l5"},
       "Replace lines [0,1) with TT\n"},
      {6, 6, 3, "\n", {"l0", "l1", "l2", "l3", "l4", "l5", "   "}, "Inserting TT at line 6\n"},
      {0, 6, 0, "only", {"only"}, "Replace lines [0,6) with TT\n"},
      {2, 2, 0, "", {"l0", "l1", "l2", "l3", "l4", "l5"}, "Inserting TT at line 2\n"},
  };
  for (const Row& row : rows) {
    LineBuffer buffer = numbered(6);
    // gtest allows one stderr capture at a time, so this one has to be read before the next row
    // starts its own.
    testing::internal::CaptureStderr();
    buffer.replace_text(row.begin, row.end, row.indent, row.text, "TT");
    EXPECT_EQ(row.log, testing::internal::GetCapturedStderr()) << row.text;
    EXPECT_EQ(row.expected, buffer.lines) << row.text;
  }
}

TEST(LineBuffer, ReplaceIndentedAndReplaceLines) {
  LineBuffer buffer = numbered(3);
  testing::internal::CaptureStderr();
  // The indent is added to empty lines too. Each range refers to the buffer as the earlier edits
  // left it: l2, first at 2, stands at 4 when the last call removes it.
  buffer.replace_indented(1, 2, 4, {"a", ""}, "DEFMACRO");
  buffer.replace_indented(0, 0, 0, {" keep"}, "X");
  buffer.replace_lines(4, 5, {}, "Y");
  EXPECT_EQ(
      "Replace lines [1,2) with DEFMACRO\nInserting X at line 0\nReplace lines [4,5) with Y\n",
      testing::internal::GetCapturedStderr());
  EXPECT_EQ((Lines{" keep", "l0", "    a", "    "}), buffer.lines);
}

// Callers never pass such ranges; the buffer stays intact and in bounds.
TEST(LineBuffer, RangesOutsideTheBufferStayInBounds) {
  LineBuffer buffer = numbered(2);
  testing::internal::CaptureStderr();
  // No line is removed: 5 is past the end and appends x, -3 counts as 0 and puts y first, and an
  // end before its begin leaves an insertion of w at 1.
  buffer.replace_lines(5, 9, {"x"}, "Z");
  buffer.replace_lines(-3, -1, {"y"}, "Z");
  buffer.replace_lines(1, 0, {"w"}, "Z");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ((Lines{"y", "w", "l0", "l1", "x"}), buffer.lines);
}

// Edits anywhere, in any order, against a plain vector doing the same: the
// gap must never lose, duplicate or reorder a line, wherever it stands.
TEST(LineStore, RandomEditsMatchAVector) {
  // The C++ standard fixes the numbers mt19937 gives for a seed, so a reported trial and edit can
  // be repeated.
  std::mt19937 random(14);
  for (int trial = 0; trial < 300; ++trial) {
    LineStore store;
    Lines model;
    const int count = static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) {
      // Long and short lines: moving a short string copies it, a long one
      // hands over its memory.
      std::string line = "l" + std::to_string(i) + std::string(random() % 30, 'x');
      store.push_back(line);
      model.push_back(line);
    }
    for (int edit = 0; edit < 20; ++edit) {
      // The + 1 lets an edit begin at the end and avoids a modulo by zero on an empty store. With
      // five lines and begin 3, end falls in 3 to 5.
      const size_t begin = random() % (model.size() + 1);
      const size_t end = begin + random() % (model.size() - begin + 1);
      Lines new_lines;
      for (size_t i = random() % 8; i > 0; --i) {
        new_lines.push_back("n" + std::to_string(edit) + "." + std::to_string(i) +
                            std::string(random() % 30, 'y'));
      }
      model.erase(model.begin() + begin, model.begin() + end);
      model.insert(model.begin() + begin, new_lines.begin(), new_lines.end());
      // This comes last because the move leaves new_lines in an unspecified state, and the model
      // needs its strings.
      store.replace(begin, end, std::move(new_lines));
      ASSERT_EQ(model, store.to_vector()) << "trial " << trial << ", edit " << edit;
      ASSERT_EQ(model.size(), store.size());
      // Reading by index has to step over the gap just as to_vector does.
      for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(model[i], store[i]);
    }
    if (!model.empty()) {
      store[0] += "!";
      model[0] += "!";
    }
    store.push_back("last");
    model.push_back("last");
    ASSERT_EQ(model, store.to_vector()) << "trial " << trial;
  }
}

// Appends between edits: an append takes the vector's own growth when the
// gap is at the end (or empty) and moves the gap otherwise.
TEST(LineStore, AppendsBetweenEditsMatchAVector) {
  std::mt19937 random(41);
  for (int trial = 0; trial < 200; ++trial) {
    LineStore store;
    Lines model;
    for (int step = 0; step < 40; ++step) {
      if (random() % 2 == 0) {
        std::string line = "a" + std::to_string(step) + std::string(random() % 30, 'x');
        store.push_back(line);
        model.push_back(line);
      } else {
        const size_t begin = random() % (model.size() + 1);
        const size_t end = begin + random() % (model.size() - begin + 1);
        Lines new_lines(random() % 4, "e" + std::to_string(step) + std::string(random() % 30, 'y'));
        model.erase(model.begin() + begin, model.begin() + end);
        model.insert(model.begin() + begin, new_lines.begin(), new_lines.end());
        store.replace(begin, end, std::move(new_lines));
      }
      ASSERT_EQ(model, store.to_vector()) << "trial " << trial << ", step " << step;
    }
  }
}

// The last line gets its line end too, while a buffer without lines writes nothing at all.
TEST(LineBuffer, WriteUsesTheDocumentsLineEnd) {
  LineBuffer buffer = numbered(2);
  std::ostringstream lf;
  buffer.write(lf);
  EXPECT_EQ("l0\nl1\n", lf.str());

  buffer.crlf = true;
  std::ostringstream crlf;
  buffer.write(crlf);
  EXPECT_EQ("l0\r\nl1\r\n", crlf.str());

  std::ostringstream empty;
  LineBuffer().write(empty);
  EXPECT_EQ("", empty.str());
}

}  // namespace
