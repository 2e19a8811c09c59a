#include "file-replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>

#include "path-walk.h"

namespace {

const size_t kBlockSize = 1 << 16;
const char kReplacedText[] = "the document was replaced while it was processed";

std::string error_text(int error) { return std::strerror(error); }

bool same_file(const struct stat& info, const FileIdentity& identity) {
  return info.st_dev == identity.device && info.st_ino == identity.inode;
}

FileIdentity identity_of(const struct stat& info) {
  FileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  return identity;
}

// Whether fd is open on the file that info describes.
bool descriptor_is(int fd, const struct stat& info) {
  struct stat opened;
  return fstat(fd, &opened) == 0 && same_file(opened, identity_of(info));
}

// Writes all of data to fd; returns 0 or the error number.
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

// Copies everything in from (from its start, leaving its offset alone) to
// the current offset of to; returns 0 or the error number.
int copy_all(int from, int to) {
  std::vector<char> block(kBlockSize);
  off_t offset = 0;
  for (;;) {
    ssize_t n = pread(from, block.data(), block.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    int error = write_all(to, block.data(), static_cast<size_t>(n));
    if (error != 0) return error;
    offset += n;
  }
}

std::string random_letters() {
  static const char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device source;
  std::string letters;
  for (int i = 0; i < 6; ++i) letters += kLetters[source() % (sizeof kLetters - 1)];
  return letters;
}

// Creates a new file beside base in dir_fd, named "." + the start of base +
// "." + six random letters + tail; only the start of base, so that a name
// near the length limit still leaves room.  Returns the descriptor, or -1
// with errno set.
int create_beside(int dir_fd, const std::string& base, const char* tail, mode_t mode,
                  std::string* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = "." + base.substr(0, 64) + "." + random_letters() + tail;
    int fd = openat(dir_fd, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the new file fd the owner, group and mode of like.  The owner comes
// first, since changing it clears set-id bits.
bool take_over(int fd, const struct stat& like) {
  struct stat own;
  if (fstat(fd, &own) != 0) return false;
  if ((own.st_uid != like.st_uid || own.st_gid != like.st_gid) &&
      fchown(fd, like.st_uid, like.st_gid) != 0) {
    return false;
  }
  return fchmod(fd, like.st_mode & 07777) == 0;
}

}  // namespace

bool identify_descriptor(int fd, FileIdentity* identity) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  *identity = identity_of(info);
  return true;
}

bool identify_path(const std::string& name, FileIdentity* identity) {
  struct stat info;
  if (stat(name.c_str(), &info) != 0) return false;
  *identity = identity_of(info);
  return true;
}

FileReplacement::Buffer::Buffer() : block_(kBlockSize) { attach(-1, false); }

void FileReplacement::Buffer::attach(int fd, bool write_on_sync) {
  fd_ = fd;
  write_on_sync_ = write_on_sync;
  error_ = 0;
  setp(block_.data(), block_.data() + block_.size());
}

int FileReplacement::Buffer::drain() {
  if (error_ == 0 && pptr() > pbase()) {
    error_ = write_all(fd_, pbase(), static_cast<size_t>(pptr() - pbase()));
  }
  setp(block_.data(), block_.data() + block_.size());
  // The stream reports a failure only by its state; callers then take the
  // error text from errno, as for any other stream.
  if (error_ != 0) errno = error_;
  return error_;
}

FileReplacement::Buffer::int_type FileReplacement::Buffer::overflow(int_type c) {
  if (drain() != 0) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FileReplacement::Buffer::sync() {
  if (write_on_sync_) return drain() == 0 ? 0 : -1;
  return error_ == 0 ? 0 : -1;
}

FileReplacement::FileReplacement() : std::ostream(nullptr) { rdbuf(&buffer_); }

FileReplacement::~FileReplacement() { release(); }

std::string FileReplacement::open(const std::string& name, const ReplaceOptions& options) {
  release();
  name_ = name;
  expected_ = options.expected;
  WalkedPath walked;
  std::string result = walk_path(
      name, options.replace_untrusted_link ? UntrustedLink::kStopAtLast : UntrustedLink::kRefuse,
      &walked);
  if (result.empty()) result = open_resolved(walked, !options.text_at_commit);
  if (result.empty()) {
    clear();
  } else {
    release();
  }
  return result;
}

std::string FileReplacement::open_resolved(const WalkedPath& walked, bool staged) {
  directory_ = walked.directory;
  base_ = walked.base;
  // Only the kernel could write where such a link leads: no name does.
  if (walked.kernel_link) return error_text(ENOENT);
  dir_fd_ = openat(walked.dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) return error_text(errno);
  struct stat info;
  bool exists = fstatat(dir_fd_, base_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return error_text(errno);
  if (expected_ != nullptr) {
    if (!exists) return error_text(ENOENT);
    if (!same_file(info, *expected_)) return kReplacedText;
  }
  // A link left here is one not to follow: a new file replaces it.
  if (!exists || S_ISLNK(info.st_mode)) {
    return start_temporary(nullptr) ? "" : error_text(errno);
  }
  if (S_ISDIR(info.st_mode)) return error_text(EISDIR);
  if (!S_ISREG(info.st_mode)) {
    fd_ = openat(dir_fd_, base_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return error_text(errno);
    if (expected_ != nullptr && !descriptor_is(fd_, info)) return kReplacedText;
    way_ = kDirect;
    buffer_.attach(fd_, true);
    return "";
  }
  // A rename needs only a writable directory; a file its user may not
  // write stays protected, as it would be against opening it to write.
  if (faccessat(dir_fd_, base_.c_str(), W_OK, AT_EACCESS) != 0) return error_text(errno);
  if (info.st_nlink == 1 && start_temporary(&info)) return "";
  return start_in_place(info, staged);
}

bool FileReplacement::start_temporary(const struct stat* like) {
  fd_ = create_beside(dir_fd_, base_, "", like != nullptr ? 0600 : 0666, &temporary_);
  if (fd_ < 0) {
    temporary_.clear();
    return false;
  }
  if (like != nullptr && !take_over(fd_, *like)) {
    int error = errno;
    release_temporary();
    errno = error;
    return false;
  }
  way_ = kRename;
  buffer_.attach(fd_, false);
  return true;
}

std::string FileReplacement::start_in_place(const struct stat& info, bool staged) {
  fd_ = openat(dir_fd_, base_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  readable_ = fd_ >= 0;
  // A file one may write but not read gets no backup.
  if (fd_ < 0 && errno == EACCES) fd_ = openat(dir_fd_, base_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) return error_text(errno);
  if (expected_ != nullptr && !descriptor_is(fd_, info)) return kReplacedText;
  mode_ = info.st_mode & 0777;
  owner_ = info.st_uid;
  group_ = info.st_gid;
  way_ = kInPlace;
  if (staged) {
    staging_ = std::tmpfile();
    if (staging_ == nullptr) return error_text(errno);
    buffer_.attach(fileno(staging_), false);
  }
  return "";
}

void FileReplacement::commit() {
  int error = buffer_.drain();
  if (error != 0) fail(error_text(error));
  switch (way_) {
    case kRename: commit_rename(); break;
    case kInPlace:
      if (staging_ == nullptr) fail(error_text(EBADF));
      commit_in_place([this] { return copy_all(fileno(staging_), fd_); });
      break;
    case kDirect: {
      int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0) fail(error_text(errno));
      break;
    }
    case kClosed: fail(error_text(EBADF));
  }
  release();
}

void FileReplacement::commit_rename() {
  if (fsync(fd_) != 0) fail(error_text(errno));
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(error_text(errno));
  if (expected_ != nullptr) {
    struct stat info;
    if (fstatat(dir_fd_, base_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) fail(error_text(errno));
    if (!same_file(info, *expected_)) fail(kReplacedText);
  }
  if (renameat(dir_fd_, temporary_.c_str(), dir_fd_, base_.c_str()) != 0) fail(error_text(errno));
  temporary_.clear();
}

void FileReplacement::commit_text(const std::function<void(std::ostream&)>& write) {
  if (way_ != kInPlace || staging_ != nullptr) {
    write(*this);
    commit();
    return;
  }
  commit_in_place([&] {
    buffer_.attach(fd_, false);
    write(*this);
    return buffer_.drain();
  });
  release();
}

void FileReplacement::commit_in_place(const std::function<int()>& write_text) {
  std::string backup = make_backup();
  int error = 0;
  if (ftruncate(fd_, 0) != 0) error = errno;
  if (error == 0) error = write_text();
  if (error == 0 && fsync(fd_) != 0) error = errno;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) fail(error_text(error), backup);
  if (!backup.empty()) unlinkat(dir_fd_, backup.c_str(), 0);
}

std::string FileReplacement::make_backup() {
  if (!readable_) return "";
  std::string backup;
  int fd = create_beside(dir_fd_, base_, "~", 0600, &backup);
  if (fd < 0) return "";  // the directory allows no backup
  if (fchown(fd, owner_, group_) != 0) {
    // Not permitted: the copy stays the user's own, with the file's mode.
  }
  int error = copy_all(fd_, fd);
  if (error == 0 && fchmod(fd, mode_) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    // Without a complete copy the file is not touched at all.
    unlinkat(dir_fd_, backup.c_str(), 0);
    fail(error_text(error));
  }
  return backup;
}

void FileReplacement::fail(const std::string& text, const std::string& backup) {
  std::string message = "Error writing " + name_ + ": " + text;
  if (!backup.empty()) message += "; its old text is kept in " + directory_ + "/" + backup;
  throw std::runtime_error(message);
}

void FileReplacement::release_temporary() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlinkat(dir_fd_, temporary_.c_str(), 0);
  temporary_.clear();
}

void FileReplacement::release() {
  release_temporary();
  if (staging_ != nullptr) std::fclose(staging_);
  staging_ = nullptr;
  if (dir_fd_ >= 0) ::close(dir_fd_);
  dir_fd_ = -1;
  way_ = kClosed;
  readable_ = false;
  buffer_.attach(-1, false);
}
