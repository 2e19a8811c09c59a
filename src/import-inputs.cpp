#include "import-inputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Descriptors kept open at once for same_line: enough for the few files a
// run's repeats usually point back to, far below any descriptor limit.
const size_t kReopenedLimit = 8;

std::runtime_error read_failure(const std::string& name, const std::string& detail) {
  return std::runtime_error("Error reading " + name + ": " + detail);
}

std::runtime_error changed(const std::string& name) {
  return read_failure(name, "the file was changed while it was imported");
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         same_time(a.st_mtim, b.st_mtim) && same_time(a.st_ctim, b.st_ctim);
}

int open_for_reading(const std::string& name) {
  int fd;
  do {
    fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

ImportInputs::ImportInputs(bool read_twice, bool keep_texts)
    : read_twice_(read_twice), keep_texts_(keep_texts) {}

ImportInputs::~ImportInputs() {
  if (fd_ >= 0) close(fd_);
  for (const OpenInput& input : reopened_) close(input.fd);
}

int ImportInputs::open_file(const std::string& name) {
  // A directory opens on POSIX but cannot be read as text, so it fails
  // here as it would on a platform that refuses to open it, also when it
  // may not be read.
  struct stat info;
  if (stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return EISDIR;
  const int fd = open_for_reading(name);
  if (fd < 0) return errno;
  const int error = fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (error != 0) {
    close(fd);
    return error;
  }
  Input input;
  input.name = name;
  input.regular = S_ISREG(info.st_mode);
  fd_ = fd;
  from_stdin_ = false;
  opened_ = info;
  start_first_read(input);
  return 0;
}

void ImportInputs::open_stdin() {
  Input input;
  input.name = "stdin";
  fd_ = -1;
  from_stdin_ = true;
  start_first_read(input);
}

void ImportInputs::start_first_read(Input input) {
  input.spooled = !input.regular && (read_twice_ || keep_texts_);
  input.spool_begin = spool_.size();
  if (!inputs_.empty()) input.base = inputs_.back().base + inputs_.back().size;
  inputs_.push_back(input);
  current_ = inputs_.size() - 1;
  open_ = true;
  second_read_ = false;
  position_ = 0;
}

void ImportInputs::reopen(size_t index) {
  const Input& input = inputs_[index];
  current_ = index;
  open_ = true;
  second_read_ = true;
  from_stdin_ = false;
  position_ = 0;
  fd_ = -1;
  if (!input.regular) return;
  fd_ = open_for_reading(input.name);
  if (fd_ < 0) throw changed(input.name);
  struct stat now;
  if (fstat(fd_, &now) != 0) throw read_failure(input.name, std::strerror(errno));
  check_unchanged(now, input);
}

size_t ImportInputs::read(char* buffer, size_t size) {
  Input& input = inputs_[current_];
  if (second_read_ && input.spooled) {
    const uint64_t left = input.size - position_;
    if (size > left) size = static_cast<size_t>(left);
    const size_t count = spool_.read_at(input.spool_begin + position_, buffer, size, input.name);
    position_ += count;
    return count;
  }
  const size_t count = read_source(buffer, size);
  if (!second_read_) {
    if (input.spooled && count > 0) spool_.append(buffer, count, input.name);
    input.size += count;
  }
  position_ += count;
  return count;
}

size_t ImportInputs::read_source(char* buffer, size_t size) {
  const std::string& name = inputs_[current_].name;
  if (from_stdin_) {
    // Through the C library's stream, so that what another reader of
    // standard input left in its buffer is not skipped.
    errno = 0;
    const size_t count = std::fread(buffer, 1, size, stdin);
    if (count == 0 && std::ferror(stdin)) {
      throw read_failure(name, std::strerror(errno != 0 ? errno : EIO));
    }
    return count;
  }
  for (;;) {
    const ssize_t count = ::read(fd_, buffer, size);
    if (count >= 0) return static_cast<size_t>(count);
    if (errno != EINTR) throw read_failure(name, std::strerror(errno));
  }
}

void ImportInputs::close_input() {
  Input& input = inputs_[current_];
  open_ = false;
  if (fd_ < 0) return;
  struct stat now;
  const int status = fstat(fd_, &now);
  const int error = errno;
  close(fd_);
  fd_ = -1;
  if (!input.regular) return;
  if (status != 0) throw read_failure(input.name, std::strerror(error));
  if (second_read_) {
    if (position_ != input.size) throw changed(input.name);
    check_unchanged(now, input);
    return;
  }
  // A file that grew after the end was read, or changed while it was
  // read, is no longer the file whose types were taken.
  if (read_twice_ && (!same_file(opened_, now) ||
                      static_cast<uint64_t>(now.st_size) != input.size)) {
    throw changed(input.name);
  }
  input.identity = now;
}

void ImportInputs::fail_changed() const { throw changed(inputs_[current_].name); }

void ImportInputs::check_unchanged(const struct stat& now, const Input& input) const {
  if (!same_file(now, input.identity)) throw changed(input.name);
}

bool ImportInputs::same_line(uint64_t location, std::string_view line) {
  // The input holding location: the last one that begins at or before it.
  auto after = std::upper_bound(inputs_.begin(), inputs_.end(), location,
                                [](uint64_t at, const Input& input) { return at < input.base; });
  if (after == inputs_.begin()) return false;
  const size_t index = static_cast<size_t>(after - inputs_.begin()) - 1;
  const Input& input = inputs_[index];
  const uint64_t offset = location - input.base;
  if (offset > input.size || input.size - offset < line.size()) return false;
  // The line's own bytes and the two behind it tell an equal line: its
  // end, or one "\r" and then its end.
  size_t wanted = line.size() + 2;
  if (input.size - offset < wanted) wanted = static_cast<size_t>(input.size - offset);
  scratch_.resize(wanted);
  const size_t got = read_at(index, offset, scratch_.data(), wanted);
  if (got < line.size() || std::memcmp(scratch_.data(), line.data(), line.size()) != 0) {
    return false;
  }
  const char* behind = scratch_.data() + line.size();
  const size_t behind_count = got - line.size();
  if (behind_count == 0 || behind[0] == '\n') {
    // The stored line ended here; the reader took one "\r" off its end.
    return line.empty() || line.back() != '\r';
  }
  return behind[0] == '\r' && (behind_count == 1 || behind[1] == '\n');
}

size_t ImportInputs::read_at(size_t index, uint64_t offset, char* buffer, size_t size) {
  const Input& input = inputs_[index];
  if (input.spooled) return spool_.read_at(input.spool_begin + offset, buffer, size, input.name);
  const int fd = descriptor_of(index);
  size_t done = 0;
  while (done < size) {
    const ssize_t count = pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw read_failure(input.name, std::strerror(errno));
    if (count == 0) break;
    done += static_cast<size_t>(count);
  }
  return done;
}

int ImportInputs::descriptor_of(size_t index) {
  if (open_ && index == current_ && fd_ >= 0) return fd_;
  for (const OpenInput& input : reopened_) {
    if (input.index == index) return input.fd;
  }
  const Input& input = inputs_[index];
  const int fd = open_for_reading(input.name);
  if (fd < 0) throw changed(input.name);
  struct stat now;
  if (fstat(fd, &now) != 0 || !same_file(now, input.identity)) {
    close(fd);
    throw changed(input.name);
  }
  if (reopened_.size() < kReopenedLimit) {
    reopened_.push_back(OpenInput{index, fd});
  } else {
    OpenInput& replaced = reopened_[next_replaced_];
    next_replaced_ = (next_replaced_ + 1) % kReopenedLimit;
    close(replaced.fd);
    replaced = OpenInput{index, fd};
  }
  return fd;
}
