// The inputs of one import, read once or twice, and the way back to the
// bytes of any line read before.
//
// One input at a time is opened (open_file, open_stdin), read block by
// block with read() until it gives 0, and closed with close_input().  The
// inputs take their places one after another, in the order they were
// first opened, in one run of bytes: a location names one byte of one
// input for the whole import.
//
// With read_twice, every input is read a second time, in the same order,
// after reopen(): a regular file from its name, every other input (standard
// input always, a pipe, a FIFO, a device) from the copy that the spool took
// while it was first read.  A regular file must stay the same file,
// unchanged (device, inode, size, modification and change time), from
// when it is first opened to the end of its second read; otherwise
// "Error reading <name>: the file was changed while it was imported" is
// thrown.  With keep_texts, same_line() compares a line with the text at
// an earlier line's location, so inputs that are no regular files are
// copied to the spool for that too.
//
// Read failures throw "Error reading <name>: <error text>"; the spool's
// own failures are those of ImportSpool.
#ifndef DOCWEAVE_IMPORT_INPUTS_H_
#define DOCWEAVE_IMPORT_INPUTS_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import-spool.h"

class ImportInputs {
 public:
  ImportInputs(bool read_twice, bool keep_texts);
  ~ImportInputs();
  ImportInputs(const ImportInputs&) = delete;
  ImportInputs& operator=(const ImportInputs&) = delete;

  // Opens the named file for its first read; returns 0, or the error
  // number when it cannot be opened (EISDIR for a directory), in which case
  // it takes no place among the inputs.
  int open_file(const std::string& name);
  // Takes standard input, named "stdin", for its first read.
  void open_stdin();
  // Opens input `index` (in the order of first opening) for its second
  // read.
  void reopen(size_t index);

  // Reads the next block of the open input into buffer; 0 at its end.
  size_t read(char* buffer, size_t size);
  // Ends the read of the open input.
  void close_input();

  // The number of inputs opened for a first read.
  size_t count() const { return inputs_.size(); }
  // The location of the open input's first byte.
  uint64_t base() const { return inputs_[current_].base; }
  // Throws the error of an open input that was found changed.
  [[noreturn]] void fail_changed() const;

  // Whether the line that begins at `location` is `line`, read as the
  // importer reads lines: up to "\n" or the end of its input, one "\r"
  // before that removed.  Needs keep_texts.
  bool same_line(uint64_t location, std::string_view line);

 private:
  struct Input {
    std::string name;
    bool regular = false;
    bool spooled = false;
    // A regular file as its first read ended.
    struct stat identity;
    uint64_t spool_begin = 0;
    uint64_t base = 0;
    uint64_t size = 0;  // the bytes of its first read, so far
  };
  // Descriptors of earlier regular inputs opened again for same_line.
  struct OpenInput {
    size_t index;
    int fd;
  };

  void start_first_read(Input input);
  size_t read_source(char* buffer, size_t size);
  void check_unchanged(const struct stat& now, const Input& input) const;
  // A descriptor of regular input `index` for positioned reads.
  int descriptor_of(size_t index);
  size_t read_at(size_t index, uint64_t offset, char* buffer, size_t size);

  const bool read_twice_;
  const bool keep_texts_;
  std::vector<Input> inputs_;
  ImportSpool spool_;

  // The open input.
  size_t current_ = 0;
  bool open_ = false;
  bool second_read_ = false;
  bool from_stdin_ = false;
  int fd_ = -1;
  uint64_t position_ = 0;
  struct stat opened_;  // a regular file as it was opened

  std::vector<OpenInput> reopened_;
  size_t next_replaced_ = 0;
  std::vector<char> scratch_;
};

#endif  // DOCWEAVE_IMPORT_INPUTS_H_
