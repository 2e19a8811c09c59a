// What the LaTeX and gnuplot MULTIPLOT handlers share: the directive's
// form, the group list put into its query, and the x, y and group columns
// of its result.  The other column checks stay with each handler, for they
// differ: LaTeX checks a title or ptitle column (its "|title" and
// "|ptitle" marks) between the y and the group columns, gnuplot looks for
// error-bar columns, which are optional.
#ifndef DOCWEAVE_MULTIPLOT_QUERY_H_
#define DOCWEAVE_MULTIPLOT_QUERY_H_

#include <string>
#include <vector>

class SqlQueryImpl;

// "MULTIPLOT(<group list>) <query>", split.
struct MultiplotDirective {
  std::string group_list;  // between the parentheses, as written
  std::string query;       // after ") ", "MULTIPLOT" not yet replaced
};

// Splits the whole directive text; throws "MULTIPLOT() requires group
// column list." when it has not that form.
MultiplotDirective parse_multiplot_directive(const std::string& text);

// Every "MULTIPLOT" in query replaced by the group list; inserted copies
// are not searched again.
std::string substitute_group_list(const std::string& query, const std::string& list);

// The columns both handlers read from every row.  The result's column
// names must have been mapped (map_column_names).
struct MultiplotColumns {
  unsigned x = 0;
  unsigned y = 0;
  std::vector<unsigned> groups;  // in the order of the group list
};

// Looks up x, then y; throws "MULTIPLOT failed: result contains no 'x'
// column." (or 'y') for the first one missing.
void find_xy_columns(SqlQueryImpl& result, MultiplotColumns* columns);

// Looks up the group columns in list order; throws "MULTIPLOT failed:
// result contains no '<name>' column, which is a MULTIPLOT group field."
// for the first one missing.
void find_group_columns(SqlQueryImpl& result, const std::vector<std::string>& names,
                        MultiplotColumns* columns);

#endif  // DOCWEAVE_MULTIPLOT_QUERY_H_
