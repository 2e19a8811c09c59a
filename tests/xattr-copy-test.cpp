#include "xattr-copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "scratch-dir.h"

namespace {

void make_file(const std::string& path, const char* attribute_value) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_LE(0, fd) << path;
  close(fd);
  if (attribute_value != nullptr) {
    ASSERT_EQ(0, setxattr(path.c_str(), "user.docweave-test", attribute_value,
                          std::strlen(attribute_value), 0));
  }
}

std::string attribute_of(int fd) {
  char value[64];
  ssize_t size = fgetxattr(fd, "user.docweave-test", value, sizeof value);
  return size < 0 ? std::string("(none: ") + std::strerror(errno) + ")"
                  : std::string(value, static_cast<size_t>(size));
}

// The attributes come from the file the descriptor holds, even when
// another file has taken its name since: that one's attributes (an ACL
// granting its owner access) must not reach the new file.
TEST(XattrCopyTest, CopiesFromTheDescriptorNotFromWhatTheNameLeadsToNow) {
  ScratchDir dir{"xattr-copy"};
  const std::string doc = dir.path + "/doc";
  make_file(doc, nullptr);
  if (setxattr(doc.c_str(), "user.probe", "x", 1, 0) != 0) {
    GTEST_SKIP() << "the file system of /tmp refuses user attributes: " << std::strerror(errno);
  }
  make_file(doc, "checked");
  int from = open(doc.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  ASSERT_LE(0, from);
  make_file(dir.path + "/planted", "planted");
  ASSERT_EQ(0, rename((dir.path + "/planted").c_str(), doc.c_str()));
  make_file(dir.path + "/new", nullptr);
  int to = open((dir.path + "/new").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_LE(0, to);

  EXPECT_EQ(0, copy_xattrs(from, doc, to));
  EXPECT_EQ("checked", attribute_of(to));

  close(to);
  close(from);
}

}  // namespace
