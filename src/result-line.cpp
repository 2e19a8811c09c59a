#include "result-line.h"

#include <unordered_map>
#include <unordered_set>

#include "line-text.h"

namespace {

const std::string_view kMarkers[] = {"RESULT", "// RESULT", "# RESULT"};

// Lines with at most this many fields check a name by scanning the names
// given out before it; longer lines index them, so that a line of
// thousands of repeated or distinct names is renamed in about linear time.
const size_t kScanLimit = 16;

bool same_name(std::string_view a, std::string_view b) {
  // Most names of a line differ in length or first byte: telling those
  // apart first spares a full comparison per pair.
  return a.size() == b.size() && (a.empty() || a[0] == b[0]) && a == b;
}

// The names given out so far in one line.  Indexed names are views of the
// fields' own texts, which stay in place while the line is renamed.
class UsedNames {
 public:
  UsedNames(const std::vector<ResultField>& fields, size_t count)
      : fields_(fields), indexed_(count > kScanLimit) {}

  // Whether one of the first `given` fields has that name.
  bool contains(std::string_view name, size_t given) const {
    if (indexed_) return names_.count(name) != 0;
    for (size_t i = 0; i < given; ++i) {
      if (same_name(fields_[i].name(), name)) return true;
    }
    return false;
  }

  void add(std::string_view name) {
    if (indexed_) names_.insert(name);
  }

  // The smallest suffix still worth trying for base.  Names are only ever
  // added, so every suffix below the one given out last stays taken.
  unsigned long first_suffix(std::string_view base) const {
    auto found = next_suffix_.find(base);
    return found == next_suffix_.end() ? 1 : found->second;
  }

  void suffix_given(std::string_view base, unsigned long n) {
    if (indexed_) next_suffix_[base] = n + 1;
  }

 private:
  const std::vector<ResultField>& fields_;
  const bool indexed_;
  std::unordered_set<std::string_view> names_;
  std::unordered_map<std::string_view, unsigned long> next_suffix_;
};

// Whether no two of the first count pieces have the same name, as in
// most lines: then no name is given out anew.
bool piece_names_differ(const std::vector<ResultField>& fields, size_t count) {
  for (size_t i = 1; i < count; ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (same_name(fields[i].piece_name, fields[j].piece_name)) return false;
    }
  }
  return true;
}

// Gives field `index` a name that no earlier field of the line has.
void make_name_unique(std::vector<ResultField>* fields, size_t index, UsedNames* used,
                      std::string* candidate) {
  ResultField& field = (*fields)[index];
  field.renamed.clear();
  if (used->contains(field.piece_name, index)) {
    for (unsigned long n = used->first_suffix(field.piece_name);; ++n) {
      candidate->assign(field.piece_name);
      *candidate += std::to_string(n);
      if (!used->contains(*candidate, index)) {
        used->suffix_given(field.piece_name, n);
        field.renamed = *candidate;
        break;
      }
    }
  }
  used->add(field.name());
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
      ++count;
    }
    pos = stop + 1;
  }
  fields->resize(count);
  // Renaming starts once the list has stopped growing, so that the names
  // it has given out keep their place.
  if (count <= kScanLimit && piece_names_differ(*fields, count)) {
    for (size_t i = 0; i < count; ++i) (*fields)[i].renamed.clear();
    return;
  }
  UsedNames used(*fields, count);
  std::string candidate;
  for (size_t i = 0; i < count; ++i) make_name_unique(fields, i, &used, &candidate);
}

std::vector<ResultField> split_fields(std::string_view line) {
  std::vector<ResultField> fields;
  split_fields(line, &fields);
  return fields;
}
