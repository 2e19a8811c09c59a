// Carrying a file's extended attributes (POSIX ACLs among them) over to the
// new file that replaces it.
#ifndef DOCWEAVE_XATTR_COPY_H_
#define DOCWEAVE_XATTR_COPY_H_

#include <string>

// Gives the file open on to_fd every extended attribute of the file at
// from_path (not following a link there), setting only those whose value
// differs on to_fd, so that one the system set already (an SELinux label)
// is left alone.  Call after any chown of to_fd, which clears some.  A file
// system without extended attributes has none to copy.  Returns 0 or the
// error number of the first attribute that could not be read or set.
int copy_xattrs(const std::string& from_path, int to_fd);

#endif  // DOCWEAVE_XATTR_COPY_H_
