// The importer's spool: one unnamed temporary file that keeps a copy of
// every input that cannot be read a second time (standard input, a pipe, a
// FIFO, a device), so that its lines can be read again from the copy.
//
// The file is made in $TMPDIR (/tmp when that is unset or empty) at the
// first append, has no name from the start where the file system allows
// (else it is unlinked at once), and vanishes when the spool is destroyed
// or the process ends, however it ends.  Copies are appended one after
// another; each is read back by its offset.  Failures throw
// std::runtime_error with the messages below.
#ifndef DOCWEAVE_IMPORT_SPOOL_H_
#define DOCWEAVE_IMPORT_SPOOL_H_

#include <cstddef>
#include <cstdint>
#include <string>

class ImportSpool {
 public:
  ImportSpool() {}
  ~ImportSpool();
  ImportSpool(const ImportSpool&) = delete;
  ImportSpool& operator=(const ImportSpool&) = delete;

  // Appends size bytes, copied from the input named `input`.  Throws
  // "Error creating a temporary file in <dir>: <error text>" and
  // "Error writing the copy of <input> in <dir>: <error text>".
  void append(const char* data, size_t size, const std::string& input);
  // Reads up to size bytes from offset on, fewer only at the end of what
  // was appended.  Throws "Error reading the copy of <input> in <dir>:
  // <error text>".
  size_t read_at(uint64_t offset, char* buffer, size_t size, const std::string& input) const;
  // The number of bytes appended so far: the offset of the next append.
  uint64_t size() const { return size_; }

 private:
  void create();

  int fd_ = -1;
  uint64_t size_ = 0;
  std::string directory_;
};

#endif  // DOCWEAVE_IMPORT_SPOOL_H_
