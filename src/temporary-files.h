// Temporary files that a signal must not leave behind.
//
// A file made only to be renamed or removed later (the new text of a file
// being replaced, a backup copy) is registered here by its path before it
// is created and forgotten once it has been renamed or removed.  A handler
// for SIGINT, SIGTERM, SIGHUP and SIGPIPE removes every registered file and
// then ends the process by the same signal with its default action.
#ifndef DOCWEAVE_TEMPORARY_FILES_H_
#define DOCWEAVE_TEMPORARY_FILES_H_

#include <signal.h>

#include <string>

// Installs the handler for each of the four signals that was not ignored
// when the program started (nohup and background jobs ignore some; those
// stay ignored).  Call once, before any temporary file is made.
void install_signal_cleanup();

// Holds the four signals off while it lives, so that a step that must not
// be cut in two (creating and registering a file, a rename and forgetting
// its old name, an in-place write and its restoring) completes first.
// Nests; the signal mask in force before is restored.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t previous_;
};

// path must name the file the same way from the working directory for the
// rest of the run (an absolute path, or one relative to a working directory
// that no longer changes).  Registering a path twice needs two forgets.
void register_temporary(const std::string& path);
void forget_temporary(const std::string& path);

#endif  // DOCWEAVE_TEMPORARY_FILES_H_
