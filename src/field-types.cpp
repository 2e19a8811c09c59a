#include "field-types.h"

#include <functional>

#include "connection.h"
#include "line-text.h"
#include "sql-database.h"

namespace {

// Passes over a run of digits, none included.
const char* skip_digits(const char* p, const char* end) {
  while (p != end && is_digit(*p)) ++p;
  return p;
}

// p points at the "e" or "E" of an exponent.
FieldType exponent_type(const char* p, const char* end) {
  ++p;
  if (p != end && (*p == '+' || *p == '-')) ++p;
  p = skip_digits(p, end);
  // Text left after the exponent's digits makes the whole value text: "1e5" is a double, "1e5x" is
  // not.
  return p == end ? FIELD_DOUBLE : FIELD_VARCHAR;
}

}  // namespace

FieldType detect_field_type(std::string_view value) {
  if (value.empty()) return FIELD_VARCHAR;
  const char* p = value.data();
  const char* end = p + value.size();
  if (*p == '+' || *p == '-') ++p;
  // After this, p shows what ended the integer part: "12" stops at the end, "1.5e3" at the point,
  // "2e3" at the exponent.
  p = skip_digits(p, end);
  if (p == end) return FIELD_BIGINT;
  if (*p == '.') {
    p = skip_digits(p + 1, end);
    if (p == end) return FIELD_DOUBLE;
    if (*p != 'e' && *p != 'E') return FIELD_VARCHAR;
  }
  if (*p == 'e' || *p == 'E') return exponent_type(p, end);
  return FIELD_VARCHAR;
}

const char* field_type_name(int type) {
  switch (type) {
    case FIELD_VARCHAR: return "VARCHAR";
    case FIELD_DOUBLE: return "DOUBLE PRECISION";
    case FIELD_BIGINT: return "BIGINT";
    default: return "NONE";
  }
}

void FieldList::add_field(std::string_view name, std::string_view value) {
  FieldType type = detect_field_type(value);
  size_t found = find(name);
  if (found < entries.size()) {
    // The smaller type is the more general: 12 and then 1.5 turns BIGINT (3) into DOUBLE (2), and
    // a later 7 leaves it so.
    if (type < entries[found].type) entries[found].type = type;
    next_guess = found + 1;
    return;
  }
  // Must run before push_back, while the size is still the new entry's index.
  by_hash.emplace(std::hash<std::string_view>()(name), entries.size());
  entries.push_back(FieldInfo{std::string(name), type});
  next_guess = entries.size();
}

size_t FieldList::find(std::string_view name) const {
  // Lines of a log mostly name their fields in the same order.
  if (next_guess < entries.size() && entries[next_guess].name == name) return next_guess;
  // Different names can share a hash, so the name itself is compared too.
  auto candidates = by_hash.equal_range(std::hash<std::string_view>()(name));
  for (auto it = candidates.first; it != candidates.second; ++it) {
    if (entries[it->second].name == name) return it->second;
  }
  return entries.size();
}

std::string FieldList::create_table_sql(const std::string& table, bool temporary) const {
  std::string sql = "CREATE ";
  if (temporary) sql += "TEMPORARY ";
  sql += "TABLE ";
  sql += table;
  sql += " (";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += global_connection->quote_identifier(entries[i].name);
    sql += ' ';
    sql += field_type_name(entries[i].type);
  }
  sql += ")";
  return sql;
}
