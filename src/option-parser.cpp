#include "option-parser.h"

#include <cctype>
#include <cstring>

namespace {

bool is_dashed(const char* s) { return s[0] == '-'; }

char fold(char c, bool nocase) {
  if (nocase && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

// The case flag that applies to a table name: short ("-x"), long (any other
// dashed name) or bare (no dash).
int nocase_flag_for(const char* name, int dashes) {
  if (dashes == 0) return OPTFLAG_NOCASE_BARE;
  if (dashes == 1 && std::strlen(name) == 2) return OPTFLAG_NOCASE_SHORT;
  return OPTFLAG_NOCASE_LONG;
}

// Index of the row matching text under the given flags, or an OptionError.
int lookup(const OptionSpec* options, const char* text, int flags) {
  int candidate = -1;
  int candidates = 0;
  for (int r = 0; options[r].id >= 0; ++r) {
    const char* name = options[r].name;
    if (name == nullptr) continue;
    int dashes = 0;
    while (name[dashes] == '-') ++dashes;
    bool dash_mismatch = false;
    for (int k = 0; k < dashes; ++k) {
      if (text[k] != '-') {
        dash_mismatch = true;
        break;
      }
    }
    if (dash_mismatch || text[dashes] == '-') continue;
    bool nocase = (flags & nocase_flag_for(name, dashes)) != 0;
    const char* n = name + dashes;
    const char* t = text + dashes;
    while (*n != '\0' && *t != '\0' && fold(*n, nocase) == fold(*t, nocase)) {
      ++n;
      ++t;
    }
    if (*n == '\0' && *t == '\0') return r;
    if (*t == '\0' && t != text + dashes) {
      candidate = r;
      ++candidates;
    }
  }
  if ((flags & OPTFLAG_EXACT) || candidates == 0) return OPTERR_UNKNOWN;
  return candidates == 1 ? candidate : OPTERR_AMBIGUOUS;
}

}  // namespace

OptionParser::OptionParser(int argc, char** argv_in, const OptionSpec* table, int flag_bits,
                           char** buffer)
    : options(table),
      flags(flag_bits),
      arg_end(argc),
      arg_total(argc),
      argv(argv_in),
      shuffle_buffer(buffer) {
  // The room for one move never needs more than argc - 1 entries; taking our
  // own keeps long command lines safe when the caller gives none.
  if (shuffle_buffer == nullptr) {
    own_buffer_.resize(argc > 0 ? argc : 1);
    shuffle_buffer = own_buffer_.data();
  }
}

int OptionParser::find_option(const char* text) const {
  if (options[0].id < 0) return OPTERR_UNKNOWN;
  return lookup(options, text, flags);
}

bool OptionParser::next_option() {
  if (clump_pos != nullptr && *clump_pos != '\0') {
    if (next_clumped_letter()) return true;
  }
  clump_pos = nullptr;
  option_text = nullptr;
  option_arg = nullptr;
  option_id = -1;
  last_error = OPTERR_NONE;
  scan_start = next_index;

  int i = next_index;
  while (i < arg_end) {
    char* s = argv[i];
    option_arg = nullptr;
    bool slashed = false;
    if (!(flags & OPTFLAG_NO_SLASH) && s[0] == '/' && s[1] != '-' && s[1] != '\0') {
      s[0] = '-';
      slashed = true;
    }
    char* equals = nullptr;
    if (is_dashed(s)) equals = std::strchr(s + 1, '=');

    bool option_like = false;  // not a non-option: found, or invalid
    int row = OPTERR_UNKNOWN;
    if (equals != nullptr) {
      *equals = '\0';
      option_arg = equals + 1;
      row = find_option(s);
      if (row >= 0) return found_row(row, i);
      option_like = !(flags & OPTFLAG_LENIENT);
    } else {
      row = find_option(s);
      if (row >= 0) return found_row(row, i);
      if (is_dashed(s)) {
        // Only one dash and two or more characters can carry an attached
        // argument or a clump of letters; "--word" never does.
        bool letters = s[1] != '-' && std::strlen(s) >= 3;
        if (letters && (flags & OPTFLAG_ATTACHED_ARG)) {
          short_name[1] = s[1];
          int letter_row = lookup(options, short_name, OPTFLAG_EXACT);
          if (letter_row >= 0 && (options[letter_row].arg_kind == OPTARG_COMBINED ||
                                  options[letter_row].arg_kind == OPTARG_OPTIONAL)) {
            option_arg = s + 2;
            return found_row(letter_row, i);
          }
        }
        if (letters && (flags & OPTFLAG_CLUMP)) {
          clump_pos = s + 1;
          move_skipped(i);
          ++next_index;
          return next_option();
        }
        option_like = !(flags & OPTFLAG_LENIENT);
      }
    }
    if (option_like) return invalid_entry(s, row, i);

    // A non-option: give back what the scan wrote into it.
    if (slashed) s[0] = '/';
    if (equals != nullptr) *equals = '=';
    option_arg = nullptr;
    ++i;
  }
  move_skipped(i);
  return false;
}

bool OptionParser::found_row(int row, int i) {
  move_skipped(i);
  ++next_index;
  const OptionSpec& spec = options[row];
  option_id = spec.id;
  option_text = spec.name;
  switch (spec.arg_kind) {
    case OPTARG_NONE:
      if (option_arg != nullptr) last_error = OPTERR_UNEXPECTED_ARG;
      break;
    case OPTARG_SEPARATE:
      if (option_arg != nullptr) {
        if (flags & OPTFLAG_STRICT_ARG) last_error = OPTERR_ARG_FORM;
      } else {
        take_separate_argument();
      }
      break;
    case OPTARG_COMBINED:
      if (option_arg == nullptr) last_error = OPTERR_MISSING_ARG;
      break;
    default:
      break;
  }
  return true;
}

bool OptionParser::take_separate_argument() {
  if (next_index >= arg_end) {
    last_error = OPTERR_MISSING_ARG;
    return false;
  }
  char* entry = argv[next_index];
  if (!(flags & OPTFLAG_LENIENT)) {
    bool slash_option = !(flags & OPTFLAG_NO_SLASH) && entry[0] == '/' &&
                        entry[1] != '-' && entry[1] != '\0';
    if (entry[0] == '-' || slash_option) {
      last_error = OPTERR_ARG_IS_OPTION;
      return false;
    }
  }
  option_arg = entry;
  ++next_index;
  return true;
}

bool OptionParser::invalid_entry(const char* text, int error, int i) {
  move_skipped(i);
  ++next_index;
  option_text = text;
  option_id = -1;
  last_error = error;
  return true;
}

// Handles the letter at clump_pos.  Returns false only when lenient skipping
// used up the group, so that the caller goes on scanning entries.
bool OptionParser::next_clumped_letter() {
  while (*clump_pos != '\0') {
    short_name[1] = *clump_pos++;
    option_id = -1;
    option_text = nullptr;
    option_arg = nullptr;
    last_error = OPTERR_NONE;
    int row = lookup(options, short_name, OPTFLAG_EXACT);
    if (row < 0) {
      if (flags & OPTFLAG_LENIENT) continue;
      last_error = row;
      option_text = short_name;
      return true;
    }
    const OptionSpec& spec = options[row];
    option_text = spec.name;
    option_id = spec.id;
    if (spec.arg_kind == OPTARG_COMBINED && *clump_pos != '\0') {
      option_arg = clump_pos;
      clump_pos = nullptr;
    } else if (spec.arg_kind != OPTARG_NONE) {
      last_error = OPTERR_MISSING_ARG;
    }
    return true;
  }
  return false;
}

// Moves the non-options skipped by this call (entries scan_start to i - 1)
// behind everything else, keeping their order and that of earlier moves.
void OptionParser::move_skipped(int i) {
  int count = i - scan_start;
  if (count <= 0) return;
  for (int k = 0; k < count; ++k) shuffle_buffer[k] = argv[scan_start + k];
  for (int k = i; k < arg_total; ++k) argv[k - count] = argv[k];
  for (int k = 0; k < count; ++k) argv[arg_total - count + k] = shuffle_buffer[k];
  arg_end -= count;
}
