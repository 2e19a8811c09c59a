// TEXTTABLE: the query's whole result as a plain-text table, closed by an
// end line that lets the next run find and replace the block.
#include "connection.h"
#include "directive-scan.h"
#include "latex-handlers.h"
#include "line-buffer.h"
#include "shorten.h"
#include "sql-database.h"

void LatexProcessor::process_texttable(unsigned line, int indent, const std::string& query) {
  std::string block;
  {
    SqlQueryHandle result = global_connection->query(query);
    block = result->render_text_table();
  }
  block += shorten_for_comment("% END TEXTTABLE " + query);
  block += '\n';
  const int begin = static_cast<int>(line);
  const int end = find_block_end(*lines, begin, '%', "END TEXTTABLE");
  lines->replace_text(begin, end, indent, block, "TEXTTABLE");
}
