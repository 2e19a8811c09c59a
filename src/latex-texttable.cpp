// TEXTTABLE: the query's whole result as a plain-text table, closed by an
// end line that lets the next run find and replace the block.
#include <string>
#include <utility>
#include <vector>

#include "connection.h"
#include "directive-scan.h"
#include "latex-handlers.h"
#include "line-buffer.h"
#include "shorten.h"
#include "sql-database.h"

void LatexProcessor::process_texttable(unsigned line, int indent, const std::string& query) {
  std::vector<std::string> block;
  {
    SqlQueryHandle result = global_connection->query(query);
    block = result->text_table_lines(indent);
  }
  // A directive's text is joined from lines, which hold no line feed, so
  // the end line is one line.
  block.push_back(std::string(indent > 0 ? static_cast<size_t>(indent) : 0, ' ') +
                  shorten_for_comment("% END TEXTTABLE " + query));
  const int begin = static_cast<int>(line);
  const int end = find_block_end(*lines, begin, '%', "END TEXTTABLE");
  lines->replace_lines(begin, end, std::move(block), "TEXTTABLE");
}
