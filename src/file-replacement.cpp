#include "file-replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "in-place-write.h"
#include "path-walk.h"
#include "temporary-files.h"
#include "xattr-copy.h"

namespace {

const size_t kBlockSize = 1 << 16;
const char kReplacedText[] = "the document was replaced while it was processed";
const char kChangedText[] = "the document was changed while it was processed";
// start_temporary(): a new file cannot take the old one's owner, group or
// extended attributes, so the file is written in place.
const int kCannotKeep = -1;

std::string error_text(int error) { return std::strerror(error); }

FileIdentity identity_of(const struct stat& info) {
  FileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.regular = S_ISREG(info.st_mode);
  identity.size = info.st_size;
  identity.modified = info.st_mtim;
  identity.changed = info.st_ctim;
  return identity;
}

// Whether fd is open on the file that info describes.
bool descriptor_is(int fd, const struct stat& info) {
  struct stat opened;
  return fstat(fd, &opened) == 0 && identity_of(opened) == identity_of(info);
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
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

std::string path_in(const std::string& directory, const std::string& name) {
  return directory + "/" + name;
}

// Creates a new file beside base in dir_fd (which is directory), named "."
// + the start of base + "." + six random letters + tail; only the start of
// base, so that a name near the length limit still leaves room.  The file
// is registered for removal by a cleanup signal before it exists.  Returns
// the descriptor, or -1 with errno set.
int create_beside(int dir_fd, const std::string& directory, const std::string& base,
                  const char* tail, mode_t mode, std::string* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = "." + base.substr(0, 64) + "." + random_letters() + tail;
    SignalBlock block;
    register_temporary(path_in(directory, *name));
    int fd = openat(dir_fd, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode);
    if (fd >= 0) return fd;
    int error = errno;
    forget_temporary(path_in(directory, *name));
    errno = error;
    if (error != EEXIST) return -1;
  }
  return -1;
}

// Gives the new file fd the owner, group and mode of like.  The owner comes
// first, since changing it clears set-id bits.  Returns 0, the error
// number, or kCannotKeep when the owner or group cannot be given.
int take_over(int fd, const struct stat& like) {
  struct stat own;
  if (fstat(fd, &own) != 0) return errno;
  if ((own.st_uid != like.st_uid || own.st_gid != like.st_gid) &&
      fchown(fd, like.st_uid, like.st_gid) != 0) {
    return errno == EPERM || errno == EACCES ? kCannotKeep : errno;
  }
  return fchmod(fd, like.st_mode & 07777) == 0 ? 0 : errno;
}

// A temporary file refused for want of a right (not of room) leaves only
// the in-place way, which needs no more than the right to write the file.
bool refused_by_permission(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

bool unchanged(const FileIdentity& read, const FileIdentity& now) {
  if (!(read == now)) return false;
  if (!read.regular || !now.regular) return read.regular == now.regular;
  return read.size == now.size && same_time(read.modified, now.modified) &&
         same_time(read.changed, now.changed);
}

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

FileReplacement::FileReplacement() : std::ostream(nullptr) { rdbuf(&buffer_); }

FileReplacement::~FileReplacement() { release(); }

std::string FileReplacement::open(const std::string& name, const ReplaceOptions& options) {
  release();
  name_ = name;
  expected_ = options.expected;
  old_text_ = options.old_text;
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

std::string FileReplacement::check_expected(const struct stat& info) const {
  if (expected_ == nullptr) return "";
  FileIdentity now = identity_of(info);
  if (!(now == *expected_)) return kReplacedText;
  return unchanged(*expected_, now) ? "" : kChangedText;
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
    std::string mismatch = check_expected(info);
    if (!mismatch.empty()) return mismatch;
  }
  // A link left here is one not to follow: a new file replaces it.
  if (!exists || S_ISLNK(info.st_mode)) {
    int error = start_temporary(nullptr);
    return error == 0 ? "" : error_text(error);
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
  if (info.st_nlink == 1) {
    int error = start_temporary(&info);
    if (error == 0) return "";
    if (error != kCannotKeep && !refused_by_permission(error)) return error_text(error);
  }
  return start_in_place(info, staged);
}

int FileReplacement::start_temporary(const struct stat* like) {
  fd_ = create_beside(dir_fd_, directory_, base_, "", like != nullptr ? 0600 : 0666, &temporary_);
  if (fd_ < 0) {
    temporary_.clear();
    return errno;
  }
  int error = 0;
  if (like != nullptr) {
    error = take_over(fd_, *like);
    // After the owner: a chown clears security.capability.
    if (error == 0 && !copy_xattrs_of(*like)) error = kCannotKeep;
  }
  if (error != 0) {
    release_temporary();
    return error;
  }
  way_ = kRename;
  buffer_.attach(fd_, false);
  return 0;
}

// Read through a descriptor of the file that open() checked, so that
// another file put under its name meanwhile cannot lend the new one its
// attributes (an ACL that grants its owner access).
bool FileReplacement::copy_xattrs_of(const struct stat& like) {
  int from = openat(dir_fd_, base_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return false;
  bool copied = descriptor_is(from, like) && copy_xattrs(from, path_in(directory_, base_), fd_) == 0;
  close(from);
  return copied;
}

std::string FileReplacement::start_in_place(const struct stat& info, bool staged) {
  fd_ = openat(dir_fd_, base_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  readable_ = fd_ >= 0;
  // A file one may write but not read gets no backup.
  if (fd_ < 0 && errno == EACCES) fd_ = openat(dir_fd_, base_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) return error_text(errno);
  struct stat opened;
  if (fstat(fd_, &opened) != 0) return error_text(errno);
  if (!(identity_of(opened) == identity_of(info))) return kReplacedText;
  std::string mismatch = check_expected(opened);
  if (!mismatch.empty()) return mismatch;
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

void FileReplacement::finish() {
  if (finished_) return;
  int error = buffer_.drain();
  if (error != 0) fail(error_text(error));
  finished_ = true;
  if (way_ != kRename) return;
  buffer_.attach(-1, false);
  if (fsync(fd_) != 0) fail(error_text(errno));
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(error_text(errno));
  struct stat directory;
  if (fstat(dir_fd_, &directory) != 0) fail(error_text(errno));
  dir_device_ = directory.st_dev;
  dir_inode_ = directory.st_ino;
  ::close(dir_fd_);
  dir_fd_ = -1;
}

void FileReplacement::commit() {
  if (way_ == kClosed) fail(error_text(EBADF));
  finish();
  switch (way_) {
    case kRename: commit_rename(); break;
    case kInPlace: {
      if (staging_ == nullptr) fail(error_text(EBADF));
      struct stat staged;
      if (fstat(fileno(staging_), &staged) != 0) fail(error_text(errno));
      commit_in_place(staged.st_size, [this] { return copy_all(fileno(staging_), fd_); });
      break;
    }
    case kDirect: {
      int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0) fail(error_text(errno));
      break;
    }
    case kClosed: break;
  }
  release();
}

void FileReplacement::commit_rename() {
  if (dir_fd_ < 0) {
    // finish() let the directory go; the rename must still happen in the
    // directory the temporary file was made in.
    dir_fd_ = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) fail(error_text(errno));
    struct stat directory;
    if (fstat(dir_fd_, &directory) != 0) fail(error_text(errno));
    if (directory.st_dev != dir_device_ || directory.st_ino != dir_inode_) {
      fail("its directory " + directory_ + " was replaced while the run went on");
    }
  }
  if (expected_ != nullptr) {
    struct stat info;
    if (fstatat(dir_fd_, base_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) fail(error_text(errno));
    std::string mismatch = check_expected(info);
    if (!mismatch.empty()) fail(mismatch);
  }
  SignalBlock block;
  if (renameat(dir_fd_, temporary_.c_str(), dir_fd_, base_.c_str()) != 0) fail(error_text(errno));
  forget_temporary(path_in(directory_, temporary_));
  temporary_.clear();
}

void FileReplacement::write_ahead(const std::function<void(std::ostream&)>& write) {
  if (way_ != kRename || written_ahead_) return;
  write(*this);
  finish();
  written_ahead_ = true;
}

void FileReplacement::commit_text(const std::function<void(std::ostream&)>& write) {
  if (way_ != kInPlace || staging_ != nullptr) {
    if (!written_ahead_) write(*this);
    commit();
    return;
  }
  // The length must be known before the write, to reserve its room.
  std::ostringstream text;
  write(text);
  const std::string bytes = text.str();
  commit_in_place(static_cast<off_t>(bytes.size()),
                  [&] { return write_all(fd_, bytes.data(), bytes.size()); });
  release();
}

void FileReplacement::commit_in_place(off_t new_length, const std::function<int()>& write_text) {
  // Held off until the file holds one whole text, old or new, and the
  // backup is removed or known to be needed.
  SignalBlock block;
  if (expected_ != nullptr) {
    struct stat info;
    if (fstat(fd_, &info) != 0) fail(error_text(errno));
    std::string mismatch = check_expected(info);
    if (!mismatch.empty()) fail(mismatch);
  }
  std::string read_text;
  const std::string* old_text = old_text_;
  if (old_text == nullptr && readable_) {
    int error = read_whole_file(fd_, &read_text);
    if (error != 0) fail(error_text(error));
    old_text = &read_text;
  }
  std::string backup = old_text != nullptr ? make_backup(*old_text) : "";
  InPlaceResult result = write_in_place(fd_, new_length, write_text, old_text);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && result.error == 0) result.error = errno;
  std::string ending;
  if (result.outcome == InPlaceOutcome::kDamaged) {
    ending = keep_damaged(old_text, backup);
  } else {
    remove_beside(backup);
    if (result.outcome == InPlaceOutcome::kWrittenBack) ending = "; its old text was written back";
  }
  if (result.error != 0) fail(error_text(result.error) + ending);
}

std::string FileReplacement::make_backup(const std::string& old_text) {
  std::string backup;
  int fd = create_beside(dir_fd_, directory_, base_, "~", 0600, &backup);
  if (fd < 0) return "";  // the directory allows no backup
  if (fchown(fd, owner_, group_) != 0) {
    // Not permitted: the copy stays the user's own, with the file's mode.
  }
  int error = write_all(fd, old_text.data(), old_text.size());
  if (error == 0 && fchmod(fd, mode_) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    // Without a complete copy the file is not touched at all.
    remove_beside(backup);
    fail(error_text(error));
  }
  return backup;
}

std::string FileReplacement::keep_damaged(const std::string* old_text, const std::string& backup) {
  if (old_text == nullptr) return "";
  std::string kept;
  if (!backup.empty()) {
    kept = path_in(directory_, backup);
    forget_temporary(kept);  // a signal must not take it now
  } else {
    const char* tmpdir = std::getenv("TMPDIR");
    kept = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/" +
           base_.substr(0, 64) + ".XXXXXX";
    int fd = mkstemp(&kept[0]);
    int error = fd < 0 ? errno : write_all(fd, old_text->data(), old_text->size());
    if (fd >= 0 && error == 0 && fsync(fd) != 0) error = errno;
    if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      if (fd >= 0) unlink(kept.c_str());
      return "; the file is damaged and its old text could not be kept: " + error_text(error);
    }
  }
  return "; the file is damaged, its old text is kept in " + kept;
}

void FileReplacement::remove_beside(const std::string& name) {
  if (name.empty()) return;
  SignalBlock block;
  if (dir_fd_ >= 0) {
    unlinkat(dir_fd_, name.c_str(), 0);
  } else {
    unlink(path_in(directory_, name).c_str());
  }
  forget_temporary(path_in(directory_, name));
}

void FileReplacement::fail(const std::string& text) {
  throw std::runtime_error("Error writing " + name_ + ": " + text);
}

void FileReplacement::release_temporary() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  remove_beside(temporary_);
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
  finished_ = false;
  written_ahead_ = false;
  buffer_.attach(-1, false);
}
