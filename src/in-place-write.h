// Writing a file's new text over its old text through one descriptor, for
// a file that cannot be replaced by a rename, so that a write that fails
// part-way leaves the old text rather than a mix of the two.
#ifndef DOCWEAVE_IN_PLACE_WRITE_H_
#define DOCWEAVE_IN_PLACE_WRITE_H_

#include <sys/types.h>

#include <functional>
#include <string>

enum class InPlaceOutcome {
  kWritten,      // the file holds the new text
  kUntouched,    // the room for the new text could not be had; nothing changed
  kWrittenBack,  // the new text failed part-way; the old text is back
  kDamaged,      // the new text failed part-way and the old one could not be
                 // put back (or was not known)
};

struct InPlaceResult {
  InPlaceOutcome outcome = InPlaceOutcome::kWritten;
  int error = 0;  // what made the write fail; 0 when written
};

// Reserves new_length bytes for fd's file (fallocate: a file system without
// it is written all the same), calls write_new to write the new text from
// the descriptor's offset, which is set to 0 first, returning 0 or an error
// number, cuts the file to new_length and syncs it.  The old text is not
// truncated beforehand, so writing it back over the new bytes (as far as
// the descriptor's offset shows they went) needs no new space and stays
// under a file-size limit: old_text, when not null, is the file's whole old
// contents, written back when a step fails.
InPlaceResult write_in_place(int fd, off_t new_length, const std::function<int()>& write_new,
                             const std::string* old_text);

// Reads the whole contents of fd from offset 0 (its offset left alone) into
// *text; returns 0 or the error number.
int read_whole_file(int fd, std::string* text);

// Writes all of size bytes of data to fd at its offset; 0 or the error number.
int write_all(int fd, const char* data, size_t size);

#endif  // DOCWEAVE_IN_PLACE_WRITE_H_
