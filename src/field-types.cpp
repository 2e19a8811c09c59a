#include "field-types.h"

#include <cstring>

#include "connection.h"
#include "sql-database.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
  return p == end ? FIELD_DOUBLE : FIELD_VARCHAR;
}

}  // namespace

FieldType detect_field_type(const char* value, size_t length) {
  if (length == 0) return FIELD_VARCHAR;
  const char* p = value;
  const char* end = value + length;
  if (*p == '+' || *p == '-') ++p;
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

FieldType detect_field_type(const std::string& value) {
  return detect_field_type(value.data(), value.size());
}

const char* field_type_name(int type) {
  switch (type) {
    case FIELD_VARCHAR: return "VARCHAR";
    case FIELD_DOUBLE: return "DOUBLE PRECISION";
    case FIELD_BIGINT: return "BIGINT";
    default: return "NONE";
  }
}

void FieldList::add_field(const std::string& name, const std::string& value) {
  add_field(name.data(), name.size(), value.data(), value.size());
}

void FieldList::add_field(const char* name, size_t name_length, const char* value,
                          size_t value_length) {
  FieldType type = detect_field_type(value, value_length);
  // Logs hold few columns, so a linear search beats any index here.
  for (FieldInfo& entry : entries) {
    if (entry.name.size() == name_length &&
        std::memcmp(entry.name.data(), name, name_length) == 0) {
      if (type < entry.type) entry.type = type;
      return;
    }
  }
  entries.push_back(FieldInfo{std::string(name, name_length), type});
}

std::string FieldList::create_table_sql(const std::string& table, bool temporary) const {
  std::string sql = "CREATE ";
  if (temporary) sql += "TEMPORARY ";
  sql += "TABLE ";
  sql += global_connection->quote_identifier(table);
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
