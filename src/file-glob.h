// Expansion of file arguments holding the wildcards "*" and "?".
//
// One FileGlob collects the names of several add() calls in one growing list:
// each call's names are sorted case-insensitively among themselves (unless
// FILEGLOB_NO_SORT) and follow those of earlier calls.  Wildcards are matched
// in the last path component only; the directory part is taken literally and
// stays in front of every name found.  "/" is the separator.
#ifndef DOCWEAVE_FILE_GLOB_H_
#define DOCWEAVE_FILE_GLOB_H_

#include <string>
#include <vector>

enum FileGlobFlag {
  FILEGLOB_DIR_SUFFIX = 0x02,      // a directory name gets a "/" appended
  FILEGLOB_NO_SORT = 0x04,         // keep the order the search delivered
  FILEGLOB_KEEP_UNMATCHED = 0x08,  // a pattern that matches nothing is stored
  FILEGLOB_DIRS_ONLY = 0x20,
  FILEGLOB_FILES_ONLY = 0x40,
  FILEGLOB_SKIP_DOTS = 0x80,       // no directory named "." or ".."
  FILEGLOB_SORT_ALL = 0x100,       // sort all entries from reserved_entries on
};

enum FileGlobResult {
  FILEGLOB_OK = 0,              // names added, or nothing to add
  FILEGLOB_NO_MATCH = 1,        // nothing matched (also after storing the pattern)
  FILEGLOB_OUT_OF_MEMORY = -1,  // a buffer failed to grow
  FILEGLOB_FIND_FAILED = -2,    // the search failed for another reason
};

class FileGlob {
 public:
  explicit FileGlob(int flags);
  ~FileGlob();
  FileGlob(const FileGlob&) = delete;
  FileGlob& operator=(const FileGlob&) = delete;

  // Adds the names matching pattern; returns a FileGlobResult.
  int add(const char* pattern);
  // Filters one name and stores it with path_prefix in front; returns
  // FILEGLOB_OK (also when filtered out) or FILEGLOB_OUT_OF_MEMORY.
  int append_entry(const char* name, bool is_directory);
  // Sort order of two slots: case-insensitive, empty slots (-1) first.
  int compare_entries(long a, long b) const;

  // The stored names, file_count() long; valid until the next add().
  char** files();
  int file_count() const { return entry_count; }

  int flags;
  // One slot per stored name: its offset in names, or -1 for an empty slot.
  long* entries = nullptr;
  // Leading slots that sorting never moves unless FILEGLOB_SORT_ALL.
  int reserved_entries = 0;
  int entry_capacity = 0;
  int entry_count = 0;
  // All stored names, each terminated, one after another.
  char* names = nullptr;
  long names_capacity = 0;
  long names_used = 0;
  // Directory part of the current wildcard pattern, up to its last "/";
  // empty for a pattern without "/" and for one without wildcards.
  std::string path_prefix;

 private:
  int add_plain(const std::string& pattern);
  int add_wildcard(const std::string& pattern);
  bool grow_entries();
  bool grow_names(long size);
  void sort_from(int start);

  // Pointers handed out by files(); names may move when it grows, so they
  // are rebuilt on every call.
  std::vector<char*> file_pointers_;
};

#endif  // DOCWEAVE_FILE_GLOB_H_
