/*
 * Tests the driver from single helpers up to a complete driver_main call. Most stream tests go
 * through process, which feeds text to process_stream and captures its log, and they check the
 * lines, the line-end style or the error that comes back. ProcessStreamTest moves the whole
 * process into a scratch directory and returns afterwards, because generated files land relative
 * to the working directory. Settings such as forced_file_type, selected_ranges and
 * global_verbosity are globals shared by the tests, so those that change them must put them back.
 */
#include "driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "check-diff.h"
#include "scratch-dir.h"
#include "connection.h"

namespace {

using Lines = std::vector<std::string>;

// The comparison is case-sensitive, an empty suffix fits any text, and a suffix longer than the
// text gives false instead of reading before its start.
TEST(Driver, EndsWith) {
  struct Row {
    const char* text;
    const char* suffix;
    bool expected;
  };
  const Row rows[] = {
      {"a.tex", ".tex", true}, {"a.TEX", ".tex", false}, {"tex", ".tex", false},
      {".tex", ".tex", true},  {"", "", true},           {"x", "", true},
      {"a.texx", ".tex", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.expected, ends_with(row.text, row.suffix)) << row.text << " " << row.suffix;
  }
}

// Runs process_stream on text, keeping what it logs out of the test output.
LineBuffer process(const std::string& name, const std::string& text, std::string* log = nullptr) {
  std::istringstream in(text);
  // GoogleTest allows one stderr capture at a time, so both the normal path and the catch block
  // must end this one; otherwise the next capture would abort the run.
  testing::internal::CaptureStderr();
  try {
    LineBuffer buffer = process_stream(name, in);
    std::string captured = testing::internal::GetCapturedStderr();
    // Set on success alone. When process_stream throws, the captured text is dropped and the
    // caller's string stays as it was.
    if (log != nullptr) *log = captured;
    return buffer;
  } catch (...) {
    testing::internal::GetCapturedStderr();
    throw;
  }
}

// The gnuplot processor writes a data file beside its document, so the
// processing tests run in a directory of their own.
class ProcessStreamTest : public ::testing::Test {
 protected:
  // getcwd with a null buffer allocates the result with malloc, hence the copy into old_cwd
  // followed by free.
  void SetUp() override {
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(nullptr, cwd);
    old_cwd = cwd;
    std::free(cwd);
    ASSERT_EQ(0, chdir(scratch.path.c_str()));
  }
  // Runs before the members are destroyed, so the process has left the scratch directory by the
  // time scratch goes away.
  void TearDown() override {
    ASSERT_EQ(0, chdir(old_cwd.c_str()));
    forced_file_type.clear();
  }
  ScratchDir scratch{"driver-test"};
  std::string old_cwd;
};

// The first line end decides crlf for the whole document: "a\nb\r\n" counts as LF although its
// second line ends in CRLF. That single CR is still removed from "b".
TEST_F(ProcessStreamTest, ReadsLinesAndTheirLineEndStyle) {
  struct Row {
    const char* text;
    Lines lines;
    bool crlf;
  };
  const Row rows[] = {
      {"", {}, false},
      {"a\nb\n", {"a", "b"}, false},
      {"a\nb", {"a", "b"}, false},
      {"a\r\nb\r\n", {"a", "b"}, true},
      {"a\r\nb", {"a", "b"}, true},
      {"a\nb\r\n", {"a", "b"}, false},
      {"\n\n", {"", ""}, false},
      {"\r\n", {""}, true},
      {"only\r", {"only"}, false},
      // Several CRs before an LF: the line's own text in an LF document, one
      // of them the line end in a CRLF document.
      {"a\nb\r\r\n", {"a", "b\r\r"}, false},
      {"\n\n\r\r\r", {"", "", "\r\r\r"}, false},
      {"a\r\nb\r\r\n", {"a", "b\r"}, true},
  };
  for (const Row& row : rows) {
    LineBuffer buffer = process("doc.tex", row.text);
    EXPECT_EQ(row.lines, buffer.lines) << row.text;
    EXPECT_EQ(row.crlf, buffer.crlf) << row.text;
  }
}

// Compares the first output with the second, not with the input, since a first run may even out
// mixed line ends. After that, processing a document again must not change it.
TEST_F(ProcessStreamTest, LineEndsSurviveReruns) {
  auto rerun = [this](const std::string& text) {
    std::ostringstream out;
    process("doc.tex", text).write(out);
    return out.str();
  };
  for (const char* text : {"\n\n\r\r\r", "a\nb\r\r\n", "a\r\nb\r\r\r\n", "a\nb\r\n"}) {
    const std::string first = rerun(text);
    EXPECT_EQ(first, rerun(first)) << text;
  }
}

TEST_F(ProcessStreamTest, ChoosesTheFileType) {
  const char* known[] = {"a.tex", "a.latex", "a.ltx", "a.gp", "a.gpi",
                         "a.gnu", "a.plt",   "a.plot", "a.gnuplot", "dir.d/x.tex"};
  for (const char* name : known) {
    std::string log;
    EXPECT_EQ(Lines{"x"}, process(name, "x\n", &log).lines) << name;
    std::string finished = std::string("--- Finished processing ") + name + " successfully.\n";
    // Other messages may come before the success line, so the end of the log is tested, not the
    // whole of it.
    EXPECT_TRUE(ends_with(log, finished)) << log;
  }
  const char* unknown[] = {"a.TEX", "a.txt", "stdin", "tex", "a.tex.bak"};
  for (const char* name : unknown) {
    try {
      process(name, "x\n");
      // ADD_FAILURE records the failure without throwing, so the loop carries on with the next
      // name.
      ADD_FAILURE() << name << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string("--- Error processing ") + name + " : unknown file type, use -f <type>!",
                e.what());
    }
  }

  // A forced type overrides the extension and makes names such as "stdin" acceptable, which were
  // refused above. It must match exactly: "LaTeX" is rejected even for a.tex.
  forced_file_type = "latex";
  EXPECT_NO_THROW(process("a.gp", "x\n"));
  EXPECT_NO_THROW(process("stdin", "x\n"));
  forced_file_type = "gnuplot";
  EXPECT_NO_THROW(process("a.txt", "x\n"));
  forced_file_type = "LaTeX";
  EXPECT_THROW(process("a.tex", "x\n"), std::runtime_error);
  forced_file_type.clear();
}

// A read that fails is no end of the document: the shortened text would
// otherwise be written back over it.
TEST_F(ProcessStreamTest, ReportsReadErrors) {
  // On Linux a directory opens for reading without complaint and fails at the first read, which
  // gives a read error without special hardware or permissions.
  std::ifstream directory("/tmp", std::ios::binary);
  ASSERT_TRUE(directory.is_open());
  testing::internal::CaptureStderr();
  try {
    // Called directly because process would discard the log on a throw, and the check below needs
    // it to be empty.
    process_stream("tmp.tex", directory);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string("Error reading tmp.tex: Is a directory"), e.what());
  }
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

// Every option lands in its setting: -v counts, -R collects (duplicates
// kept), the last -f wins.  Whether the run then connects does not matter.
TEST_F(ProcessStreamTest, DriverOptionsSetTheSharedSettings) {
  std::ofstream("doc.tex") << "x\n";
  // Mixes "-R b" style options with the "-R=b" form and puts some after the document name, so
  // parsing must not stop at the first plain argument.
  std::vector<std::string> args = {"p", "-R", "a", "-v", "-R=b", "doc.tex", "-v", "-R", "a",
                                   "-f", "gnuplot", "-f", "latex", "-o=out.txt", "-D", "sqlite:"};
  std::vector<std::vector<char>> storage;
  // argv needs writable, terminated strings; the + 1 copies the terminating NUL along with the
  // text.
  for (const std::string& a : args) storage.emplace_back(a.c_str(), a.c_str() + a.size() + 1);
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());

  // The setting is global and -v adds to it, so the check is relative: two -v options must raise
  // it by 2 from wherever it stood.
  int verbosity = global_verbosity;
  selected_ranges.clear();
  testing::internal::CaptureStderr();
  try {
    // Passes with a return of 0 or with the connection error below; another message or exception
    // type fails the test.
    EXPECT_EQ(0, driver_main(static_cast<int>(argv.size()), argv.data()));
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("Fatal: could not connect to a SQL database", e.what());
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(verbosity + 2, global_verbosity);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "a"}), selected_ranges);
  EXPECT_EQ("latex", forced_file_type);
  EXPECT_FALSE(check_output);
  global_verbosity = verbosity;
  selected_ranges.clear();
}

// Lines are compared by position, numbered from 0, with A for the processed text and B for the
// expected one. The shorter side counts as empty lines: in the third row index 1 and 3 differ,
// while index 2 is empty on both sides and is not listed. In the CRLF row the CR makes the lines
// differ but is left out of the listing, so A and B look the same.
TEST(Driver, LineDifferences) {
  struct Row {
    const char* processed;
    const char* expected;
    const char* listing;
  };
  const Row rows[] = {
      {"a\nb\nc\n", "a\nb\nC\n", "A#2#c\nB#2#C\n"},
      {"a\nb\n", "a\n", "A#1#b\nB#1#\n"},
      {"a\n", "a\nb\n\nd\n", "A#1#\nB#1#b\nA#3#\nB#3#d\n"},
      // The expected file's unterminated last line is read beside a
      // delivered line, but ends the walk when it stands alone.
      {"a\nb\n", "a\nx", "A#1#b\nB#1#x\n"},
      {"a\n", "a\nx", ""},
      {"a\r\nb\r\n", "a\nb\n", "A#0#a\nB#0#a\nA#1#b\nB#1#b\n"},
      {"", "", ""},
  };
  for (const Row& row : rows) {
    std::ostringstream out;
    write_line_differences(row.processed, row.expected, out);
    EXPECT_EQ(row.listing, out.str()) << row.processed << "|" << row.expected;
  }
}

}  // namespace
