// Following a path to the file it names, one component at a time, so that a
// symbolic link another user planted leads nowhere.
//
// A link (the last component or any directory on the way) is followed only
// when it belongs to this user, to root, or to the owner of the file it
// leads to; where the kernel protects links in sticky world-writable
// directories (fs.protected_symlinks), its rule must hold as well.  Each
// component is opened with O_PATH | O_NOFOLLOW and a link is read through
// that descriptor, so the link that is checked is the link that is
// followed.  A link on /proc whose text is no path ("pipe:[...]") is one
// the kernel alone can follow: such a link of this user's or root's is
// opened by the kernel.
#ifndef DOCWEAVE_PATH_WALK_H_
#define DOCWEAVE_PATH_WALK_H_

#include <sys/stat.h>

#include <string>

// The error text for a link that is not followed.
extern const char kUntrustedLinkText[];

// Where a path leads: the directory that holds the entry, and the entry.
// Owns its descriptors.
class WalkedPath {
 public:
  WalkedPath() = default;
  ~WalkedPath();
  WalkedPath(WalkedPath&& other) noexcept;
  WalkedPath& operator=(WalkedPath&& other) noexcept;
  WalkedPath(const WalkedPath&) = delete;
  WalkedPath& operator=(const WalkedPath&) = delete;

  // O_PATH descriptor of the directory that holds the entry.
  int dir_fd = -1;
  // That directory as a path ("." for the current one), with every link on
  // the way resolved, so that it names dir_fd's directory by name (for
  // messages, and for a later reopening that checks it) while no directory
  // on the way is renamed.
  std::string directory;
  // The entry's name in the directory.
  std::string base;
  // O_PATH descriptor of the entry (never a link the walk followed), or -1
  // when no such entry exists yet.
  int fd = -1;
  // The entry's status when fd >= 0.
  struct stat info {};
  // The entry is a /proc link that only the kernel can follow; fd and info
  // are of the file it leads to.
  bool kernel_link = false;
};

enum class UntrustedLink {
  kRefuse,       // an untrusted link anywhere fails the walk
  kStopAtLast,   // an untrusted last component is the entry itself
};

// Walks name from the current directory.  Returns "" with *walked filled,
// or the error text: the system's text for the failure (a name ending in
// "/" gives "Is a directory" or "Not a directory", since the entry walked
// to is always a file), or kUntrustedLinkText.
std::string walk_path(const std::string& name, UntrustedLink untrusted, WalkedPath* walked);

// Where a walked entry is, in plain values: places of many walks can be
// kept and compared without holding a descriptor for each.
struct Place {
  bool exists = false;  // the entry exists; device and inode are its own
  dev_t device = 0;
  ino_t inode = 0;
  dev_t dir_device = 0;  // the directory that holds the entry
  ino_t dir_inode = 0;
  std::string base;
};

// The place of walked; false when its directory cannot be told.
bool place_of(const WalkedPath& walked, Place* place);

// Whether two places are one: the same existing file, or the same
// directory and name.
bool same_place(const Place& a, const Place& b);

#endif  // DOCWEAVE_PATH_WALK_H_
