/*
 * Runs OptionParser over whole command lines and compares what it reports with expected
 * transcripts. Argv builds a writable argument vector, transcript drives next_option until it
 * returns false and writes options, errors and left-over arguments into one string, and the table
 * tests compare that string for many flag combinations. The remaining tests call the parser
 * directly, to check table lookup, the changes made inside the argument vector, and long command
 * lines.
 */
#include "option-parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver-option-table.h"

namespace {

// The id -1 ends the table, not a null text: entry 8 has no text, yet "-q" and "-o" behind it are
// still found. "-alpha" and "-alps" share the prefix "-alp" to provoke ambiguity.
// FindOptionResults expects fixed positions, so inserting or moving an entry changes its numbers.
const OptionSpec kMixedTable[] = {
    {1, "-v", OPTARG_NONE},     {2, "-n", OPTARG_COMBINED}, {3, "-p", OPTARG_OPTIONAL},
    {4, "-alpha", OPTARG_NONE}, {5, "-alps", OPTARG_NONE},  {6, "--all", OPTARG_NONE},
    {7, "import", OPTARG_NONE}, {8, nullptr, OPTARG_NONE},  {9, "-q", OPTARG_PASSTHROUGH},
    {10, "-o", OPTARG_SEPARATE}, {-1, nullptr, OPTARG_NONE},
};

// Writable copies of the arguments, with "p" as program name.
struct Argv {
  // The program name takes slot 0, so args[k] lies in storage[k + 1]. No null pointer closes the
  // vector; argc() is its only bound.
  explicit Argv(const std::vector<std::string>& args) {
    storage.push_back({'p', '\0'});
    for (const std::string& a : args) {
      storage.emplace_back(a.begin(), a.end());
      storage.back().push_back('\0');
    }
    // These addresses point into storage, which must stay unchanged while the parser runs. The
    // parser reorders pointers, while storage keeps the original order.
    for (auto& s : storage) pointers.push_back(s.data());
  }
  int argc() const { return static_cast<int>(pointers.size()); }
  std::vector<std::vector<char>> storage;
  std::vector<char*> pointers;
};

// Runs the parser to its end and describes what it reported: each option
// as its text (with "(arg)" when it has one), each error as "E<code>:<text>",
// then " | " and the non-options in the order the parser left them.
std::string transcript(const OptionSpec* table, int flags, const std::vector<std::string>& args) {
  Argv argv(args);
  OptionParser parser(argv.argc(), argv.pointers.data(), table, flags);
  std::string out;
  // next_option also returns true for an error, so last_error has to be read before the option
  // fields are used.
  while (parser.next_option()) {
    if (!out.empty()) out += " ";
    if (parser.last_error != OPTERR_NONE) {
      out += "E" + std::to_string(parser.last_error) + ":" + parser.option_text;
      continue;
    }
    out += parser.option_text;
    // A null argument means none was given; an empty one is still written, so "-o=" gives "-o()".
    if (parser.option_arg != nullptr) out += std::string("(") + parser.option_arg + ")";
  }
  out += " |";
  // By now the parser has moved the non-options to the end, starting at arg_end. They are read
  // through pointers because storage does not show the new order.
  for (int i = parser.arg_end; i < argv.argc(); ++i) out += std::string(" ") + argv.pointers[i];
  return out;
}

struct Case {
  int flags;
  std::vector<std::string> args;
  const char* expected;
};

// With slashes allowed, "/tmp/x" after "-o" counts as an option itself: "-o" reports error -6 and
// "-tmp/x" follows as unknown. A lone "/" and "/-x" do not look like options and serve as
// arguments. Only the first "=" splits, so "-o=a=b" yields "a=b".
TEST(OptionParser, DriverTableCommandLines) {
  const int slash = 0;
  const int no_slash = OPTFLAG_NO_SLASH;
  const Case cases[] = {
      {slash, {}, " |"},
      {slash, {"x.tex", "-v", "y.tex"}, "-v | x.tex y.tex"},
      {slash, {"-o", "out.txt", "a.tex"}, "-o(out.txt) | a.tex"},
      {slash, {"a", "b", "-v", "c", "-R", "r", "d", "-R=s", "e"}, "-v -R(r) -R(s) | a b c d e"},
      {slash, {"-o=out.txt"}, "-o(out.txt) |"},
      {slash, {"-o="}, "-o() |"},
      {slash, {"-o=a=b"}, "-o(a=b) |"},
      {slash, {"-o", "-"}, "E-6:-o E-1:- |"},
      {slash, {"-o", "-v"}, "E-6:-o -v |"},
      {slash, {"-o", "/tmp/x"}, "E-6:-o E-1:-tmp/x |"},
      {slash, {"-o", "/"}, "-o(/) |"},
      {slash, {"-o", "/-x"}, "-o(/-x) |"},
      {slash, {"-o"}, "E-5:-o |"},
      {slash, {"x", "-o"}, "E-5:-o | x"},
      {slash, {"-v=1"}, "E-3:-v |"},
      {slash, {"-x"}, "E-1:-x |"},
      {slash, {"-"}, "E-1:- |"},
      {slash, {"--"}, "E-1:-- |"},
      {slash, {"--word"}, "E-1:--word |"},
      {slash, {"--v"}, "E-1:--v |"},
      {slash, {"-xyz=1"}, "E-1:-xyz |"},
      {slash, {"-xyz"}, "E-1:-xyz |"},
      {slash, {"/v"}, "-v |"},
      {slash, {"/q"}, "E-1:-q |"},
      {slash, {"/-q", "/"}, " | /-q /"},
      {slash, {"-V"}, "E-1:-V |"},
      {slash, {"a=b", "-v"}, "-v | a=b"},
      // Absolute paths are documents and arguments when "/" is no option.
      {no_slash, {"/home/me/r.tex", "-o", "/tmp/out.tex"}, "-o(/tmp/out.tex) | /home/me/r.tex"},
      {no_slash, {"/v"}, " | /v"},
      {no_slash, {"-o", "-"}, "E-6:-o E-1:- |"},
      {no_slash, {"-o=-"}, "-o(-) |"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(c.expected, transcript(kDriverTable, c.flags, c.args)) << "args: " << joined;
  }
}

// An abbreviation must fit one entry: "-alph" can only be "-alpha", but "-alp" also fits "-alps"
// and gives error -2. In a clump, an option that takes an argument uses up the rest, so "-vn5"
// reads as "-v" and "-n" with "5", and "-n5v" as "-n" with "5v".
TEST(OptionParser, FlagVariants) {
  const Case cases[] = {
      {0, {"-alp"}, "E-2:-alp |"},
      {0, {"-alph"}, "-alpha |"},
      {0, {"-alps"}, "-alps |"},
      {0, {"-al"}, "E-2:-al |"},
      {OPTFLAG_EXACT, {"-alph"}, "E-1:-alph |"},
      {0, {"--al", "--all"}, "--all --all |"},
      {0, {"-all"}, "E-1:-all |"},
      {0, {"imp", "-import"}, "import E-1:-import |"},
      {0, {"IMPORT"}, " | IMPORT"},
      {OPTFLAG_NOCASE_BARE, {"IMPORT"}, "import |"},
      {OPTFLAG_NOCASE_SHORT, {"-V", "-ALPHA"}, "-v E-1:-ALPHA |"},
      {OPTFLAG_NOCASE_LONG, {"-V", "-ALPHA"}, "E-1:-V -alpha |"},
      {0, {"-n=5", "-n", "-p", "-p=", "-q"}, "-n(5) E-5:-n -p -p() -q |"},
      {OPTFLAG_STRICT_ARG, {"-o=x"}, "E-4:-o |"},
      {OPTFLAG_LENIENT, {"-x", "-o", "-v", "-y=1", "--"}, "-o(-v) | -x -y=1 --"},
      {OPTFLAG_LENIENT | OPTFLAG_CLUMP, {"-vxv"}, "-v -v |"},
      {OPTFLAG_ATTACHED_ARG, {"-n5", "-pabc", "-vx"}, "-n(5) -p(abc) E-1:-vx |"},
      {OPTFLAG_CLUMP, {"a", "-vv", "b"}, "-v -v | a b"},
      {OPTFLAG_CLUMP, {"-vxv"}, "-v E-1:-x -v |"},
      {OPTFLAG_CLUMP, {"-vn5", "-vn"}, "-v -n(5) -v E-5:-n |"},
      {OPTFLAG_CLUMP, {"-vo", "x"}, "-v E-5:-o | x"},
      {OPTFLAG_CLUMP | OPTFLAG_ATTACHED_ARG, {"-n5v", "-vn5"}, "-n(5v) -v -n(5) |"},
      // Two dashes start no clump and carry no attached argument.
      {OPTFLAG_CLUMP, {"--vv"}, "E-1:--vv |"},
      {OPTFLAG_CLUMP | OPTFLAG_LENIENT, {"--vv", "--n5"}, " | --vv --n5"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(c.expected, transcript(kMixedTable, c.flags, c.args))
        << "flags " << c.flags << " args: " << joined;
  }
}

// find_option returns the position in the table, not the id: "-alpha" has id 4 but stands at index
// 3. Failures come back as error codes instead.
TEST(OptionParser, FindOptionResults) {
  Argv argv({});
  OptionParser parser(argv.argc(), argv.pointers.data(), kMixedTable, 0);
  EXPECT_EQ(3, parser.find_option("-alpha"));
  EXPECT_EQ(4, parser.find_option("-alps"));
  EXPECT_EQ(OPTERR_AMBIGUOUS, parser.find_option("-alp"));
  EXPECT_EQ(OPTERR_UNKNOWN, parser.find_option("-"));
  EXPECT_EQ(OPTERR_UNKNOWN, parser.find_option(""));
  EXPECT_EQ(6, parser.find_option("import"));

  // The first entry already has id -1, so the table counts as empty although its text would match.
  const OptionSpec empty[] = {{-1, "-v", OPTARG_NONE}};
  OptionParser none(argv.argc(), argv.pointers.data(), empty, 0);
  EXPECT_EQ(OPTERR_UNKNOWN, none.find_option("-v"));
}

TEST(OptionParser, ReportsIdsAndEditsTheVectorInPlace) {
  Argv argv({"/v", "doc", "/x=1", "-o=out"});
  OptionParser parser(argv.argc(), argv.pointers.data(), kDriverTable, 0);
  ASSERT_TRUE(parser.next_option());
  EXPECT_EQ(1, parser.option_id);
  EXPECT_STREQ("-v", argv.storage[1].data());  // the slash became a dash
  ASSERT_TRUE(parser.next_option());
  EXPECT_EQ(OPTERR_UNKNOWN, parser.last_error);
  // An unknown option has no table entry to take an id from, so the id is -1. Its text is cut at
  // the "=", and "/x=1" reads "-x".
  EXPECT_EQ(-1, parser.option_id);
  EXPECT_STREQ("-x", parser.option_text);
  ASSERT_TRUE(parser.next_option());
  EXPECT_EQ(3, parser.option_id);
  // Offset 3 skips "-o=", so the argument is the tail of the caller's own string and lives only as
  // long as that.
  EXPECT_EQ(argv.storage[4].data() + 3, parser.option_arg);  // points into argv
  EXPECT_FALSE(parser.next_option());
  // A further call after the end must keep returning false and leave the result as it was.
  EXPECT_FALSE(parser.next_option());
  // The order is now p, -v, -x, -o=out, doc, which puts the only non-option at index 4.
  EXPECT_EQ(4, parser.arg_end);
  EXPECT_STREQ("doc", argv.pointers[4]);
  EXPECT_STREQ("p", argv.pointers[0]);
}

// Many more non-options than the parser's reorder room, with no buffer from
// the caller: the order survives and nothing is written out of bounds.
TEST(OptionParser, LongCommandLinesWithoutCallerBuffer) {
  std::vector<std::string> args;
  std::string expected_options;
  std::string expected_rest;
  for (int i = 0; i < 150; ++i) {
    args.push_back("doc" + std::to_string(i));
    expected_rest += " doc" + std::to_string(i);
  }
  args.push_back("-v");
  for (int i = 150; i < 300; ++i) {
    args.push_back("doc" + std::to_string(i));
    expected_rest += " doc" + std::to_string(i);
    // True for 150, 200 and 250, so three options with arguments stand among the documents and
    // each has to move ahead of all those before it.
    if (i % 50 == 0) args.push_back("-R=r" + std::to_string(i));
  }
  args.push_back("-C");
  EXPECT_EQ("-v -R(r150) -R(r200) -R(r250) -C |" + expected_rest,
            transcript(kDriverTable, 0, args));
}

}  // namespace
