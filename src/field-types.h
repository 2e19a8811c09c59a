// Column types of imported fields and the CREATE TABLE statement built
// from them.
//
// Every column gets the narrowest type that all of its values fit:
// integer, floating point or text.  Types are ordered from the most general
// to the most specific, so combining two types means taking the smaller.
#ifndef DOCWEAVE_FIELD_TYPES_H_
#define DOCWEAVE_FIELD_TYPES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum FieldType {
  FIELD_NONE = 0,  // the zero value; detect_field_type never yields it
  FIELD_VARCHAR = 1,
  FIELD_DOUBLE = 2,
  FIELD_BIGINT = 3,
};

// An optional sign and digits only is FIELD_BIGINT (any number of digits,
// none included); an optional sign and digits followed by "." and digits,
// by an exponent ("e" or "E", optional sign, digits), or by both in that
// order is FIELD_DOUBLE, every digit run possibly empty; anything else,
// the empty text included, is FIELD_VARCHAR.  Digits are ASCII 0-9 only.
FieldType detect_field_type(std::string_view value);

// "VARCHAR", "DOUBLE PRECISION", "BIGINT"; "NONE" for anything else.
const char* field_type_name(int type);

struct FieldInfo {
  std::string name;  // exactly as in the input, case-sensitive
  FieldType type;
};

// The columns of an import in order of first appearance, names unique.
// Entries are only ever appended or narrowed to a more general type.
class FieldList {
 public:
  // Records one occurrence of a field: a new name is appended with the
  // value's type; a known one takes the more general of the two types.
  void add_field(std::string_view name, std::string_view value);

  // "CREATE [TEMPORARY ]TABLE <table> (<name> <type>, ...)", table as
  // given (quoted, and qualified where wanted, by the caller), the column
  // names quoted by global_connection, which must be set.  An empty list
  // gives "()", which databases reject.
  std::string create_table_sql(const std::string& table, bool temporary) const;

  size_t size() const { return entries.size(); }
  const FieldInfo& operator[](size_t i) const { return entries[i]; }

 private:
  // The position of name in entries, or entries.size().
  size_t find(std::string_view name) const;

  std::vector<FieldInfo> entries;
  // Positions in entries by the hash of their names, so that an import of
  // thousands of columns finds each one without scanning them all.
  std::unordered_multimap<size_t, size_t> by_hash;
  // Where the next name is looked for first: after the last one found.
  size_t next_guess = 0;
};

#endif  // DOCWEAVE_FIELD_TYPES_H_
