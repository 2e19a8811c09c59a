// Target 5: the option parser over argument vectors made from the bytes.
// Byte 0 picks the parser flags, byte 1 the option table and whether a
// reorder buffer is given; the rest, cut at NUL bytes, are the entries
// after the program name.  The parser must end, keep every entry (it only
// reorders them), leave the program name alone and keep the non-options
// behind arg_end in their order.
#include <algorithm>
#include <string>
#include <vector>

#include "driver-option-table.h"
#include "fuzz-sandbox.h"
#include "option-parser.h"

namespace {

// Every argument kind, long names sharing prefixes, a bare word and a row
// without a name.
const OptionSpec kMixedTable[] = {
    {0, "-a", OPTARG_NONE},         {1, "-b", OPTARG_SEPARATE},
    {2, "-c", OPTARG_COMBINED},     {3, "-d", OPTARG_OPTIONAL},
    {4, "-e", OPTARG_PASSTHROUGH},  {5, "--output", OPTARG_SEPARATE},
    {6, "--outfile", OPTARG_COMBINED}, {7, "--verbose", OPTARG_NONE},
    {8, "import", OPTARG_NONE},     {9, nullptr, OPTARG_SEPARATE},
    {10, "-Long", OPTARG_OPTIONAL}, {10, "-L", OPTARG_NONE},
    {-1, nullptr, OPTARG_NONE},
};

const OptionSpec kEmptyTable[] = {{-1, nullptr, OPTARG_NONE}};

const OptionSpec* table_for(uint8_t choice) {
  switch (choice % 3) {
    case 0: return kDriverTable;
    case 1: return kMixedTable;
    default: return kEmptyTable;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int flags = data[0] | ((data[0] & 0x80) ? 0x700 : 0);
  const OptionSpec* table = table_for(data[1]);
  const bool own_buffer = (data[1] & 0x80) != 0;

  std::vector<std::string> entries = {"prog"};
  std::string current;
  for (size_t i = 2; i < size; ++i) {
    if (data[i] == '\0') {
      entries.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (size > 2) entries.push_back(current);
  // Writable, terminated copies; the parser edits them in place.
  std::vector<std::vector<char>> storage;
  std::vector<char*> argv;
  for (const std::string& entry : entries) {
    storage.emplace_back(entry.begin(), entry.end());
    storage.back().push_back('\0');
  }
  for (std::vector<char>& entry : storage) argv.push_back(entry.data());
  const int argc = static_cast<int>(argv.size());
  const std::vector<char*> original = argv;
  argv.push_back(nullptr);

  std::vector<char*> buffer(static_cast<size_t>(argc));
  OptionParser parser(argc, argv.data(), table, flags, own_buffer ? buffer.data() : nullptr);
  size_t letters = 0;
  for (const std::string& entry : entries) letters += entry.size();
  size_t calls = 0;
  while (parser.next_option()) {
    if (++calls > letters + static_cast<size_t>(argc) + 2) {
      report_finding("the option parser does not end", "");
    }
    if (parser.last_error != OPTERR_NONE && parser.option_text == nullptr) {
      report_finding("an option error without option text", "");
    }
  }
  if (argv[0] != original[0]) report_finding("the program name moved", "");
  if (parser.arg_end < 1 || parser.arg_end > argc) report_finding("arg_end out of range", "");
  std::vector<char*> sorted_now(argv.begin(), argv.begin() + argc);
  std::vector<char*> sorted_before = original;
  std::sort(sorted_now.begin(), sorted_now.end());
  std::sort(sorted_before.begin(), sorted_before.end());
  if (sorted_now != sorted_before) report_finding("the parser lost or doubled an entry", "");
  int last_position = -1;
  for (int i = parser.arg_end; i < argc; ++i) {
    int position = static_cast<int>(
        std::find(original.begin(), original.end(), argv[i]) - original.begin());
    if (position < last_position) report_finding("non-options out of order", "");
    last_position = position;
  }
  return 0;
}
