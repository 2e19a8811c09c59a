// Running a piece of a test as an ordinary user (nobody, 65534), for the
// cases where root's rights would hide what an ordinary user meets.
#ifndef DOCWEAVE_TESTS_UNPRIVILEGED_H_
#define DOCWEAVE_TESTS_UNPRIVILEGED_H_

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

const unsigned kNobody = 65534;

// Runs attempt in a child process that has dropped root's rights (or here,
// when the tests run as an ordinary user already) and returns the text it
// returned; "could not drop rights" when the child cannot become nobody.
inline std::string as_nobody(const std::function<std::string()>& attempt) {
  if (geteuid() != 0) return attempt();
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "pipe failed";
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    std::string text = "could not drop rights";
    if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0) {
      text = attempt();
    }
    ssize_t written = write(pipe_ends[1], text.data(), text.size());
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(pipe_ends[1]);
  std::string text;
  char chunk[256];
  ssize_t n;
  while ((n = read(pipe_ends[0], chunk, sizeof chunk)) > 0) text.append(chunk, n);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

#endif  // DOCWEAVE_TESTS_UNPRIVILEGED_H_
