#include "xattr-copy.h"

#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

bool unsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

// Where the attributes are read from: a path, and whether a link there is
// followed (the /proc/self/fd entry must be, a named file must not be).
struct Source {
  std::string path;
  bool follow;
};

ssize_t list_at(const Source& from, char* list, size_t size) {
  return from.follow ? listxattr(from.path.c_str(), list, size)
                     : llistxattr(from.path.c_str(), list, size);
}

ssize_t get_at(const Source& from, const char* name, void* value, size_t size) {
  return from.follow ? getxattr(from.path.c_str(), name, value, size)
                     : lgetxattr(from.path.c_str(), name, value, size);
}

// The list of names (each ended by a NUL); 0 or the error number.
int list_names(const Source& from, std::vector<char>* names) {
  for (;;) {
    ssize_t size = list_at(from, nullptr, 0);
    if (size < 0) return unsupported(errno) ? (names->clear(), 0) : errno;
    names->resize(static_cast<size_t>(size));
    if (size == 0) return 0;
    size = list_at(from, names->data(), names->size());
    if (size >= 0) {
      names->resize(static_cast<size_t>(size));
      return 0;
    }
    if (errno != ERANGE) return errno;  // ERANGE: the list grew meanwhile
  }
}

// One attribute's value: from the source when fd < 0, else from fd.
// Returns 0, ENODATA when there is none, or the error number.
int get_value(const Source& from, int fd, const char* name, std::vector<char>* value) {
  for (;;) {
    ssize_t size = fd < 0 ? get_at(from, name, nullptr, 0) : fgetxattr(fd, name, nullptr, 0);
    if (size < 0) return errno;
    value->resize(static_cast<size_t>(size));
    if (size == 0) return 0;
    size = fd < 0 ? get_at(from, name, value->data(), value->size())
                  : fgetxattr(fd, name, value->data(), value->size());
    if (size >= 0) {
      value->resize(static_cast<size_t>(size));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

}  // namespace

int copy_xattrs(int from_fd, const std::string& from_path, int to_fd) {
  Source from{"/proc/self/fd/" + std::to_string(from_fd), true};
  if (access(from.path.c_str(), F_OK) != 0) from = Source{from_path, false};
  std::vector<char> names;
  int error = list_names(from, &names);
  if (error != 0) return error;
  std::vector<char> value;
  std::vector<char> present;
  for (size_t at = 0; at < names.size(); at += strnlen(names.data() + at, names.size() - at) + 1) {
    const char* name = names.data() + at;
    error = get_value(from, -1, name, &value);
    if (error == ENODATA) continue;  // removed since it was listed
    if (error != 0) return error;
    error = get_value(Source{}, to_fd, name, &present);
    if (error == 0 && present == value) continue;
    if (error != 0 && error != ENODATA && !unsupported(error)) return error;
    if (fsetxattr(to_fd, name, value.data(), value.size(), 0) != 0) return errno;
  }
  return 0;
}
