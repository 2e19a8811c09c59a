#include "result-line.h"

namespace {

const std::string_view kMarkers[] = {"RESULT", "// RESULT", "# RESULT"};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool name_in_use(const std::vector<ResultField>& fields, size_t count, std::string_view name) {
  for (size_t i = 0; i < count; ++i) {
    if (fields[i].name() == name) return true;
  }
  return false;
}

// Gives field `index` a name that no earlier field of the line has.
void make_name_unique(std::vector<ResultField>* fields, size_t index) {
  ResultField& field = (*fields)[index];
  field.renamed.clear();
  if (!name_in_use(*fields, index, field.piece_name)) return;
  for (unsigned long n = 1;; ++n) {
    field.renamed.assign(field.piece_name);
    field.renamed += std::to_string(n);
    if (!name_in_use(*fields, index, field.renamed)) return;
  }
}

void set_field(ResultField* field, std::string_view piece) {
  size_t equals = piece.find('=');
  if (equals == std::string_view::npos) {
    field->piece_name = piece;
    field->value = "1";
    return;
  }
  field->piece_name = piece.substr(0, equals);
  field->value = piece.substr(equals + 1);
}

}  // namespace

unsigned result_marker_offset(std::string_view line) {
  for (std::string_view marker : kMarkers) {
    if (line.size() > marker.size() && line.compare(0, marker.size(), marker) == 0 &&
        is_blank(line[marker.size()])) {
      return static_cast<unsigned>(marker.size() + 1);
    }
  }
  return 0;
}

void split_fields(std::string_view line, std::vector<ResultField>* fields) {
  char separator = line.find('\t') != std::string_view::npos ? '\t' : ' ';
  size_t count = 0;
  size_t pos = result_marker_offset(line);
  while (pos < line.size()) {
    size_t stop = line.find(separator, pos);
    if (stop == std::string_view::npos) stop = line.size();
    if (stop > pos) {
      // Entries are overwritten rather than rebuilt, so that a renamed
      // name's storage is kept for the next line.
      if (count == fields->size()) fields->emplace_back();
      set_field(&(*fields)[count], line.substr(pos, stop - pos));
      make_name_unique(fields, count);
      ++count;
    }
    pos = stop + 1;
  }
  fields->resize(count);
}

std::vector<ResultField> split_fields(std::string_view line) {
  std::vector<ResultField> fields;
  split_fields(line, &fields);
  return fields;
}
