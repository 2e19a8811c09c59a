// Replacing a file the user keeps (a document, the -o file, a gnuplot data
// file) so that a failed run never loses or half-writes it.
//
// open() chooses one of three ways, from what the file is:
// - by rename: a file that does not exist yet (created 0666 & ~umask), or a
//   regular file with one link whose owner, group and mode a new file beside
//   it can take.  The text goes to a temporary file in the same directory,
//   which commit() renames over the file.
// - in place: any other regular file (hard links, an owner the new file
//   cannot take, a directory without room for a temporary file).  The text
//   is collected in an anonymous temporary file (unless it comes whole with
//   commit_text()); commit() first copies the old text to a backup beside
//   the file when the directory allows, then truncates the file and writes
//   the new text through the descriptor that open() checked.  The backup is
//   removed on success and named in the error when the write fails.
// - directly: a device, FIFO or other special file, which gets the text as
//   the stream is flushed (a reader sees each flushed line at once); it is
//   never replaced, removed or chmod-ed.
// The other two ways write in blocks: nothing can read the text before
// commit().  Without commit() (a failed run), the destructor removes every
// temporary file and the file keeps its old contents.
#ifndef DOCWEAVE_FILE_REPLACEMENT_H_
#define DOCWEAVE_FILE_REPLACEMENT_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// Which file a name stood for when it was read.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

// The identity of the file that descriptor fd is open on; false when it
// cannot be told.
bool identify_descriptor(int fd, FileIdentity* identity);
// The identity of the file that name leads to (links followed).
bool identify_path(const std::string& name, FileIdentity* identity);

struct ReplaceOptions {
  // When set, the file must exist and still be this one (after resolving
  // links); otherwise nothing is written.
  const FileIdentity* expected = nullptr;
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
  // "the document was replaced while it was processed" when expected does
  // not match); nothing has been changed then.
  std::string open(const std::string& name, const ReplaceOptions& options);

  // Makes everything written the file's contents.  Throws "Error writing
  // <name>: <error text>" (with "; its old text is kept in <backup>" when an
  // in-place write failed after the backup was made) as std::runtime_error.
  void commit();
  // Writes the whole text with write, then commits it (the way to use with
  // text_at_commit).
  void commit_text(const std::function<void(std::ostream&)>& write);

  // Whether the file is written directly (a special file).
  bool direct() const { return way_ == kDirect; }
  const std::string& name() const { return name_; }

 private:
  enum Way { kClosed, kRename, kInPlace, kDirect };

  // Buffers the stream's bytes for one descriptor; a flush of the stream
  // writes them out only in the direct way.
  class Buffer : public std::streambuf {
   public:
    Buffer();
    void attach(int fd, bool write_on_sync);
    // Writes what is buffered; returns 0 or the first error number met.
    int drain();

   protected:
    int_type overflow(int_type c) override;
    int sync() override;

   private:
    std::vector<char> block_;
    int fd_ = -1;
    bool write_on_sync_ = false;
    int error_ = 0;
  };

  std::string open_resolved(const WalkedPath& walked, bool staged);
  // Starts the rename way; like is the file to take owner, group and mode
  // from, or null for a new file.  False (errno set) when it cannot.
  bool start_temporary(const struct stat* like);
  std::string start_in_place(const struct stat& info, bool staged);
  void commit_rename();
  // Backup, truncation, then write_text; fail() names the backup.
  void commit_in_place(const std::function<int()>& write_text);
  std::string make_backup();
  // Throws "Error writing <name>: <text>", naming backup when there is one.
  [[noreturn]] void fail(const std::string& text, const std::string& backup = "");
  void release_temporary();
  void release();

  Buffer buffer_;
  Way way_ = kClosed;
  std::string name_;
  const FileIdentity* expected_ = nullptr;
  int dir_fd_ = -1;
  std::string directory_;  // of the file, for the names of its backup
  std::string base_;       // the file's name in directory_
  std::string temporary_;  // by rename: the temporary file's name in directory_
  int fd_ = -1;            // temporary, target, or direct descriptor
  bool readable_ = false;  // in place: fd_ may be read for the backup
  std::FILE* staging_ = nullptr;  // in place: the new text until commit()
  mode_t mode_ = 0;               // in place: the file's mode, for the backup
  uid_t owner_ = 0;
  gid_t group_ = 0;
};

#endif  // DOCWEAVE_FILE_REPLACEMENT_H_
