// Checking that an action raises the run-time error it should, with the text it should.
#ifndef EQCHARTS_TESTS_SUPPORT_EXPECT_ERROR_H
#define EQCHARTS_TESTS_SUPPORT_EXPECT_ERROR_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/runtime/run_time_error.h"

namespace eq::testing {

/// Runs `action`, which must raise RuntimeError(number) whose text holds every
/// one of `fragments`.
template <class Action>
void expectError(Action&& action, rt::ErrorNumber number, std::initializer_list<std::string> fragments = {}) {
  try {
    action();
    ADD_FAILURE() << "no error raised; expected error " << static_cast<int>(number);
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(e.number(), number) << e.what();
    for (const std::string& fragment : fragments)
      EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos)
          << "\"" << e.what() << "\" lacks \"" << fragment << "\"";
  }
}

/// "error N: <text>" of the RuntimeError that `action` raises; empty when it
/// raises none. For a child process to hand back (see child_process.h).
template <class Action>
std::string errorOf(Action&& action) {
  try {
    action();
  } catch (const rt::RuntimeError& e) {
    return "error " + std::to_string(e.code()) + ": " + e.what();
  }
  return {};
}

/// Runs `action`, which must raise RuntimeError(number) about a megabyte of
/// bad input, and checks that the message quotes it briefly: under 300 bytes,
/// without NUL or 0xFF bytes, and with the cut marked "…" when `cut`. A
/// failure prints only the start of the message.
template <class Action>
void expectBriefError(Action&& action, rt::ErrorNumber number, bool cut) {
  try {
    action();
    ADD_FAILURE() << "no error raised; expected error " << static_cast<int>(number);
  } catch (const rt::RuntimeError& e) {
    const std::string what = e.what();
    const std::string shown = what.substr(0, 300);
    EXPECT_EQ(e.number(), number) << shown;
    EXPECT_LT(what.size(), 300u) << shown;
    EXPECT_EQ(what.find("…") != std::string::npos, cut) << shown;
    EXPECT_EQ(what.find_first_of(std::string("\0\xff", 2)), std::string::npos) << shown;
  }
}

}  // namespace eq::testing

#endif
