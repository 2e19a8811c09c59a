// Carrying a file's extended attributes (POSIX ACLs among them) over to the
// new file that replaces it.
#ifndef DOCWEAVE_XATTR_COPY_H_
#define DOCWEAVE_XATTR_COPY_H_

#include <string>

// Gives the file open on to_fd every extended attribute of the file open
// on from_fd (which may be an O_PATH descriptor, so that a file one may not
// read still has its attributes copied), setting only those whose value
// differs on to_fd, so that one the system set already (an SELinux label)
// is left alone.  Call after any chown of to_fd, which clears some.  A file
// system without extended attributes has none to copy.  Returns 0 or the
// error number of the first attribute that could not be read or set.
//
// The attributes are read through the descriptor's /proc/self/fd entry,
// so they are the checked file's whatever its name leads to meanwhile;
// without /proc they are read by from_path (not following a link there).
int copy_xattrs(int from_fd, const std::string& from_path, int to_fd);

#endif  // DOCWEAVE_XATTR_COPY_H_
