#include "in-place-write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Writes the first size bytes of text at offset 0.
int pwrite_start(int fd, const std::string& text, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, text.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

// fallocate proper: glibc's posix_fallocate would emulate a missing one by
// writing into the file, which is what must not happen before the write.
int reserve(int fd, off_t length) {
  if (length == 0 || fallocate(fd, 0, 0, length) == 0) return 0;
  return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
}

// Only the bytes the new text went over are written back: those blocks
// exist, and they lie below any file-size limit the new text met.  Once
// the file was cut to the new length (whole), all of them.
int write_back_old(int fd, const std::string& old_text, bool whole) {
  off_t reached = lseek(fd, 0, SEEK_CUR);
  size_t size = old_text.size();
  if (!whole && reached >= 0 && static_cast<size_t>(reached) < size) {
    size = static_cast<size_t>(reached);
  }
  int error = pwrite_start(fd, old_text, size);
  if (error == 0 && ftruncate(fd, static_cast<off_t>(old_text.size())) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  return error;
}

}  // namespace

int write_all(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

int read_whole_file(int fd, std::string* text) {
  text->clear();
  char block[1 << 16];
  off_t offset = 0;
  for (;;) {
    ssize_t n = pread(fd, block, sizeof block, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    text->append(block, static_cast<size_t>(n));
    offset += n;
  }
}

InPlaceResult write_in_place(int fd, off_t new_length, const std::function<int()>& write_new,
                             const std::string* old_text) {
  InPlaceResult result;
  struct stat before;
  if (fstat(fd, &before) != 0) {
    result.outcome = InPlaceOutcome::kUntouched;
    result.error = errno;
    return result;
  }
  result.error = reserve(fd, new_length);
  if (result.error != 0) {
    // A reservation that failed may still have made the file longer.
    struct stat after;
    if (fstat(fd, &after) == 0 && after.st_size != before.st_size) {
      if (ftruncate(fd, before.st_size) != 0) {
        result.outcome = InPlaceOutcome::kDamaged;
        return result;
      }
    }
    result.outcome = InPlaceOutcome::kUntouched;
    return result;
  }
  if (lseek(fd, 0, SEEK_SET) != 0) result.error = errno;
  if (result.error == 0) result.error = write_new();
  bool cut = false;
  if (result.error == 0) {
    if (ftruncate(fd, new_length) == 0) {
      cut = true;
    } else {
      result.error = errno;
    }
  }
  if (result.error == 0 && fsync(fd) != 0) result.error = errno;
  if (result.error == 0) return result;
  result.outcome = old_text != nullptr && write_back_old(fd, *old_text, cut) == 0
                       ? InPlaceOutcome::kWrittenBack
                       : InPlaceOutcome::kDamaged;
  return result;
}
