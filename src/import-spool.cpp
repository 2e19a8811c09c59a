#include "import-spool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "temporary-files.h"

namespace {

std::string temporary_directory() {
  const char* directory = getenv("TMPDIR");
  return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

std::string failure(const std::string& what, const std::string& directory, int error) {
  return what + " in " + directory + ": " + std::strerror(error);
}

// A descriptor of 0, 1 or 2 is where a closed standard stream was: what the
// program writes to that stream would land in the copy.  Moves fd above them.
int above_standard_streams(int fd) {
  if (fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int error = errno;
  close(fd);
  errno = error;
  return moved;
}

}  // namespace

ImportSpool::~ImportSpool() {
  if (fd_ >= 0) close(fd_);
}

void ImportSpool::create() {
  directory_ = temporary_directory();
  int fd = open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, unlinked at once,
    // with the signals that end the program held off until it is.
    std::string path = directory_ + "/docweave-spool-XXXXXX";
    SignalBlock block;
    fd = mkostemp(&path[0], O_CLOEXEC);
    if (fd >= 0) unlink(path.c_str());
  }
  if (fd >= 0) fd = above_standard_streams(fd);
  if (fd < 0) {
    throw std::runtime_error(failure("Error creating a temporary file", directory_, errno));
  }
  fd_ = fd;
}

void ImportSpool::append(const char* data, size_t size, const std::string& input) {
  if (fd_ < 0) create();
  while (size > 0) {
    const ssize_t written = write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : ENOSPC;
      throw std::runtime_error(failure("Error writing the copy of " + input, directory_, error));
    }
    data += written;
    size -= static_cast<size_t>(written);
    size_ += static_cast<uint64_t>(written);
  }
}

size_t ImportSpool::read_at(uint64_t offset, char* buffer, size_t size,
                            const std::string& input) const {
  if (offset >= size_) return 0;
  if (size > size_ - offset) size = static_cast<size_t>(size_ - offset);
  size_t done = 0;
  while (done < size) {
    const ssize_t count = pread(fd_, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // Fewer bytes than were written: the copy was cut behind our back.
      const int error = count < 0 ? errno : EIO;
      throw std::runtime_error(failure("Error reading the copy of " + input, directory_, error));
    }
    done += static_cast<size_t>(count);
  }
  return done;
}
