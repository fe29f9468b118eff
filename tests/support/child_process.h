// Running a piece of a test in a child process, so that a signal there (a
// SIGBUS from a bad library) fails the test instead of ending the test program.
#ifndef EQCHARTS_TESTS_SUPPORT_CHILD_PROCESS_H
#define EQCHARTS_TESTS_SUPPORT_CHILD_PROCESS_H

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <functional>
#include <ostream>
#include <string>

namespace eq::testing {

struct ChildOutcome {
  int status = -1;  ///< exit status; -1 when the child did not exit
  int signal = 0;   ///< the signal that ended it, 0 when it exited
  std::string text; ///< what the body returned
};

inline std::ostream& operator<<(std::ostream& os, const ChildOutcome& o) {
  if (o.signal != 0) return os << "killed by signal " << o.signal << " (" << strsignal(o.signal) << ")";
  return os << "exit " << o.status << ": " << o.text;
}

/// Runs `body` in a forked child and hands back its text; the child exits 0
/// after it, 3 when it throws. A signal shows in `signal`.
inline ChildOutcome inChild(const std::function<std::string()>& body) {
  ChildOutcome outcome;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return outcome;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    int status = 0;
    std::string text;
    try {
      text = body();
    } catch (const std::exception& e) {
      text = std::string("exception: ") + e.what();
      status = 3;
    }
    for (size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(pipeEnds[1], text.data() + at, text.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::_exit(status);  // no exit handlers: they belong to the test program
  }
  ::close(pipeEnds[1]);
  if (child < 0) {
    ::close(pipeEnds[0]);
    return outcome;
  }
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) outcome.text.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  ::close(pipeEnds[0]);
  int wstatus = 0;
  while (::waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) outcome.signal = WTERMSIG(wstatus);
  return outcome;
}

}  // namespace eq::testing

#endif
