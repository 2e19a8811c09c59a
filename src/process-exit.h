// Ends the process with a given exit status without printing anything.
// Thrown where a directive must stop the whole run at once (a failed
// CONNECT or IMPORT-DATA in a gnuplot script, an unreadable expected data
// file in check mode); main() catches it and returns the status, so that
// streams are flushed and closed on the way out.
#ifndef DOCWEAVE_PROCESS_EXIT_H_
#define DOCWEAVE_PROCESS_EXIT_H_

struct ProcessExit {
  int status;
};

#endif  // DOCWEAVE_PROCESS_EXIT_H_
