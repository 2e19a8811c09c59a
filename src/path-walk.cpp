#include "path-walk.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

const char kUntrustedLinkText[] = "a symbolic link of another user, not followed";

namespace {

const int kMaxLinkHops = 40;

std::string error_text(int error) { return std::strerror(error); }

// One descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::string join(const std::string& directory, const std::string& name) {
  if (directory == ".") return name;
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// Reads the link that fd (O_PATH | O_NOFOLLOW) is open on; false with errno.
bool read_link(int fd, std::string* text) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = readlinkat(fd, "", buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < buffer.size()) {
      text->assign(buffer.data(), static_cast<size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool protected_symlinks() {
  static const bool on = [] {
    Fd fd(::open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC));
    char value = '0';
    return fd.get() >= 0 && ::read(fd.get(), &value, 1) == 1 && value != '0';
  }();
  return on;
}

// The kernel's own rule, where it is on: in a sticky world-writable
// directory only a link of the follower's or of the directory's owner is
// followed.
bool kernel_allows(int dir_fd, const struct stat& link) {
  if (!protected_symlinks() || link.st_uid == geteuid()) return true;
  struct stat dir;
  if (fstat(dir_fd, &dir) != 0) return false;
  if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return dir.st_uid == link.st_uid;
}

// A /proc link such as /proc/self/fd/0 reads "pipe:[1234]": no path leads
// where the kernel's link does.
bool kernel_only_link(int fd, const std::string& text) {
  struct statfs fs;
  return (text.empty() || text[0] != '/') && fstatfs(fd, &fs) == 0 &&
         fs.f_type == PROC_SUPER_MAGIC;
}

class Walker {
 public:
  // Walks path from start (borrowed; its path start_text).  into: the
  // entry is a directory to go on from, so a trailing "/" or an empty path
  // is fine.
  std::string walk(int start, const std::string& start_text, const std::string& path,
                   bool stop_at_untrusted, bool into, WalkedPath* out);

 private:
  std::string follow(int dir, const std::string& dir_text, const std::string& name, Fd* link,
                     const struct stat& link_info, bool last, bool trailing,
                     bool stop_at_untrusted, WalkedPath* out);

  int hops_ = 0;
};

void fill(int dir, const std::string& dir_text, const std::string& name, int fd,
          const struct stat* info, WalkedPath* out) {
  *out = WalkedPath();
  out->dir_fd = dir;
  out->directory = dir_text;
  out->base = name;
  out->fd = fd;
  if (info != nullptr) out->info = *info;
}

// The error for an entry a path with a trailing "/" names: never a file.
std::string directory_error(const WalkedPath& entry) {
  return error_text(entry.fd >= 0 && !S_ISDIR(entry.info.st_mode) ? ENOTDIR : EISDIR);
}

std::string Walker::walk(int start, const std::string& start_text, const std::string& path,
                         bool stop_at_untrusted, bool into, WalkedPath* out) {
  if (path.empty()) return error_text(ENOENT);
  Fd cur;
  std::string cur_text;
  if (path[0] == '/') {
    cur.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    cur_text = "/";
  } else {
    cur.reset(fcntl(start, F_DUPFD_CLOEXEC, 0));
    cur_text = start_text;
  }
  if (cur.get() < 0) return error_text(errno);
  const std::vector<std::string> parts = components(path);
  const bool trailing = path.back() == '/' && !into;
  if (parts.empty()) {
    if (!into) return error_text(EISDIR);
    struct stat info;
    if (fstat(cur.get(), &info) != 0) return error_text(errno);
    Fd self(fcntl(cur.get(), F_DUPFD_CLOEXEC, 0));
    if (self.get() < 0) return error_text(errno);
    fill(cur.release(), cur_text, ".", self.release(), &info, out);
    return "";
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    Fd fd(openat(cur.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno != ENOENT || !last) return error_text(errno);
      if (trailing) return error_text(EISDIR);
      fill(cur.release(), cur_text, part, -1, nullptr, out);
      return "";
    }
    struct stat info;
    if (fstat(fd.get(), &info) != 0) return error_text(errno);
    if (S_ISLNK(info.st_mode)) {
      WalkedPath target;
      std::string error = follow(cur.get(), cur_text, part, &fd, info, last, trailing,
                                 stop_at_untrusted, &target);
      if (!error.empty()) return error;
      if (last) {
        *out = std::move(target);
        return "";
      }
      cur.reset(std::exchange(target.fd, -1));
      cur_text = target.base == "." ? target.directory : join(target.directory, target.base);
      continue;
    }
    if (last) {
      fill(cur.release(), cur_text, part, fd.release(), &info, out);
      if (trailing) return directory_error(*out);
      return "";
    }
    if (!S_ISDIR(info.st_mode)) return error_text(ENOTDIR);
    cur.reset(fd.release());
    cur_text = join(cur_text, part);
  }
  return error_text(ENOENT);  // not reached: the last part returns
}

// Follows the link *link (name in dir) into *out, or with stop_at_untrusted
// gives the untrusted last link itself.
std::string Walker::follow(int dir, const std::string& dir_text, const std::string& name,
                           Fd* link, const struct stat& link_info, bool last, bool trailing,
                           bool stop_at_untrusted, WalkedPath* out) {
  if (++hops_ > kMaxLinkHops) return error_text(ELOOP);
  std::string text;
  if (!read_link(link->get(), &text)) return error_text(errno);
  const bool own = link_info.st_uid == geteuid() || link_info.st_uid == 0;
  const bool allowed = kernel_allows(dir, link_info);
  std::string error;
  WalkedPath target;
  if (kernel_only_link(link->get(), text)) {
    if (!own) error = kUntrustedLinkText;
    Fd fd(error.empty() ? openat(dir, name.c_str(), O_PATH | O_CLOEXEC) : -1);
    struct stat info {};
    if (error.empty() && (fd.get() < 0 || fstat(fd.get(), &info) != 0)) error = error_text(errno);
    Fd dir_copy(error.empty() ? fcntl(dir, F_DUPFD_CLOEXEC, 0) : -1);
    if (error.empty() && dir_copy.get() < 0) error = error_text(errno);
    if (error.empty()) {
      fill(dir_copy.release(), dir_text, name, fd.release(), &info, &target);
      target.kernel_link = true;
    }
  } else {
    error = walk(dir, dir_text, text, false, !last, &target);
  }
  // The owner of the file a link leads to may have made it.
  const bool to_owners_file =
      error.empty() && target.fd >= 0 && target.info.st_uid == link_info.st_uid;
  const bool trusted = allowed && (own || to_owners_file);
  if (!trusted) {
    if (!(last && !trailing && stop_at_untrusted)) return kUntrustedLinkText;
    Fd dir_copy(fcntl(dir, F_DUPFD_CLOEXEC, 0));
    if (dir_copy.get() < 0) return error_text(errno);
    fill(dir_copy.release(), dir_text, name, link->release(), &link_info, out);
    return "";
  }
  if (!error.empty()) return error;
  if (last && trailing) return directory_error(target);
  if (!last && (target.fd < 0 || !S_ISDIR(target.info.st_mode))) {
    return error_text(target.fd < 0 ? ENOENT : ENOTDIR);
  }
  *out = std::move(target);
  return "";
}

}  // namespace

WalkedPath::~WalkedPath() {
  if (fd >= 0) ::close(fd);
  if (dir_fd >= 0) ::close(dir_fd);
}

WalkedPath::WalkedPath(WalkedPath&& other) noexcept { *this = std::move(other); }

WalkedPath& WalkedPath::operator=(WalkedPath&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    if (dir_fd >= 0) ::close(dir_fd);
    dir_fd = std::exchange(other.dir_fd, -1);
    fd = std::exchange(other.fd, -1);
    directory = std::move(other.directory);
    base = std::move(other.base);
    info = other.info;
    kernel_link = other.kernel_link;
  }
  return *this;
}

std::string walk_path(const std::string& name, UntrustedLink untrusted, WalkedPath* walked) {
  Fd here(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (here.get() < 0) return error_text(errno);
  Walker walker;
  WalkedPath result;
  std::string error = walker.walk(here.get(), ".", name,
                                  untrusted == UntrustedLink::kStopAtLast, false, &result);
  if (error.empty()) *walked = std::move(result);
  return error;
}

bool place_of(const WalkedPath& walked, Place* place) {
  struct stat dir;
  if (walked.dir_fd < 0 || fstat(walked.dir_fd, &dir) != 0) return false;
  *place = Place();
  place->exists = walked.fd >= 0;
  if (place->exists) {
    place->device = walked.info.st_dev;
    place->inode = walked.info.st_ino;
  }
  place->dir_device = dir.st_dev;
  place->dir_inode = dir.st_ino;
  place->base = walked.base;
  return true;
}

bool same_place(const Place& a, const Place& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  return a.base == b.base && a.dir_device == b.dir_device && a.dir_inode == b.dir_inode;
}
