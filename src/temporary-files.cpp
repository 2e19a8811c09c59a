#include "temporary-files.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Changed only while the signals are blocked, so the handler never sees it
// half-changed; the strings are allocated beforehand, since the handler
// may call nothing but async-signal-safe functions.
// (A plain global, not a function's static: that would be made on first
// use, which may be in the handler.)
std::vector<char*> registered_paths;

void cleanup_signal_set(sigset_t* set) {
  sigemptyset(set);
  for (int signal_number : kCleanupSignals) sigaddset(set, signal_number);
}

extern "C" void remove_temporaries_and_die(int signal_number) {
  for (char* path : registered_paths) unlink(path);
  // The signal is held off while the handler runs: raised again with its
  // default action, it ends the process as soon as the handler returns.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

}  // namespace

void install_signal_cleanup() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = remove_temporaries_and_die;
  // One handler at a time: a second signal waits for the first to end.
  cleanup_signal_set(&action.sa_mask);
  for (int signal_number : kCleanupSignals) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

SignalBlock::SignalBlock() {
  sigset_t set;
  cleanup_signal_set(&set);
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalBlock::~SignalBlock() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void register_temporary(const std::string& path) {
  char* copy = strdup(path.c_str());
  if (copy == nullptr) throw std::bad_alloc();
  SignalBlock block;
  try {
    registered_paths.push_back(copy);
  } catch (...) {
    std::free(copy);
    throw;
  }
}

void forget_temporary(const std::string& path) {
  SignalBlock block;
  std::vector<char*>& paths = registered_paths;
  for (size_t i = paths.size(); i-- > 0;) {
    if (path == paths[i]) {
      std::free(paths[i]);
      paths.erase(paths.begin() + static_cast<long>(i));
      return;
    }
  }
}
