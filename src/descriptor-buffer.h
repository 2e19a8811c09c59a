// The stream buffer behind every stream that writes to a descriptor of its
// own (a file being replaced, an -o descriptor): it writes in blocks, and
// on each flush only where asked, so that a file written whole at the end
// costs one write per block.
#ifndef DOCWEAVE_DESCRIPTOR_BUFFER_H_
#define DOCWEAVE_DESCRIPTOR_BUFFER_H_

#include <streambuf>
#include <vector>

class DescriptorBuffer : public std::streambuf {
 public:
  DescriptorBuffer();

  // Starts over on fd (not owned; -1 for none), with nothing buffered and
  // no error; write_on_sync: a flush of the stream writes what is buffered.
  void attach(int fd, bool write_on_sync);
  // Writes what is buffered; returns 0 or the first error number met,
  // which every later write then fails with too (errno is set to it, so
  // that callers take the error text from errno, as for any stream).
  int drain();

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  std::vector<char> block_;
  int fd_ = -1;
  bool write_on_sync_ = false;
  int error_ = 0;
};

#endif  // DOCWEAVE_DESCRIPTOR_BUFFER_H_
