// The LaTeX processor of one document: it carries out the directives in the
// document's '%' comment lines in document order and edits the document in
// place.
//
// Every handler that writes lines receives the directive's line (the index
// of the line after the directive's last line, where its generated block
// begins) and indent (the number of spaces every generated line gets), and
// edits the buffer only from line on, as its last step: a failure is a
// std::runtime_error that leaves the buffer as it was.  SQL, CONNECT and
// IMPORT-DATA write no lines and take neither.
#ifndef DOCWEAVE_LATEX_HANDLERS_H_
#define DOCWEAVE_LATEX_HANDLERS_H_

#include <string>

class LineBuffer;
struct Directive;

class LatexProcessor {
 public:
  // Scans the whole buffer.  Handler failures and a failed CONNECT
  // ("Database connection lost.") leave it as exceptions; the edits made
  // until then stay in the buffer.
  void process(LineBuffer& buffer);

  void process_sql(const std::string& statement);
  // connect_database's result.
  bool process_connect(const std::string& specification);
  // The importer's result; text is the whole directive text.
  int process_import_data(const std::string& text);
  // The query's whole result as a text table, closed by an end line.
  void process_texttable(unsigned line, int indent, const std::string& query);
  // Fills the coordinates of the \addplot line right after the directive.
  // A row with a value holding '{', '}', '%', '\' or a line end is skipped
  // with a warning on stderr (as MULTIPLOT's rows with such an x or y).
  void process_plot(unsigned line, int indent, const std::string& query);
  // One \addplot and \addlegendentry line per series; text is the whole
  // directive text, "MULTIPLOT(<groups>) <query>".
  void process_multiplot(unsigned line, int indent, const std::string& text);
  // TABULAR and TABTABLE: the result rows as table lines.  Over an old
  // block, each new row gets what followed the last tail_mark on the old
  // row at its position, up to the first old row without the mark; an
  // empty tail_mark carries nothing.
  void process_tabular(unsigned line, int indent, const std::string& query,
                       const std::string& name, const std::string& cell_sep,
                       const std::string& row_end, const std::string& tail_mark);
  // One \def line per result column.  A column name that is empty or holds
  // '{', '}', '\', '%', '#', a blank or a line end is an error.
  void process_defmacro(unsigned line, int indent, const std::string& query);

  LineBuffer* lines = nullptr;  // not owned

 private:
  // Carries out one directive of an active scan.
  void dispatch(const Directive& directive);
};

#endif  // DOCWEAVE_LATEX_HANDLERS_H_
