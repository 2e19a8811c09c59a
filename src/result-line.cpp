#include "result-line.h"

#include <cstring>

namespace {

struct Marker {
  const char* text;
  size_t length;
};

const Marker kMarkers[] = {
    {"RESULT", 6},
    {"// RESULT", 9},
    {"# RESULT", 8},
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool name_in_use(const std::vector<ResultField>& fields, size_t count,
                 const std::string& name) {
  for (size_t i = 0; i < count; ++i) {
    if (fields[i].name == name) return true;
  }
  return false;
}

// Gives field `index` a name no earlier field of the line has.
void make_name_unique(std::vector<ResultField>* fields, size_t index) {
  std::string& name = (*fields)[index].name;
  if (!name_in_use(*fields, index, name)) return;
  std::string base = name;
  for (unsigned long n = 1;; ++n) {
    name = base + std::to_string(n);
    if (!name_in_use(*fields, index, name)) return;
  }
}

void set_field(ResultField* field, const char* piece, size_t length) {
  const char* equals = static_cast<const char*>(std::memchr(piece, '=', length));
  if (equals == nullptr) {
    field->name.assign(piece, length);
    field->value.assign("1", 1);
    return;
  }
  size_t name_length = static_cast<size_t>(equals - piece);
  field->name.assign(piece, name_length);
  field->value.assign(equals + 1, length - name_length - 1);
}

}  // namespace

unsigned result_marker_offset(const std::string& line) {
  for (const Marker& marker : kMarkers) {
    if (line.size() > marker.length && line.compare(0, marker.length, marker.text) == 0 &&
        is_blank(line[marker.length])) {
      return static_cast<unsigned>(marker.length + 1);
    }
  }
  return 0;
}

void split_fields(const std::string& line, std::vector<ResultField>* fields) {
  char separator = line.find('\t') != std::string::npos ? '\t' : ' ';
  size_t count = 0;
  size_t pos = result_marker_offset(line);
  const size_t end = line.size();
  while (pos < end) {
    size_t stop = line.find(separator, pos);
    if (stop == std::string::npos) stop = end;
    if (stop > pos) {
      // Existing entries are overwritten rather than rebuilt, keeping
      // their string capacity for the next line.
      if (count == fields->size()) fields->emplace_back();
      set_field(&(*fields)[count], line.data() + pos, stop - pos);
      make_name_unique(fields, count);
      ++count;
    }
    pos = stop + 1;
  }
  fields->resize(count);
}

std::vector<ResultField> split_fields(const std::string& line) {
  std::vector<ResultField> fields;
  split_fields(line, &fields);
  return fields;
}
