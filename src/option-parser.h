// A command-line option iterator shared by the driver and the importer.
//
// The parser walks argv against a table of OptionSpec rows and hands out one
// option per call of next_option().  Arguments that are not options may stand
// anywhere: the parser moves them, in their order, behind the options, so
// that once next_option() has returned false they are argv[arg_end] to
// argv[argc - 1].  Entry 0 (the program name) is never touched.
//
// The parser reorders and edits argv in place (a leading "/" becomes "-", a
// "=" becomes a terminator), so option_text and option_arg point into argv
// (or into the table, or into the parser itself for a clumped letter) and
// stay valid as long as they do.  It never prints and never throws: every
// problem is a negative last_error, with option_text naming the option (its
// table name when its argument is wrong) or the offending entry.
#ifndef DOCWEAVE_OPTION_PARSER_H_
#define DOCWEAVE_OPTION_PARSER_H_

#include <vector>

enum OptionArgKind {
  OPTARG_NONE = 0,         // no argument
  OPTARG_SEPARATE = 1,     // in the next entry, or after "="
  OPTARG_COMBINED = 2,     // only after "=", or attached
  OPTARG_OPTIONAL = 3,     // optional, after "=" or attached
  OPTARG_PASSTHROUGH = 4,  // as OPTARG_OPTIONAL, but never attached
};

enum OptionError {
  OPTERR_NONE = 0,
  OPTERR_UNKNOWN = -1,          // dashed text that names no option
  OPTERR_AMBIGUOUS = -2,        // text that abbreviates several options
  OPTERR_UNEXPECTED_ARG = -3,   // "=value" given to an OPTARG_NONE option
  OPTERR_ARG_FORM = -4,         // "=value" under OPTFLAG_STRICT_ARG
  OPTERR_MISSING_ARG = -5,      // required argument missing
  OPTERR_ARG_IS_OPTION = -6,    // the separate argument looks like an option
};

enum OptionFlag {
  OPTFLAG_EXACT = 0x1,          // no abbreviations
  OPTFLAG_NO_SLASH = 0x2,       // "/" does not start an option
  OPTFLAG_ATTACHED_ARG = 0x4,   // "-xVALUE" for combined/optional options
  OPTFLAG_CLUMP = 0x8,          // "-abc" as "-a -b -c"
  OPTFLAG_LENIENT = 0x20,       // unknown dashed entries are non-options
  OPTFLAG_STRICT_ARG = 0x40,    // separate arguments may not use "="
  OPTFLAG_NOCASE_SHORT = 0x100,
  OPTFLAG_NOCASE_LONG = 0x200,
  OPTFLAG_NOCASE_BARE = 0x400,
};

// One table row; a table ends with the first row whose id is negative.
// Several rows may share an id.  A row without a name is never matched.
struct OptionSpec {
  int id;
  const char* name;  // as written, with its dashes: "-v"; no dash: bare word
  int arg_kind;      // OptionArgKind
};

class OptionParser {
 public:
  // shuffle_buffer, when given, must hold argc entries; without one the
  // parser uses room of its own, whatever argc is.
  OptionParser(int argc, char** argv, const OptionSpec* options, int flags,
               char** shuffle_buffer = nullptr);

  // True when an option or an error was produced (read last_error, then
  // option_id, option_text, option_arg); false when no option is left.
  bool next_option();

  // Index of the row matching text, or OPTERR_UNKNOWN / OPTERR_AMBIGUOUS.
  int find_option(const char* text) const;

  const OptionSpec* options;
  int flags;
  int scan_start = 0;
  int option_id = -1;
  int next_index = 1;
  int arg_end;
  int arg_total;
  char** argv;
  const char* option_text = nullptr;
  char* option_arg = nullptr;
  char* clump_pos = nullptr;
  char short_name[3] = {'-', '\0', '\0'};
  int last_error = OPTERR_NONE;
  char** shuffle_buffer;

 private:
  bool found_row(int row, int i);
  bool take_separate_argument();
  bool invalid_entry(const char* text, int error, int i);
  bool next_clumped_letter();
  void move_skipped(int i);

  std::vector<char*> own_buffer_;
};

#endif  // DOCWEAVE_OPTION_PARSER_H_
