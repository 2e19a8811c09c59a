// An -o name that stands for an open descriptor, as bash and gawk read
// "/dev/stdout", "/dev/stderr", "/dev/fd/N" and "/proc/self/fd/N": the text
// goes to that descriptor as it is open (a pipe, a terminal, a socket, or a
// file at its offset and in its append mode), which is never reopened,
// truncated or replaced.
#ifndef DOCWEAVE_OUTPUT_DESCRIPTOR_H_
#define DOCWEAVE_OUTPUT_DESCRIPTOR_H_

#include <ostream>
#include <string>

#include "descriptor-buffer.h"

// The descriptor name stands for, or -1 when it is an ordinary file name.
int named_descriptor(const std::string& name);

// Writes to a copy of an open descriptor, each flush at once.
class DescriptorStream : public std::ostream {
 public:
  DescriptorStream();
  ~DescriptorStream() override;
  DescriptorStream(const DescriptorStream&) = delete;
  DescriptorStream& operator=(const DescriptorStream&) = delete;

  // Takes a close-on-exec copy of fd, which must be open for writing.
  // Call it before the run opens any file, so that fd is the caller's.
  // Returns "" or the error text ("Bad file descriptor").
  std::string open(int fd);

 private:
  DescriptorBuffer buffer_;
  int fd_ = -1;  // the copy
};

#endif  // DOCWEAVE_OUTPUT_DESCRIPTOR_H_
