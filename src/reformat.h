// REFORMAT clauses: how the cells of a query result are written into a
// LaTeX table or macro definition.
//
// A clause stands at the very start of a TABULAR, TABTABLE or DEFMACRO
// argument: "REFORMAT(" keys ")" and then the query.  Keys apply to the whole
// table, or, inside "col <numbers> (<keys>)" and "row <numbers> (<keys>)"
// groups, to the listed 0-based result columns and rows.
//
// Every parse failure is a std::runtime_error carrying the message shown at
// the function that raises it.
#ifndef DOCWEAVE_REFORMAT_H_
#define DOCWEAVE_REFORMAT_H_

#include <map>
#include <string>
#include <vector>

#include "sql-database.h"

enum RoundMode { ROUND_NONE = 0, ROUND_FLOOR = 1, ROUND_CEIL = 2, ROUND_DIGITS = 3 };

enum Highlight {
  HIGHLIGHT_UNSET = 0,  // key not given: a merge keeps the target's setting
  HIGHLIGHT_NONE = 1,   // key given empty: a merge switches a highlight off
  HIGHLIGHT_BOLD = 2,   // "\textbf{...}"
  HIGHLIGHT_EMPH = 3,   // "\emph{...}"
};

// A position in the text being parsed; scanners advance it past what they
// consume.
typedef std::string::const_iterator Cursor;

// Settings of a single cell.  Negative numbers and empty strings mean unset.
struct CellFormat {
  bool escape = false;
  int round_mode = ROUND_NONE;
  int round_digits = -1;
  int precision = -1;
  int width = -1;
  int digits = -1;
  std::string group;
  std::string prefix;
  std::string suffix;

  // Applies one cell-level key; its value, if it takes one, is read at
  // cursor.  Throws "Invalid cell-level key: <key>" for unknown keys and
  // "Invalid cell-level <what> format: <key>=<value>" for bad values.
  void parse_key(const std::string& key, Cursor& cursor, Cursor end);
  // Copies what other sets; escape is never cleared, empty strings and
  // negative numbers never overwrite.
  void merge(const CellFormat& other);
};

// Settings of a row, a column or the whole table, with the extremes that
// the highlight keys compare against (filled by collect_extremes).
struct RowColumnFormat : CellFormat {
  int min_highlight = HIGHLIGHT_UNSET;
  int max_highlight = HIGHLIGHT_UNSET;
  double min_value = 1.7976931348623157e+308;
  double max_value = -1.7976931348623157e+308;
  std::string min_text;
  std::string max_text;

  // Applies every key of a blank-separated list.
  void parse_keys(const std::string& text);
  // "min"/"minimum" and "max"/"maximum", else CellFormat::parse_key.
  void parse_key(const std::string& key, Cursor& cursor, Cursor end);
  // A min or max part travels as a whole (code, value, text) when other's
  // code for it is set; then the cell-level merge.
  void merge(const RowColumnFormat& other);
  // True when either code asks for bold or emphasis.
  bool has_highlight() const;
};

// The numbers first to last, both included.
struct NumberRange {
  unsigned first;
  unsigned last;
};

// The records of result rows or of result columns, by 0-based index.
// Indexes that share a record are kept as one range, so that a list
// naming millions of them costs no more than its text.  Defined in
// reformat-ranges.cpp.
class IndexFormats {
 public:
  struct Range {
    unsigned last;
    RowColumnFormat format;
  };
  // Ranges by their first index, ascending and disjoint.
  typedef std::map<unsigned, Range> RangeMap;

  // Merges format into the record of every index of range; indexes without
  // a record get one with initial values first.
  void merge(const NumberRange& range, const RowColumnFormat& format);
  // The record of index, or null when there is none.
  const RowColumnFormat* find(unsigned index) const;
  // The record of index alone, created with initial values when missing.
  // A range holding more indexes is split, the others keeping copies, so
  // that what is written into the record concerns index only.
  RowColumnFormat& operator[](unsigned index);

  RangeMap::const_iterator begin() const { return ranges_.begin(); }
  RangeMap::const_iterator end() const { return ranges_.end(); }

 private:
  // Splits the range holding index, if it begins before index, in two
  // at index.
  void split_at(unsigned index);

  RangeMap ranges_;
};

// One parsed clause.  Rows and columns are keyed by 0-based result index.
struct TableFormat {
  IndexFormats rows;
  IndexFormats columns;
  RowColumnFormat top_level;

  // When text begins with "REFORMAT", parses the clause and leaves only the
  // query (trimmed of spaces) in text.  On failure text is unchanged.
  // Throws "Invalid REFORMAT clause: no parentheses" when no '(' follows
  // and "Unbalanced parentheses in REFORMAT() clause." when the clause is
  // not closed.
  void parse_clause(std::string& text);
  // Parses the inside of the parentheses.
  void parse(const std::string& spec);

  // Records, for every row and column that asks for a highlight, its
  // smallest and largest numeric value and their cell texts.  The result
  // must have been read with cache_all_rows.  Defined in reformat-format.cpp.
  void collect_extremes(const SqlQueryHandle& result);
  // The text to write for one cell.  Throws "Error, currently only
  // digits={2,3,4} is implemented." for other digits settings on numeric
  // cells.  Defined in reformat-format.cpp.
  std::string format_cell(unsigned row, unsigned col, const std::string& text) const;
  // True when the clause gave no key (or there was none): format_cell then
  // gives every text back as it is.  Defined in reformat-format.cpp.
  bool formats_nothing() const;
};

// Formats the cells of one result as TableFormat::format_cell does, with
// the effective format of a column built once for all the rows that have
// no record of their own.  The format must outlive the formatter and stay
// as it is (its extremes collected) while the formatter is used.  Defined
// in reformat-format.cpp.
class CellFormatter {
 public:
  explicit CellFormatter(const TableFormat& format) : format_(format) {}
  std::string format_cell(unsigned row, unsigned col, const std::string& text);

 private:
  const TableFormat& format_;
  std::vector<RowColumnFormat> columns_;  // by column index, where built_
  std::vector<bool> built_;
};

// Reads a highlight value: empty, "bold"/"bf" or "emph"/"em".  Throws
// "Invalid formatting for row/column key <key>: <value>" otherwise.
Highlight parse_highlight(const std::string& key, const std::string& value);

// Reads a list such as "0,2-3" into its ranges, ascending, with overlapping
// and adjacent ones joined.  Throws "Error parsing number in range ",
// "Invalid character in number of range " or "Invalid negative range in
// numbers " followed by text.
std::vector<NumberRange> parse_number_range(const std::string& text);

// Scanners.  Blanks are spaces and tabs.
// Skips blanks and takes the run of ASCII letters and digits (possibly
// empty); false only at the end of the text.
bool read_word(Cursor& cursor, Cursor end, std::string& word);
// Skips blanks and takes everything up to the next '(' or '='.
std::string read_key(Cursor& cursor, Cursor end);
// Skips blanks and an optional '=' with the blanks after it, then takes a
// parenthesised group (without its parentheses) or a run up to the next
// blank.  Throws "Unbalanced parentheses in REFORMAT() clause." for an
// unclosed group.
std::string read_value(Cursor& cursor, Cursor end);
// Like read_value, but only when the next non-blank character is '='.
bool read_optional_value(Cursor& cursor, Cursor end, std::string& value);

#endif  // DOCWEAVE_REFORMAT_H_
