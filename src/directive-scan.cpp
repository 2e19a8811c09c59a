/*
 * Finds directives in the comment lines of a document and passes them to a processor's handler.
 * scan_directives drives the work: read_directive joins a directive's lines and splits off keyword
 * and argument, RangeSwitch takes the RANGE directives, and the rest go to the dispatch function
 * while the switch is on. The scan then resumes at directive.line. The remaining functions serve
 * the handlers: they log directives, run SQL and imports, and find where an earlier generated
 * block ends. Shared state is selected_ranges and global_connection.
 */
#include "directive-scan.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "connection.h"
#include "conninfo-mask.h"
#include "data-importer.h"
#include "line-buffer.h"
#include "line-text.h"
#include "sql-database.h"

const CommentStyle kLatexComments = {'%', " % "};
const CommentStyle kGnuplotComments = {'#', "# "};

namespace {

size_t count_blanks(const std::string& line) {
  size_t n = 0;
  while (n < line.size() && is_blank(line[n])) ++n;
  return n;
}

// True when line has exactly indent blanks followed by prefix.
bool continues(const std::string& line, size_t indent, const std::string& prefix) {
  // The count is tested first: once it equals indent, indent is at most the line's length and
  // compare cannot throw. Only the prefix is compared, so with prefix "%" a line "%% x" also
  // continues the directive.
  return count_blanks(line) == indent && line.compare(indent, prefix.size(), prefix) == 0;
}

// Appends the continuation lines that follow the first line of a directive.
void read_continuations(const LineBuffer& buffer, size_t indent, const std::string& prefix,
                        Directive* directive) {
  // directive->line has two readings: the 1-based number of the last line taken and the 0-based
  // index of the next one.
  while (directive->line < static_cast<unsigned>(buffer.size())) {
    const std::string& next = buffer[directive->line];
    if (!continues(next, indent, prefix)) break;
    directive->text.append(next, indent + prefix.size(), std::string::npos);
    ++directive->line;
  }
}

bool is_selected(const std::string& name) {
  return std::find(selected_ranges.begin(), selected_ranges.end(), name) !=
         selected_ranges.end();
}

}  // namespace

bool is_keyword_char(char c) { return (c >= 'A' && c <= 'Z') || c == '-' || c == '_'; }

std::string directive_keyword(const std::string& text) {
  size_t n = 0;
  while (n < text.size() && is_keyword_char(text[n])) ++n;
  return text.substr(0, n);
}

std::string directive_argument(const std::string& text, const std::string& keyword) {
  // For "SQL SELECT 1" the argument starts at 3 + 1 = 4. For a bare "SQL" that position would lie
  // beyond the text and substr would throw, hence the early return.
  if (text.size() <= keyword.size() + 1) return std::string();
  return text.substr(keyword.size() + 1);
}

bool read_directive(const LineBuffer& buffer, int p, const CommentStyle& style,
                    Directive* directive) {
  const std::string& first = buffer[p];
  size_t indent = count_blanks(first);
  if (indent >= first.size() || first[indent] != style.mark) return false;

  const std::string single(1, style.mark);
  const std::string doubled(2, style.mark);
  directive->indent = static_cast<int>(indent);
  directive->line = static_cast<unsigned>(p) + 1;
  std::string comment = first.substr(indent + 1);
  // comment lacks the first mark, so its first two characters tell the three forms apart. The
  // lines "%%% SQL SELECT" and "% 1" join to "SQL SELECT 1": the blank after the continuation mark
  // is kept and separates the words.
  if (comment.empty() || comment[0] != style.mark) {
    directive->text = comment;
  } else if (comment.size() < 2 || comment[1] != style.mark) {
    directive->text = comment.substr(1);
    read_continuations(buffer, indent, doubled, directive);
  } else {
    directive->text = comment.substr(2);
    read_continuations(buffer, indent, single, directive);
  }
  directive->text = trim_spaces(directive->text);
  directive->keyword = directive_keyword(directive->text);
  directive->argument = directive_argument(directive->text, directive->keyword);
  return true;
}

// The database specifications that a CONNECT or IMPORT-DATA text may hand
// libpq: a CONNECT's argument; any IMPORT-DATA argument, or its part after
// "=" (as in -D=pg:...).
std::vector<std::string> shown_specifications(const Directive& directive) {
  if (directive.keyword == "CONNECT") return std::vector<std::string>(1, directive.argument);
  std::vector<std::string> specifications;
  for (const std::string& argument : split_import_arguments(directive.text)) {
    specifications.push_back(argument);
    size_t equals = argument.find('=');
    // Cut at the first "=", so "-D=pg:host=h" also yields "pg:host=h". A specification given as a
    // separate word after -D is already a piece of its own.
    if (equals != std::string::npos) specifications.push_back(argument.substr(equals + 1));
  }
  return specifications;
}

void echo_directive(const Directive& directive, const CommentStyle& style) {
  // A connection string may carry a password, in a CONNECT or in the -D of
  // an IMPORT-DATA; the log must not show it.
  const bool connects = directive.keyword == "CONNECT" || directive.keyword == "IMPORT-DATA";
  const std::string shown =
      connects ? mask_specification_secrets(directive.text, shown_specifications(directive))
               : directive.text;
  // Composed first: standard error is unbuffered, and each piece written
  // on its own would cost a write of its own.
  std::cerr << std::to_string(directive.line) + style.echo_separator + shown + "\n" << std::flush;
}

void report_unknown_keyword(const std::string& keyword) {
  // A ruler comment such as "%-----" consists of keyword characters only; the test on '-' keeps it
  // out of the log.
  if (keyword.size() > 3 && keyword[0] != '-') {
    std::cerr << "? maybe unknown keyword " << keyword << std::endl;
  }
}

// With no names selected the switch also stays on, because is_selected then rejects every name and
// handle() returns before changing it.
RangeSwitch::RangeSwitch() : active_(selected_ranges.empty()) {}

void RangeSwitch::handle(const Directive& directive, const CommentStyle& style) {
  const std::string& text = directive.text;
  // In "RANGE BEGIN fig-1" begin moves from 5 to 6 and end stops at 11, giving "BEGIN"; the name
  // is everything from index 12 on, inner spaces included.
  size_t begin = directive.keyword.size();
  while (begin < text.size() && !is_keyword_char(text[begin])) ++begin;
  size_t end = begin;
  while (end < text.size() && is_keyword_char(text[end])) ++end;
  if (begin == end) return;  // no range word: nothing to select

  const std::string word = text.substr(begin, end - begin);
  if (word != "BEGIN" && word != "END") {
    std::cerr << "? maybe unknown keywords " << directive.keyword << ' ' << word << std::endl;
    return;
  }
  size_t name_begin = text.find_first_not_of(' ', end);
  if (name_begin == std::string::npos) return;  // no name: nothing to select
  if (!is_selected(text.substr(name_begin))) return;
  echo_directive(directive, style);
  active_ = word == "BEGIN";
}

bool scan_directives(LineBuffer& buffer, const CommentStyle& style,
                     const DirectiveDispatch& dispatch) {
  RangeSwitch range;
  int p = 0;
  while (p < buffer.size()) {
    Directive directive;
    if (!read_directive(buffer, p, style, &directive)) {
      ++p;
      continue;
    }
    // Tested ahead of active(), since a switched-off scan could otherwise never be turned on
    // again.
    if (directive.keyword == "RANGE") {
      range.handle(directive, style);
    } else if (range.active() && !dispatch(directive)) {
      return true;
    }
    // Skips continuation lines, also for directives that were not dispatched. The value is at
    // least p + 1, so the loop advances.
    p = static_cast<int>(directive.line);
  }
  return false;
}

void run_sql_directive(const std::string& statement) {
  SqlQueryHandle result = global_connection->query(statement);
  std::cerr << "SQL command successful.\n" << std::flush;
}

std::vector<std::string> split_import_arguments(const std::string& text) {
  static const char kSeparators[] = " \t\r\n";
  std::vector<std::string> arguments;
  size_t begin = text.find_first_not_of(kSeparators);
  while (begin != std::string::npos) {
    size_t end = text.find_first_of(kSeparators, begin);
    // For the last piece end is npos: substr takes the rest, and the next search, starting at
    // npos, finds nothing and ends the loop.
    arguments.push_back(text.substr(begin, end == std::string::npos ? end : end - begin));
    begin = text.find_first_not_of(kSeparators, end);
  }
  return arguments;
}

int run_import_data(const std::string& text) {
  // The importer's option parser edits argv in place, so it gets writable
  // copies that outlive run().
  std::vector<std::string> arguments = split_import_arguments(text);
  std::vector<std::vector<char>> storage;
  storage.reserve(arguments.size());
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    storage.emplace_back(argument.begin(), argument.end());
    // The terminator goes in before data() is taken, because push_back may move the characters.
    storage.back().push_back('\0');
    argv.push_back(storage.back().data());
  }
  argv.push_back(nullptr);
  DataImporter importer(true);
  return importer.run(static_cast<int>(arguments.size()), argv.data());
}

std::vector<std::string> split_multiplot_groups(const std::string& list) {
  std::vector<std::string> names;
  size_t begin = 0;
  while (begin < list.size()) {
    size_t comma = list.find(',', begin);
    if (comma == std::string::npos) comma = list.size();
    names.push_back(trim_spaces(list.substr(begin, comma - begin)));
    // After the last name comma equals the size, so begin passes it and the loop ends. "a,,b"
    // gives "a", "" and "b".
    begin = comma + 1;
  }
  return names;
}

int find_closed_block_end(const LineBuffer& buffer, int line, char mark,
                          const std::function<bool(const std::string&)>& is_end_line) {
  const int count = buffer.size();
  for (int i = line; i < count; ++i) {
    if (!is_comment_line(buffer[i], mark)) continue;
    return is_end_line(buffer[i]) ? i + 1 : line;
  }
  return line;
}

int find_block_end(const LineBuffer& buffer, int line, char mark, const std::string& end_word) {
  return find_closed_block_end(buffer, line, mark, [&end_word](const std::string& text) {
    // Only lines accepted by is_comment_line arrive here, so one mark follows the blanks and + 1
    // steps over it.
    std::string comment = trim_spaces(text.substr(count_blanks(text) + 1));
    return comment.compare(0, end_word.size(), end_word) == 0;
  });
}

int find_run_end(const LineBuffer& buffer, int line,
                 const std::function<bool(const std::string&)>& belongs) {
  // When the first line does not belong, end stays at line and the block is empty.
  int end = line;
  while (end < buffer.size() && belongs(buffer[end])) ++end;
  return end;
}
