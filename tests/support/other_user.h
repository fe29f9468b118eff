// Running a step of a test as another user, in a child process, and seeing
// which run-time error it raised.
#ifndef EQCHARTS_TESTS_SUPPORT_OTHER_USER_H
#define EQCHARTS_TESTS_SUPPORT_OTHER_USER_H

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <string>

#include "platform/runtime/run_time_error.h"

namespace eq::testing {

/// The user (and group) the tests take for "someone else": nobody.
inline constexpr uid_t kOtherUser = 65534;

/// Why a test that needs root plus a second user cannot run; empty when it can.
inline std::string whyNotAsOtherUser() {
  return ::geteuid() == 0 ? std::string() : "needs root, to act as user " + std::to_string(kOtherUser) + " and to give files away";
}

/// What a step run as the other user did.
struct OtherUserOutcome {
  int number = 0;    // the run-time error's number; 0 when the step succeeded, -1 when it failed otherwise
  std::string text;  // the error's text
};

/// Runs `step` in a forked child whose real, effective and saved user and
/// group ids are kOtherUser. The step must only touch files; the child never
/// returns into the test framework.
template <class Step>
OtherUserOutcome runAsOtherUser(Step&& step) {
  int channel[2];
  if (::pipe(channel) != 0) return {-1, "cannot make a pipe"};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return {-1, "cannot fork"};
  }
  if (child == 0) {
    ::close(channel[0]);
    std::string report;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
        ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
      report = "-1 cannot become the other user";
    } else {
      try {
        step();
        report = "0 ";
      } catch (const rt::RuntimeError& e) {
        report = std::to_string(e.code()) + " " + e.what();
      } catch (const std::exception& e) {
        report = std::string("-1 ") + e.what();
      }
    }
    size_t done = 0;
    while (done < report.size()) {
      ssize_t n = ::write(channel[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (report.empty()) return {-1, "the child process reported nothing"};
  const size_t space = report.find(' ');
  return {std::stoi(report.substr(0, space)), report.substr(space + 1)};
}

}  // namespace eq::testing

#endif
