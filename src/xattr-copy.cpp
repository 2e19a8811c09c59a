#include "xattr-copy.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

bool unsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

// The list of names (each ended by a NUL) at path; 0 or the error number.
int list_names(const std::string& path, std::vector<char>* names) {
  for (;;) {
    ssize_t size = llistxattr(path.c_str(), nullptr, 0);
    if (size < 0) return unsupported(errno) ? (names->clear(), 0) : errno;
    names->resize(static_cast<size_t>(size));
    if (size == 0) return 0;
    size = llistxattr(path.c_str(), names->data(), names->size());
    if (size >= 0) {
      names->resize(static_cast<size_t>(size));
      return 0;
    }
    if (errno != ERANGE) return errno;  // ERANGE: the list grew meanwhile
  }
}

// One attribute's value: from path when fd < 0, else from fd.  Returns 0,
// ENODATA when there is none, or the error number.
int get_value(const std::string& path, int fd, const char* name, std::vector<char>* value) {
  for (;;) {
    ssize_t size = fd < 0 ? lgetxattr(path.c_str(), name, nullptr, 0)
                          : fgetxattr(fd, name, nullptr, 0);
    if (size < 0) return errno;
    value->resize(static_cast<size_t>(size));
    if (size == 0) return 0;
    size = fd < 0 ? lgetxattr(path.c_str(), name, value->data(), value->size())
                  : fgetxattr(fd, name, value->data(), value->size());
    if (size >= 0) {
      value->resize(static_cast<size_t>(size));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

}  // namespace

int copy_xattrs(const std::string& from_path, int to_fd) {
  std::vector<char> names;
  int error = list_names(from_path, &names);
  if (error != 0) return error;
  std::vector<char> value;
  std::vector<char> present;
  for (size_t at = 0; at < names.size(); at += strnlen(names.data() + at, names.size() - at) + 1) {
    const char* name = names.data() + at;
    error = get_value(from_path, -1, name, &value);
    if (error == ENODATA) continue;  // removed since it was listed
    if (error != 0) return error;
    error = get_value("", to_fd, name, &present);
    if (error == 0 && present == value) continue;
    if (error != 0 && error != ENODATA && !unsupported(error)) return error;
    if (fsetxattr(to_fd, name, value.data(), value.size(), 0) != 0) return errno;
  }
  return 0;
}
