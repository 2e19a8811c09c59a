// The directive scan shared by the LaTeX ('%') and gnuplot ('#') processors:
// how directive comment lines and their continuation lines are read, how a
// directive is split into keyword and argument, the RANGE switch that -R
// names control, the echo on stderr, and the handlers of the keywords that
// both processors carry out alike (SQL, IMPORT-DATA).
//
// A directive's first line has `indent` blanks (space or tab, each one
// counts), then the comment mark, then its text:
//   "% text"    one line;
//   "%% text"   continued by the following lines of exactly `indent`
//               blanks and "%%" (the text after "%%" is appended);
//   "%%% text"  continued by the following lines of exactly `indent`
//               blanks and "%" (the text after that first "%" is appended).
// Continuation texts are appended without a separator; the joined text
// loses its leading and trailing spaces (tabs stay).
#ifndef DOCWEAVE_DIRECTIVE_SCAN_H_
#define DOCWEAVE_DIRECTIVE_SCAN_H_

#include <functional>
#include <string>
#include <vector>

class LineBuffer;

// What tells one processor's directives from the other's.
struct CommentStyle {
  char mark;                   // '%' or '#'
  const char* echo_separator;  // written between line number and text
};

extern const CommentStyle kLatexComments;    // '%', " % "
extern const CommentStyle kGnuplotComments;  // '#', "# "

struct Directive {
  // Index of the line after the directive's last line: where a handler's
  // generated lines begin, and the 1-based number of the last line.
  unsigned line = 0;
  // Blanks in front of the first line's mark; generated lines get this
  // many spaces.
  int indent = 0;
  std::string text;     // joined and trimmed
  std::string keyword;  // leading run of A-Z, '-' and '_' of text
  // text after the keyword and the one character that follows it; empty
  // when nothing follows the keyword.
  std::string argument;
};

// True when the character may stand in a keyword: 'A'-'Z', '-', '_'.
bool is_keyword_char(char c);
// Leading run of keyword characters; empty when text starts otherwise.
std::string directive_keyword(const std::string& text);
// text from the second character after keyword on, or empty.
std::string directive_argument(const std::string& text, const std::string& keyword);

// Reads the directive that starts at line p.  Returns false, leaving
// *directive unspecified, when line p's first non-blank character is not
// the style's mark.
bool read_directive(const LineBuffer& buffer, int p, const CommentStyle& style,
                    Directive* directive);

// Writes "<line><separator><text>\n" to stderr and flushes.  The
// passwords of the connection strings of a CONNECT or IMPORT-DATA text are
// masked (mask_specification_secrets in connection.h).
void echo_directive(const Directive& directive, const CommentStyle& style);

// Writes "? maybe unknown keyword <keyword>\n" to stderr when the keyword
// has more than 3 characters and does not begin with '-'.
void report_unknown_keyword(const std::string& keyword);

// The on/off switch of one document's scan.  It starts on when no -R name
// is selected.  Any RANGE BEGIN of a selected name turns it on, any RANGE
// END of a selected name turns it off; ranges do not nest.
class RangeSwitch {
 public:
  RangeSwitch();
  bool active() const { return active_; }
  // Carries out a RANGE directive (its keyword is "RANGE"): echoes it when
  // it switches, reports an unknown range word, ignores a missing word or
  // name.
  void handle(const Directive& directive, const CommentStyle& style);

 private:
  bool active_;
};

// Called for every directive of an active scan whose keyword is not RANGE.
// Returns false to stop the scan.
typedef std::function<bool(const Directive&)> DirectiveDispatch;

// Scans the whole buffer from its first line, re-reading its size before
// every line, so that the lines a handler writes after its directive are
// scanned too.  Returns true when dispatch stopped the scan.
bool scan_directives(LineBuffer& buffer, const CommentStyle& style,
                     const DirectiveDispatch& dispatch);

// Runs the statement on global_connection, drops the result and logs
// "SQL command successful.".
void run_sql_directive(const std::string& statement);

// Cuts text at runs of space, tab, CR and LF; no empty pieces, no quoting.
std::vector<std::string> split_import_arguments(const std::string& text);

// Runs the importer for a temporary table on the split of the whole
// directive text (keyword included, standing as the program name) and
// returns its result.  Its exceptions pass on.
int run_import_data(const std::string& text);

// The group names of a MULTIPLOT list such as "algo, size": the pieces
// between commas, trimmed of spaces; inner and leading empty pieces count,
// a comma at the very end adds none.
std::vector<std::string> split_multiplot_groups(const std::string& list);

// Where a handler's block from an earlier run ends.  The blocks come in two
// kinds, and the handlers of one kind share the search but not the rule
// for their lines:
// - Closed by an end line (TEXTTABLE, TABULAR, TABTABLE): the first comment
//   line from the block's first line on decides, whatever stands before
//   it.  TEXTTABLE's end line is one whose text after the mark, trimmed of
//   spaces, begins with "END TEXTTABLE" ("%END TEXTTABLE" and "%  END
//   TEXTTABLEx" count, "%<tab>END TEXTTABLE" does not); TABULAR's and
//   TABTABLE's must read "% END <name> " after its blanks: the mark, one
//   space, END, one space, the name and one space.
// - A run of generated lines without an end line (DEFMACRO's \def lines,
//   MACRO's "<name> = <value>" lines): the block ends before the first line
//   that is not of its kind.
// The plot handlers match their own line patterns right after the
// directive.

// The closed kind.  From line on, lines that are no comment lines of mark
// (is_comment_line) are passed over; the first one that is decides: when
// is_end_line accepts it, returns the index after it, else line (the new
// block is inserted).  The end of the buffer before any comment line also
// returns line.
int find_closed_block_end(const LineBuffer& buffer, int line, char mark,
                          const std::function<bool(const std::string&)>& is_end_line);

// find_closed_block_end with TEXTTABLE's rule: the end line's text after
// the mark, trimmed of spaces, begins with end_word.
int find_block_end(const LineBuffer& buffer, int line, char mark, const std::string& end_word);

// The run kind: the index of the first line from line on for which belongs
// is false, or the number of lines when there is none.
int find_run_end(const LineBuffer& buffer, int line,
                 const std::function<bool(const std::string&)>& belongs);

#endif  // DOCWEAVE_DIRECTIVE_SCAN_H_
