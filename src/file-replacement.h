// Replacing a file the user keeps (a document, the -o file, a gnuplot data
// file) so that a failed run never loses or half-writes it.
//
// open() chooses one of three ways, from what the file is:
// - by rename: a file that does not exist yet (created 0666 & ~umask), or a
//   regular file with one link whose owner, group, mode and extended
//   attributes a new file beside it can take.  The text goes to a temporary
//   file in the same directory, which commit() renames over the file.  A
//   temporary file that cannot be made or written (a full disk, a file-size
//   limit) is an error; only a directory the user may not write to (or a
//   read-only one) leads to the in-place way instead.
// - in place: any other regular file (hard links, an owner or attributes the
//   new file cannot take, a directory without the right to add a file).
//   The text is collected in an anonymous temporary file (unless it comes
//   whole with commit_text()).  commit() copies the old text to a backup
//   beside the file when the directory allows, reserves the room for the
//   new text and writes it over the old one through the descriptor that
//   open() checked; a write that fails part-way puts the old text back.
//   The backup is removed unless the file could not be restored, and the
//   four cleanup signals (temporary-files.h) wait until the write is over.
// - directly: a device, FIFO or other special file, which gets the text as
//   the stream is flushed (a reader sees each flushed line at once); it is
//   never replaced, removed or chmod-ed.
// The other two ways write in blocks: nothing can read the text before
// commit().  Without commit() (a failed run), the destructor removes every
// temporary file and the file keeps its old contents; a cleanup signal
// removes them too.
#ifndef DOCWEAVE_FILE_REPLACEMENT_H_
#define DOCWEAVE_FILE_REPLACEMENT_H_

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "descriptor-buffer.h"

// Which file a name stood for when it was read, and the state it was read
// in: an edit saved over it in place changes its size, its modification
// time or at least its change time (an edit of the same size within one
// tick of the file system's clock cannot be told).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool regular = false;  // the state below means something only for a regular file
  off_t size = 0;
  struct timespec modified = {0, 0};
  struct timespec changed = {0, 0};
};

// The same file (device and inode), whatever its state.
inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

// The same file in the same state; for a special file only the same file.
bool unchanged(const FileIdentity& read, const FileIdentity& now);

// The identity and state of the file that descriptor fd is open on; false
// when it cannot be told.
bool identify_descriptor(int fd, FileIdentity* identity);
// The identity of the file that name leads to (links followed).
bool identify_path(const std::string& name, FileIdentity* identity);

struct ReplaceOptions {
  // When set, the file must exist and still be this one, unchanged (after
  // resolving links), at open() and again just before it is written;
  // otherwise nothing is written.
  const FileIdentity* expected = nullptr;
  // The file's whole contents as read (with expected): what an in-place
  // write that fails puts back.  When null, an in-place write reads the file
  // first (a file that cannot be read is written without that safeguard).
  const std::string* old_text = nullptr;
  // Links are followed only as walk_path() allows (path-walk.h); an
  // untrusted link makes open() fail, or when this is set and the link is
  // the last component, is itself replaced by a regular file.
  bool replace_untrusted_link = false;
  // The whole text comes at once, with commit_text(): in place it then goes
  // straight into the file, without a staging copy.
  bool text_at_commit = false;
};

class WalkedPath;

class FileReplacement : public std::ostream {
 public:
  FileReplacement();
  ~FileReplacement() override;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Prepares to replace the file name leads to.  Returns "" when the stream
  // is ready for the new text, else the error text ("Permission denied";
  // "a symbolic link of another user, not followed";
  // "the document was replaced while it was processed" or "the document was
  // changed while it was processed" when expected does not match); nothing
  // has been changed then.
  std::string open(const std::string& name, const ReplaceOptions& options);

  // Ends the text: by rename, the temporary file is written, synced and
  // closed (its directory too), so that a replacement waiting for its
  // commit holds no descriptor.  Nothing may be written after it.  Throws
  // as commit() does; commit() calls it when it has not been called.
  void finish();

  // Makes everything written the file's contents.  Throws "Error writing
  // <name>: <error text>" as std::runtime_error, the error text ending in
  // "; its old text was written back" when an in-place write failed and the
  // old text is back, or in "; the file is damaged, its old text is kept in
  // <path>" when it could not be put back.
  void commit();
  // With text_at_commit: writes the whole text with write now and finishes
  // it, where the way allows (by rename), so that a failure to write it
  // comes before anything else is committed; elsewhere it does nothing.
  void write_ahead(const std::function<void(std::ostream&)>& write);
  // Writes the whole text with write (unless write_ahead() did), then
  // commits it (the way to use with text_at_commit).
  void commit_text(const std::function<void(std::ostream&)>& write);

  // Whether the file is written directly (a special file).
  bool direct() const { return way_ == kDirect; }
  const std::string& name() const { return name_; }

 private:
  enum Way { kClosed, kRename, kInPlace, kDirect };

  std::string open_resolved(const WalkedPath& walked, bool staged);
  // "" when the file open() found (described by info) is the expected one
  // in its state as read, else the text to fail with.
  std::string check_expected(const struct stat& info) const;
  // Starts the rename way; like is the file to take owner, group, mode and
  // extended attributes from, or null for a new file.  Returns 0, the error
  // number, or kCannotKeep when the new file cannot take what like has.
  int start_temporary(const struct stat* like);
  // Gives the temporary file the extended attributes of the file like
  // describes; false when that file is no longer under the name or one
  // cannot be copied.
  bool copy_xattrs_of(const struct stat& like);
  std::string start_in_place(const struct stat& info, bool staged);
  void commit_rename();
  // Checks, backup, then the write of new_length bytes by write_text.
  void commit_in_place(off_t new_length, const std::function<int()>& write_text);
  std::string make_backup(const std::string& old_text);
  // After an in-place write that could not be undone: the old text is kept
  // in the backup, or else in a new file under $TMPDIR; returns the error's
  // ending that says so.
  std::string keep_damaged(const std::string* old_text, const std::string& backup);
  void remove_beside(const std::string& name);
  [[noreturn]] void fail(const std::string& text);
  void release_temporary();
  void release();

  // A flush of the stream writes out only in the direct way.
  DescriptorBuffer buffer_;
  Way way_ = kClosed;
  std::string name_;
  const FileIdentity* expected_ = nullptr;
  int dir_fd_ = -1;
  std::string directory_;  // of the file, for the names of its backup
  std::string base_;       // the file's name in directory_
  std::string temporary_;  // by rename: the temporary file's name in directory_
  int fd_ = -1;            // temporary, target, or direct descriptor
  bool finished_ = false;  // finish() has been called
  bool written_ahead_ = false;
  dev_t dir_device_ = 0;   // by rename, after finish(): directory_'s identity,
  ino_t dir_inode_ = 0;    // checked when it is opened again for the rename
  const std::string* old_text_ = nullptr;
  bool readable_ = false;  // in place: fd_ may be read for the backup
  std::FILE* staging_ = nullptr;  // in place: the new text until commit()
  mode_t mode_ = 0;               // in place: the file's mode, for the backup
  uid_t owner_ = 0;
  gid_t group_ = 0;
};

#endif  // DOCWEAVE_FILE_REPLACEMENT_H_
