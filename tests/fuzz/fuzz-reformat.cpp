// Target 3: the fuzzer's bytes are a TABULAR argument.  When its REFORMAT
// clause parses, every cell of a small fixed table must format; the only
// failure format_cell may report is the one for unsupported digits.
#include <memory>
#include <stdexcept>
#include <string>

#include "fuzz-sandbox.h"
#include "reformat.h"
#include "sqlite-database.h"

namespace {

const char kDigitsError[] = "Error, currently only digits={2,3,4} is implemented.";

// Numbers, texts, LaTeX specials, NULLs and extremes, in three columns.
const char kCells[] =
    "SELECT 1 AS a, 'x' AS b, 2.5 AS c UNION ALL "
    "SELECT -12345.678, '#$%&\\^_{}~', NULL UNION ALL "
    "SELECT 1e308, '  7 ', -0.0 UNION ALL "
    "SELECT NULL, '1e-300', 123456789012 UNION ALL "
    "SELECT 0, '', 'nan'";

// Read once: formatting only reads the cached cells.
const SqlQueryHandle& fixed_cells() {
  static SQLiteDatabase* database = new SQLiteDatabase;
  static SqlQueryHandle cells = [] {
    if (!database->initialize(":memory:")) report_finding("sandbox set-up failed", "no database");
    SqlQueryHandle result = database->query(kCells);
    result->cache_all_rows();
    return result;
  }();
  return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  init_sandbox();
  std::string argument = input_text(data, size);
  if (asks_for_huge_format(argument)) return 0;
  TableFormat format;
  try {
    format.parse_clause(argument);
  } catch (const std::logic_error& error) {
    report_finding("logic error in the REFORMAT parser", error.what());
  } catch (const std::runtime_error&) {
    return 0;  // a clause that does not parse is reported to the user
  }
  const SqlQueryHandle& result = fixed_cells();
  format.collect_extremes(result);
  for (int row = 0; row < result->num_rows(); ++row) {
    for (unsigned col = 0; col < result->num_cols(); ++col) {
      const unsigned r = static_cast<unsigned>(row);
      try {
        format.format_cell(r, col, result->text_at(r, col));
      } catch (const std::runtime_error& error) {
        if (std::string(error.what()) != kDigitsError) {
          report_finding("a parsed clause failed to format a cell", error.what());
        }
      } catch (const std::exception& error) {
        report_finding("a parsed clause failed to format a cell", error.what());
      }
    }
  }
  return 0;
}
